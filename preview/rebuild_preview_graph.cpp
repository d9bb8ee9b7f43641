// The device switch: the running graph is thrown away and a new one built for the device at
// m_selectedDevice.
#include <optional>

#include "devices/camera_settings_panel.h"
#include "platform/com/com_ref.h"
#include "shell/capture_dialog.h"

void CCaptureDialog::ReleaseGraphReferences() {
    m_settingsPanel.reset(); // it sets the camera of this graph
    if (m_mediaControl) {
        m_mediaControl->Stop();
        SafeRelease(&m_mediaControl);
    }
    SafeRelease(&m_mediaEvent);
    SafeRelease(&m_graph);
    SafeRelease(&m_videoWindow);
    SafeRelease(&m_previewBuilder);
    SafeRelease(&m_sampleGrabber);
    SafeRelease(&m_grabberFilter);
    SafeRelease(&m_deviceFilter);
    SafeRelease(&m_captureBuilder);
    SafeRelease(&m_compressor);
    SafeRelease(&m_muxFilter);
    SafeRelease(&m_soundFilter);
    SafeRelease(&m_fileSink);
    m_graphCamera.Empty();
    m_cameraFailed = false;
}

bool CCaptureDialog::RebuildPreviewGraph() {
    // The old graph and its device filter are gone before the new graph opens a camera, so the
    // camera is free for it. A recording ends with the old graph, its file finished by the stop;
    // the menu then offers both a new recording and the copy of that take.
    const bool recording = m_captureFile.IsRecording();
    // An open settings panel is opened again for the new graph's camera, where it was.
    std::optional<RECT> settingsPlace;
    if (m_settingsPanel && m_settingsPanel->IsWindowVisible()) {
        settingsPlace.emplace();
        m_settingsPanel->GetWindowRect(&*settingsPlace);
    }
    ReleaseGraphReferences();
    if (recording) {
        m_captureFile.EndRecording();
        SetRecordingMenu();
    }
    if (!CreatePreviewObjects())
        return false;
    ComRef<IEnumMoniker> devices(OpenVideoInputDevices());
    if (!devices)
        return false;

    ComRef<IMoniker> moniker;
    for (int32_t skipped = 0; skipped < m_selectedDevice; ++skipped) {
        if (devices->Next(1, moniker.receive(), nullptr) != S_OK) {
            ShowError(u"The system can not retrieve a specified number of items in the enumeration "
                      u"sequence.");
            return false;
        }
    }
    // Skipping may have used up the devices: then there is nothing at the selected position.
    if (devices->Next(1, moniker.receive(), nullptr) != S_OK) {
        ShowError(u"The system can not retrieve a specified number of items in the enumeration "
                  u"sequence.");
        return false;
    }
    devices.reset();
    if (!ShowCamera(moniker.get(),
            u"The system can not create an instance of this filter, initialized for that codec."))
        return false;
    if (settingsPlace)
        OpenSettingsPanel(&*settingsPlace);
    SafeRelease(&m_videoWindow);
    return true;
}
