/*
 * The dialog lists the owner's device names, rebuilds the list on request or when a capture device
 * arrives or leaves, and hands back the selected position on OK. OnInitDialog fills the list, then
 * registers this window for capture-device notifications. A burst of device messages becomes one
 * posted WM_DEVICELISTCHANGED, whose handler refreshes through the owner and selects the same line
 * again by name and occurrence. m_owner must be set before the dialog opens, because every fill
 * reads its m_deviceNames.
 */
#include "devices/select_device_dialog.h"

#include "resources/resource.h"
#include "shell/capture_dialog.h"

BEGIN_MESSAGE_MAP(CSelectDeviceDialog, CDialog)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDC_REFRESH_DEVICES, OnRefreshDeviceList)
ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChange)
ON_MESSAGE(WM_DEVICELISTCHANGED, OnDeviceListChanged)
END_MESSAGE_MAP()

CSelectDeviceDialog::CSelectDeviceDialog()
    : CDialog(IDD_SELECT_DEVICE), m_selection(-1), m_owner(nullptr) { }

CSelectDeviceDialog::~CSelectDeviceDialog() {
    // The handle stays null when the dialog never opened or registration failed, so only a real
    // registration is undone.
    if (m_deviceNotify)
        UnregisterDeviceNotification(m_deviceNotify);
}

BOOL CSelectDeviceDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    FillDeviceList();
    DEV_BROADCAST_DEVICEINTERFACE filter {};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = KSCATEGORY_CAPTURE;
    m_deviceNotify = RegisterDeviceNotification(m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    return TRUE;
}

void CSelectDeviceDialog::OnOK() {
    // With nothing selected LB_GETCURSEL gives LB_ERR, which is -1, the value m_selection
    // documents for no selection.
    m_selection = static_cast<int32_t>(GetDlgItem(IDC_DEVICE_LIST)->SendMessage(LB_GETCURSEL));
    CDialog::OnOK();
}

void CSelectDeviceDialog::OnRefreshDeviceList() {
    CWnd* list = GetDlgItem(IDC_DEVICE_LIST);
    LRESULT count = list->SendMessage(LB_GETCOUNT);
    // Deleting index 0 once per counted line empties the box from the front, whatever its length.
    for (LRESULT i = 0; i < count; ++i)
        list->SendMessage(LB_DELETESTRING, 0);
    // The owner rebuilds m_deviceNames before FillDeviceList reads it again.
    m_owner->RefreshDeviceList();
    FillDeviceList();
}

// The changes of one camera (its nodes and links) come together: the list follows them once.
LRESULT CSelectDeviceDialog::OnDeviceChange(WPARAM event, LPARAM) {
    if ((event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) && !m_listFollowing) {
        // The flag stays set until the posted message is handled, so further arrivals and removals
        // in the meantime post nothing more.
        m_listFollowing = true;
        PostMessage(WM_DEVICELISTCHANGED);
    }
    return TRUE;
}

// The selected line stays selected: the same name, as many times before it as before.
LRESULT CSelectDeviceDialog::OnDeviceListChanged(WPARAM, LPARAM) {
    m_listFollowing = false;
    CWnd* list = GetDlgItem(IDC_DEVICE_LIST);
    const LRESULT selected = list->SendMessage(LB_GETCURSEL);
    const CStringArray& names = m_owner->m_deviceNames;
    CString chosen;
    int before = 0;
    // `names` refers to the owner's array, which the refresh rebuilds, so the chosen name is
    // copied out before it.
    if (selected >= 0 && selected < names.GetSize()) {
        chosen = names[selected];
        for (LRESULT i = 0; i < selected; ++i)
            before += names[i] == chosen ? 1 : 0;
    }
    OnRefreshDeviceList();
    // When the name is gone, or fewer copies of it remain, no line is selected.
    for (INT_PTR i = 0; !chosen.IsEmpty() && i < names.GetSize(); ++i) {
        if (names[i] == chosen && before-- == 0) {
            list->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(i));
            break;
        }
    }
    return 0;
}

void CSelectDeviceDialog::FillDeviceList() {
    CWnd* list = GetDlgItem(IDC_DEVICE_LIST);
    for (INT_PTR i = 0; i < m_owner->m_deviceNames.GetSize(); ++i) {
        const CString& name = m_owner->m_deviceNames[i];
        list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(name)));
    }
}
