// The View menu: the picture over the whole screen and back (the menu, F11, a double click on the
// picture; Escape leaves it).
#include "shell/capture_dialog.h"

void CCaptureDialog::OnViewFullScreen() {
    SetWindowFullScreen(m_hWnd, IsWindowFullScreen(m_hWnd) ? FALSE : TRUE);
}

LRESULT CCaptureDialog::OnPictureDoubleClick(WPARAM, LPARAM) {
    OnViewFullScreen();
    return 0;
}
