#include "preview/picture_place.h"

#include <algorithm>

#include "platform/window/constants.h"
#include "platform/window/wnd.h"

RECT FitPicture(LONG width, LONG height, const RECT& workArea) {
    const LONG areaWidth = workArea.right - workArea.left;
    const LONG areaHeight = workArea.bottom - workArea.top;
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0
        || (width <= areaWidth && height <= areaHeight))
        return RECT { 0, 0, width, height };
    // The side that overflows more sets the scale; the other follows, rounded down.
    LONG fittedWidth = areaWidth;
    LONG fittedHeight = static_cast<LONG>(static_cast<long long>(height) * areaWidth / width);
    if (fittedHeight > areaHeight) {
        fittedHeight = areaHeight;
        fittedWidth = static_cast<LONG>(static_cast<long long>(width) * areaHeight / height);
    }
    fittedWidth = std::max<LONG>(1, fittedWidth);
    fittedHeight = std::max<LONG>(1, fittedHeight);
    return RECT { workArea.left, workArea.top, workArea.left + fittedWidth,
        workArea.top + fittedHeight };
}

RECT PicturePlace(LONG width, LONG height) {
    RECT area { 0, 0, 0, 0 };
    if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0))
        return RECT { 0, 0, width, height };
    return FitPicture(width, height, area);
}
