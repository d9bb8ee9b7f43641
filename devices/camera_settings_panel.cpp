/*
 * Runs the camera settings panel as a modeless dialog over a driver control set it holds a
 * reference to. Open reads every control in the driver's order into m_rows and lays out the
 * template, so row index, driver index and window id line up. OnInitDialog fills sliders and
 * lists, reads values and asks the driver to post WM_CAMERACONTROLCHANGE. User changes reach Apply
 * through DefWindowProc, driver changes arrive in OnControlChange, and both end in Show; kept
 * values are written by a timer shortly after the last change.
 */
#include "devices/camera_settings_panel.h"

#include <cstdio>
#include <string>

#include "devices/kept_settings.h"
#include "platform/com/error_reason.h"
#include "platform/com/variant.h"
#include "platform/window/app.h"
#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CCameraSettingsPanel, CDialog)
ON_COMMAND(IDC_SETTINGS_DEFAULTS, OnDefaults)
ON_WM_TIMER()
ON_MESSAGE(WM_CAMERACONTROLCHANGE, OnControlChange)
END_MESSAGE_MAP()

namespace {

// One id for the save timer: setting it again before it fires replaces it, so the 700 ms count
// restarts at each change.
constexpr UINT_PTR kSaveTimer = 1;
constexpr UINT kSaveDelayMs = 700;
// The most changes of one control waiting to be told back (a camera that tells none).
constexpr size_t kMostUnechoed = 8;

// The most values of an automatic control tried to let go the controls it overrides.
constexpr LONG kMostTried = 16;

// Where the user cannot change a control now.
bool IsLocked(LONG flags) {
    return (flags
               & (CameraControl_Flags_Inactive | CameraControl_Flags_ReadOnly
                   | CameraControl_Flags_Disabled))
        != 0;
}

// An automatic control: setting it may change others.
bool ChangesOthers(const CameraControlInfo& info) {
    return (info.flags & CameraControl_Flags_Update) != 0;
}

// `value` on the control's steps from its minimum, within its range.
LONG Snapped(const CameraControlInfo& info, LONG value) {
    if (info.step <= 1)
        return value;
    // Rounds to the nearest step, then pulls back one step if that passes the maximum: minimum 0,
    // step 10, maximum 255 and value 255 give 26 steps, 260, then 250.
    const LONG steps = (value - info.minimum + info.step / 2) / info.step;
    LONG snapped = info.minimum + steps * info.step;
    if (snapped > info.maximum)
        snapped -= info.step;
    return snapped < info.minimum ? info.minimum : snapped;
}

CString RefusalText(IAMCameraControlSet* controls, const CameraControlInfo& info, LONG value) {
    const CString why = ErrorReasonOf(controls);
    // Only kinds other than buttons get the value in the text.
    CString text = u"The camera refused " + CString(info.name);
    if (info.kind != CameraControl_Button)
        text += u" " + CString::FromUtf8(std::to_string(value));
    if (!why.IsEmpty())
        text += u": " + why;
    return text + u".";
}

} // namespace

CCameraSettingsPanel::CCameraSettingsPanel(IAMCameraControlSet* controls, const CString& cameraKey)
    : CDialog(IDD_CAMERA_SETTINGS), m_controls(controls), m_cameraKey(cameraKey) {
    if (m_controls)
        m_controls->AddRef();
}

CCameraSettingsPanel::~CCameraSettingsPanel() {
    // A change still waiting on the timer is written before the panel goes.
    if (m_unsaved)
        SaveKept();
    // The driver stops posting to this window before the window is destroyed.
    if (m_controls)
        m_controls->SetNotifyWindow(0, 0, 0);
    DestroyWindow();
    SafeRelease(&m_controls);
}

bool CCameraSettingsPanel::Open(bool sayNone) {
    LONG count = 0;
    // A failed count is taken as no controls.
    if (!m_controls || m_controls->GetCount(&count) != S_OK)
        count = 0;
    if (count <= 0 && !sayNone)
        return false;
    std::vector<CameraControlInfo> infos;
    for (LONG index = 0; index < count; ++index) {
        Row row {};
        // Rows and infos are pushed in driver order; Refresh relies on this when it reads info by
        // a row's index.
        if (m_controls->GetInfo(index, &row.info) != S_OK)
            return false;
        infos.push_back(row.info);
        m_rows.push_back(row);
    }
    LayOutCameraSettings(infos, &m_layout);
    return CreateIndirect(m_layout.dialog) != FALSE;
}

int CCameraSettingsPanel::ControlIdOf(LONG id) const {
    for (size_t index = 0; index < m_rows.size(); ++index) {
        if (m_rows[index].info.id == id)
            return SettingsControlId(index);
    }
    return 0;
}

