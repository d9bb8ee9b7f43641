// A child process for the tests of faults that belong to a whole process (a file-size limit, a
// signal, the window destroyed from outside): the real program's entry and main dialog on one
// virtual camera, driven by a scripted user. It prints what a test checks, one "key=value" a line:
// capture-file (the temporary recording file), ready (the recording runs), window (the main
// window's X11 id), menu-start and menu-stop (after a fault), frames-after (frames painted after
// a fault), message (each message box) and ended (the dialog's loop is over).
//
//   fault_child until-full <file-size limit in bytes, 0: none> <path to save the take to>
//   fault_child until-ended [<camera width>x<camera height>, 160x120 unless given]
//   fault_child found-takes <save|discard|later> <path to save to, "" to cancel> [<seconds to
//     record before Escape>]
//
// Only found-takes looks for the takes of earlier runs, and only in $TMPDIR; it prints each
// question's buttons (question-buttons) besides its text (message).
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QWidget>

#include "platform/system/private_temp_folder.h"
#include "platform/system/take_folders.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/virtual_cameras.h"
#include "platform/window/app.h"
#include "platform/window/qt/window_impl.h"
#include "recording/found_takes.h"
#include "resources/resource.h"
#include "shell/capture_dialog.h"

namespace {

using platform::testing::ScriptedUser;

void Print(const std::string& key, const std::string& value) {
    std::printf("%s=%s\n", key.c_str(), value.c_str());
    std::fflush(stdout);
}

// A message on one line: its line breaks as \n.
std::string OneLine(const std::u16string& text) {
    std::string line;
    for (char c : CString(text).ToUtf8())
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    return line;
}

std::string StateOf(CCaptureDialog& dialog, UINT id) {
    return dialog.GetMenu()->GetMenuState(id, MF_BYCOMMAND) == MF_ENABLED ? "enabled" : "greyed";
}

void WaitForFrames(ScriptedUser& user, long frames) {
    user.WaitUntil(
        [frames] { return platform::testing::GetRenderStatistics().framesPainted >= frames; },
        10000);
}

class FaultChildApp : public CWinApp {
public:
    BOOL InitInstance() override {
        platform::testing::VirtualCamera camera;
        camera.name = "Front";
        camera.width = width_;
        camera.height = height_;
        camera.pattern = "blue";
        platform::testing::SetVirtualCameras({ camera });
        ScriptedUser user;
        CCaptureDialog dialog;
        m_pMainWnd = &dialog;
        Print("capture-file", dialog.m_captureFile.ToUtf8());
        if (mode_ == "found-takes") {
            FoundTakes(user);
        } else {
            WaitForFrames(user, 3);
            user.Command(ID_CAPTURE_START);
            if (mode_ == "until-full")
                UntilFull(user, dialog);
            else
                UntilEnded(user, dialog);
        }
        dialog.DoModal();
        m_pMainWnd = nullptr;
        for (const auto& box : user.messageBoxes()) {
            Print("message", OneLine(box.text));
            std::u16string buttons;
            for (const std::u16string& button : box.buttons)
                buttons += (buttons.empty() ? u"" : u"|") + button;
            if (!buttons.empty())
                Print("question-buttons", OneLine(buttons));
        }
        Print("ended", "yes");
        return FALSE;
    }

    std::string mode_;
    std::u16string saveTo_;
    int answer_ = IDCANCEL;
    int recordMs_ = 0;
    int width_ = 160;
    int height_ = 120;

private:
    void UntilFull(ScriptedUser& user, CCaptureDialog& dialog) {
        user.WaitUntil([&] { return !user.messageBoxes().empty(); }, 30000).Do([&] {
            Print("menu-start", StateOf(dialog, ID_CAPTURE_START));
            Print("menu-stop", StateOf(dialog, ID_CAPTURE_STOP));
            platform::testing::ResetRenderStatistics();
        });
        WaitForFrames(user, 5);
        user.Do([] {
                Print("frames-after",
                    std::to_string(platform::testing::GetRenderStatistics().framesPainted));
            })
            .AnswerSaveDialog(saveTo_)
            .Command(ID_CAPTURE_STOP)
            .PressEscape();
    }

    // Answers the question about found takes, records for a while when asked to, and leaves.
    void FoundTakes(ScriptedUser& user) {
        user.AnswerQuestion(answer_);
        if (answer_ == IDYES && saveTo_.empty())
            user.CancelSaveDialog();
        else if (answer_ == IDYES)
            user.AnswerSaveDialog(saveTo_);
        WaitForFrames(user, 3);
        if (recordMs_ > 0)
            user.Command(ID_CAPTURE_START).Wait(recordMs_);
        user.Do([] { Print("ready", "yes"); }).Wait(200).PressEscape();
    }

    // Records until something from outside ends the program.
    void UntilEnded(ScriptedUser& user, CCaptureDialog& dialog) {
        user.Wait(1500)
            .Do([&] {
                Print("window", std::to_string(dialog.impl()->widget()->winId()));
                Print("ready", "yes");
            })
            .Wait(60000);
    }
};

FaultChildApp theApp;

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    theApp.mode_ = argv[1];
    // The takes of the machine's own folders are never this child's to take up.
    platform::system::OverrideTakeFolderBases(std::vector<std::string> {});
    if (theApp.mode_ == "found-takes") {
        if (argc < 4)
            return 2;
        const std::string answer = argv[2];
        theApp.answer_ = answer == "save" ? IDYES : answer == "discard" ? IDNO : IDCANCEL;
        theApp.saveTo_ = CString::FromUtf8(argv[3]).str();
        theApp.recordMs_ = argc >= 5 ? int(std::strtod(argv[4], nullptr) * 1000) : 0;
        platform::system::OverrideTakeFolderBases(
            std::vector<std::string> { platform::system::TemporaryFilesBase() });
        AfxSetNoWindowSystemReport(ReportFoundTakes);
    } else if (theApp.mode_ == "until-full") {
        if (argc < 4)
            return 2;
        // Writes past the limit fail as on a full disk, instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit { };
        getrlimit(RLIMIT_FSIZE, &limit);
        if (unsigned long long bytes = std::strtoull(argv[2], nullptr, 10)) {
            limit.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        theApp.saveTo_ = CString::FromUtf8(argv[3]).str();
    } else if (argc >= 3 && std::sscanf(argv[2], "%dx%d", &theApp.width_, &theApp.height_) != 2) {
        return 2;
    }
    return AfxWinMain(argc, argv);
}
