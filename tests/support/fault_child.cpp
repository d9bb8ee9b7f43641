// A child process for the tests of faults that belong to a whole process (a file-size limit, a
// signal, the window destroyed from outside): the real program's entry and main dialog on one
// virtual camera, driven by a scripted user. It prints what a test checks, one "key=value" a line:
// capture-file (the take, once Start ran), ready (the recording runs), window (the main
// window's X11 id), menu-start and menu-stop (after a fault), frames-after (frames painted after
// a fault), message (each message box) and ended (the dialog's loop is over).
//
//   fault_child until-full <file-size limit in bytes, 0: none> <path to save the take to>
//   fault_child until-ended [<camera width>x<camera height>, 160x120 unless given]
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QWidget>

#include "platform/testing/scripted_user.h"
#include "platform/testing/virtual_cameras.h"
#include "platform/window/app.h"
#include "platform/window/qt/window_impl.h"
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
        WaitForFrames(user, 3);
        user.Command(ID_CAPTURE_START).Do([&] {
            Print("capture-file", dialog.m_captureFile.Path().ToUtf8());
        });
        if (mode_ == "until-full")
            UntilFull(user, dialog);
        else
            UntilEnded(user, dialog);
        dialog.DoModal();
        m_pMainWnd = nullptr;
        for (const auto& box : user.messageBoxes())
            Print("message", OneLine(box.text));
        Print("ended", "yes");
        return FALSE;
    }

    std::string mode_;
    std::u16string saveTo_;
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
    if (theApp.mode_ == "until-full") {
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
