// The application icon as the window and the About box show it: every size on a transparent
// background, whichever of its images the toolkit picks.
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "platform/window/app.h"
#include "platform/window/qt/icons.h"
#include "resources/resource.h"
#include "tests/support/camlark_test.h"

namespace {

class IconTest : public camlark::test::CamlarkTest { };

TEST_F(IconTest, EverySizeOfIcon128HasTransparentCorners) {
    const QIcon* icon = platform::window::IconOf(platform::window::LoadIconResource(IDR_MAINFRAME));
    ASSERT_NE(icon, nullptr);
    const QList<QSize> sizes = icon->availableSizes();
    ASSERT_EQ(sizes.size(), 3);
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.width());
        const QImage image = icon->pixmap(size).toImage();
        ASSERT_EQ(image.size(), size);
        const int last = size.width() - 1;
        for (const QPoint corner :
            { QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last) })
            EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
        // The camera itself stays opaque.
        EXPECT_EQ(image.pixelColor(size.width() / 2, size.height() * 2 / 3).alpha(), 255);
    }
}

} // namespace
