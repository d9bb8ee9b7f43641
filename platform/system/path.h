// The platform's path separator.
#pragma once

constexpr char16_t kPathSeparator = u'/';
constexpr const char16_t* kPathSeparatorText = u"/";
