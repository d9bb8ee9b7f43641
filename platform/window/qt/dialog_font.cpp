/*
 * Derives a dialog's Qt font from its template and measures the dialog base units from that font.
 */
#include "platform/window/qt/dialog_font.h"

#include <QApplication>
#include <QFontMetrics>

#include "platform/window/qt/window_impl.h"

namespace platform::window {

QFont DialogFont(const DialogTemplate& dialog) {
    QString name = ToQString(dialog.fontName);
    QFont font = QApplication::font();
    if (!name.isEmpty() && name != QStringLiteral("MS Shell Dlg")
        && name != QStringLiteral("MS Shell Dlg 2"))
        font.setFamily(name);
    // A point size of zero or below falls back to 8.
    font.setPointSize(dialog.fontPointSize > 0 ? dialog.fontPointSize : 8);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    QFontMetrics metrics(font);
    // Width of all 52 Latin letters, from which AverageCharWidth gets the horizontal unit; the
    // vertical unit is the font's line height.
    int alphabets = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return { AverageCharWidth(alphabets), metrics.height() };
}

} // namespace platform::window
