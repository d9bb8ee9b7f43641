/*
 * Implements one process-wide FaultRegistry. Each checked call goes through Check, which first
 * runs the observers set on that call name and then counts the call, finds the first matching
 * fault and, while recording is on, appends the call to the ordered record. Tests add faults and
 * observers, read counts and the record, and clear them; each of these switches recording on.
 * InjectedResult and RecordCall make the same check, the first returning its result and the second
 * dropping it.
 */
#include "platform/com/fault_point.h"

#include "platform/com/fault_registry.h"

namespace platform::com {

FaultRegistry& FaultRegistry::Instance() {
    static FaultRegistry registry;
    return registry;
}

std::optional<HRESULT> FaultRegistry::Check(std::string_view call, std::u16string_view argument) {
    // Observers run outside the lock: they may look at the application, which may call again.
    for (const std::function<void()>& observer : ObserversOf(call))
        observer();
    return CountAndMatch(call, argument);
}

std::optional<HRESULT> FaultRegistry::CountAndMatch(
    std::string_view call, std::u16string_view argument) {
    std::lock_guard guard(lock_);
    std::string name(call);
    // Each call is counted under the empty argument, a total for all arguments, and under its own
    // argument: CLSID_FilterGraph twice and another class once give 3 and 2.
    int anyArgumentCount = ++calls_[{ name, std::u16string() }];
    int thisArgumentCount
        = argument.empty() ? anyArgumentCount : ++calls_[{ name, std::u16string(argument) }];
    std::optional<HRESULT> injected;
    for (const Fault& fault : faults_) {
        if (fault.call != call || (!fault.argument.empty() && fault.argument != argument))
            continue;
        int count = fault.argument.empty() ? anyArgumentCount : thisArgumentCount;
        // Occurrence 0 matches every call, otherwise only the call whose count equals it; faults
        // are tried in the order added and the first match wins.
        if (fault.occurrence == 0 || fault.occurrence == count) {
            injected = fault.result;
            break;
        }
    }
    if (recording_)
        order_.push_back({ std::move(name), std::u16string(argument), injected.has_value() });
    return injected;
}

std::vector<std::function<void()>> FaultRegistry::ObserversOf(std::string_view call) {
    std::lock_guard guard(lock_);
    std::vector<std::function<void()>> found;
    for (const auto& [observed, observer] : observers_) {
        if (observed == call)
            found.push_back(observer);
    }
    return found;
}

void FaultRegistry::Add(Fault fault) {
    std::lock_guard guard(lock_);
    recording_ = true;
    faults_.push_back(std::move(fault));
}

int FaultRegistry::Count(const std::string& call, const std::u16string& argument) {
    std::lock_guard guard(lock_);
    auto found = calls_.find({ call, argument });
    // Asked with the empty argument, this gives the total over all arguments.
    return found == calls_.end() ? 0 : found->second;
}

std::vector<CallRecord> FaultRegistry::Calls() {
    std::lock_guard guard(lock_);
    return order_;
}

void FaultRegistry::ClearCalls() {
    std::lock_guard guard(lock_);
    recording_ = true;
    order_.clear();
}

void FaultRegistry::Observe(std::string call, std::function<void()> observer) {
    std::lock_guard guard(lock_);
    recording_ = true;
    observers_.emplace_back(std::move(call), std::move(observer));
}

void FaultRegistry::Clear() {
    std::lock_guard guard(lock_);
    // Clearing leaves recording on, so the calls after it are recorded from the start.
    recording_ = true;
    faults_.clear();
    calls_.clear();
    order_.clear();
    observers_.clear();
}

} // namespace platform::com

namespace platform {

std::optional<HRESULT> InjectedResult(std::string_view call, std::u16string_view argument) {
    return com::FaultRegistry::Instance().Check(call, argument);
}

void RecordCall(std::string_view call, std::u16string_view argument) {
    com::FaultRegistry::Instance().Check(call, argument);
}

} // namespace platform
