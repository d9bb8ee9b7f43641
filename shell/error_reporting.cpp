// ShowError and the reporters that turn a failed result into a message.
#include "platform/window/app.h"
#include "shell/capture_dialog.h"
#include "shell/error_texts.h"

// The box's return value is ignored, so the caller goes on once the box is closed.
void CCaptureDialog::ShowError(const CString& text) {
    ::MessageBox(m_hWnd, text, AfxGetAppName(), MB_OK);
}

// Only S_OK stays silent: any other result, including a success code such as S_FALSE, shows the
// family's text, and the three reporters below follow the same rule.
void CCaptureDialog::ReportCreateInstanceError(HRESULT code) {
    if (code != S_OK)
        ShowError(CreateInstanceErrorText(code));
}

void CCaptureDialog::ReportAddFilterError(HRESULT code) {
    if (code != S_OK)
        ShowError(AddFilterErrorText(code));
}

void CCaptureDialog::ReportSetFiltergraphError(HRESULT code) {
    if (code != S_OK)
        ShowError(SetFiltergraphErrorText(code));
}

void CCaptureDialog::ReportVideoWindowError(HRESULT code) {
    if (code != S_OK)
        ShowError(VideoWindowErrorText(code));
}
