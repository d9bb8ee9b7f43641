// Fault injection at the platform boundary: a chosen result for a checked call.
//
// Call names are "Interface::Method" for media calls (for example "IGraphBuilder::AddFilter",
// "IMediaControl::Run", "IEnumMoniker::Reset", "IMoniker::BindToStorage"), "QueryInterface" with
// the interface's name as argument ("IID_ISampleGrabber"), "CoCreateInstance" with the class's name
// ("CLSID_FilterGraph"), "CoInitialize", "SetTimer" with the period in milliseconds ("500"), and
// "LoadString" with the resource number ("101"). AddFilter's argument is the filter's name.
#pragma once

#include <string>

#include "platform/com/hresult.h"

namespace platform::testing {

struct FaultOptions {
    std::u16string argument; // empty: any argument
    int occurrence = 0; // 1-based count of matching calls to fail; 0: every matching call
};

void InjectFault(const std::string& call, HRESULT result, const FaultOptions& options = {});
// How many times `call` (with `argument`, when not empty) was made since the faults were cleared.
int CallCount(const std::string& call, const std::u16string& argument = {});
void ClearFaults();

// Clears faults when a test scope ends.
class FaultScope {
public:
    FaultScope() { ClearFaults(); }
    ~FaultScope() { ClearFaults(); }
};

} // namespace platform::testing
