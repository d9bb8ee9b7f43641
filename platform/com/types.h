// Plain value types shared by every part of the platform layer: the integer widths, characters and
// handles that the application's code is written against.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using LONGLONG = int64_t;
using REFERENCE_TIME = int64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// Text is UTF-16 throughout; it becomes UTF-8 only where it meets the operating system or a
// toolkit.
using OLECHAR = char16_t;
using WCHAR = char16_t;
using TCHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPTSTR = TCHAR*;
using LPCTSTR = const TCHAR*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Opaque handles. Each names an object that the platform layer owns; the application only passes
// them back. Null is never a valid object.
using HWND = struct HWND__*;
using HICON = struct HICON__*;
using HCURSOR = HICON;
using HDC = struct HDC__*;
using HANDLE = void*;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
