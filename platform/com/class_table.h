// The class table behind CoCreateInstance. Each platform framework registers its classes when the
// program starts (the media framework's registration is linked into every program that links it).
#pragma once

#include <functional>

#include "platform/com/unknown.h"

namespace platform::com {

// Makes a new object of a class, holding one reference, or null when it cannot be made.
using ClassFactory = std::function<IUnknown*()>;

// Registers `clsid`, named `name` (as "CLSID_FilterGraph": the argument of its fault point), for
// the class contexts in `contexts` (CLSCTX_* bits). A second registration of a class replaces the
// first.
void RegisterClass(REFCLSID clsid, const char16_t* name, DWORD contexts, ClassFactory factory);

} // namespace platform::com
