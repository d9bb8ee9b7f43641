// A child process for the tests of faults that belong to a whole process (a file-size limit, a
// signal, the window destroyed from outside): the real program's entry and main dialog on one
// virtual camera, driven by a scripted user. It prints what a test checks, one "key=value" a line:
// take (its path, once Start ran), ready (the recording runs), window (the main
// window's X11 id), menu-start and menu-stop (after a fault), frames-after (frames painted after
// a fault), progress-shown (Stop's progress window is up), placed (where the window stands once
// the camera runs: x, y, the client area's width and height, topmost and shown), message (each
// message box), ended (the dialog's loop is over), save-title (each save dialog's title) and
// steps-left (steps of the scripted user that never ran); in paint mode also snapshot (its path)
// and phase (the state it waits in).
//
//   fault_child until-full <file-size limit in bytes, 0: none> <path to save the take to>
//   fault_child until-ended [<camera width>x<camera height>, 160x120 unless given]
//   fault_child sound-until-ended            as until-ended, with a microphone (48 kHz stereo,
//                                            the desktop's default) recorded with the picture
//   fault_child machine-until-ended          as until-ended, on the machine's cameras and those
//                                            of CAMLARK_VIRTUAL_CAMERAS instead of its own
//   fault_child then-enter                   records, then presses Enter
//   fault_child then-escape-after-menu       records, opens and closes the File menu, presses
//                                            Escape twice (the first leaves the menu bar)
//   fault_child end-while-saving <exit|sigterm|kill> <path to save the take to>
//                                            records, chooses Stop, and while the (slowed) copy
//                                            shows its progress chooses File > Exit or is sent
//                                            SIGTERM; with kill the copy is held at its first
//                                            report until the test kills the child
//   fault_child camera-later <busy|unplugged>
//                                            (the V4L2 emulator preloaded) starts with its only
//                                            camera busy or unplugged, frees or plugs it and
//                                            chooses it in Select Capture Device
//   fault_child paint <camera width>x<camera height> <snapshot path>
//   fault_child frame-maps                   previews a red camera, first without asking for
//                                            the renderers' figures, then asking for them; prints
//                                            the frames mapped meanwhile (drawn: by the camera,
//                                            then maps-unasked and maps-asked: BGRx frames read)
//                                            and the painted centre colour (centre, 0xRRGGBB)
//
// paint shows a still pattern of colours, saves a snapshot, and then waits in each state for a
// SIGUSR1: running (phase=running), the recording stopped with Stop's save dialog up
// (phase=save-dialog), the copy failed with its message box up (phase=failed-save), after it
// (phase=stopped), and a Start that failed with its message box up (phase=failed-start), the take
// saved first; then it ends.
//   fault_child picture <camera width>x<camera height> <pattern> <snapshot path> [<step>...]
//
// picture shows the pattern, saves a snapshot (snapshot, window, then phase=ready), and then at
// each SIGUSR1 takes the next step: "snapshot" (another one, printed as snapshot), "escape" or a
// menu command's number; phase=<the step> once it ran. After the last step the next SIGUSR1 ends
// it.
//   fault_child found-takes <save|discard|later> <path to save to, "" to cancel> [<seconds to
//     record before Escape>]
//
//     With the answer hold, the question stays up until the main window is closed (by SIGTERM,
//     say), printing phase=question meanwhile, and is then cancelled.
//   fault_child found-list <step>...        in the list of found takes, prints each line (listed)
//                                            and takes the steps in order: save=<line>=<path>,
//                                            discard=<line> or later
//
// Only found-takes and found-list look for the takes of earlier runs, and only in $TMPDIR; they
// print each question's buttons (question-buttons) besides its text (message).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/system/private_temp_folder.h"
#include "platform/system/take_folders.h"
#include "platform/testing/faults.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/v4l2_emulator/emulated_v4l2_cameras.h"
#include "platform/testing/virtual_cameras.h"
#include "platform/testing/virtual_microphones.h"
#include "platform/window/app.h"
#include "platform/window/qt/dialog_window.h"
#include "platform/window/qt/window_impl.h"
#include "recording/found_takes.h"
#include "resources/resource.h"
#include "shell/capture_dialog.h"
#include "tests/support/frame_maps.h"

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

// Opens the File menu of `dialog` as a click does and closes it with Escape; the menu bar keeps
// the keyboard focus.
void OpenAndCloseTheFileMenu(CCaptureDialog& dialog) {
    auto* bar = qobject_cast<QMenuBar*>(dialog.impl()->AsDialog()->menuBar()->container());
    bar->setActiveAction(bar->actions().front());
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(popup, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(popup, &release);
    }
}

