// The real program's entry and main dialog in a process of its own, with the toolkit's own save
// dialog: a timer plays the user, who waits for the picture, chooses Capture › Snapshot, types
// the name given and saves, then chooses File › Exit. It prints "runtime=<the toolkit's runtime
// folder>" and, once the dialog's loop is over, "ended=yes".
//
//   toolkit_files_child <the name to type into the save dialog>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QStandardPaths>
#include <QTimer>

#include "platform/system/take_folders.h"
#include "platform/testing/virtual_cameras.h"
#include "platform/window/app.h"
#include "resources/resource.h"
#include "shell/capture_dialog.h"

namespace {

void Print(const std::string& key, const std::string& value) {
    std::printf("%s=%s\n", key.c_str(), value.c_str());
    std::fflush(stdout);
}

// Chooses menu command `id` from the event loop, as a click does: the command's own dialogs run
// their loops there, and the timer that plays the user goes on meanwhile.
void Choose(CCaptureDialog& dialog, UINT id) {
    QMetaObject::invokeMethod(
        qApp, [&dialog, id] { dialog.SendMessage(WM_COMMAND, id); }, Qt::QueuedConnection);
}

class ToolkitFilesChild : public CWinApp {
public:
    BOOL InitInstance() override {
        platform::testing::VirtualCamera camera;
        camera.name = "Front";
        camera.width = 160;
        camera.height = 120;
        camera.pattern = "blue";
        platform::testing::SetVirtualCameras({ camera });
        Print("runtime",
            QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString());
        CCaptureDialog dialog;
        m_pMainWnd = &dialog;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] { Step(dialog); });
        user.start(100);
        dialog.DoModal();
        m_pMainWnd = nullptr;
        Print("ended", "yes");
        return FALSE;
    }

    std::string typed_;

private:
    void Step(CCaptureDialog& dialog) {
        switch (step_) {
        case 0:
            if (platform::testing::GetRenderStatistics().framesPainted < 3)
                return;
            Choose(dialog, ID_CAPTURE_SNAPSHOT);
            break;
        case 1: {
            auto* saveDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (saveDialog == nullptr)
                return;
            saveDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QString::fromStdString(typed_));
            static_cast<QDialog*>(saveDialog)->accept();
            break;
        }
        case 2:
            if (!std::filesystem::exists(typed_ + ".bmp"))
                return;
            Choose(dialog, ID_FILE_EXIT);
            break;
        default:
            return;
        }
        ++step_;
    }

    int step_ = 0;
};

ToolkitFilesChild theApp;

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    theApp.typed_ = argv[1];
    // The takes that other runs left in the machine's /var/tmp are never this child's to offer.
    platform::system::OverrideTakeFolderBases(std::vector<std::string> {});
    return AfxWinMain(argc, argv);
}
