// Escape ends the program also once a menu was opened and closed: the menu bar, which then keeps
// the keyboard focus, gives Escape back to the dialog once it highlights no menu.
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>

#include "platform/com/com.h"
#include "platform/window/qt/dialog_window.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

class EscapeAfterMenusTest : public CamlarkTest { };

void PressEscapeOn(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

TEST_F(EscapeAfterMenusTest, EscapeEndsTheProgramAfterAMenuWasOpenedAndClosed) {
    ScriptedUser user;
    user.SetWatchdog(5000);
    CCaptureDialog dialog;
    bool menuWasOpen = false;
    bool barHasFocus = false;
    user.Do([&] {
            auto* bar = qobject_cast<QMenuBar*>(dialog.impl()->AsDialog()->menuBar()->container());
            ASSERT_NE(bar, nullptr);
            bar->setActiveAction(bar->actions().front()); // opens the File menu, as a click does
            QWidget* popup = QApplication::activePopupWidget();
            menuWasOpen = popup != nullptr;
            if (popup)
                PressEscapeOn(popup); // closes it; the bar keeps the keyboard focus
        })
        .Wait(100)
        .Do([&] {
            QWidget* focus = dialog.impl()->widget()->focusWidget();
            barHasFocus = qobject_cast<QMenuBar*>(focus) != nullptr;
        })
        .PressEscape();
    EXPECT_EQ(RunModal(dialog, user), IDCANCEL);
    EXPECT_TRUE(menuWasOpen);
    EXPECT_TRUE(barHasFocus);
    EXPECT_FALSE(CoIsInitialized()); // OnCancel ran its shutdown
}

} // namespace
} // namespace camlark::test
