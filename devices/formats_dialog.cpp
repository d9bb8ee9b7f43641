/*
 * Shows the formats in m_formats in two list boxes, a combo box and a JPEG quality field, and
 * gives the choice back in m_formats. Fill uses each enum's value as the list position, so the
 * order of each list's lines must follow its enum's order. OnOK reads the quality field through
 * DoDataExchange and each list through Selected. When m_h264Unavailable holds a reason, the
 * recording list and quality box are disabled and the reason is shown beside them.
 */
#include "devices/formats_dialog.h"

#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CFormatsDialog, CDialog)
ON_COMMAND(IDOK, OnOK)
END_MESSAGE_MAP()

CFormatsDialog::CFormatsDialog() : CDialog(IDD_FORMATS) { }

BOOL CFormatsDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Forced before the list is filled so the disabled list shows the camera's frames. OnOK skips
    // the recordings list in this case, so this value is the one given back.
    if (!m_h264Unavailable.IsEmpty())
        m_formats.recording = RecordingKind::CameraFrames;
    Fill(IDC_RECORDINGS_LIST, LB_ADDSTRING, LB_SETCURSEL,
        { u"The camera's own frames (AVI)", u"H.264 (MP4 or MKV)" }, int(m_formats.recording));
    Fill(IDC_RECORDING_QUALITY, CB_ADDSTRING, CB_SETCURSEL, { u"Good", u"High", u"Smallest" },
        int(m_formats.quality));
    Fill(IDC_PICTURES_LIST, LB_ADDSTRING, LB_SETCURSEL, { u"BMP", u"PNG", u"JPEG" },
        int(m_formats.picture));
    if (!m_h264Unavailable.IsEmpty()) {
        GetDlgItem(IDC_RECORDINGS_LIST)->EnableWindow(FALSE);
        GetDlgItem(IDC_RECORDING_QUALITY)->EnableWindow(FALSE);
        SetDlgItemText(IDC_H264_REASON, m_h264Unavailable);
        GetDlgItem(IDC_PICTURES_LIST)->SetFocus();
        // FALSE because focus was set here, on the pictures list, since the recordings list cannot
        // take it.
        return FALSE;
    }
    return TRUE;
}

void CFormatsDialog::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Text(exchange, IDC_JPEG_QUALITY, m_formats.jpegQuality);
    DDV_MinMaxInt(exchange, m_formats.jpegQuality, kLowestJpegQuality, kHighestJpegQuality);
}

void CFormatsDialog::OnOK() {
    // A copy is taken before UpdateData so that a list with nothing selected falls back to the
    // value shown when the dialog opened.
    const KeptFormats shown = m_formats;
    // A JPEG quality outside 1 to 100 fails the DDV check, and the dialog stays open with the
    // lists unread.
    if (!UpdateData(TRUE))
        return;
    if (m_h264Unavailable.IsEmpty())
        m_formats.recording
            = RecordingKind(Selected(IDC_RECORDINGS_LIST, LB_GETCURSEL, int(shown.recording)));
    // The quality is read even while its box is disabled; it then still holds the selection Fill
    // made.
    m_formats.quality
        = H264Quality(Selected(IDC_RECORDING_QUALITY, CB_GETCURSEL, int(shown.quality)));
    m_formats.picture = PictureType(Selected(IDC_PICTURES_LIST, LB_GETCURSEL, int(shown.picture)));
    EndDialog(IDOK);
}

void CFormatsDialog::Fill(int listId, UINT addMessage, UINT selectMessage,
    std::initializer_list<const TCHAR*> lines, int selected) {
    CWnd* list = GetDlgItem(listId);
    for (const TCHAR* line : lines)
        list->SendMessage(addMessage, 0, reinterpret_cast<LPARAM>(line));
    list->SendMessage(selectMessage, static_cast<WPARAM>(selected));
}

int CFormatsDialog::Selected(int listId, UINT getMessage, int fallback) const {
    const LRESULT selected = GetDlgItem(listId)->SendMessage(getMessage);
    // A negative result (nothing selected) gives the fallback.
    return selected < 0 ? fallback : int(selected);
}
