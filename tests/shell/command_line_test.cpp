// The installed program's command line, run as a user would: without a display for --help,
// --version and the usage errors, and on Qt's own options for the window system.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/private_x_server.h"

// Declared so the constructor can copy this test process's own environment into the child's.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Reads the whole file into one string. A file that cannot be opened gives an empty string,
// because inserting a failed stream's buffer adds nothing.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One run of Camlark, with no display and no Qt platform named unless `environment` sets them.
class ProgramRun {
public:
    // The folder is named only by the process id, so every run in one test process uses the same
    // out and err files. Runs must not overlap: each destructor removes the folder the next run
    // recreates.
    ProgramRun(const std::vector<std::string>& arguments,
        const std::map<std::string, std::string>& environment = {})
        : folder_(fs::temp_directory_path() / ("camlark-cli-" + std::to_string(getpid()))) {
        fs::create_directories(folder_);
        std::vector<std::string> variables;
        // Keeps every inherited variable except the three window-system ones and any name
        // `environment` sets. An override such as CAMLARK_VIRTUAL_CAMERAS therefore appears
        // exactly once in the child, with the caller's value.
        for (char** entry = environ; *entry; ++entry) {
            const std::string variable = *entry;
            // An entry without '=' gives npos to substr, so the whole entry is taken as its name.
            const std::string name = variable.substr(0, variable.find('='));
            if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM"
                && !environment.count(name))
                variables.push_back(variable);
        }
        for (const auto& [name, value] : environment)
            variables.push_back(name + "=" + value);
        // In the parent, pid_ keeps the child's id. If fork fails, pid_ is -1 and the destructor
        // does not kill.
        pid_ = fork();
        if (pid_ == 0) {
            // Opened in the child after the fork, so only the program's standard output and error
            // land in out and err. The parent reads them through Out and Err once the run has
            // ended.
            dup2(open((folder_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            dup2(open((folder_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            // argv[0] is the program's own path, followed by the given arguments. The const_cast
            // only meets execve's char* const[] signature; nothing writes through these pointers.
            std::vector<char*> argv { const_cast<char*>(CAMLARK_PATH) };
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (std::string& variable : variables)
                envp.push_back(variable.data());
            envp.push_back(nullptr);
            // execve returns only when it fails. _exit then ends the forked copy at once with 127,
            // without running this test binary's atexit handlers, and Wait reports that 127 as the
            // exit code.
            execve(CAMLARK_PATH, argv.data(), envp.data());
            _exit(127);
        }
    }
    // Kills and reaps only a child that Wait has not yet seen end, so a finished run is never
    // signalled. The folder is removed through an error_code so a removal failure cannot throw
    // from the destructor.
    ~ProgramRun() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The exit code once the program ended by itself within `timeoutMs`; -1 when it is still
    // running, -2 when a signal ended it.
    int Wait(int timeoutMs) {
        // Polls every 20 ms with WNOHANG. Once the child is reaped its status is cached, and later
        // calls return at once. A signal death is stored as 1000, which no exit code (0 to 255)
        // can equal, and reported as -2.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (status_ < 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
                break;
            }
            // Timing out leaves status_ at -1. A later Wait, or the destructor, therefore still
            // sees the child as running.
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_ == 1000 ? -2 : status_;
    }
    // Only sends the signal; a following Wait reaps the child and collects its status.
    void Signal(int number) { kill(pid_, number); }
    std::string Out() const { return ReadWhole(folder_ / "out"); }
    std::string Err() const { return ReadWhole(folder_ / "err"); }

private:
    fs::path folder_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// One command line and what it must produce. The out and err lists are substrings each stream must
// contain. outEmpty and errEmpty additionally demand that the stream be exactly empty.
struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> out; // each must appear on standard output
    std::vector<std::string> err; // each must appear on standard error
    bool outEmpty;
    bool errEmpty;
};

// Substrings the help text must hold; --help-all is held to the same list.
const std::vector<std::string> kHelp = { "Usage: Camlark [options]", "-h, --help", "-v, --version",
    "-platform <name>", "-display <display>", "Environment:", "CAMLARK_VIRTUAL_CAMERAS", "TMPDIR",
    "CAMLARK_EMULATED_V4L2" };

// Help and version end with 0 and write only to standard output. Usage errors end with 2 and write
// only to standard error. Passing "-platform offscreen" before --version must not change the
// version answer.
TEST(CommandLineTest, AnswersWithoutAWindowSystem) {
    const std::vector<Case> cases = {
        { { "--help" }, 0, kHelp, {}, false, true },
        { { "-h" }, 0, kHelp, {}, false, true },
        { { "--help-all" }, 0, kHelp, {}, false, true },
        { { "--version" }, 0, { "Camlark 1.0.0.1\n" }, {}, false, true },
        { { "-v" }, 0, { "Camlark 1.0.0.1\n" }, {}, false, true },
        { { "-platform", "offscreen", "--version" }, 0, { "Camlark 1.0.0.1\n" }, {}, false, true },
        { { "--frobnicate" }, 2, {}, { "Camlark: Unknown option 'frobnicate'.", "Usage: Camlark" },
            true, false },
        { { "-x" }, 2, {}, { "Unknown option 'x'.", "Usage: Camlark" }, true, false },
        { { "picture.bmp" }, 2, {}, { "Unexpected argument 'picture.bmp'.", "Usage: Camlark" },
            true, false },
        { { "-platform" }, 2, {}, { "Missing value after '-platform'." }, true, false },
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += argument + " ";
        SCOPED_TRACE(shown);
        ProgramRun run(c.arguments);
        // An ASSERT, so the first wrong exit code ends the whole test and prints the program's
        // standard error.
        ASSERT_EQ(run.Wait(10000), c.exitCode) << run.Err();
        const std::string out = run.Out();
        const std::string err = run.Err();
        for (const std::string& text : c.out)
            EXPECT_NE(out.find(text), std::string::npos) << "stdout lacks " << text << ":\n" << out;
        for (const std::string& text : c.err)
            EXPECT_NE(err.find(text), std::string::npos) << "stderr lacks " << text << ":\n" << err;
        if (c.outEmpty) {
            EXPECT_EQ(out, "");
        }
        if (c.errEmpty) {
            EXPECT_EQ(err, "");
        }
    }
}

TEST(CommandLineTest, HelpAllAddsEveryOptionOfQtsOwn) {
    auto answer = [](const std::string& option) {
        ProgramRun run({ option });
        EXPECT_EQ(run.Wait(10000), 0) << option << ": " << run.Err();
        return run.Out();
    };
    const std::string help = answer("--help");
    const std::string all = answer("--help-all");
    // rfind with position 0 matches only at the start, so this holds only when --help-all begins
    // with the whole --help text.
    EXPECT_EQ(all.rfind(help, 0), 0u) << "--help-all does not begin with --help:\n" << all;
    for (const char* option : { "-platformpluginpath <path>", "-platformtheme <name>",
             "-qwindowgeometry <geometry>", "-qwindowtitle <title>", "-stylesheet <file>",
             "-style <style>", "-reverse", "-nograb", "-sync" }) {
        EXPECT_NE(all.find(std::string("\n  ") + option + " "), std::string::npos)
            << "--help-all lacks " << option << ":\n"
            << all;
        EXPECT_EQ(help.find(std::string("\n  ") + option + " "), std::string::npos)
            << "--help lists " << option;
    }
}

TEST(CommandLineTest, VersionIsTheWholeLine) {
    ProgramRun run({ "--version" });
    ASSERT_EQ(run.Wait(10000), 0);
    // Compared whole, so any extra text or a missing newline fails.
    EXPECT_EQ(run.Out(), "Camlark 1.0.0.1\n");
}

// Where the toolkit can open no window system it would abort the program; the program says which
// display it could not open, or the platform's reason, in one line and ends with status 1.
TEST(CommandLineTest, AWindowSystemThatCannotBeOpenedIsToldAndEndsWithStatusOne) {
    // Every start below relies on no X server answering as :999.
    if (fs::exists("/tmp/.X11-unix/X999"))
        GTEST_SKIP() << "an X server runs as :999";
    struct Start {
        const char* label;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string line; // how the line on standard error begins
        // Empty by default, and find of an empty string always succeeds, so starts without a name
        // only check the line's beginning.
        std::string names = {}; // what the rest of that line names
    };
    const Start starts[] = {
        { "DISPLAY names no server", {}, { { "DISPLAY", ":999" } },
            "camlark: cannot open the display :999\n" },
        { "-display names no server", { "-display", ":999" }, {},
            "camlark: cannot open the display :999\n" },
        { "WAYLAND_DISPLAY alone", {}, { { "WAYLAND_DISPLAY", "camlark-no-compositor" } },
            "camlark: cannot open the display (DISPLAY is not set)" },
        { "-platform wayland", { "-platform", "wayland" }, {},
            "camlark: cannot open the display: ", "\"wayland\"" },
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.label);
        std::map<std::string, std::string> environment = start.environment;
        // Set in every run, so an inherited value never reaches the program.
        environment["CAMLARK_VIRTUAL_CAMERAS"] = "";
        ProgramRun run(start.arguments, environment);
        ASSERT_EQ(run.Wait(20000), 1) << run.Err();
        const std::string err = run.Err();
        const size_t line = err.find(start.line);
        ASSERT_NE(line, std::string::npos) << err;
        EXPECT_EQ(err.find("Reinstalling"), std::string::npos) << err;
        // From the matched text up to the next newline. With no newline, find gives npos and the
        // huge count makes substr take the rest of the output.
        const std::string rest = err.substr(line, err.find('\n', line) - line);
        EXPECT_NE(rest.find(start.names), std::string::npos) << rest;
    }
}

// Qt reads its own options once the program goes on: with neither DISPLAY nor QT_QPA_PLATFORM the
// window comes up only when the option reached Qt, and SIGTERM then ends the program as File ›
// Exit.
TEST(CommandLineTest, PassesQtsOwnOptionsToQt) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // Appended whether or not ASAN_OPTIONS was set (giving a leading ':' when it was not). A leak
    // report at exit then cannot turn the 0 expected after SIGTERM into a failure status.
    const std::string asan = std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
    std::vector<std::pair<std::vector<std::string>, std::string>> runs
        = { { { "-platform", "offscreen" }, "offscreen" } };
    platform::testing::PrivateXServer server;
    // The -display run is added only when the private X server actually came up.
    if (server.connection())
        runs.push_back({ { "-display", server.display() }, "-display " + server.display() });
    for (const auto& [arguments, shown] : runs) {
        SCOPED_TRACE(shown);
        ProgramRun run(arguments, { { "CAMLARK_VIRTUAL_CAMERAS", "" }, { "ASAN_OPTIONS", asan } });
        // -1 means the program was still running after 3 s, taken as its window having come up. An
        // earlier end fails and shows standard error.
        ASSERT_EQ(run.Wait(3000), -1) << "ended early:\n" << run.Err();
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(20000), 0) << run.Err();
    }
    // Skipped only after the offscreen run has been checked, so that result still counts.
    if (!server.connection())
        GTEST_SKIP() << "Xvfb did not start: -display is not checked";
}

} // namespace
