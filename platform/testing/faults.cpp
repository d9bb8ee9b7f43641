#include "platform/testing/faults.h"

#include "platform/com/fault_registry.h"

namespace platform::testing {

void InjectFault(const std::string& call, HRESULT result, const FaultOptions& options)
{
    com::FaultRegistry::Instance().Add({ call, options.argument, options.occurrence, result });
}

int CallCount(const std::string& call, const std::u16string& argument)
{
    return com::FaultRegistry::Instance().Count(call, argument);
}

void ClearFaults() { com::FaultRegistry::Instance().Clear(); }

} // namespace platform::testing
