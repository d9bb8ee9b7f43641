// A camera opened for the preview is set to the mode kept for it, before its picture is connected.
#include <cstdio>

#include "devices/camera_key.h"
#include "devices/camera_mode_list.h"
#include "devices/kept_settings.h"
#include "platform/com/com_ref.h"
#include "platform/com/utf8.h"
#include "shell/capture_dialog.h"

namespace {

// The mode is printed as the file writes it, in the form "format WxH rate", through KeptModeText.
void TellSkipped(const CString& cameraKey, const KeptMode& mode, const char* why) {
    std::fprintf(stderr, "camlark: the kept mode %s of camera \"%s\" is skipped: %s\n",
        KeptModeText(mode).c_str(), platform::Utf16ToUtf8(std::u16string_view(cameraKey)).c_str(),
        why);
}

} // namespace

// m_cameraKey and m_cameraPath are set first, so they name this camera even when no mode is kept.
// Problems CKeptSettings gathered are shown here once, because TakeProblem empties them.
void CCaptureDialog::ApplyKeptMode(IPropertyBag* propertyBag) {
    m_cameraKey = CameraKeyOf(propertyBag);
    m_cameraPath = CameraPathOf(propertyBag);
    CKeptSettings& kept = CKeptSettings::Get();
    const CString problem = kept.TakeProblem();
    if (!problem.IsEmpty())
        ShowError(problem);
    const KeptMode* mode = kept.ModeOf(m_cameraKey);
    ComRef<IAMStreamConfig> config;
    if (!mode || !m_deviceFilter
        || m_deviceFilter->QueryInterface(IID_IAMStreamConfig, config.receiveVoid()) != S_OK)
        return;
    CCameraModeList modes(config.get());
    for (int index = 0; index < modes.GetSize(); ++index) {
        if (!IsKeptMode(*modes.GetAt(index), *mode))
            continue;
        // A mode that is already current is not set again. A refused SetFormat is told on standard
        // error, and the camera keeps its own mode.
        if (index != modes.m_current && config->SetFormat(modes.GetAt(index)) != S_OK)
            TellSkipped(m_cameraKey, *mode, "the camera refused it");
        // The first matching mode ends the search, whether or not it was set.
        return;
    }
    // Every offered mode was compared and none matched.
    TellSkipped(m_cameraKey, *mode, "the camera does not offer it");
}
