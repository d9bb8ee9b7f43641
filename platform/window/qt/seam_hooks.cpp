#include "platform/window/qt/seam_hooks.h"

#include <algorithm>
#include <map>

#include "platform/window/app.h"

namespace platform::window {

namespace {

UserStandIn* standIn = nullptr;

std::vector<CDialog*>& ModalDialogs() {
    static std::vector<CDialog*> dialogs;
    return dialogs;
}

std::vector<CDialog*>& ModelessStore() {
    static std::vector<CDialog*> dialogs;
    return dialogs;
}

std::map<UINT, int>& DefaultCounts() {
    static std::map<UINT, int> counts;
    return counts;
}

std::u16string& NameStore() {
    static std::u16string name;
    return name;
}

} // namespace

void SetUserStandIn(UserStandIn* newStandIn) {
    standIn = newStandIn;
}
UserStandIn* CurrentUserStandIn() {
    return standIn;
}

const std::vector<CDialog*>& RunningModalDialogs() {
    return ModalDialogs();
}
void EnterModalLoop(CDialog* dialog) {
    ModalDialogs().push_back(dialog);
}

const std::vector<CDialog*>& ModelessDialogs() {
    return ModelessStore();
}
void AddModelessDialog(CDialog* dialog) {
    ModelessStore().push_back(dialog);
}
void RemoveModelessDialog(CDialog* dialog) {
    auto& dialogs = ModelessStore();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), dialog), dialogs.end());
}

void LeaveModalLoop(CDialog* dialog) {
    auto& dialogs = ModalDialogs();
    auto found = std::find(dialogs.rbegin(), dialogs.rend(), dialog);
    // Removes the last entry for this dialog, so the innermost loop is the one that leaves; a
    // dialog not listed changes nothing.
    if (found != dialogs.rend())
        dialogs.erase(std::next(found).base());
}

void CountDefaultProcessed(UINT message) {
    // operator[] starts a new message's count at 0.
    ++DefaultCounts()[message];
}

int TimesDefaultProcessed(UINT message) {
    // find, not operator[], so reading a count adds no entry.
    auto found = DefaultCounts().find(message);
    return found == DefaultCounts().end() ? 0 : found->second;
}

void ResetTimesDefaultProcessed() {
    DefaultCounts().clear();
}

void SetApplicationName(const std::u16string& name) {
    NameStore() = name;
    // m_pszAppName points into the stored string, which stays valid until the next call; with no
    // application yet only the store changes.
    if (CWinApp* app = AfxGetApp())
        app->m_pszAppName = NameStore().c_str();
}

const std::u16string& ApplicationName() {
    return NameStore();
}

} // namespace platform::window
