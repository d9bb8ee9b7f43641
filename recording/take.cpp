#include "recording/take.h"

#include <cstdio>

#include "platform/system/files.h"
#include "platform/system/private_temp_folder.h"
#include "platform/system/temp_names.h"
#include "platform/window/app.h"
#include "platform/window/wnd.h"
#include "recording/recording_texts.h"

namespace {

// The room a take needs to begin: the multiplexer's headers and a few small frames. A folder with
// less is told at Start, rather than by a graph that cannot run or a take that ends at once.
constexpr uint64_t kRoomToBegin = 64 * 1024;

} // namespace

bool CTake::Reserve(CString* failure) {
    platform::system::TemporaryFile file
        = platform::system::CreateTemporaryFile("TFR", kRoomToBegin);
    if (file.path.empty()) {
        *failure
            = TakeFolderFailureText(CString::FromUtf8(file.folder), CString::FromUtf8(file.reason));
        return false;
    }
    path_ = CString::FromUtf8(file.path);
    folder_ = CString::FromUtf8(file.folder);
    state_ = TakeState::None;
    // Only the name stays reserved, in a folder no other user can enter: the recording's file
    // writer makes the file again.
    DeleteFile(path_);
    return true;
}

void CTake::StartRecording() {
    state_ = TakeState::Recording;
}

void CTake::EndRecording() {
    if (state_ != TakeState::Recording)
        return;
    CFileStatus status;
    if (CFile::GetStatus(path_, status) && status.m_size > 0) {
        state_ = TakeState::Unsaved;
        return;
    }
    Remove();
    state_ = TakeState::None;
}

void CTake::Abandon() {
    Remove();
    state_ = TakeState::None;
}

void CTake::MarkSaved() {
    Remove();
    state_ = TakeState::Saved;
}

void CTake::Discard() {
    Remove();
    state_ = TakeState::Discarded;
}

TakeAnswer CTake::AskBeforeNewTake(CWnd* owner) const {
    switch (AskQuestion(owner ? owner->m_hWnd : nullptr, kUnsavedTakeQuestion, AfxGetAppName(),
        u"Save", u"Discard", u"Cancel")) {
    case IDYES:
        return TakeAnswer::Save;
    case IDNO:
        return TakeAnswer::Discard;
    default:
        return TakeAnswer::Cancel;
    }
}

void CTake::Release() {
    if (path_.IsEmpty())
        return;
    CFileStatus status;
    if (CFile::GetStatus(path_, status)) {
        if (status.m_size == 0)
            DeleteFile(path_);
        else
            std::fprintf(stderr, "camlark: the recording that was not saved is kept in %s\n",
                path_.ToUtf8().c_str());
    }
    RemoveFolderIfEmpty();
}

// Removes the file at the take's name, a link planted there included (the link, not its target).
void CTake::Remove() {
    if (path_.IsEmpty())
        return;
    DeleteFile(path_);
    RemoveFolderIfEmpty();
}

void CTake::RemoveFolderIfEmpty() {
    if (!folder_.IsEmpty())
        _wrmdir(folder_);
    // The folder of this process is held locked while it lives; an empty one lets its lock go.
    platform::system::RemovePrivateTempFolderIfEmpty();
}