// Whether a progress window is the innermost modal window now.
bool ProgressShown() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal->findChild<QProgressBar*>() != nullptr;
}

// The microphone of sound-until-ended.
platform::testing::VirtualMicrophone DefaultMicrophone() {
    platform::testing::VirtualMicrophone mic;
    mic.name = "Desk Microphone";
    mic.isDefault = true;
    return mic;
}

class FaultChildApp : public CWinApp {
public:
    BOOL InitInstance() override {
        if (mode_ == "camera-later") {
            CameraLater();
            return FALSE;
        }
        if (mode_ == "frame-maps") {
            FrameMaps();
            return FALSE;
        }
        platform::testing::VirtualCamera camera;
        camera.name = "Front";
        camera.width = width_;
        camera.height = height_;
        camera.pattern = mode_ == "paint" ? "colors" : mode_ == "picture" ? pattern_ : "blue";
        if (mode_ != "machine-until-ended")
            platform::testing::SetVirtualCameras({ camera });
        if (mode_ == "sound-until-ended")
            platform::testing::SetVirtualMicrophones({ DefaultMicrophone() });
        ScriptedUser user;
        CCaptureDialog dialog;
        m_pMainWnd = &dialog;
        if (mode_ == "found-takes") {
            FoundTakes(user, dialog);
        } else if (mode_ == "found-list") {
            FoundList(user, dialog);
        } else {
            WaitForFrames(user, 3);
            user.Command(ID_CAPTURE_START).Do([&] {
                Print("take", dialog.m_captureFile.Path().ToUtf8());
            });
            if (mode_ == "until-full")
                UntilFull(user, dialog);
            else if (mode_ == "then-enter")
                user.Wait(1500).PressEnter();
            else if (mode_ == "then-escape-after-menu")
                user.Wait(1500)
                    .Do([&] { OpenAndCloseTheFileMenu(dialog); })
                    .Wait(100)
                    .PressEscape() // the menu bar lets go of its highlighted menu
                    .Wait(100)
                    .PressEscape();
            else if (mode_ == "end-while-saving")
                EndWhileSaving(user, dialog);
            else if (mode_ == "paint")
                Paint(user, dialog);
            else if (mode_ == "picture")
                Picture(user, dialog);
            else
                UntilEnded(user, dialog);
        }
        RunToTheEnd(user, dialog);
        return FALSE;
    }

