/*
 * Sets up emulated cameras for a test by exporting the two variables the preloaded emulator reads,
 * and drives each camera's plug state through marker files in the shared state folder. A second
 * process is run from a helper program with LD_PRELOAD cut down to the emulator's own entries; the
 * test keeps the write end of a pipe to its standard input. EndOtherProcess closes that pipe and
 * waits for the child, and the destructor calls it before the variables are cleared and the folder
 * is removed.
 */
#include "platform/testing/v4l2_emulator/emulated_v4l2_cameras.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform::testing {
namespace {

constexpr const char* kLibraryName = "camlark-v4l2-emulator";

// The entries of LD_PRELOAD that are the emulator: another process gets only these, not the
// sanitizer runtime a sanitized test preloads in front of it.
std::string EmulatorPreload() {
    const char* preload = std::getenv("LD_PRELOAD");
    std::string kept;
    std::string entry;
    // Reads one character past the end of the string: a colon, a space and the terminating NUL all
    // end an entry, so "a.so b.so:c.so" splits into three. An unset variable reads as empty and
    // gives an empty result.
    for (const char* c = preload ? preload : "";; ++c) {
        if (*c == ':' || *c == ' ' || *c == '\0') {
            // An entry is kept when the library name appears anywhere in its path, and kept
            // entries are joined back with colons.
            if (entry.find(kLibraryName) != std::string::npos)
                kept += (kept.empty() ? "" : ":") + entry;
            entry.clear();
            if (*c == '\0')
                break;
        } else {
            entry += *c;
        }
    }
    return kept;
}

std::vector<std::string> OtherProcessEnvironment() {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        // Drops the existing LD_PRELOAD (11 is the length of "LD_PRELOAD=") and then appends one
        // holding only the emulator's entries, which may be empty.
        if (std::strncmp(*variable, "LD_PRELOAD=", 11) != 0)
            variables.emplace_back(*variable);
    }
    variables.push_back("LD_PRELOAD=" + EmulatorPreload());
    return variables;
}

} // namespace

bool IsV4l2EmulatorLoaded() {
    return !EmulatorPreload().empty();
}

EmulatedV4l2Cameras::EmulatedV4l2Cameras(const std::string& cameras) {
    // mkdtemp replaces the trailing XXXXXX in place. If it fails, the state variable is set to an
    // empty string, and the emulator then falls back to its default folder.
    char folder[] = "/tmp/camlark-emulated-v4l2-XXXXXX";
    stateFolder_ = mkdtemp(folder) ? folder : "";
    setenv("CAMLARK_EMULATED_V4L2_STATE", stateFolder_.c_str(), 1);
    setenv("CAMLARK_EMULATED_V4L2", cameras.c_str(), 1);
}

EmulatedV4l2Cameras::~EmulatedV4l2Cameras() {
    EndOtherProcess();
    unsetenv("CAMLARK_EMULATED_V4L2");
    unsetenv("CAMLARK_EMULATED_V4L2_STATE");
    std::error_code ignored;
    if (!stateFolder_.empty())
        std::filesystem::remove_all(stateFolder_, ignored);
}

std::string EmulatedV4l2Cameras::StateFile(int captureNode) const {
    return stateFolder_ + "/video" + std::to_string(captureNode) + ".unplugged";
}

void EmulatedV4l2Cameras::Unplug(int captureNode) {
    std::ofstream(StateFile(captureNode)) << "unplugged\n";
}

void EmulatedV4l2Cameras::Replug(int captureNode) {
    // A camera that was never unplugged has no file, so a failed remove is ignored.
    std::remove(StateFile(captureNode).c_str());
}

bool EmulatedV4l2Cameras::StreamInAnotherProcess(const std::string& node) {
    EndOtherProcess();
    int input[2];
    int output[2];
    // Both pipes are close-on-exec so the parent's ends do not reach the child; the dup2 actions
    // give the child its own stdin and stdout copies without that flag.
    if (pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<std::string> variables = OtherProcessEnvironment();
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string program = CAMLARK_V4L2_HOLD_PROGRAM;
    std::string device = node;
    char* arguments[] = { program.data(), device.data(), nullptr };
    const int spawned
        = posix_spawn(&other_, program.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    otherInput_ = input[1];
    // Blocks until the child writes or closes its output. Only a first read that starts with
    // "streaming" counts, and the buffer keeps a byte free for the terminating NUL.
    char said[16] = {};
    const bool streaming = spawned == 0 && read(output[0], said, sizeof said - 1) > 0
        && std::strncmp(said, "streaming", 9) == 0;
    close(output[0]);
    // Clears the pid after a failed spawn so that EndOtherProcess does not wait on a value
    // posix_spawn never set.
    if (spawned != 0)
        other_ = -1;
    if (!streaming)
        EndOtherProcess();
    return streaming;
}

void EmulatedV4l2Cameras::EndOtherProcess() {
    if (otherInput_ >= 0)
        close(otherInput_);
    otherInput_ = -1;
    if (other_ > 0)
        waitpid(other_, nullptr, 0);
    other_ = -1;
}

} // namespace platform::testing
