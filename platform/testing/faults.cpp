/*
 * Thin test-side calls over the process-wide com::FaultRegistry: faults and observers are added to
 * it and cleared there, and counts and the call record are read back from it. RecordedCalls copies
 * the registry's records into RecordedCall values, and CallsAfterTheFault works on that copy.
 */
#include "platform/testing/faults.h"

#include <algorithm>

#include "platform/com/cstring.h"
#include "platform/com/fault_registry.h"

namespace platform::testing {

std::string RecordedCall::Name() const {
    if (argument.empty())
        return call;
    return call + "(" + CString(argument).ToUtf8() + ")";
}

void InjectFault(const std::string& call, HRESULT result, const FaultOptions& options) {
    com::FaultRegistry::Instance().Add({ call, options.argument, options.occurrence, result });
}

int CallCount(const std::string& call, const std::u16string& argument) {
    return com::FaultRegistry::Instance().Count(call, argument);
}

std::vector<RecordedCall> RecordedCalls() {
    std::vector<RecordedCall> calls;
    for (const com::CallRecord& record : com::FaultRegistry::Instance().Calls())
        calls.push_back({ record.call, record.argument, record.faulted });
    return calls;
}

void ClearRecordedCalls() {
    com::FaultRegistry::Instance().ClearCalls();
}

std::vector<std::string> CallsAfterTheFault() {
    std::vector<RecordedCall> calls = RecordedCalls();
    // Searching from the end finds the last faulted call, and base() points just past it, so the
    // loop starts at the call that followed. For calls A, B (faulted), C the names are {"C"}. With
    // no faulted call, rend().base() is begin() and every call is named.
    auto fault = std::find_if(
        calls.rbegin(), calls.rend(), [](const RecordedCall& call) { return call.faulted; });
    std::vector<std::string> names;
    for (auto call = fault.base(); call != calls.end(); ++call)
        names.push_back(call->Name());
    return names;
}

void ObserveCall(const std::string& call, std::function<void()> observer) {
    com::FaultRegistry::Instance().Observe(call, std::move(observer));
}

void ClearFaults() {
    com::FaultRegistry::Instance().Clear();
}

} // namespace platform::testing
