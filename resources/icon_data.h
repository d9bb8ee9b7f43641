// The application icon, resource 128: the bytes of resources/icons/camlark.ico, embedded by the
// build into a generated source.
#pragma once

#include <cstddef>

extern const unsigned char kCamlarkIcon[];
extern const size_t kCamlarkIconSize;
