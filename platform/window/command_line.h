// The program's command line, read before any window system is reached: --help and --version
// answer on standard output, an unknown option or a stray argument is told on standard error with
// the usage. The toolkit's own options (-platform, -display and the others) pass through to it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::window {

// An environment variable that --help names, with what it changes.
struct EnvironmentNote {
    std::string name;
    std::string meaning;
};

// What --help and --version tell about the program.
struct CommandLineText {
    std::string version; // the whole --version line, "Camlark 1.0.0.1"
    std::string description;
    std::vector<EnvironmentNote> environment;
};

// Reads `argv`. Returns the exit code when the program ends here: 0 after --help or --version,
// 2 after a usage error. Returns nothing when the program goes on.
std::optional<int> ReadCommandLine(int argc, char** argv, const CommandLineText& text);

} // namespace platform::window
