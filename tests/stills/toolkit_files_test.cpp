// The program writes nothing outside the files the user chose, the take's folder and the runtime
// folder, whatever the environment lacks: without HOME the toolkit would keep the save dialog's
// history in /.config, and without XDG_RUNTIME_DIR, with a TMPDIR it cannot read, its runtime
// folder at the root. The real entry and the toolkit's own save dialog run in a child.
#include <QImage>

#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "tests/stills/stills_files.h"
#include "tests/support/temp_folders.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

// Every path under `folder` (the folder's own names only when `deep` is false), relative to it.
std::set<std::string> Listing(const fs::path& folder, bool deep) {
    std::set<std::string> names;
    if (!fs::is_directory(folder))
        return names;
    if (!deep)
        return NamesIn(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// What the child printed and how it ended.
struct ChildRun {
    std::map<std::string, std::string> printed;
    int status = -1; // the exit code; -1 when it did not end by itself
};

// Runs the child with each variable of `environment` set, or unset where its value is null.
ChildRun RunChild(const std::string& typed,
    const std::map<std::string, std::optional<std::string>>& environment) {
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        for (const auto& [name, value] : environment) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        execl(TOOLKIT_FILES_CHILD_PATH, TOOLKIT_FILES_CHILD_PATH, typed.c_str(), nullptr);
        _exit(127);
    }
    close(ends[1]);
    ChildRun run;
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd readable { ends[0], POLLIN, 0 };
        if (poll(&readable, 1, 500) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got <= 0)
            break; // the child has closed its output: it is ending
        output.append(buffer, static_cast<size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    pid_t ended = 0;
    while (ended == 0 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(10)) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0)
            usleep(50000);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    } else if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            run.printed[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
    return run;
}

// When each of the files the toolkit falls back to at the root was last changed; a run that wrote
// one again changes its time even when an earlier run left it there.
std::map<std::string, std::optional<fs::file_time_type>> RootFallbackTimes(
    const std::string& user) {
    std::map<std::string, std::optional<fs::file_time_type>> times;
    for (const std::string& path : { std::string("/.config/QtProject.conf"), "/runtime-" + user }) {
        std::error_code error;
        const fs::file_time_type time = fs::last_write_time(path, error);
        times[path] = error ? std::nullopt : std::optional<fs::file_time_type>(time);
    }
    return times;
}

std::string UserName() {
    const passwd* user = getpwuid(getuid());
    return user != nullptr ? user->pw_name : std::to_string(getuid());
}

std::string UserHome() {
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

std::string UserCache() {
    const char* configured = std::getenv("XDG_CACHE_HOME");
    if (configured != nullptr && configured[0] == '/')
        return configured;
    const char* home = std::getenv("HOME");
    return (home != nullptr && home[0] != 0 ? std::string(home) : UserHome()) + "/.cache";
}

struct EnvironmentCase {
    const char* label;
    bool homeUnset;
    bool withConfigFolder; // the fresh HOME has a .config folder
    bool unreadableTmpdir; // TMPDIR names a folder whose name is not UTF-8
    bool historyKept; // the toolkit's settings file is written into HOME/.config
};

void PrintTo(const EnvironmentCase& c, std::ostream* out) {
    *out << c.label;
}

class ToolkitFilesTest : public testing::TestWithParam<EnvironmentCase> {
protected:
    void SetUp() override {
        folder_
            = fs::path(testing::TempDir()) / ("camlark_toolkit_files_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "home");
        fs::create_directories(folder_ / "chosen");
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_P(ToolkitFilesTest, WritesOnlyTheChosenFileTheTakeFolderAndTheRuntimeFolder) {
    const EnvironmentCase& c = GetParam();
    const fs::path home = folder_ / "home";
    if (c.withConfigFolder)
        fs::create_directory(home / ".config");
    const fs::path temporary = folder_ / (c.unreadableTmpdir ? "tmp\xff\xfe" : "tmp");
    fs::create_directory(temporary);
    std::map<std::string, std::optional<std::string>> environment {
        { "HOME", c.homeUnset ? std::nullopt : std::optional<std::string>(home.string()) },
        { "XDG_CONFIG_HOME", std::nullopt },
        { "XDG_RUNTIME_DIR", std::nullopt },
        { "TMPDIR", temporary.string() },
        { "QT_QPA_PLATFORM", "offscreen" },
        { "CAMLARK_VIRTUAL_CAMERAS", "" },
        // GStreamer keeps its plugin registry in the user's cache folder, which a fresh HOME
        // lacks; it is the one of this run's user.
        { "XDG_CACHE_HOME", UserCache() },
    };
    const std::set<std::string> rootBefore = Listing("/", false);
    const auto fallbacksBefore = RootFallbackTimes(UserName());
    const std::set<std::string> userHomeBefore = Listing(UserHome(), false);
    const std::set<std::string> homeBefore = Listing(home, true);
    const std::string typed = (folder_ / "chosen" / "shot").string();

    const ChildRun run = RunChild(typed, environment);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.printed.count("ended"), 1u) << "the dialog's loop did not end";
    const std::string runtime = run.printed.count("runtime") ? run.printed.at("runtime") : "";
    EXPECT_FALSE(runtime.empty());
    EXPECT_NE(runtime.rfind("/runtime-", 0), 0u) << runtime;
    EXPECT_EQ(Listing("/", false), rootBefore);
    EXPECT_EQ(RootFallbackTimes(UserName()), fallbacksBefore);
    EXPECT_EQ(Listing(UserHome(), false), userHomeBefore);
    std::set<std::string> homeAfter = homeBefore;
    if (c.historyKept)
        homeAfter.insert(".config/QtProject.conf");
    EXPECT_EQ(Listing(home, true), homeAfter);
    // The take's folder goes with an empty take; the toolkit's runtime folder may be there.
    for (const std::string& name : NamesIn(temporary))
        EXPECT_EQ(name.rfind("runtime-", 0), 0u) << name;
    EXPECT_EQ(NamesIn(folder_ / "chosen"), std::set<std::string> { "shot.bmp" });
    EXPECT_FALSE(QImage(QString::fromStdString(typed + ".bmp")).isNull());
}

INSTANTIATE_TEST_SUITE_P(Environments, ToolkitFilesTest,
    testing::Values(EnvironmentCase { "home_unset", true, false, false, false },
        EnvironmentCase { "home_without_a_config_folder", false, false, false, false },
        EnvironmentCase { "home_with_a_config_folder", false, true, false, true },
        EnvironmentCase {
            "no_runtime_folder_and_a_tmpdir_that_is_not_utf8", false, false, true, false }),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace camlark::test
