// CString: a UTF-16 string value; CStringArray: a growable array of them.
#pragma once

#include <string>
#include <vector>

#include "platform/com/types.h"

class CString {
public:
    CString() = default;
    CString(const TCHAR* text); // null gives the empty string
    CString(const TCHAR* text, int length);
    CString(const std::u16string& text);

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    operator const TCHAR*() const { return text_.c_str(); }
    TCHAR GetAt(int index) const { return text_.at(static_cast<size_t>(index)); }

    // The last `count` characters; the whole string when it is shorter.
    CString Right(int count) const;
    // Lower-cases the letters A to Z only; returns *this.
    CString& MakeLower();
    // printf-style formatting of `format` with integer arguments (%d, %i, %u, %x, with widths and
    // flags, and %%). Other conversions are not supported.
    void Format(const TCHAR* format, ...);
    // Loads string resource `id`; false (and the string unchanged) when there is none. Defined by
    // the window framework, which holds the application's resources.
    BOOL LoadString(UINT id);
    // 0 when equal, negative when this sorts first, positive otherwise (by code unit).
    int Compare(const TCHAR* other) const;

    CString& operator+=(const CString& other);
    CString& operator+=(const TCHAR* other);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const TCHAR* b);
    friend CString operator+(const TCHAR* a, const CString& b);
    friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
    friend bool operator==(const CString& a, const TCHAR* b) { return a.Compare(b) == 0; }

    const std::u16string& str() const { return text_; }
    // The text as UTF-8, for the operating system and toolkits.
    std::string ToUtf8() const;
    static CString FromUtf8(const std::string& text);

private:
    std::u16string text_;
};

class CStringArray {
public:
    // Appends and returns the new element's index.
    INT_PTR Add(const CString& text);
    void RemoveAll() { items_.clear(); }
    INT_PTR GetSize() const { return static_cast<INT_PTR>(items_.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    const CString& GetAt(INT_PTR index) const { return items_.at(static_cast<size_t>(index)); }
    const CString& operator[](INT_PTR index) const { return GetAt(index); }
    CString& operator[](INT_PTR index) { return items_.at(static_cast<size_t>(index)); }

private:
    std::vector<CString> items_;
};
