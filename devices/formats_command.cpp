// Capture › Formats: what recordings and pictures are saved as, kept for the next run.
#include "devices/formats_dialog.h"
#include "devices/kept_formats.h"
#include "platform/com/com.h"
#include "platform/com/com_ref.h"
#include "platform/media/filters.h"
#include "platform/media/guids.h"
#include "shell/capture_dialog.h"

namespace {

// Why this machine cannot record H.264; empty when it can.
CString H264Unavailable() {
    ComRef<IBaseFilter> compressor;
    const HRESULT made = CoCreateInstance(CLSID_H264Compressor, nullptr, CLSCTX_INPROC_SERVER,
        IID_IBaseFilter, compressor.receiveVoid());
    if (made == S_OK)
        return CString();
    return u"No H.264 encoder works on this machine (x264 comes with gstreamer1.0-plugins-ugly, "
           u"the H.264 parser with gstreamer1.0-plugins-bad).";
}

} // namespace

void CCaptureDialog::OnCaptureFormats() {
    CFormatsDialog dialog;
    dialog.m_formats = m_formats;
    dialog.m_h264Unavailable = H264Unavailable();
    if (dialog.DoModal() != IDOK || dialog.m_formats == m_formats)
        return;
    m_formats = dialog.m_formats;
    CString problem;
    if (!KeepFormats(m_formats, problem))
        ShowError(problem);
}