BOOL CCameraSettingsPanel::OnInitDialog() {
    CDialog::OnInitDialog();
    for (size_t index = 0; index < m_rows.size(); ++index) {
        Row& row = m_rows[index];
        CWnd* control = GetDlgItem(SettingsControlId(index));
        if (row.info.kind == CameraControl_Integer) {
            // The trackbar works in the driver's own units and step.
            control->SendMessage(TBM_SETRANGEMIN, 0, row.info.minimum);
            control->SendMessage(TBM_SETRANGEMAX, 0, row.info.maximum);
            control->SendMessage(TBM_SETLINESIZE, 0, row.info.step);
        } else if (row.info.kind == CameraControl_Menu) {
            // Each value in the range is asked for a name and only named ones are listed, so
            // menuValues maps list positions to values: minimum 0, maximum 3, names for 0, 1 and 3
            // give positions 0, 1, 2 for values 0, 1, 3.
            for (LONG value = row.info.minimum; value <= row.info.maximum; ++value) {
                BSTR name = nullptr;
                if (m_controls->GetMenuItemName(row.info.id, value, &name) == S_OK && name) {
                    control->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
                    row.menuValues.push_back(value);
                }
                SysFreeString(name);
            }
        }
    }
    // With no rows the panel only shows its no-settings text; the driver is neither read nor asked
    // to post changes.
    if (m_rows.empty())
        return TRUE;
    Refresh();
    m_controls->SetNotifyWindow(reinterpret_cast<OAHWND>(m_hWnd), WM_CAMERACONTROLCHANGE, 0);
    return TRUE;
}

// Enter changes nothing: each change is applied as it is made.
void CCameraSettingsPanel::OnOK() { }

// The panel is put away; it is made afresh when it is asked for again.
void CCameraSettingsPanel::OnCancel() {
    ShowWindow(SW_HIDE);
}

LRESULT CCameraSettingsPanel::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A trackbar reports its moves through WM_HSCROLL with its own window in lParam, which picks
    // the row.
    if (message == WM_HSCROLL) {
        for (size_t index = 0; index < m_rows.size(); ++index) {
            CWnd* control = GetDlgItem(SettingsControlId(index));
            if (control != nullptr && reinterpret_cast<LPARAM>(control->m_hWnd) == lParam) {
                Apply(m_rows[index], ChosenValue(m_rows[index]));
                return 0;
            }
        }
    }
    // A nonzero lParam marks a command from a control rather than a menu or accelerator; one from
    // a row's control applies what the control now shows and is not passed on.
    if (message == WM_COMMAND && lParam != 0) {
        if (Row* row = RowOf(LOWORD(wParam))) {
            Apply(*row, ChosenValue(*row));
            return 0;
        }
    }
    return CDialog::DefWindowProc(message, wParam, lParam);
}

CCameraSettingsPanel::Row* CCameraSettingsPanel::RowOf(int windowId) {
    for (size_t index = 0; index < m_rows.size(); ++index) {
        if (SettingsControlId(index) == windowId)
            return &m_rows[index];
    }
    return nullptr;
}

size_t CCameraSettingsPanel::IndexOf(const Row& row) const {
    // Valid only for a reference into m_rows; the result is the row's position there.
    return static_cast<size_t>(&row - m_rows.data());
}

LONG CCameraSettingsPanel::ChosenValue(const Row& row) {
    CWnd* control = GetDlgItem(SettingsControlId(IndexOf(row)));
    switch (row.info.kind) {
    case CameraControl_Integer:
        return Snapped(row.info, static_cast<LONG>(control->SendMessage(TBM_GETPOS)));
    case CameraControl_Boolean:
        return control->SendMessage(BM_GETCHECK) == BST_CHECKED ? 1 : 0;
    case CameraControl_Menu: {
        const LRESULT chosen = control->SendMessage(CB_GETCURSEL);
        // A list position outside menuValues, such as no selection, falls back to the control's
        // default.
        return chosen >= 0 && static_cast<size_t>(chosen) < row.menuValues.size()
            ? row.menuValues[static_cast<size_t>(chosen)]
            : row.info.defaultValue;
    }
    default:
        return 1; // a button's press
    }
}

void CCameraSettingsPanel::Apply(Row& row, LONG value) {
    const HRESULT set = m_controls->Set(row.info.id, value);
    // On a gone camera the row shows what it last read, and the whole panel greys.
    if (set == CameraControl_E_Gone) {
        ReadBack(row);
        ShowGone();
        return;
    }
    if (set != S_OK) {
        // The reason is taken from the driver before Refresh calls it again. The panel is
        // refreshed before the box so no control shows the refused value, and after it because the
        // box's message loop runs in between.
        const CString text = RefusalText(m_controls, row.info, value);
        Refresh();
        ::MessageBox(m_hWnd, text, AfxGetAppName(), MB_OK);
        Refresh();
        KeepValues();
        return;
    }
    // At most eight values wait; the oldest is dropped first.
    if (row.unechoed.size() == kMostUnechoed)
        row.unechoed.pop_front();
    row.unechoed.push_back(value);
    // Only this control is read again, unless the driver says that it changes others; their
    // flags otherwise come as the driver's change events.
    if (row.info.flags & CameraControl_Flags_Update)
        Refresh();
    else
        ReadBack(row);
    KeepValues();
}

