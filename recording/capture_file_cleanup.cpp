/*
 * Deletes the temporary recording file only when it holds no bytes; otherwise prints its path, and
 * in both cases tries to remove the private temporary folder.
 */
#include "recording/capture_file_cleanup.h"

#include <cstdio>

#include "platform/system/files.h"
#include "platform/system/private_temp_folder.h"

void ReleaseCaptureFile(const CString& captureFile) {
    // An empty name means no file was reserved, so not even the folder is touched.
    if (captureFile.IsEmpty())
        return;
    CFileStatus status;
    // A file that does not exist is neither deleted nor named, but the folder is still tried.
    if (CFile::GetStatus(captureFile, status)) {
        if (status.m_size == 0)
            DeleteFile(captureFile);
        else
            std::fprintf(stderr, "camlark: the recording that was not saved is kept in %s\n",
                captureFile.ToUtf8().c_str());
    }
    platform::system::RemovePrivateTempFolderIfEmpty();
}
