// Modal and modeless dialogs built from templates, and dialog data exchange.
#pragma once

#include "platform/window/resources.h"
#include "platform/window/wnd.h"

class CDataExchange;

class CDialog : public CWnd {
public:
    // A dialog on template `templateId` (resources); `parent` may be null (then the application's
    // main window owns it, if any).
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the window from the template, sends it WM_INITDIALOG (OnInitDialog), shows it and
    // runs its modal loop until EndDialog. Returns the EndDialog code, or -1 when the template is
    // missing. Timers and messages of other windows keep being handled inside the loop.
    virtual INT_PTR DoModal();
    // Ends the modal loop with `result` once the current message is handled.
    void EndDialog(int result);

    // Creates the window of a modeless dialog from `dialogTemplate`, which must outlive the
    // window, sends it WM_INITDIALOG and shows it; its messages are handled by whichever loop runs.
    // FALSE when the dialog has a window already.
    BOOL CreateIndirect(const platform::window::DialogTemplate& dialogTemplate);
    // Destroys a modeless dialog's window. Not to be called from the dialog's own handlers.
    BOOL DestroyWindow();

    UINT GetTemplateId() const { return templateId_; }
    CWnd* GetParent() const { return parent_; }

    // Runs DoDataExchange: `saveAndValidate` TRUE reads the controls into the fields (a failed
    // check shows the framework's message, keeps the dialog open and returns FALSE); FALSE writes
    // the fields into the controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    const MessageMap* GetMessageMap() const override;

protected:
    // Called once the controls exist; the base writes the fields into the controls and returns
    // TRUE.
    virtual BOOL OnInitDialog();
    // Enter or the default button: the base reads and checks the fields, then ends with IDOK.
    virtual void OnOK();
    // Escape, the close box or Cancel: the base ends with IDCANCEL.
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* exchange);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct ModalState;
    UINT templateId_;
    CWnd* parent_;
    ModalState* modal_ = nullptr; // while DoModal runs
};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) { }
    // Marks the exchange failed at the control last exchanged; the dialog gives it the focus.
    void Fail();
    bool failed() const { return failed_; }

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int lastControl = 0;

private:
    bool failed_ = false;
};

// Exchanges an integer with edit control `id`. Reading accepts optional blanks and sign around
// decimal digits; anything else shows "Please enter an integer." and fails.
void DDX_Text(CDataExchange* exchange, int id, int& value);
// When reading, checks min <= value <= max; otherwise shows "Please enter an integer between %1 and
// %2." with the bounds and fails. Does nothing once the exchange has failed.
void DDV_MinMaxInt(CDataExchange* exchange, int value, int minValue, int maxValue);

// Header of a notification sent with WM_NOTIFY.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// UDN_DELTAPOS: an up-down arrow was pressed. The up arrow gives iDelta -1, the down arrow +1.
struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
