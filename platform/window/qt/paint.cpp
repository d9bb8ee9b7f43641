/*
 * Backs the paint calls with Qt: an HDC is a pointer to a PaintContext that CPaintDC allocates and
 * frees, and DrawIcon draws through its painter. System metrics and the work area come from fixed
 * icon sizes and the primary screen.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/window/qt/dialog_window.h"
#include "platform/window/qt/icons.h"
#include "platform/window/qt/paint_context.h"

namespace platform::window {

PaintContext* PaintContextOf(HDC dc) {
    // No check is made: a null HDC gives null, which DrawIcon rejects.
    return reinterpret_cast<PaintContext*>(dc);
}

} // namespace platform::window

using platform::window::DialogWindow;
using platform::window::PaintContext;

CPaintDC::CPaintDC(CWnd* window) : window_(window) {
    auto context = std::make_unique<PaintContext>();
    DialogWindow* dialog
        = window != nullptr && window->impl() != nullptr ? window->impl()->AsDialog() : nullptr;
    QWidget* client = dialog != nullptr ? dialog->client() : nullptr;
    context->window = dialog;
    context->area = client != nullptr ? client->rect() : QRect(0, 0, 1, 1);
    context->background
        = client != nullptr ? client->palette().color(QPalette::Window) : QColor(Qt::white);
    // Paints straight onto the client only while the dialog reports painting(); otherwise onto an
    // image at least 1×1, filled with the background so that unpainted parts match the window.
    if (client != nullptr && dialog->painting()) {
        context->painter.begin(client);
    } else {
        context->image = std::make_unique<QImage>(
            context->area.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        context->image->fill(context->background);
        context->painter.begin(context->image.get());
    }
    // The HDC owns the context until the destructor ends the painter and deletes it.
    m_hDC = reinterpret_cast<HDC>(context.release());
}

CPaintDC::~CPaintDC() {
    PaintContext* context = platform::window::PaintContextOf(m_hDC);
    context->painter.end();
    delete context;
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON icon) {
    return ::DrawIcon(m_hDC, x, y, icon);
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    PaintContext* context = platform::window::PaintContextOf(dc);
    const QIcon* shown = platform::window::IconOf(icon);
    if (context == nullptr || shown == nullptr)
        return FALSE;
    int size = GetSystemMetrics(SM_CXICON);
    // Icons are drawn at 32 by 32, the size GetSystemMetrics reports, and the dialog records where
    // each was drawn.
    context->painter.drawPixmap(x, y, shown->pixmap(size, size));
    if (context->window != nullptr)
        context->window->RecordIconDrawn(x, y);
    return TRUE;
}

int GetSystemMetrics(int index) {
    constexpr int IconSize = 32;
    // Only icon sizes are known; any other index gives 0.
    return index == SM_CXICON || index == SM_CYICON ? IconSize : 0;
}

BOOL SystemParametersInfo(UINT action, UINT, void* parameter, UINT) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (action != SPI_GETWORKAREA || parameter == nullptr || screen == nullptr)
        return FALSE;
    // Right and bottom are one past the area: an area at (0, 24) of 1920×1056 gives {0, 24, 1920,
    // 1080}.
    const QRect area = screen->availableGeometry();
    *static_cast<RECT*>(parameter)
        = RECT { area.left(), area.top(), area.left() + area.width(), area.top() + area.height() };
    return TRUE;
}

void InitCommonControls() { }
