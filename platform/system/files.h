// Files on POSIX with the Win32 calls the application makes: temporary names, creating, writing and
// deleting files, and a path's status.
#pragma once

#include <ctime>

#include "platform/com/cstring.h"

constexpr DWORD MAX_PATH = 260;

// Copies the temporary-files folder, with a trailing "/", into `buffer` of `bufferLength` units. It
// is the process's private folder (mode 0700, see platform/system/private_temp_folder.h) inside
// $TMPDIR when set and not empty, else /var/tmp, made on first use. Returns its length without the
// terminator; when the buffer is too small, the length it needs (terminator included) and nothing
// is copied; 0 when the folder cannot be read or is longer than 255 characters.
DWORD GetTempPath(DWORD bufferLength, LPTSTR buffer);

// Makes a unique name `folder` + `prefix` (first 3 characters) + a hexadecimal number + ".tmp" and
// writes it to `name` (MAX_PATH units). With `unique` 0 the number is chosen and the file is
// created empty and exclusively, another number tried while the name is taken; the number is
// returned. 0 on failure.
UINT GetTempFileName(LPCTSTR folder, LPCTSTR prefix, UINT unique, LPTSTR name);

using LPSECURITY_ATTRIBUTES = void*;
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x2000;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// Opens `path`. CREATE_ALWAYS writes a new file, open for writing only, beside `path` (a symbolic
// link is followed to its target) that CloseHandle moves over it only when every write went
// through, so that an existing file is replaced only by a complete one; a folder, device, FIFO or
// socket at `path` is refused without being opened. CREATE_NEW fails when `path` exists;
// OPEN_EXISTING fails when it does not. Sharing, security and attributes are accepted and ignored.
// INVALID_HANDLE_VALUE on failure, with the reason for GetLastError.
HANDLE CreateFile(LPCTSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
    DWORD disposition, DWORD flags, HANDLE templateFile);
// Writes `size` bytes at the file's position; *written says how many went. FALSE on any error,
// including a short write (a full disk), with the reason for GetLastError; a file made with
// CREATE_ALWAYS is then discarded when it is closed.
BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void* overlapped);
// Closes the file. A file made with CREATE_ALWAYS is flushed and moved over its target, or removed
// with the target left as it was when a write failed or the move cannot be made; FALSE then, with
// the reason for GetLastError.
BOOL CloseHandle(HANDLE file);
BOOL DeleteFile(LPCTSTR path);

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
// Not a regular file: a folder, device, FIFO or socket.
constexpr DWORD ERROR_BAD_FILE_TYPE = 222;
// A failure that none of the codes above stands for carries Linux's error number in its low bits,
// behind the bit the original platform leaves to applications' own codes.
constexpr DWORD ERROR_LINUX_FLAG = 0x20000000;

// Why the last file call of this thread that failed did so.
DWORD GetLastError();
// A sentence telling the user why a file could not be written (such as "The disk is full.", or
// Linux's own text for an ERROR_LINUX_FLAG code), or an empty string when no reason is known.
CString FileErrorText(DWORD error);

// The status of a path, as the framework's file class reads it.
struct CFileStatus {
    time_t m_mtime = 0;
    LONGLONG m_size = 0;
    BYTE m_attribute = 0;
    CString m_szFullName;
};

class CFile {
public:
    enum Attribute : BYTE { normal = 0x00, readOnly = 0x01, directory = 0x10 };
    // TRUE and `status` filled when `path` exists and its status can be read.
    static BOOL GetStatus(LPCTSTR path, CFileStatus& status);
};

// Creates one directory level. 0 on success; -1 with errno set (ENOENT 2 when the parent is
// missing, EEXIST 17 when the name exists) otherwise.
int _wmkdir(LPCTSTR path);
// Removes an empty directory. 0 on success; -1 with errno set (ENOTEMPTY when it holds anything).
int _wrmdir(LPCTSTR path);
