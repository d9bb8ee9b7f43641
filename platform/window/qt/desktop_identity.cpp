#include "platform/window/desktop_identity.h"

#include <QGuiApplication>
#include <QString>

namespace platform::window {

// Qt's X11 windows take their class from the application's name, which is otherwise the name
// the executable was started by ("camlark" or "Camlark").
void SetDesktopIdentity(const std::string& name, const std::string& desktopId) {
    QCoreApplication::setApplicationName(QString::fromStdString(name));
    QGuiApplication::setDesktopFileName(QString::fromStdString(desktopId));
}

} // namespace platform::window
