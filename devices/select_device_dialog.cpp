#include "devices/select_device_dialog.h"

#include "resources/resource.h"
#include "shell/capture_dialog.h"

BEGIN_MESSAGE_MAP(CSelectDeviceDialog, CDialog)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDC_REFRESH_DEVICES, OnRefreshDeviceList)
END_MESSAGE_MAP()

CSelectDeviceDialog::CSelectDeviceDialog()
    : CDialog(IDD_SELECT_DEVICE), m_selection(-1), m_owner(nullptr) { }

BOOL CSelectDeviceDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    FillDeviceList();
    return TRUE;
}

void CSelectDeviceDialog::OnOK() {
    m_selection = static_cast<int32_t>(GetDlgItem(IDC_DEVICE_LIST)->SendMessage(LB_GETCURSEL));
    CDialog::OnOK();
}

void CSelectDeviceDialog::OnRefreshDeviceList() {
    CWnd* list = GetDlgItem(IDC_DEVICE_LIST);
    LRESULT count = list->SendMessage(LB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i)
        list->SendMessage(LB_DELETESTRING, 0);
    m_owner->RefreshDeviceList();
    FillDeviceList();
}

void CSelectDeviceDialog::FillDeviceList() {
    CWnd* list = GetDlgItem(IDC_DEVICE_LIST);
    for (INT_PTR i = 0; i < m_owner->m_deviceNames.GetSize(); ++i) {
        const CString& name = m_owner->m_deviceNames[i];
        list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(name)));
    }
}
