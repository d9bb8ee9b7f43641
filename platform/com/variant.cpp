/*
 * Keeps each BSTR in a CoTaskMemAlloc block whose first four bytes hold the length in bytes, and
 * hands out a pointer just past them. VariantClear frees such a string before resetting the
 * variant.
 */
#include "platform/com/variant.h"

#include <cstring>

#include "platform/com/com.h"

// A BSTR's length in bytes sits in the four bytes before its first character.
namespace {

uint32_t& LengthPrefix(BSTR text) {
    return *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - 4);
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // For a length of 3, the block is 4 + 4 × 2 = 12 bytes, and the prefix holds 6.
    auto* block = static_cast<char*>(
        CoTaskMemAlloc(4 + (static_cast<size_t>(length) + 1) * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    auto* result = reinterpret_cast<BSTR>(block + 4);
    LengthPrefix(result) = length * sizeof(OLECHAR);
    if (text)
        std::memcpy(result, text, length * sizeof(OLECHAR));
    else
        std::memset(result, 0, length * sizeof(OLECHAR));
    // The terminator is written even when `text` has none.
    result[length] = u'\0';
    return result;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    UINT length = 0;
    while (text[length])
        ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
    // Frees from the block's start, four bytes before the string.
    if (text)
        CoTaskMemFree(reinterpret_cast<char*>(text) - 4);
}

UINT SysStringLen(BSTR text) {
    return text ? LengthPrefix(text) / sizeof(OLECHAR) : 0;
}

void VariantInit(VARIANT* value) {
    if (value) {
        std::memset(value, 0, sizeof(*value));
        value->vt = VT_EMPTY;
    }
}

HRESULT VariantClear(VARIANT* value) {
    if (!value)
        return E_INVALIDARG;
    // Only a VT_BSTR owns memory; any other type is only zeroed.
    if (value->vt == VT_BSTR)
        SysFreeString(value->bstrVal);
    VariantInit(value);
    return S_OK;
}
