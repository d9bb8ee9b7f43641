// The font of a dialog template and the dialog units it gives.
#pragma once

#include <QFont>

#include "platform/window/dialog_units.h"
#include "platform/window/resources.h"

namespace platform::window {

// "MS Shell Dlg" (or no name) stands for the desktop's UI font; the template's point size applies.
QFont DialogFont(const DialogTemplate& dialog);
DialogBaseUnits BaseUnitsOf(const QFont& font);

} // namespace platform::window
