// Device › Audio: the microphone the shown camera records with is chosen and kept for it.
#include <cstdio>

#include "devices/audio_dialog.h"
#include "devices/kept_settings.h"
#include "platform/com/utf8.h"
#include "shell/capture_dialog.h"

void CCaptureDialog::OnDeviceAudio() {
    CAudioDialog dialog;
    dialog.m_microphones = ListMicrophones();
    const CMicrophoneChoice chosen
        = ChooseMicrophone(dialog.m_microphones, m_cameraKey, m_cameraPath);
    // -1 marks no item as current when the chosen microphone is not among those listed.
    dialog.m_current = chosen.listed ? static_cast<int32_t>(*chosen.listed) : -1;
    // A selection of -1 means no microphone and is kept as kNoMicrophone; anything lower is taken
    // as nothing chosen.
    if (dialog.DoModal() != IDOK || dialog.m_selection < -1)
        return;
    const std::string identity = dialog.m_selection < 0
        ? std::string(kNoMicrophone)
        : platform::Utf16ToUtf8(
            std::u16string_view(dialog.m_microphones[size_t(dialog.m_selection)].identity));
    CKeptSettings& kept = CKeptSettings::Get();
    // A failed keep and a failed write both end below: a line on stderr, and the kept settings'
    // problem shown if there is one.
    if (kept.KeepMicrophone(m_cameraKey, identity) && kept.Save())
        return;
    std::fprintf(stderr, "camlark: the chosen microphone could not be kept for the next run\n");
    const CString problem = kept.TakeProblem();
    if (!problem.IsEmpty())
        ShowError(problem);
}
