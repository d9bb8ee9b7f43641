// The device switch: the running graph is thrown away and a new one built for the device at
// m_selectedDevice.
#include <optional>

#include "devices/camera_settings_panel.h"
#include "devices/device_in_use.h"
#include "platform/com/com_ref.h"
#include "preview/picture_place.h"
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
    SafeRelease(&m_fileSink);
    m_graphCamera.Empty();
    m_cameraFailed = false;
}

void CCaptureDialog::RebuildPreviewGraph() {
    // The old graph and its device filter are gone before the new graph opens a camera, so the
    // camera is free for it. A recording ends with the old graph, its file finished by the stop;
    // the menu then offers both a new recording and the copy of that take.
    bool recording = m_muxFilter != nullptr;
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
        return;
    ComRef<IEnumMoniker> devices(OpenVideoInputDevices());
    if (!devices)
        return;

    ComRef<IMoniker> moniker;
    for (int32_t skipped = 0; skipped < m_selectedDevice; ++skipped) {
        if (devices->Next(1, moniker.receive(), nullptr) != S_OK) {
            ShowError(u"The system can not retrieve a specified number of items in the enumeration "
                      u"sequence.");
            return;
        }
    }
    // Skipping may have used up the devices: then there is nothing at the selected position.
    if (devices->Next(1, moniker.receive(), nullptr) != S_OK) {
        ShowError(u"The system can not retrieve a specified number of items in the enumeration "
                  u"sequence.");
        return;
    }
    HRESULT bound = moniker->BindToObject(
        nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&m_deviceFilter));
    if (bound != S_OK) {
        ShowError(DeviceBindFailureText(
            moniker.get(), bound, u"The system can not create an instance of IBaseFilter."));
        return;
    }
    HRESULT added = m_graph->AddFilter(m_deviceFilter, u"Device Filter");
    if (added != S_OK) {
        ReportAddFilterError(added);
        return;
    }
    ComRef<IPropertyBag> bag;
    if (moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.receiveVoid()) != S_OK) {
        ShowError(
            u"The system can not create an instance of this filter, initialized for that codec.");
        return;
    }
    moniker.reset();
    devices.reset();

    const bool connected = ConnectPreview(bag.get());
    m_graphCamera = m_friendlyName;
    if (!connected)
        return;
    const PicturePlacement shown = PicturePlace(*this, m_videoWidth, m_videoHeight);
    if (m_videoWindow->put_Owner(reinterpret_cast<OAHWND>(m_hWnd)) != S_OK
        || m_videoWindow->put_WindowStyle(static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS)) != S_OK
        || m_videoWindow->SetWindowPosition(0, 0, shown.width, shown.height) != S_OK
        || m_videoWindow->SetWindowForeground(OATRUE) != S_OK
        || m_videoWindow->put_Visible(OATRUE) != S_OK)
        return;
    if (!RunGraph())
        return;
    ApplyKeptControls();
    if (settingsPlace)
        OpenSettingsPanel(&*settingsPlace);
    SafeRelease(&m_videoWindow);
}
