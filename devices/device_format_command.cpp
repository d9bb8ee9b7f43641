// Device › Format: the camera's next mode is chosen, and the preview is built again in it. The
// menus stay as they are.
#include <cstdio>

#include "devices/camera_mode_list.h"
#include "devices/format_dialog.h"
#include "devices/kept_settings.h"
#include "platform/com/com_ref.h"
#include "platform/com/error_reason.h"
#include "platform/window/background_work.h"
#include "shell/capture_dialog.h"

namespace {

// The text is the refusal, then the driver's reason if it gave one, then, when the running mode is
// known, a second line naming the mode the camera goes on in.
CString RefusalText(IAMStreamConfig* config, const CString& chosen, const CString& kept) {
    const CString why = ErrorReasonOf(config);
    CString text = u"The camera refused " + chosen;
    if (!why.IsEmpty())
        text += u": " + why;
    text += u".";
    if (!kept.IsEmpty())
        text += u"\nIt goes on in " + kept + u".";
    return text;
}

} // namespace

void CCaptureDialog::OnDeviceFormat() {
    if (!m_deviceFilter)
        return;
    ComRef<IAMStreamConfig> config;
    if (m_deviceFilter->QueryInterface(IID_IAMStreamConfig, config.receiveVoid()) != S_OK)
        return;
    CCameraModeList modes(config.get());
    CFormatDialog dialog;
    for (INT_PTR i = 0; i < modes.m_texts.GetSize(); ++i)
        dialog.m_modes.Add(modes.m_texts[i]);
    dialog.m_current = modes.m_current;
    // Cancel, a selection out of range, or the mode already running changes nothing.
    if (dialog.DoModal() != IDOK || dialog.m_selection < 0 || dialog.m_selection >= modes.GetSize()
        || dialog.m_selection == modes.m_current)
        return;
    // The graph is stopped before SetFormat; on refusal RunGraph starts it again in the mode it
    // had.
    if (m_mediaControl)
        m_mediaControl->Stop();
    if (config->SetFormat(modes.GetAt(dialog.m_selection)) != S_OK) {
        const CString kept = modes.m_current >= 0 ? modes.m_texts[modes.m_current] : CString();
        ShowError(RefusalText(config.get(), modes.m_texts[dialog.m_selection], kept));
        RunGraph();
        return;
    }
    // The stream configuration is released before the preview graph is rebuilt.
    config.reset();
    CKeptSettings& kept = CKeptSettings::Get();
    const std::optional<KeptMode> mode = KeptModeOf(*modes.GetAt(dialog.m_selection));
    // A mode KeptModeOf cannot express is not kept, and then ends in the same failure message as a
    // failed save.
    const bool keeps = mode && kept.KeepMode(m_cameraKey, *mode);
    RebuildPreviewGraph();
    // The file is flushed to the disk, which may take a while: the new picture is painted
    // meanwhile.
    bool saved = false;
    platform::window::RunWithProgress(u"Keeping the camera's mode...",
        [&](const platform::window::ProgressReport&) { saved = keeps && kept.Save(); });
    if (saved)
        return;
    std::fprintf(stderr, "camlark: the chosen mode could not be kept for the next run\n");
    const CString problem = kept.TakeProblem();
    if (!problem.IsEmpty())
        ShowError(problem);
}
