#include "platform/system/process_clock.h"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace platform::system {
namespace {

// Field 22 of /proc/self/stat, in clock ticks since boot. The command name (field 2) may hold
// blanks and parentheses, so the fields are counted from the last ')'.
double ReadProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return BootClockSeconds();
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index == 22)
            return std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return BootClockSeconds();
}

} // namespace

double BootClockSeconds() {
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double ProcessStartBootSeconds() {
    static const double start = ReadProcessStart();
    return start;
}

double SecondsSinceProcessStart() {
    return BootClockSeconds() - ProcessStartBootSeconds();
}

} // namespace platform::system