void CCameraSettingsPanel::KeepValues() {
    CKeptSettings& kept = CKeptSettings::Get();
    for (const Row& row : m_rows) {
        // Buttons, read-only controls and rows never read have no value to keep.
        if (row.info.kind == CameraControl_Button || (row.info.flags & CameraControl_Flags_ReadOnly)
            || !row.read)
            continue;
        // A control that another overrides now is the camera's: it could not be set at the
        // next start, and is forgotten.
        const LONG value = IsLocked(row.info.flags) ? row.info.defaultValue : row.value;
        // Any row that changes what is kept leaves m_unsaved set until SaveKept clears it.
        m_unsaved |= kept.KeepControl(m_cameraKey, row.info.id, value, row.info.defaultValue);
    }
    if (m_unsaved)
        SetTimer(kSaveTimer, kSaveDelayMs, nullptr);
}

LRESULT CCameraSettingsPanel::OnControlChange(WPARAM, LPARAM) {
    CameraControlChange change {};
    while (m_controls && m_controls->GetChange(&change) == S_OK) {
        if (change.changes & CameraControl_Changed_Gone)
            ShowGone();
        for (size_t index = 0; index < m_rows.size(); ++index) {
            Row& row = m_rows[index];
            if (row.info.id != change.id)
                continue;
            if (change.changes & CameraControl_Changed_Flags)
                ShowFlags(index, change.flags);
            if (!(change.changes & CameraControl_Changed_Value)
                || row.info.kind == CameraControl_Button)
                continue;
            // This panel's own change, told back: a later one may be shown already.
            if (!row.unechoed.empty() && row.unechoed.front() == change.value) {
                row.unechoed.pop_front();
                continue;
            }
            row.unechoed.clear();
            Show(index, change.value);
        }
    }
    return 0;
}

void CCameraSettingsPanel::OnTimer(UINT_PTR timerId) {
    if (timerId != kSaveTimer)
        return CDialog::OnTimer(timerId);
    // Killed at once, so the timer fires a single time for each burst of changes.
    KillTimer(kSaveTimer);
    SaveKept();
    // Told once; what a save finds as the panel goes is told by the main window at the next camera.
    const CString problem = CKeptSettings::Get().TakeProblem();
    if (!problem.IsEmpty())
        ::MessageBox(m_hWnd, problem, AfxGetAppName(), MB_OK);
}

void CCameraSettingsPanel::SaveKept() {
    // Cleared before the write, so a failed save is not tried again until another change sets it.
    m_unsaved = false;
    if (!CKeptSettings::Get().Save())
        std::fprintf(
            stderr, "camlark: the changed camera settings could not be kept for the next run\n");
}

void CCameraSettingsPanel::OnDefaults() {
    // The manual controls go back first, while the automatic ones that override them still let
    // them be set; then the automatic ones.
    if (!SetDefaults(false) || !FreeOverridden() || !SetDefaults(true)) {
        ShowGone();
        return;
    }
    // On success the panel shows what the driver holds, the camera's kept controls are forgotten,
    // and a save is scheduled as for any change.
    Refresh();
    ForgetKeptControls(CKeptSettings::Get(), m_cameraKey);
    m_unsaved = true;
    SetTimer(kSaveTimer, kSaveDelayMs, nullptr);
}

std::vector<CameraControlInfo> CCameraSettingsPanel::ControlsNow() const {
    std::vector<CameraControlInfo> controls;
    LONG count = 0;
    m_controls->GetCount(&count); // reads the flags again
    for (LONG index = 0; index < count; ++index) {
        CameraControlInfo info {};
        if (m_controls->GetInfo(index, &info) == S_OK && info.kind != CameraControl_Button)
            controls.push_back(info);
    }
    return controls;
}

bool CCameraSettingsPanel::SetDefaults(bool automatic) {
    for (const CameraControlInfo& info : ControlsNow()) {
        // Locked controls are left alone; a failure other than the camera going is passed over.
        if (!IsLocked(info.flags) && ChangesOthers(info) == automatic
            && m_controls->Set(info.id, info.defaultValue) == CameraControl_E_Gone)
            return false;
    }
    return true;
}

