// Result codes: a signed 32-bit value; a call succeeds only when it returns S_OK.
#pragma once

#include "platform/com/types.h"

using HRESULT = int32_t;

// Gives the unsigned bit pattern its signed meaning. A code with the top bit set becomes negative,
// so FAILED sees it as a failure. For example, 0x80004005 becomes -2147467259.
constexpr HRESULT MakeHresult(uint32_t bits) {
    return static_cast<HRESULT>(bits);
}

constexpr HRESULT S_OK = 0;
// S_FALSE is positive, so SUCCEEDED holds for it. A caller has to compare with S_OK to tell the
// two apart.
constexpr HRESULT S_FALSE = 1;
// The top bit of this code and of VFW_S_CANT_CUE is clear, so both pass SUCCEEDED.
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = MakeHresult(0x00040237);
constexpr HRESULT VFW_S_CANT_CUE = MakeHresult(0x00040268);
constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002);
constexpr HRESULT E_POINTER = MakeHresult(0x80004003);
constexpr HRESULT E_FAIL = MakeHresult(0x80004005);
constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057);
constexpr HRESULT RPC_E_CHANGED_MODE = MakeHresult(0x80010106);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154);
constexpr HRESULT VFW_E_NOT_CONNECTED = MakeHresult(0x80040209);
constexpr HRESULT VFW_E_NOT_FOUND = MakeHresult(0x80040216);
constexpr HRESULT VFW_E_CANNOT_CONNECT = MakeHresult(0x80040217);
constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = MakeHresult(0x80040240);
constexpr HRESULT VFW_E_CANNOT_LOAD_SOURCE_FILTER = MakeHresult(0x80040241);
// A device that another graph holds already.
constexpr HRESULT VFW_E_DEVICE_IN_USE = MakeHresult(0x80040273);

// Only the sign bit counts: zero and every positive code succeed.
constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
