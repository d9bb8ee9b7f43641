// BSTR strings and the string VARIANT that property stores fill.
#pragma once

#include "platform/com/hresult.h"

// A length-prefixed, null-terminated UTF-16 string allocated by SysAllocString.
using BSTR = OLECHAR*;

// A copy of `text` (which may be null: then null is returned).
BSTR SysAllocString(const OLECHAR* text);
// A copy of the first `length` units of `text`, terminated.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Frees a string from SysAllocString; null is allowed.
void SysFreeString(BSTR text);
// The number of UTF-16 units of `text`, 0 for null.
UINT SysStringLen(BSTR text);

using VARTYPE = uint16_t;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;

struct VARIANT {
    VARTYPE vt;
    WORD reserved1;
    WORD reserved2;
    WORD reserved3;
    union {
        LONG lVal;
        BSTR bstrVal;
    };
};

// Sets the variant empty without freeing anything.
void VariantInit(VARIANT* value);
// Frees what the variant owns (the string of a VT_BSTR) and leaves it VT_EMPTY. Null gives
// E_INVALIDARG.
HRESULT VariantClear(VARIANT* value);
