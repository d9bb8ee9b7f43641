#include "platform/com/fault_point.h"

#include "platform/com/fault_registry.h"

namespace platform::com {

FaultRegistry& FaultRegistry::Instance()
{
    static FaultRegistry registry;
    return registry;
}

std::optional<HRESULT> FaultRegistry::Check(std::string_view call, std::u16string_view argument)
{
    std::lock_guard guard(lock_);
    std::string name(call);
    int anyArgumentCount = ++calls_[{ name, std::u16string() }];
    int thisArgumentCount = argument.empty() ? anyArgumentCount : ++calls_[{ name, std::u16string(argument) }];
    for (const Fault& fault : faults_) {
        if (fault.call != call || (!fault.argument.empty() && fault.argument != argument))
            continue;
        int count = fault.argument.empty() ? anyArgumentCount : thisArgumentCount;
        if (fault.occurrence == 0 || fault.occurrence == count)
            return fault.result;
    }
    return std::nullopt;
}

void FaultRegistry::Add(Fault fault)
{
    std::lock_guard guard(lock_);
    faults_.push_back(std::move(fault));
}

int FaultRegistry::Count(const std::string& call, const std::u16string& argument)
{
    std::lock_guard guard(lock_);
    auto found = calls_.find({ call, argument });
    return found == calls_.end() ? 0 : found->second;
}

void FaultRegistry::Clear()
{
    std::lock_guard guard(lock_);
    faults_.clear();
    calls_.clear();
}

} // namespace platform::com

namespace platform {

std::optional<HRESULT> InjectedResult(std::string_view call, std::u16string_view argument)
{
    return com::FaultRegistry::Instance().Check(call, argument);
}

} // namespace platform
