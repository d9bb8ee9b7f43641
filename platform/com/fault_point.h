// Fault points: every call that the application checks asks here whether a test has chosen its
// result. Each call is counted and recorded in order, so that tests can tell which steps ran.
#pragma once

#include <optional>
#include <string_view>

#include "platform/com/hresult.h"

namespace platform {

// The result a test chose for the call named `call` (for example "IGraphBuilder::AddFilter") made
// with `argument` (a filter name, a class name, an interface name, a resource number; empty where
// it does not matter), or nothing when the call should run as usual. Counts the call.
std::optional<HRESULT> InjectedResult(std::string_view call, std::u16string_view argument = {});

// Counts and records a call whose result the application does not examine (CoUninitialize), where
// its place among the checked calls is behaviour a test looks at.
void RecordCall(std::string_view call, std::u16string_view argument = {});

} // namespace platform
