// A child process for the tests of faults that belong to a whole process (a file-size limit, a
// signal, the window destroyed from outside): the real program's entry and main dialog on one
// virtual camera, driven by a scripted user. It prints what a test checks, one "key=value" a line:
// capture-file (the temporary recording file), ready (the recording runs), window (the main
// window's X11 id), menu-start and menu-stop (after a fault), frames-after (frames painted after
// a fault), message (each message box) and ended (the dialog's loop is over); in paint mode also
// snapshot (its path) and phase (the state it waits in).
//
//   fault_child until-full <file-size limit in bytes, 0: none> <path to save the take to>
//   fault_child until-ended [<camera width>x<camera height>, 160x120 unless given]
//   fault_child paint <camera width>x<camera height> <snapshot path>
//
// paint shows a still pattern of colours, saves a snapshot, and then waits in each state for a
// SIGUSR1: running (phase=running), the recording stopped with Stop's save dialog up
// (phase=save-dialog), the copy failed with its message box up (phase=failed-save), the graph
// left stopped after it (phase=stopped); then it ends.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include <QWidget>

#include "platform/testing/faults.h"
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

// How many times the test told the child to go on (SIGUSR1).
std::atomic<int> advances { 0 };
void Advance(int) {
    advances.fetch_add(1);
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
        camera.pattern = mode_ == "paint" ? "colors" : "blue";
        platform::testing::SetVirtualCameras({ camera });
        ScriptedUser user;
        CCaptureDialog dialog;
        m_pMainWnd = &dialog;
        Print("capture-file", dialog.m_captureFile.ToUtf8());
        WaitForFrames(user, 3);
        user.Command(ID_CAPTURE_START);
        if (mode_ == "until-full")
            UntilFull(user, dialog);
        else if (mode_ == "paint")
            Paint(user, dialog);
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
    int held_ = 0; // save dialogs and message boxes held and released so far
    bool holding_ = false;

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

    // Waits in each state until the test, having looked at the window, tells the child to go on.
    void Paint(ScriptedUser& user, CCaptureDialog& dialog) {
        platform::testing::InjectFault("ICaptureGraphBuilder2::CopyCaptureFile", E_INVALIDARG);
        const auto hold = [&user, this] { user.HoldUntil([this] { return Released(); }); };
        user.AnswerSaveDialog(saveTo_)
            .Command(ID_CAPTURE_SNAPSHOT)
            .Do([this, &dialog, hold] {
                Print("snapshot", CString(saveTo_).ToUtf8());
                Print("window", std::to_string(dialog.impl()->widget()->winId()));
                Print("phase", "running");
                hold();
            })
            .WaitUntil([] { return advances >= 1; }, 60000)
            .AnswerSaveDialog(saveTo_ + u".avi")
            .Command(ID_CAPTURE_STOP)
            .Do([] { Print("phase", "stopped"); })
            .WaitUntil([] { return advances >= 4; }, 60000)
            // Back to previewing, then a Start that fails once the graph has stopped.
            .Do([&user] {
                user.HoldUntil({});
                platform::testing::InjectFault("ICaptureGraphBuilder2::SetFiltergraph", E_FAIL);
            })
            .CancelSaveDialog()
            .Command(ID_CAPTURE_STOP)
            .Wait(500)
            .Do(hold)
            .Command(ID_CAPTURE_START)
            .PressEscape();
    }

    // Whether the save dialog or message box held now may go, once the test told the child to go
    // on that often: Stop's save dialog, the failed copy's message box, the failed Start's.
    bool Released() {
        static const struct {
            const char* phase;
            int after; // advances
        } holds[] = { { "save-dialog", 2 }, { "failed-save", 3 }, { "failed-start", 5 } };
        const auto& now = holds[std::min<size_t>(held_, std::size(holds) - 1)];
        if (!holding_) {
            holding_ = true;
            Print("phase", now.phase);
        }
        if (advances < now.after)
            return false;
        holding_ = false;
        ++held_;
        return true;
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
    } else if (theApp.mode_ == "paint") {
        if (argc < 4 || std::sscanf(argv[2], "%dx%d", &theApp.width_, &theApp.height_) != 2)
            return 2;
        theApp.saveTo_ = CString::FromUtf8(argv[3]).str();
        std::signal(SIGUSR1, Advance);
    } else if (argc >= 3 && std::sscanf(argv[2], "%dx%d", &theApp.width_, &theApp.height_) != 2) {
        return 2;
    }
    return AfxWinMain(argc, argv);
}
