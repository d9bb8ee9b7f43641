// The store behind fault points: the faults tests injected, how often each call was made, the
// order of the calls, and the observers tests set on calls.
// Internal to the platform layer; tests reach it through platform/testing/faults.h.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/hresult.h"

namespace platform::com {

struct Fault {
    std::string call;
    std::u16string argument; // empty: any
    int occurrence; // 1-based; 0: every
    HRESULT result;
};

struct CallRecord {
    std::string call;
    std::u16string argument;
    bool faulted; // the call returned an injected result
};

class FaultRegistry {
public:
    static FaultRegistry& Instance();
    // Counts and records the call, runs its observers and returns the injected result, if any.
    std::optional<HRESULT> Check(std::string_view call, std::u16string_view argument);
    void Add(Fault fault);
    int Count(const std::string& call, const std::u16string& argument);
    std::vector<CallRecord> Calls();
    void ClearCalls();
    void Observe(std::string call, std::function<void()> observer);
    // Forgets faults, counts, the record of calls and the observers.
    void Clear();

private:
    std::optional<HRESULT> CountAndMatch(std::string_view call, std::u16string_view argument);
    std::vector<std::function<void()>> ObserversOf(std::string_view call);

    std::mutex lock_;
    std::vector<Fault> faults_;
    std::map<std::pair<std::string, std::u16string>, int> calls_;
    // The order is kept only once a test has reached the registry, so that the program alone does
    // not gather a record that grows as long as it runs.
    bool recording_ = false;
    std::vector<CallRecord> order_;
    std::vector<std::pair<std::string, std::function<void()>>> observers_;
};

} // namespace platform::com
