// The reporters, ShowError and the start-up's COM texts.
#include <functional>

#include "platform/com/com.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

using Reporter = void (CCaptureDialog::*)(HRESULT);

// One row of the reporter table: a pointer to the CCaptureDialog reporter under test, the HRESULT
// handed to it, and the one message text it must show. A null text means the row expects no
// message box at all, and the row's name labels the failure trace.
struct ReporterCase {
    const char* name;
    Reporter reporter;
    HRESULT code;
    const char16_t* text; // null: nothing shown
};

// The rows are grouped by reporter. Each group opens with S_OK, which must show nothing, then
// lists the codes that have their own wording, and closes with a code the reporter does not name,
// which must fall to that reporter's generic text. "create/successcode" shows that S_FALSE, though
// a success code, still gets the generic create text. "graph/other" uses E_NOINTERFACE, which has
// its own text for the create reporter. So each reporter keeps its own list of codes.
const ReporterCase kReporterCases[] = {
    { "create/ok", &CCaptureDialog::ReportCreateInstanceError, S_OK, nullptr },
    { "create/nointerface", &CCaptureDialog::ReportCreateInstanceError, E_NOINTERFACE,
        u"The specified class does not implement the requested interface,\n or the controlling "
        u"IUnknown does not expose the requested interface." },
    { "create/aggregation", &CCaptureDialog::ReportCreateInstanceError, CLASS_E_NOAGGREGATION,
        u"This class cannot be created as part of an aggregate." },
    { "create/notregistered", &CCaptureDialog::ReportCreateInstanceError, REGDB_E_CLASSNOTREG,
        u"The specified class is not registered in the registration database, \nthe type of server "
        u"you requested in the CLSCTX enumeration is not registered,\n or the values for the "
        u"server "
        u"types in the registry are corrupt." },
    { "create/other", &CCaptureDialog::ReportCreateInstanceError, E_FAIL,
        u"The system can not create an instance of the specified object class." },
    { "create/successcode", &CCaptureDialog::ReportCreateInstanceError, S_FALSE,
        u"The system can not create an instance of the specified object class." },
    { "add/ok", &CCaptureDialog::ReportAddFilterError, S_OK, nullptr },
    { "add/nointerface", &CCaptureDialog::ReportAddFilterError, E_NOINTERFACE,
        u"The source filter does not support the IFileSourceFilter interface." },
    { "add/pointer", &CCaptureDialog::ReportAddFilterError, E_POINTER, u"NULL pointer argument." },
    { "add/notfound", &CCaptureDialog::ReportAddFilterError, VFW_E_NOT_FOUND,
        u"File or object not found." },
    { "add/filetype", &CCaptureDialog::ReportAddFilterError, VFW_E_UNKNOWN_FILE_TYPE,
        u"The media type of this file was not recognized." },
    { "add/source", &CCaptureDialog::ReportAddFilterError, VFW_E_CANNOT_LOAD_SOURCE_FILTER,
        u"The source filter for this file could not be loaded." },
    { "add/memory", &CCaptureDialog::ReportAddFilterError, E_OUTOFMEMORY, u"Insufficient memory." },
    { "add/other", &CCaptureDialog::ReportAddFilterError, E_FAIL,
        u"The system can not add a source filter for a specified file to the filter graph." },
    { "graph/ok", &CCaptureDialog::ReportSetFiltergraphError, S_OK, nullptr },
    { "graph/pointer", &CCaptureDialog::ReportSetFiltergraphError, E_POINTER,
        u"NULL pointer argument." },
    { "graph/unexpected", &CCaptureDialog::ReportSetFiltergraphError, E_UNEXPECTED,
        u"Unknown error." },
    { "graph/other", &CCaptureDialog::ReportSetFiltergraphError, E_NOINTERFACE,
        u"The system can not specify a filter graph for the capture graph builder to use." },
    { "window/ok", &CCaptureDialog::ReportVideoWindowError, S_OK, nullptr },
    { "window/pointer", &CCaptureDialog::ReportVideoWindowError, E_POINTER, u"NULL pointer." },
    { "window/notconnected", &CCaptureDialog::ReportVideoWindowError, VFW_E_NOT_CONNECTED,
        u"The video renderer filter is not connected." },
    { "window/other", &CCaptureDialog::ReportVideoWindowError, E_FAIL,
        u"The system can not retrieve the size of the video window." },
};

class ReportersTest : public CamlarkTest { };

