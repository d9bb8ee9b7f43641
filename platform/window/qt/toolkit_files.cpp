#include "platform/window/qt/toolkit_files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <QSettings>
#include <QString>

namespace platform::window {
namespace {

// The value of `name`, or "" when it is unset.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool IsFolder(const std::string& path) {
    struct stat info { };
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsOwnFolder(const std::string& path) {
    struct stat info { };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid();
}

// Qt reads file names from the environment as UTF-8; other bytes become U+FFFD and the name no
// longer names the file.
bool QtReadsAsIs(const std::string& path) {
    return QString::fromLocal8Bit(path).toLocal8Bit().toStdString() == path;
}

// A folder Qt reads as a folder: absolute, UTF-8 and there.
bool IsFolderForQt(const std::string& path) {
    return !path.empty() && path[0] == '/' && QtReadsAsIs(path) && IsFolder(path);
}

// The runtime folder made for this run, removed when the program ends.
std::string& MadeRuntimeFolder() {
    static std::string folder;
    return folder;
}

void RemoveMadeRuntimeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(MadeRuntimeFolder(), ignored);
}

// A private runtime folder for this run in `parent`, named as Qt names its own so that it is
// known for what it is; false when it cannot be made.
bool MakeRuntimeFolder(const std::string& parent, const std::string& user) {
    std::string folder = parent + "/runtime-" + user + "-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        return false;
    MadeRuntimeFolder() = folder;
    std::atexit(RemoveMadeRuntimeFolder);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return true;
}

// Without $XDG_RUNTIME_DIR Qt warns at every start and leaves a "runtime-<user>" folder in its
// temporary path, which is empty, so that the folder lands at the root, when $TMPDIR is not a
// folder it can read. The session's own folder is taken when it is there; else one of this run's.
void KeepRuntimeFiles() {
    if (!Variable("XDG_RUNTIME_DIR").empty())
        return;
    const std::string own = "/run/user/" + std::to_string(getuid());
    if (IsOwnFolder(own)) {
        setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
        return;
    }
    const passwd* user = getpwuid(getuid());
    const std::string name = user != nullptr ? user->pw_name : std::to_string(getuid());
    const std::string temporary = Variable("TMPDIR");
    if (IsFolderForQt(temporary) && MakeRuntimeFolder(temporary, name))
        return;
    if (!MakeRuntimeFolder("/tmp", name))
        setenv("XDG_RUNTIME_DIR", ("/tmp/runtime-" + name).c_str(), 1);
}

// The user's configuration folder as Qt finds it: $XDG_CONFIG_HOME when absolute, else
// $HOME/.config; "" when neither variable is set (Qt would then use the root's /.config).
std::string ConfigurationFolder() {
    const std::string configured = Variable("XDG_CONFIG_HOME");
    if (!configured.empty() && configured[0] == '/')
        return configured;
    const std::string home = Variable("HOME");
    return home.empty() ? "" : home + "/.config";
}

// Qt's settings make the folders they are kept in. They go into the user's configuration folder
// only when it exists; otherwise into a folder that cannot be made, so that nothing is written.
void KeepSettings() {
    const std::string folder = ConfigurationFolder();
    const QString path
        = IsFolderForQt(folder) ? QString::fromLocal8Bit(folder) : QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

} // namespace

void KeepToolkitFilesInTheirPlace() {
    KeepRuntimeFiles();
    KeepSettings();
}

} // namespace platform::window
