// Where the window toolkit keeps its runtime files when the environment names no runtime folder
// and a temporary-files folder that does not exist.
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/window/app.h"

namespace {

// An application that only reports the toolkit's runtime folder through `pipe`.
class RuntimeFolderProbe : public CWinApp {
public:
    explicit RuntimeFolderProbe(int pipe) : pipe_(pipe) { }
    BOOL InitInstance() override {
        const std::string folder
            = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
        const ssize_t wrote = write(pipe_, folder.data(), folder.size());
        return wrote == static_cast<ssize_t>(folder.size()) ? TRUE : FALSE;
    }

private:
    int pipe_;
};

// Runs the application in a child whose environment lacks the runtime folder and names a missing
// temporary-files folder; the runtime folder it was given.
std::string RuntimeFolderWithoutTemporaryFolder() {
    int ends[2];
    if (pipe(ends) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", "/camlark-missing-temporary-folder", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        RuntimeFolderProbe probe(ends[1]);
        char name[] = "probe";
        char* arguments[] = { name, nullptr };
        AfxWinMain(1, arguments);
        _exit(0);
    }
    close(ends[1]);
    std::string folder;
    char buffer[256];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        folder.append(buffer, static_cast<size_t>(got));
    close(ends[0]);
    waitpid(child, nullptr, 0);
    return folder;
}

TEST(RuntimeFolder, IsNeverMadeAtTheFileSystemRoot) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::filesystem::path atRoot = std::string("/runtime-") + user->pw_name;
    const bool thereBefore = std::filesystem::exists(atRoot);
    const std::string folder = RuntimeFolderWithoutTemporaryFolder();
    const bool madeAtRoot = !thereBefore && std::filesystem::exists(atRoot);
    if (madeAtRoot)
        std::filesystem::remove(atRoot);
    EXPECT_FALSE(madeAtRoot);
    EXPECT_NE(folder.rfind("/runtime-", 0), 0u) << folder;
    EXPECT_FALSE(folder.empty());
}

} // namespace
