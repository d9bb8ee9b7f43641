// The take: the temporary file a recording writes, from the Start that reserves its name to the
// save that copies it into the user's file, or the answer that discards it.
#pragma once

#include "devices/kept_formats.h"
#include "platform/com/cstring.h"

class CWnd;

enum class TakeState {
    None, // no take: nothing recorded yet, or a Start that did not get going
    Recording, // the recording writes it now
    Unsaved, // the recording has ended and what it wrote waits to be saved
    Saved, // copied into the user's file, and gone from the temporary folder
    Discarded, // removed at the user's word
};

// What the user answers when a new recording would start while a take is unsaved.
enum class TakeAnswer { Save, Discard, Cancel };

class CTake {
public:
    CTake() = default;
    CTake(const CTake&) = delete;
    CTake& operator=(const CTake&) = delete;

    // Reserves a new name in this process's private temporary folder inside $TMPDIR as it is now,
    // and leaves only the name. False, with `failure` set to a message that names the folder and
    // Linux's reason, when no name can be had; the take is unchanged then.
    bool Reserve(CString* failure);
    // The recording writes the take from now on.
    void StartRecording();
    // The recording has ended: what it wrote waits to be saved. A take that holds nothing is
    // removed.
    void EndRecording();
    // A Start that did not get going: whatever it left under the name goes.
    void Abandon();
    // The take was copied into the user's file; what is left of it goes.
    void MarkSaved();
    // Removes the take at the user's word.
    void Discard();

    // Asks the user, in a box owned by `owner`, whether to save the unsaved take first.
    TakeAnswer AskBeforeNewTake(CWnd* owner) const;

    TakeState State() const { return state_; }
    bool IsRecording() const { return state_ == TakeState::Recording; }
    bool IsUnsaved() const { return state_ == TakeState::Unsaved; }
    // What the recording writes into the take: the camera's own frames (AVI), or H.264 (Matroska).
    void SetKind(RecordingKind kind) { kind_ = kind; }
    RecordingKind Kind() const { return kind_; }
    // The take's path: the name reserved last; empty before the first Start.
    const CString& Path() const { return path_; }

    // For the end of the dialog: an empty take is removed, one the user did not save is kept and
    // where it is printed on standard error; then its folder goes when nothing is left in it.
    void Release();

private:
    void Remove();
    void RemoveFolderIfEmpty();

    CString path_;
    CString folder_;
    TakeState state_ = TakeState::None;
    RecordingKind kind_ = RecordingKind::CameraFrames;
};
