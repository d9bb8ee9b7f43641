// A camera's picture, once it runs, takes the controls kept for it; a control the camera no
// longer has or refuses is skipped with a line on standard error, and the rest still applied.
#include <cstdio>
#include <optional>

#include "devices/kept_settings.h"
#include "platform/com/com_ref.h"
#include "platform/com/error_reason.h"
#include "platform/com/utf8.h"
#include "platform/media/camera_controls.h"
#include "shell/capture_dialog.h"

namespace {

std::optional<CameraControlInfo> InfoOf(IAMCameraControlSet* controls, LONG id) {
    LONG count = 0;
    controls->GetCount(&count);
    for (LONG index = 0; index < count; ++index) {
        CameraControlInfo info {};
        if (controls->GetInfo(index, &info) == S_OK && info.id == id)
            return info;
    }
    return std::nullopt;
}

std::string RefusalOf(IAMCameraControlSet* controls) {
    std::string why = "the camera refused it";
    const CString reason = ErrorReasonOf(controls);
    if (!reason.IsEmpty())
        why += ": " + platform::Utf16ToUtf8(reason.str());
    return why;
}

void TellSkipped(const std::string& camera, LONG id, LONG value, const std::string& why) {
    std::fprintf(stderr, "camlark: the kept control 0x%08X = %d of camera \"%s\" is skipped: %s\n",
        static_cast<unsigned>(id), static_cast<int>(value), camera.c_str(), why.c_str());
}

} // namespace

void CCaptureDialog::ApplyKeptControls() {
    const KeptControls* kept = CKeptSettings::Get().ControlsOf(m_cameraKey);
    ComRef<IAMCameraControlSet> controls;
    if (!kept || !m_deviceFilter
        || m_deviceFilter->QueryInterface(IID_IAMCameraControlSet, controls.receiveVoid()) != S_OK)
        return;
    const std::string camera = platform::Utf16ToUtf8(std::u16string_view(m_cameraKey));
    // The controls that change others (the automatic ones) go first: a manual control is refused
    // until its automatic partner lets it go.
    for (bool changesOthers : { true, false }) {
        for (const auto& [id, value] : *kept) {
            const std::optional<CameraControlInfo> info = InfoOf(controls.get(), id);
            if (!info) {
                if (!changesOthers)
                    TellSkipped(camera, id, value, "the camera does not have it");
                continue;
            }
            if (((info->flags & CameraControl_Flags_Update) != 0) != changesOthers)
                continue;
            if (controls->Set(id, value) != S_OK)
                TellSkipped(camera, id, value, RefusalOf(controls.get()));
        }
    }
}
