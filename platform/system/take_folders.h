// The take folders of Camlarks that have ended: private temporary folders (private_temp_folder.h)
// that no live process holds locked and that still hold a take, found at start-up so that their
// takes can be repaired and offered again.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::system {

// A take folder of a Camlark that has ended, held locked by this process from the moment it is
// found, so that no other Camlark starting now takes it too. The lock goes with Release().
class EndedTakeFolder {
public:
    EndedTakeFolder(std::string path, int lock, std::vector<std::string> takes);
    ~EndedTakeFolder();
    EndedTakeFolder(EndedTakeFolder&& other) noexcept;
    EndedTakeFolder& operator=(EndedTakeFolder&& other) noexcept;
    EndedTakeFolder(const EndedTakeFolder&) = delete;
    EndedTakeFolder& operator=(const EndedTakeFolder&) = delete;

    const std::string& path() const { return path_; }
    // The takes in it (full paths, UTF-8), in name order.
    const std::vector<std::string>& takes() const { return takes_; }

    // Removes `take` (one of takes()) with what an interrupted repair left of it, and then the
    // folder when nothing else is left in it. False when the take could not be removed.
    bool RemoveTake(const std::string& take);
    // Lets the folder go, with its takes as they are: it is found again at the next start.
    void Release();

private:
    std::string path_;
    int lock_;
    std::vector<std::string> takes_;
};

// Where take folders are made: the base of this process's temporary folders and /var/tmp.
std::vector<std::string> TakeFolderBases();

// The ended take folders in TakeFolderBases(): folders named "camlark-" and six characters that
// are real folders (no link) owned by this user with mode 0700 exactly, hold at least one take (a
// regular file of this user's with one link, named as temporary names are), and whose lock no
// process holds. Nothing else is opened beyond its status, listed or locked: another user's
// folders, other modes, links, live folders (this process's own among them).
std::vector<EndedTakeFolder> FindEndedTakeFolders();

// Makes FindEndedTakeFolders look in `bases` (none at all when empty) in place of
// TakeFolderBases(); nothing restores them. For the tests, whose runs must never take up the
// takes of the machine's own /var/tmp.
void OverrideTakeFolderBases(std::optional<std::vector<std::string>> bases);

// The file a repair of `take` writes before it replaces the take.
std::string RepairFileOf(const std::string& take);

} // namespace platform::system
