#include "platform/window/qt/toolkit_files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

// Qt makes a "runtime-<user>" folder in its temporary path when $XDG_RUNTIME_DIR is unset, and
// that path is empty, so the folder lands at the root, when $TMPDIR is not a folder it can read.
void KeepRuntimeFiles() {
    if (!Variable("XDG_RUNTIME_DIR").empty())
        return;
    const std::string own = "/run/user/" + std::to_string(getuid());
    if (IsOwnFolder(own)) {
        setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
        return;
    }
    const std::string temporary = Variable("TMPDIR");
    if (temporary.empty() || IsFolderForQt(temporary))
        return;
    const passwd* user = getpwuid(getuid());
    const std::string name = user != nullptr ? user->pw_name : std::to_string(getuid());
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
