/*
 * Implements the probe dialog: each handler appends what reached it to a public record (log,
 * sizes, deltas) and then, where there is one, calls CDialog's own handler. Button and menu
 * commands all go through Command, which logs them and calls onCommand. RunModal runs a dialog and
 * then checks the scripted user.
 */
#include "tests/platform/window/window_fixture.h"

namespace camlark::test {

// The four command ids each go to a handler that passes its id to Command.
BEGIN_MESSAGE_MAP(ProbeDialog, CDialog)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_SYSCOMMAND()
ON_NOTIFY(UDN_DELTAPOS, UpDown, OnDelta)
ON_COMMAND(OtherButton, OnOther)
ON_COMMAND(ExitCommand, OnExit)
ON_COMMAND(OneCommand, OnOne)
ON_COMMAND(TwoCommand, OnTwo)
END_MESSAGE_MAP()

BOOL ProbeDialog::OnInitDialog() {
    // Base initialisation runs before "init" is logged and onInit is called; its result is
    // returned unchanged.
    BOOL result = CDialog::OnInitDialog();
    log.push_back("init");
    if (onInit)
        onInit(*this);
    return result;
}

void ProbeDialog::OnOK() {
    log.push_back("OnOK");
    CDialog::OnOK();
}

void ProbeDialog::OnCancel() {
    log.push_back("OnCancel");
    CDialog::OnCancel();
}

void ProbeDialog::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    // With exchangeFields false only the base exchange runs; when true, first must lie in 0 to 60.
    if (!exchangeFields)
        return;
    DDX_Text(exchange, FirstEdit, first);
    DDV_MinMaxInt(exchange, first, 0, 60);
    DDX_Text(exchange, SecondEdit, second);
}

void ProbeDialog::OnSize(UINT type, int cx, int cy) {
    sizes.push_back(std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
    CDialog::OnSize(type, cx, cy);
}

void ProbeDialog::OnDelta(NMHDR* header, LRESULT* result) {
    deltas.push_back(reinterpret_cast<NMUPDOWN*>(header)->iDelta);
    *result = 0;
}

void ProbeDialog::OnSysCommand(UINT id, LPARAM param) {
    log.push_back("syscommand " + std::to_string(id));
    CDialog::OnSysCommand(id, param);
}

void ProbeDialog::Command(UINT id) {
    log.push_back("command " + std::to_string(id));
    if (onCommand)
        onCommand(*this, id);
}

INT_PTR RunModal(CDialog& dialog, const ScriptedUser& user) {
    INT_PTR result = dialog.DoModal();
    // Only the first failure's text is shown, to keep the message short.
    EXPECT_TRUE(user.failures().empty())
        << (user.failures().empty() ? "" : user.failures().front());
    EXPECT_TRUE(user.finished());
    return result;
}

} // namespace camlark::test
