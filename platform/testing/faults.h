// Fault injection at the platform boundary: a chosen result for a checked call.
//
// Call names are "Interface::Method" for media calls (for example "IGraphBuilder::AddFilter",
// "IMediaControl::Run", "IEnumMoniker::Reset", "IMoniker::BindToStorage"), "QueryInterface" with
// the interface's name as argument ("IID_ISampleGrabber"), "CoCreateInstance" with the class's name
// ("CLSID_FilterGraph"), "CoInitialize", "SetTimer" with the period in milliseconds ("500"), and
// "LoadString" with the resource number ("101"). AddFilter's argument is the filter's name.
// "ProgressReport" is each report of work under RunWithProgress (Stop's copy), made on the work's
// own thread: an observer there can hold the work.
#pragma once

#include "platform/testing/seam_only.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/com/hresult.h"

namespace platform::testing {

struct FaultOptions {
    std::u16string argument; // empty: any argument
    int occurrence = 0; // 1-based count of matching calls to fail; 0: every matching call
};

// One call the application made through a fault point.
struct RecordedCall {
    std::string call;
    std::u16string argument;
    bool faulted; // it returned an injected result
    // "call" or "call(argument)", for messages.
    std::string Name() const;
};

void InjectFault(const std::string& call, HRESULT result, const FaultOptions& options = {});
// How many times `call` (with `argument`, when not empty) was made since the faults were cleared.
int CallCount(const std::string& call, const std::u16string& argument = {});
// The calls made since the faults or the record were last cleared, in the order they were made.
// Besides the checked calls the record holds "CoUninitialize". It is kept from the first use of
// the calls of this header that change the faults or the record.
std::vector<RecordedCall> RecordedCalls();
void ClearRecordedCalls();
// The names of the calls recorded after the last faulted one; all of them when none was faulted.
std::vector<std::string> CallsAfterTheFault();
// Runs `observer` each time `call` is made, before the call does its work, on the thread making
// it; until the faults are cleared.
void ObserveCall(const std::string& call, std::function<void()> observer);
// Forgets faults, counts, recorded calls and observers.
void ClearFaults();

// Clears faults when a test scope ends.
class FaultScope {
public:
    FaultScope() { ClearFaults(); }
    ~FaultScope() { ClearFaults(); }
};

} // namespace platform::testing