    std::string mode_;
    std::string how_;
    std::vector<std::string> listSteps_;
    std::u16string saveTo_;
    int answer_ = IDCANCEL;
    int recordMs_ = 0;
    int width_ = 160;
    int height_ = 120;
    std::string pattern_;
    std::vector<std::string> steps_;

private:
    void RunToTheEnd(ScriptedUser& user, CCaptureDialog& dialog) {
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
        for (const auto& save : user.saveDialogs())
            Print("save-title", CString(save.title).ToUtf8());
        Print("ended", "yes");
        Print("steps-left", user.finished() ? "no" : "yes");
    }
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
            // The take saved after all, then a Start that fails once the graph has stopped.
            .Do([&user] {
                user.HoldUntil({});
                platform::testing::ClearFaults();
            })
            .AnswerSaveDialog(saveTo_ + u"-saved.avi")
            .Command(ID_CAPTURE_STOP)
            .Wait(500)
            .Do([hold] {
                platform::testing::InjectFault("ICaptureGraphBuilder2::SetFiltergraph", E_FAIL);
                hold();
            })
            .Command(ID_CAPTURE_START)
            .PressEscape();
    }

    void Picture(ScriptedUser& user, CCaptureDialog& dialog) {
        int snapshots = 0;
        const auto snapshot = [&user, &snapshots, this] {
            const std::u16string path = saveTo_
                + (snapshots++ == 0
                        ? u""
                        : u"-" + CString::FromUtf8(std::to_string(snapshots)).str() + u".bmp");
            user.AnswerSaveDialog(path).Command(ID_CAPTURE_SNAPSHOT).Do([path] {
                Print("snapshot", CString(path).ToUtf8());
            });
        };
        snapshot();
        user.Do([&dialog] {
            Print("window", std::to_string(dialog.impl()->widget()->winId()));
            Print("phase", "ready");
        });
        int step = 0;
        for (const std::string& next : steps_) {
            user.WaitUntil([step] { return advances > step; }, 60000);
            ++step;
            if (next == "snapshot")
                snapshot();
            else if (next == "escape")
                user.PressEscape();
            else
                user.Command(UINT(std::stoul(next)));
            user.Do([next] { Print("phase", next); });
        }
        user.WaitUntil([step] { return advances > step; }, 60000).PressEscape();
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

    // Answers the question about found takes, records for a while when asked to, and leaves.
    void FoundTakes(ScriptedUser& user, CCaptureDialog& dialog) {
        if (how_ == "hold") {
            user.HoldUntil([&dialog, shown = false]() mutable {
                if (!shown)
                    Print("phase", "question");
                shown = true;
                return !dialog.impl()->widget()->isVisible();
            });
        }
        user.AnswerQuestion(answer_);
        if (answer_ == IDYES && saveTo_.empty())
            user.CancelSaveDialog();
        else if (answer_ == IDYES)
            user.AnswerSaveDialog(saveTo_);
        WaitForFrames(user, 3);
        if (recordMs_ > 0)
            user.Command(ID_CAPTURE_START).Wait(recordMs_);
        user.Do([&dialog] {
                Print("take", dialog.m_captureFile.Path().ToUtf8());
                Print("ready", "yes");
            })
            .Wait(200)
            .PressEscape();
    }

    // Takes the steps in the list of found takes, then leaves.
    void FoundList(ScriptedUser& user, CCaptureDialog& dialog) {
        const auto printList = [] {
            for (const std::u16string& line : platform::testing::ListBoxItems(
                     ScriptedUser::ActiveWindow()->m_hWnd, IDC_FOUND_TAKE_LIST))
                Print("listed", OneLine(line));
        };
        user.WaitUntil(
                [] {
                    auto* list = dynamic_cast<CDialog*>(ScriptedUser::ActiveWindow());
                    return list != nullptr && list->GetTemplateId() == IDD_FOUND_TAKES;
                },
                20000)
            .Do(printList);
        for (const std::string& step : listSteps_) {
            const size_t equals = step.find('=');
            const std::string action = step.substr(0, equals);
            const size_t end = step.find('=', equals + 1);
            const int line = equals == std::string::npos ? 0 : std::atoi(step.c_str() + equals + 1);
            if (action == "later") {
                user.Click(IDD_FOUND_TAKES, IDCANCEL);
                continue;
            }
            if (action == "save")
                user.AnswerSaveDialog(CString::FromUtf8(step.substr(end + 1)).str());
            user.SelectListItem(IDD_FOUND_TAKES, IDC_FOUND_TAKE_LIST, line)
                .Click(IDD_FOUND_TAKES,
                    action == "save" ? IDC_FOUND_TAKE_SAVE : IDC_FOUND_TAKE_DISCARD);
        }
        WaitForFrames(user, 3);
        user.Do([&dialog] {
                Print("take", dialog.m_captureFile.Path().ToUtf8());
                Print("ready", "yes");
            })
            .Wait(200)
            .PressEscape();
    }

    // Records until something from outside ends the program.
    void UntilEnded(ScriptedUser& user, CCaptureDialog& dialog) {
        user.Wait(1500)
            .Do([&] {
                Print("window", std::to_string(dialog.impl()->widget()->windowHandle()->winId()));
                Print("ready", "yes");
            })
            .Wait(60000);
    }

    // Stop's copy is held for two seconds at its first report, so that its progress window
    // comes up; the program is then told to end, by File › Exit or by SIGTERM. To be killed, it
    // is held until then.
    void EndWhileSaving(ScriptedUser& user, CCaptureDialog& dialog) {
        user.Wait(1500).Do([&] {
            const useconds_t holdUs = how_ == "kill" ? 60000000 : 2000000;
            platform::testing::ObserveCall("ProgressReport", [holdUs] {
                static std::atomic<bool> held { false };
                if (!held.exchange(true))
                    usleep(holdUs);
            });
            auto* watch = new QTimer(&application());
            QObject::connect(watch, &QTimer::timeout, watch, [this, watch, &dialog] {
                if (!ProgressShown())
                    return;
                watch->stop();
                Print("progress-shown", "yes");
                if (how_ == "sigterm")
                    std::raise(SIGTERM);
                else if (how_ == "exit")
                    dialog.impl()->AsDialog()->menuBar()->Find(ID_FILE_EXIT)->trigger();
            });
            watch->start(50);
        });
        user.AnswerSaveDialog(saveTo_).Command(ID_CAPTURE_STOP).Wait(60000);
    }

    // The only camera is an emulated V4L2 one, busy or unplugged at start-up; once freed or
    // plugged in, it is chosen in Select Capture Device.
    void CameraLater() {
        platform::testing::ResetCameras();
        unsetenv("CAMLARK_VIRTUAL_CAMERAS");
        platform::testing::EmulatedV4l2Cameras emulated("card=Camlark Later Webcam,colour=0000FF");
        const bool busy = how_ == "busy";
        if (busy && !emulated.StreamInAnotherProcess("/dev/video0"))
            return;
        if (!busy)
            emulated.Unplug(0);
        ScriptedUser user;
        CCaptureDialog dialog;
        m_pMainWnd = &dialog;
        user.Wait(500)
            .Do([&] {
                if (busy)
                    emulated.EndOtherProcess();
                else
                    emulated.Replug(0);
            })
            .Command(ID_DEVICE_SELECT)
            .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
            .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 0)
            .Click(IDD_SELECT_DEVICE, IDOK);
        WaitForFrames(user, 5);
        user.Wait(500)
            .Do([&] {
                platform::testing::WindowFacts facts
                    = platform::testing::GetWindowFacts(dialog.m_hWnd);
                Print("placed",
                    std::to_string(facts.x) + "," + std::to_string(facts.y) + ","
                        + std::to_string(facts.clientWidth) + ","
                        + std::to_string(facts.clientHeight) + ","
                        + (facts.topmost ? "topmost" : "not-topmost") + ","
                        + (facts.visible ? "shown" : "hidden"));
                Print("window", std::to_string(dialog.impl()->widget()->windowHandle()->winId()));
            })
            .Wait(3000) // the test reads the picture off the screen meanwhile
            .PressEscape();
        RunToTheEnd(user, dialog);
    }

    // No figure is asked for until the camera has drawn 30 frames.
    void FrameMaps() {
        platform::testing::VirtualCamera camera;
        camera.name = "Front";
        camera.pattern = "red";
        platform::testing::SetVirtualCameras({ camera });
        ScriptedUser user;
        CCaptureDialog dialog;
        m_pMainWnd = &dialog;
        user.WaitUntil([] { return camlark::test::Yuy2FramesMapped() >= 30; }, 20000).Do([] {
            Print("drawn", std::to_string(camlark::test::Yuy2FramesMapped()));
            Print("maps-unasked", std::to_string(camlark::test::BgrxFramesRead()));
            camlark::test::ResetFrameMaps();
            platform::testing::ResetRenderStatistics();
        });
        WaitForFrames(user, 3);
        user.Do([] {
                Print("maps-asked", std::to_string(camlark::test::BgrxFramesRead()));
                char centre[16];
                std::snprintf(centre, sizeof centre, "%06lx",
                    platform::testing::GetRenderStatistics().centreColour & 0xFFFFFF);
                Print("centre", centre);
            })
            .PressEscape();
        RunToTheEnd(user, dialog);
    }

    static QCoreApplication& application() { return *QCoreApplication::instance(); }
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
        theApp.how_ = answer;
        theApp.saveTo_ = CString::FromUtf8(argv[3]).str();
        theApp.recordMs_ = argc >= 5 ? int(std::strtod(argv[4], nullptr) * 1000) : 0;
        platform::system::OverrideTakeFolderBases(
            std::vector<std::string> { platform::system::TemporaryFilesBase() });
        AfxSetNoWindowSystemReport(ReportFoundTakes);
    } else if (theApp.mode_ == "found-list") {
        theApp.listSteps_.assign(argv + 2, argv + argc);
        platform::system::OverrideTakeFolderBases(
            std::vector<std::string> { platform::system::TemporaryFilesBase() });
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
    } else if (theApp.mode_ == "end-while-saving") {
        if (argc < 4)
            return 2;
        theApp.how_ = argv[2];
        theApp.saveTo_ = CString::FromUtf8(argv[3]).str();
    } else if (theApp.mode_ == "camera-later") {
        if (argc < 3)
            return 2;
        theApp.how_ = argv[2];
    } else if (theApp.mode_ == "picture") {
        if (argc < 5 || std::sscanf(argv[2], "%dx%d", &theApp.width_, &theApp.height_) != 2)
            return 2;
        theApp.pattern_ = argv[3];
        theApp.saveTo_ = CString::FromUtf8(argv[4]).str();
        theApp.steps_.assign(argv + 5, argv + argc);
        std::signal(SIGUSR1, Advance);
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
