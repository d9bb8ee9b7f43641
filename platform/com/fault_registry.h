// The store behind fault points: the faults tests injected and how often each call was made.
// Internal to the platform layer; tests reach it through platform/testing/faults.h.
#pragma once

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

class FaultRegistry {
public:
    static FaultRegistry& Instance();
    // Counts the call and returns the injected result, if any.
    std::optional<HRESULT> Check(std::string_view call, std::u16string_view argument);
    void Add(Fault fault);
    int Count(const std::string& call, const std::u16string& argument);
    void Clear();

private:
    std::mutex lock_;
    std::vector<Fault> faults_;
    std::map<std::pair<std::string, std::u16string>, int> calls_;
};

} // namespace platform::com
