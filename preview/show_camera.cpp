// The steps that put one camera's picture into the window, shared by the start-up construction, the
// device switch and a camera that comes back: each step fails the same way on every path.
#include "devices/device_in_use.h"
#include "platform/com/com_ref.h"
#include "preview/picture_place.h"
#include "shell/capture_dialog.h"

bool CCaptureDialog::ShowCamera(IMoniker* moniker, const OLECHAR* propertyBagFailure) {
    HRESULT bound = moniker->BindToObject(
        nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&m_deviceFilter));
    if (bound != S_OK) {
        ShowError(DeviceBindFailureText(
            moniker, bound, u"The system can not create an instance of IBaseFilter."));
        return false;
    }
    HRESULT added = m_graph->AddFilter(m_deviceFilter, u"Device Filter");
    if (added != S_OK) {
        ReportAddFilterError(added);
        return false;
    }
    ComRef<IPropertyBag> bag;
    if (moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.receiveVoid()) != S_OK) {
        ShowError(propertyBagFailure);
        return false;
    }
    const bool connected = ConnectPreview(bag.get());
    m_graphCamera = m_friendlyName;
    if (!connected || !PlaceVideoWindow() || !RunGraph())
        return false;
    ApplyKeptControls();
    return true;
}

// The renderer's window becomes a child of the dialog at its top-left corner, shown in front; a
// window that refuses any of it leaves the graph unrun, quietly.
bool CCaptureDialog::PlaceVideoWindow() {
    const PicturePlacement shown = PicturePlace(*this, m_videoWidth, m_videoHeight);
    return m_videoWindow->put_Owner(reinterpret_cast<OAHWND>(m_hWnd)) == S_OK
        && m_videoWindow->put_WindowStyle(static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS)) == S_OK
        && m_videoWindow->SetWindowPosition(0, 0, shown.width, shown.height) == S_OK
        && m_videoWindow->SetWindowForeground(OATRUE) == S_OK
        && m_videoWindow->put_Visible(OATRUE) == S_OK;
}
