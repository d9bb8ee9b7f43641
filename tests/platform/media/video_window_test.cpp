// The video window inside a dialog: a child of the dialog's client area, placed where it is told,
// shown on run, and painting the camera's frames as they come.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include <functional>

#include "media_test_support.h"
#include "platform/window/dialog.h"
#include "platform/window/qt/native_window.h"
#include "resources/resource.h"

namespace {

using namespace camlark::test;

// The application's main dialog template, running `whileOpen` once it is up.
class OwnerDialog : public CDialog {
public:
    // `whileOpen` runs once, with the dialog still up, and must end it with EndDialog, or DoModal
    // never returns.
    explicit OwnerDialog(std::function<void(OwnerDialog&)> whileOpen)
        : CDialog(IDD_CAPTURE_DIALOG), whileOpen_(std::move(whileOpen)) { }

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // A zero-delay single shot defers `whileOpen_` until DoModal's event loop runs, after
        // initialisation has finished.
        QTimer::singleShot(0, [this] { whileOpen_(*this); });
        return TRUE;
    }

private:
    std::function<void(OwnerDialog&)> whileOpen_;
};

TEST(VideoWindow, PaintsTheCameraInsideItsOwner) {
    platform::testing::SetVirtualCameras({ Camera("Red Camera", 160, 120, "red") });
    platform::testing::ResetRenderStatistics();
    PreviewGraph preview;
    ASSERT_EQ(preview.rendered, S_OK);
    Ref<IVideoWindow> window;
    ASSERT_EQ(preview.graph->QueryInterface(IID_IVideoWindow, window.receiveVoid()), S_OK);

    QRect placed;
    bool visibleAfterRun = false;
    platform::testing::RenderStatistics painted;
    OwnerDialog dialog([&](OwnerDialog& self) {
        QWidget* client = platform::window::ClientWidgetOf(self.m_hWnd);
        EXPECT_EQ(window->put_Owner(reinterpret_cast<OAHWND>(self.m_hWnd)), S_OK);
        EXPECT_EQ(window->put_WindowStyle(0x44000000), S_OK);
        EXPECT_EQ(window->SetWindowPosition(0, 0, 160, 120), S_OK);
        // The client's children are collected before Run; after Run, the one at the position just
        // set is taken as the video window and checked for visibility.
        QList<QWidget*> children = client ? client->findChildren<QWidget*>() : QList<QWidget*>();
        EXPECT_TRUE(SUCCEEDED(preview.Run()));
        for (QWidget* child : children) {
            if (child->geometry() == QRect(0, 0, 160, 120)) {
                placed = child->geometry();
                visibleAfterRun = child->isVisible();
            }
        }
        // The wait's result is not checked here; the painted frame count is checked after the
        // dialog has closed.
        WaitUntil([] { return platform::testing::GetRenderStatistics().framesPainted >= 3; }, 5000);
        painted = platform::testing::GetRenderStatistics();
        preview.control->Stop();
        // The owner is cleared before the dialog ends, so the window is detached from it before it
        // goes.
        EXPECT_EQ(window->put_Owner(0), S_OK);
        self.EndDialog(IDOK);
    });
    // IDOK comes back only if the callback reached EndDialog(IDOK).
    EXPECT_EQ(dialog.DoModal(), IDOK);

    EXPECT_EQ(placed, QRect(0, 0, 160, 120));
    EXPECT_TRUE(visibleAfterRun);
    EXPECT_GE(painted.framesPainted, 3);
    // A frame is painted only after it has arrived, so arrivals are never fewer than paints.
    EXPECT_GE(painted.framesArrived, painted.framesPainted);
    EXPECT_GT(painted.firstPaintSeconds, 0);
    EXPECT_GE(painted.maxLatencyMs, painted.meanLatencyMs);
    EXPECT_LT(painted.meanLatencyMs, 2000);
    // Red through YUY2 comes back within a few steps of pure red.
    EXPECT_GE((painted.centreColour >> 16) & 0xFF, 240);
    EXPECT_LE((painted.centreColour >> 8) & 0xFF, 12);
    EXPECT_LE(painted.centreColour & 0xFF, 12);
    platform::testing::ResetCameras();
}

} // namespace
