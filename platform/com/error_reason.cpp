/*
 * Turns a kept failure into IErrorReason's out-parameters and reads one back from any object as a
 * CString.
 */
#include "platform/com/error_reason.h"

#include "platform/com/com_ref.h"

HRESULT ErrorReason::Tell(HRESULT* result, BSTR* reason) const {
    if (!result || !reason)
        return E_POINTER;
    *result = result_;
    *reason = reason_.empty() ? nullptr : SysAllocString(reason_.c_str());
    // S_FALSE tells the asker that no failure is kept.
    return result_ == S_OK ? S_FALSE : S_OK;
}

CString ErrorReasonOf(IUnknown* object) {
    ComRef<IErrorReason> asked;
    if (!object || object->QueryInterface(IID_IErrorReason, asked.receiveVoid()) != S_OK)
        return CString();
    HRESULT result = S_OK;
    BSTR reason = nullptr;
    CString text;
    if (asked->GetErrorReason(&result, &reason) == S_OK && reason)
        text = CString(reason, static_cast<int>(SysStringLen(reason)));
    SysFreeString(reason);
    return text;
}
