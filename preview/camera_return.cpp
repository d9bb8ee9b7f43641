// Cameras that come and go while the program runs. The camera shown comes back by itself once it
// is there again, known by the key its kept settings are filed under, at whatever port; a program
// started without any camera shows the first one that comes. No other camera is ever switched to
// without the user's word.
#include "devices/camera_key.h"
#include "platform/com/com_ref.h"
#include "platform/media/device_change.h"
#include "shell/capture_dialog.h"

namespace {

// The position of the camera filed under `key` in a fresh enumeration, the first camera's for an
// empty key; -1 when there is none.
int32_t FindCamera(IEnumMoniker* devices, const CString& key) {
    ComRef<IMoniker> moniker;
    for (int32_t position = 0; devices->Next(1, moniker.receive(), nullptr) == S_OK; ++position) {
        if (key.IsEmpty())
            return position;
        ComRef<IPropertyBag> bag;
        if (moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.receiveVoid()) == S_OK
            && CameraKeyOf(bag.get()) == key)
            return position;
    }
    return -1;
}

} // namespace

void CCaptureDialog::WatchCameras() {
    DEV_BROADCAST_DEVICEINTERFACE filter {};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = KSCATEGORY_CAPTURE;
    m_deviceNotify = RegisterDeviceNotification(m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void CCaptureDialog::StopWatchingCameras() {
    if (m_deviceNotify)
        UnregisterDeviceNotification(m_deviceNotify);
    m_deviceNotify = nullptr;
}

LRESULT CCaptureDialog::OnDeviceChange(WPARAM event, LPARAM) {
    // A camera that goes is told by its graph; one that comes may be the one awaited.
    if (event != DBT_DEVICEARRIVAL || m_cameraReturning)
        return TRUE;
    const bool firstCamera = !m_deviceFilter && m_deviceNames.GetSize() == 0;
    const bool shownCameraGone = m_cameraFailed && !m_cameraKey.IsEmpty();
    if (!firstCamera && !shownCameraGone)
        return TRUE;
    m_cameraReturning = true;
    ShowArrivedCamera(firstCamera);
    m_cameraReturning = false;
    return TRUE;
}

void CCaptureDialog::ShowArrivedCamera(bool firstCamera) {
    int32_t position = -1;
    if (ComRef<IEnumMoniker> devices { OpenVideoInputDevices() })
        position = FindCamera(devices.get(), firstCamera ? CString() : m_cameraKey);
    if (position < 0)
        return; // not there yet: its by-id link, say, comes a moment after its node
    if (firstCamera) {
        // As at start-up, on a graph of its own.
        ReleaseGraphReferences();
        BuildPreviewGraph();
        return;
    }
    RefreshDeviceList();
    m_selectedDevice = position;
    // The box that told the loss has nothing left to say once the picture is back.
    if (RebuildPreviewGraph() && m_cameraLossTold)
        EndMessageBox(m_hWnd, IDOK);
}
