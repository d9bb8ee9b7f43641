/*
 * Works out where a window goes so that its client area shows a picture. FitPicture shrinks a size
 * into an area and keeps its shape. PlacePicture takes the menu bar and frame off the work area,
 * fits the picture in what is left, then adds them back. PicturePlace reads the work area and the
 * decoration size from the system and the window.
 */
#include "preview/picture_place.h"

#include <algorithm>

#include "platform/window/constants.h"
#include "platform/window/wnd.h"

RECT FitPicture(LONG width, LONG height, const RECT& area) {
    const LONG areaWidth = area.right - area.left;
    const LONG areaHeight = area.bottom - area.top;
    // An empty picture or unknown area gives the picture's own size at (0, 0).
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return RECT { 0, 0, width, height };
    if (width <= areaWidth && height <= areaHeight)
        return RECT { area.left, area.top, area.left + width, area.top + height };
    // The side that overflows more sets the scale; the other follows, rounded down.
    LONG fittedWidth = areaWidth;
    // For a 1920x1080 picture in 1280x1000: 1080*1280/1920 = 720, which fits, so the result is
    // 1280x720. The product is taken in 64 bits so that large sizes do not overflow.
    LONG fittedHeight = static_cast<LONG>(static_cast<long long>(height) * areaWidth / width);
    // For 1000x2000 in 1280x1000: the height would be 2560, so the height becomes 1000 and the
    // width 1000*1000/2000 = 500.
    if (fittedHeight > areaHeight) {
        fittedHeight = areaHeight;
        fittedWidth = static_cast<LONG>(static_cast<long long>(width) * areaHeight / height);
    }
    // Extreme shapes can round down to 0, as 10000x1 in 100x100 gives a height of 0, so each side
    // is raised to 1.
    fittedWidth = std::max<LONG>(1, fittedWidth);
    fittedHeight = std::max<LONG>(1, fittedHeight);
    return RECT { area.left, area.top, area.left + fittedWidth, area.top + fittedHeight };
}

PicturePlacement PlacePicture(
    LONG width, LONG height, const RECT& decoration, const RECT& workArea) {
    const LONG aroundWidth = decoration.right - decoration.left;
    const LONG aroundHeight = decoration.bottom - decoration.top;
    RECT pictureArea = workArea;
    if (workArea.right > workArea.left && workArea.bottom > workArea.top) {
        // With a 1920-wide work area and 16 pixels of frame, the picture gets 1904. The area never
        // drops below one pixel, even when the decoration is larger than the work area.
        pictureArea.right = std::max(workArea.left + 1, workArea.right - aroundWidth);
        pictureArea.bottom = std::max(workArea.top + 1, workArea.bottom - aroundHeight);
    }
    const RECT picture = FitPicture(width, height, pictureArea);
    const LONG shownWidth = picture.right - picture.left;
    const LONG shownHeight = picture.bottom - picture.top;
    // The outer place starts at the work area's corner, and its size is the shown picture plus the
    // decoration.
    return PicturePlacement { RECT { picture.left, picture.top,
                                  picture.left + shownWidth + aroundWidth,
                                  picture.top + shownHeight + aroundHeight },
        shownWidth, shownHeight };
}

PicturePlacement PicturePlace(const CWnd& window, LONG width, LONG height) {
    RECT area { 0, 0, 0, 0 };
    // An all-zero area skips the shrinking above and makes FitPicture return the picture's own
    // size at (0, 0).
    if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0))
        area = RECT { 0, 0, 0, 0 };
    RECT decoration { 0, 0, 0, 0 };
    // CalcWindowRect grows an empty rectangle outward, so its width and height are the menu bar
    // and frame alone.
    window.CalcWindowRect(&decoration);
    return PlacePicture(width, height, decoration, area);
}
