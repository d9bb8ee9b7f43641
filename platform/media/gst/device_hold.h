// The rule that one device filter at a time holds a camera: a hold taken on the camera's identity,
// released when the hold goes.
#pragma once

#include <string>

namespace platform::media::gst {

class DeviceHold {
public:
    // Takes the hold on `identity`; an empty hold (false) when another one holds it already.
    static DeviceHold TryTake(const std::string& identity);
    // Whether any live hold is on `identity`.
    static bool IsHeld(const std::string& identity);

    DeviceHold() = default;
    DeviceHold(DeviceHold&& other) noexcept;
    DeviceHold& operator=(DeviceHold&& other) noexcept;
    DeviceHold(const DeviceHold&) = delete;
    DeviceHold& operator=(const DeviceHold&) = delete;
    ~DeviceHold();

    explicit operator bool() const { return !identity_.empty(); }

private:
    void Drop();
    std::string identity_;
};

} // namespace platform::media::gst