bool CCameraSettingsPanel::IsAnyOverriddenOffDefault() const {
    for (const CameraControlInfo& info : ControlsNow()) {
        LONG value = 0;
        // Only manual controls greyed as inactive count, and only when their value can be read and
        // differs from the default.
        if ((info.flags & CameraControl_Flags_Inactive) && !ChangesOthers(info)
            && m_controls->Get(info.id, &value) == S_OK && value != info.defaultValue)
            return true;
    }
    return false;
}

bool CCameraSettingsPanel::FreeOverridden() {
    // Which automatic control overrides which is the driver's to know: each one's other values
    // are tried until every overridden control is let go and set back.
    for (const CameraControlInfo& automatic : ControlsNow()) {
        if (!ChangesOthers(automatic) || IsLocked(automatic.flags))
            continue;
        // A step of zero or less counts as 1. At most 16 values are tried: minimum 0, step 1,
        // maximum 100 tries 0 to 15; maximum 3 tries 0 to 3.
        const LONG step = automatic.step > 0 ? automatic.step : 1;
        for (LONG value = automatic.minimum;
             value <= automatic.maximum && value < automatic.minimum + kMostTried * step;
             value += step) {
            // Checked before each try, so the search stops as soon as nothing overridden is off
            // its default.
            if (!IsAnyOverriddenOffDefault())
                return true;
            const HRESULT set = m_controls->Set(automatic.id, value);
            // After each accepted value the manual controls are set to their defaults again while
            // they may be free. The automatic control stays at the last value tried until
            // SetDefaults(true) in OnDefaults.
            if (set == CameraControl_E_Gone || (set == S_OK && !SetDefaults(false)))
                return false;
        }
    }
    return true;
}

void CCameraSettingsPanel::Refresh() {
    LONG count = 0;
    m_controls->GetCount(&count); // reads the flags again
    for (size_t index = 0; index < m_rows.size(); ++index) {
        CameraControlInfo info {};
        // Info is read by the row's index, so rows must be in the driver's order; a failed read
        // keeps the row's stored flags.
        if (m_controls->GetInfo(static_cast<LONG>(index), &info) == S_OK)
            ShowFlags(index, info.flags);
        else
            ShowFlags(index, m_rows[index].info.flags);
        ReadBack(m_rows[index]);
    }
}

void CCameraSettingsPanel::ReadBack(Row& row) {
    if (row.info.kind == CameraControl_Button)
        return;
    LONG value = 0;
    // A failed read shows the last value read; a row never read is left as it is.
    if (m_controls->Get(row.info.id, &value) == S_OK)
        Show(IndexOf(row), value);
    else if (row.read)
        Show(IndexOf(row), row.value); // what the driver held when it last told
}

void CCameraSettingsPanel::ShowFlags(size_t index, LONG flags) {
    m_rows[index].info.flags = flags;
    if (CWnd* control = GetDlgItem(SettingsControlId(index)))
        control->EnableWindow(IsLocked(flags) || m_gone ? FALSE : TRUE);
}

void CCameraSettingsPanel::ShowGone() {
    if (m_gone)
        return;
    // Set before the rows are redrawn, so ShowFlags greys every one of them.
    m_gone = true;
    for (size_t index = 0; index < m_rows.size(); ++index)
        ShowFlags(index, m_rows[index].info.flags);
    if (CWnd* defaults = GetDlgItem(IDC_SETTINGS_DEFAULTS))
        defaults->EnableWindow(FALSE);
    SetDlgItemText(IDC_SETTINGS_STATUS, kCameraGoneText);
}

void CCameraSettingsPanel::Show(size_t index, LONG value) {
    Row& row = m_rows[index];
    // Recorded before the window check, so the value is kept even when the row has no window.
    row.value = value;
    row.read = true;
    CWnd* control = GetDlgItem(SettingsControlId(index));
    if (control == nullptr)
        return;
    switch (row.info.kind) {
    case CameraControl_Integer:
        control->SendMessage(TBM_SETPOS, TRUE, value);
        // Signed, so a negative driver value shows with its minus sign.
        SetDlgItemInt(SettingsValueId(index), static_cast<UINT>(value), TRUE);
        break;
    case CameraControl_Boolean:
        control->SendMessage(BM_SETCHECK, value != 0 ? BST_CHECKED : BST_UNCHECKED);
        break;
    case CameraControl_Menu: {
        // A value that no list item holds leaves position -1, which clears the list's selection;
        // with duplicate values the last item wins.
        WPARAM position = static_cast<WPARAM>(-1);
        for (size_t item = 0; item < row.menuValues.size(); ++item) {
            if (row.menuValues[item] == value)
                position = item;
        }
        control->SendMessage(CB_SETCURSEL, position);
        break;
    }
    default:
        break;
    }
}