// Every row gets a fresh user script and dialog, so a message box from one row can never be
// counted in the next. The reporter is called inside the Do step, while the dialog runs modally
// and has a window. The Escape that follows closes it so RunModal returns.
TEST_F(ReportersTest, EachReporterShowsItsTableTextThroughShowError) {
    for (const ReporterCase& row : kReporterCases) {
        SCOPED_TRACE(row.name);
        ScriptedUser user;
        CCaptureDialog dialog;
        HWND mainWindow = nullptr;
        user.Do([&] {
                // The handle is read inside the step, while the dialog is shown, so it can be
                // compared with the box's owner afterwards.
                mainWindow = dialog.m_hWnd;
                (dialog.*row.reporter)(row.code);
            })
            .PressEscape();
        RunModal(dialog, user);
        // Rows with a null text only check that no box appeared; owner and text checks would have
        // nothing to look at.
        if (!row.text) {
            EXPECT_TRUE(user.messageBoxes().empty());
            continue;
        }
        EXPECT_EQ(ErrorTexts(user), std::vector<std::u16string> { row.text });
        // The text check above already implies one box. The size is asserted again so that front()
        // below is never called on an empty list.
        ASSERT_EQ(user.messageBoxes().size(), 1u);
        EXPECT_EQ(user.messageBoxes().front().owner, mainWindow);
    }
}

// Calls ShowError directly to pin down the box every reporter goes through: its owner, caption,
// buttons and icon.
TEST_F(ReportersTest, ShowErrorIsOwnedByTheMainDialogWithOneOkButtonAndNoIcon) {
    ScriptedUser user;
    CCaptureDialog dialog;
    HWND mainWindow = nullptr;
    user.Do([&] {
            mainWindow = dialog.m_hWnd;
            // The text carries an embedded newline, and the box text must equal it exactly, so
            // ShowError adds or strips nothing.
            dialog.ShowError(u"Line one \nline two");
        })
        .PressEscape();
    RunModal(dialog, user);
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    const MessageBoxRecord& box = user.messageBoxes().front();
    // Without this, an owner of nullptr would match a handle that was never captured, and the
    // owner check would pass for nothing.
    EXPECT_NE(mainWindow, nullptr);
    EXPECT_EQ(box.owner, mainWindow);
    EXPECT_EQ(box.text, u"Line one \nline two");
    EXPECT_EQ(box.caption, u"Camlark");
    // MB_OK is zero within MB_TYPEMASK, so this fails if any other button set was asked for. The
    // icon mask being zero means no icon flag was passed.
    EXPECT_EQ(box.type & MB_TYPEMASK, MB_OK);
    EXPECT_EQ(box.type & MB_ICONMASK, 0u);
}

// One start-up case: before() runs on the test thread before the dialog exists and puts COM into
// the state whose text is expected.
struct ComCase {
    const char* name;
    std::function<void()> before;
    const char16_t* text;
};

// One camera is offered so that start-up would otherwise go on to build a preview. The test then
// checks that no graph was made after the COM failure.
TEST_F(ReportersTest, StartUpReportsAFailedComInitialisationAndStaysOpenWithoutPreview) {
    UseCameras({ Camera("Front") });
    const ComCase cases[] = {
        { "already initialised", [] { CoInitialize(nullptr); },
            u"The COM library is already initialized on this thread." },
        { "multithreaded before", [] { CoInitializeEx(nullptr, COINIT_MULTITHREADED); },
            u"A previous call to CoInitializeEx specified the concurrency model for this thread as "
            u"multithread apartment (MTA). \nIf running Windows 2000, this could also mean that a "
            u"change from neutral-threaded apartment to single-threaded apartment occurred. " },
        { "other failure", [] { platform::testing::InjectFault("CoInitialize", E_OUTOFMEMORY); },
            u"The system can not initialize the COM library on the current thread." },
    };
    for (const ComCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The first two rows initialise COM on this thread themselves. The third arms an injected
        // E_OUTOFMEMORY for the next CoInitialize call.
        row.before();
        ScriptedUser user;
        CCaptureDialog dialog;
        bool openAfterMessage = false;
        // The step runs only after the start-up message has been dealt with. A live window at that
        // point shows the dialog stayed open instead of ending.
        user.Do([&] { openAfterMessage = dialog.m_hWnd != nullptr; }).PressEscape();
        RunModal(dialog, user);
        EXPECT_EQ(ErrorTexts(user), std::vector<std::u16string> { row.text });
        EXPECT_TRUE(openAfterMessage);
        EXPECT_EQ(dialog.m_graph, nullptr);
        // Faults are cleared and COM is fully uninitialised so the next row starts from a thread
        // without COM. The loop repeats CoUninitialize because each successful initialisation on
        // the thread needs its own matching call.
        platform::testing::ClearFaults();
        while (CoIsInitialized())
            CoUninitialize();
    }
}

} // namespace
} // namespace camlark::test
