// The View menu: the picture over the whole screen and back (the menu, F11, a double click on the
// picture; Escape leaves it), and the preview mirrored, kept for each camera.
#include <cstdio>

#include "devices/kept_settings.h"
#include "platform/com/com_ref.h"
#include "resources/resource.h"
#include "shell/capture_dialog.h"

void CCaptureDialog::OnViewFullScreen() {
    SetWindowFullScreen(m_hWnd, IsWindowFullScreen(m_hWnd) ? FALSE : TRUE);
}

LRESULT CCaptureDialog::OnPictureDoubleClick(WPARAM, LPARAM) {
    OnViewFullScreen();
    return 0;
}

void CCaptureDialog::OnViewMirror() {
    ComRef<IVideoMirror> mirror;
    LONG shown = OAFALSE;
    if (!m_graph || m_graph->QueryInterface(IID_IVideoMirror, mirror.receiveVoid()) != S_OK
        || mirror->get_Mirror(&shown) != S_OK)
        return;
    const bool mirrored = shown == OAFALSE;
    if (mirror->put_Mirror(mirrored ? OATRUE : OAFALSE) != S_OK)
        return;
    GetMenu()->CheckMenuItem(ID_VIEW_MIRROR, mirrored ? MF_CHECKED : MF_UNCHECKED);
    CKeptSettings& kept = CKeptSettings::Get();
    if (kept.KeepMirror(m_cameraKey, mirrored) && kept.Save())
        return;
    std::fprintf(stderr, "camlark: the mirror could not be kept for the next run\n");
    const CString problem = kept.TakeProblem();
    if (!problem.IsEmpty())
        ShowError(problem);
}

void CCaptureDialog::ApplyKeptMirror(IBaseFilter* renderer) {
    ComRef<IVideoMirror> mirror;
    const bool mirrored = CKeptSettings::Get().MirrorOf(m_cameraKey);
    const bool shown = renderer->QueryInterface(IID_IVideoMirror, mirror.receiveVoid()) == S_OK
        && mirror->put_Mirror(mirrored ? OATRUE : OAFALSE) == S_OK && mirrored;
    GetMenu()->CheckMenuItem(ID_VIEW_MIRROR, shown ? MF_CHECKED : MF_UNCHECKED);
}
