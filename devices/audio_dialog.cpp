/*
 * Runs Device › Audio. The list shows "None (no sound)" in row 0 and the microphones below it, so
 * a row is a microphone index plus one. Once the dialog opens, a 100 ms timer drives it: each tick
 * follows the list's current selection, reopens the microphone being heard when the selection
 * changed, and moves the meter (range 0 to 100) to that microphone's level. OK stores the choice,
 * stops the timer and lets the heard microphone go. m_microphones and m_current must be set before
 * the dialog is shown.
 */
#include "devices/audio_dialog.h"

#include "platform/media/audio_capture.h"
#include "platform/media/filters.h"
#include "resources/resource.h"

namespace {

constexpr UINT_PTR kLevelTimer = 1;
constexpr UINT kLevelPeriodMs = 100;
constexpr const TCHAR* kNoSoundText = u"None (no sound)";

} // namespace

BEGIN_MESSAGE_MAP(CAudioDialog, CDialog)
ON_COMMAND(IDOK, OnOK)
ON_WM_TIMER()
END_MESSAGE_MAP()

CAudioDialog::CAudioDialog() : CDialog(IDD_AUDIO), m_current(-1), m_selection(-2), m_heard(-1) { }

BOOL CAudioDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    CWnd* list = GetDlgItem(IDC_MICROPHONE_LIST);
    list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNoSoundText));
    for (const CListedMicrophone& mic : m_microphones)
        list->SendMessage(
            LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(mic.name)));
    // With m_current at -1, row 0, "None", is selected.
    list->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(m_current + 1));
    CWnd* meter = GetDlgItem(IDC_SOUND_LEVEL);
    meter->SendMessage(TBM_SETRANGEMIN, 0, 0);
    meter->SendMessage(TBM_SETRANGEMAX, 0, 100);
    Listen(m_current);
    SetTimer(kLevelTimer, kLevelPeriodMs, nullptr);
    return TRUE;
}

int32_t CAudioDialog::SelectedMicrophone() {
    // Row 0 gives -1 (none) and row 3 gives microphone 2. With no selection, LB_GETCURSEL returns
    // LB_ERR (-1), which gives -2.
    return static_cast<int32_t>(GetDlgItem(IDC_MICROPHONE_LIST)->SendMessage(LB_GETCURSEL)) - 1;
}

// The selection is followed at each tick of the meter: a new one is heard from then on.
void CAudioDialog::OnTimer(UINT_PTR timerId) {
    if (timerId != kLevelTimer)
        return CDialog::OnTimer(timerId);
    const int32_t selected = SelectedMicrophone();
    // Reopening happens only when the selection changed, so a microphone keeps being heard across
    // ticks.
    if (selected != m_heard)
        Listen(selected);
    ComRef<IAMSoundLevel> level;
    LONG percent = 0;
    // Without a microphone being heard, percent stays 0, so the meter drops to empty.
    if (m_listening && m_listening->QueryInterface(IID_IAMSoundLevel, level.receiveVoid()) == S_OK)
        level->GetLevel(&percent);
    GetDlgItem(IDC_SOUND_LEVEL)->SendMessage(TBM_SETPOS, TRUE, percent);
}

// A microphone that cannot be opened shows no level; Start tells why.
void CAudioDialog::Listen(int32_t index) {
    m_heard = index;
    // The previous microphone is released first, so a failure below leaves nothing heard. m_heard
    // still records the index, so the next tick does not retry it.
    m_listening.reset();
    if (index < 0 || index >= static_cast<int32_t>(m_microphones.size()))
        return;
    ComRef<IBaseFilter> filter;
    if (m_microphones[size_t(index)].moniker->BindToObject(
            nullptr, nullptr, IID_IBaseFilter, filter.receiveVoid())
        != S_OK)
        return;
    ComRef<IAMSoundLevel> level;
    // The filter is kept only if it reports a sound level and starts listening.
    if (filter->QueryInterface(IID_IAMSoundLevel, level.receiveVoid()) == S_OK
        && level->Listen() == S_OK)
        m_listening = filter;
}

void CAudioDialog::OnOK() {
    m_selection = SelectedMicrophone();
    // Any value below -1 becomes -2, meaning nothing was selected.
    if (m_selection < -1)
        m_selection = -2;
    // The timer is stopped first, so no later tick opens a microphone again.
    KillTimer(kLevelTimer);
    m_listening.reset();
    CDialog::OnOK();
}
