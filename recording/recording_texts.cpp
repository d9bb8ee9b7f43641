#include "recording/recording_texts.h"

const TCHAR* RecordingFiltergraphErrorText(HRESULT code) {
    switch (code) {
    case E_POINTER:
        return u"The system can not specify a filter graph for the capture graph builder to use.  "
               u"NULL "
               u"pointer argument.";
    case E_UNEXPECTED:
        return u"The system can not specify a filter graph for the capture graph builder to use.  "
               u"Unexpected error.";
    default:
        return u"The system can not specify a filter graph for the capture graph builder to use.";
    }
}

CString CopyCaptureFileErrorText(HRESULT code) {
    CString text = u"The system can not copy the valid media data from a capture file.  ";
    switch (code) {
    case E_POINTER:
        return text + u"NULL pointer argument.";
    case E_OUTOFMEMORY:
        return text + u"Insufficient memory.";
    case E_INVALIDARG:
        return text + u"Could not open the source file or destination file.";
    case S_FALSE:
        return text + u"User canceled the operation before it completed.";
    default:
        return text;
    }
}
