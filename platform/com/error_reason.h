// Why an object's last call failed. The object that failed keeps the reason, and whoever reports
// the failure asks the object for it through IErrorReason, right after the call.
#pragma once

#include <string>
#include <utility>

#include "platform/com/cstring.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

inline constexpr IID IID_IErrorReason
    = { 0x3f0c8a51, 0x2b6e, 0x4d17, { 0x8e, 0x4a, 0x51, 0xc2, 0x0d, 0x93, 0x6b, 0x27 } };

struct IErrorReason : IUnknown {
    static constexpr const IID& iid = IID_IErrorReason;
    // The result of the object's last failed call in *result and why it failed, as a sentence for
    // the user, in *reason (a new BSTR that SysFreeString frees; null when the object kept no
    // reason). S_FALSE, with S_OK and null, when it keeps no failure.
    virtual HRESULT GetErrorReason(HRESULT* result, BSTR* reason) = 0;
};

// The last failure an object keeps and answers IErrorReason with.
class ErrorReason {
public:
    void Keep(HRESULT result, std::u16string reason) {
        result_ = result;
        reason_ = std::move(reason);
    }
    void Clear() { Keep(S_OK, {}); }
    HRESULT Result() const { return result_; }
    const std::u16string& Reason() const { return reason_; }
    // Fills the out-parameters of IErrorReason::GetErrorReason.
    HRESULT Tell(HRESULT* result, BSTR* reason) const;

private:
    HRESULT result_ = S_OK;
    std::u16string reason_;
};

// The reason `object` keeps for its last failed call; empty when it keeps none, answers no
// IErrorReason or is null.
CString ErrorReasonOf(IUnknown* object);
