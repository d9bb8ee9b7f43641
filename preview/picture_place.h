// Where the window goes for a picture: its client area takes the picture's own size, at the corner
// of the part of the screen that windows may take (below a top panel, beside a left dock); a
// picture whose window, menu bar and frame counted, would not fit there is shown scaled to the
// largest size that does, its shape kept, so that the window is never larger than that part.
#pragma once

#include "platform/com/types.h"

class CWnd;

struct PicturePlacement {
    RECT window; // the outer place, menu bar and frame included (SetWindowPos's units)
    LONG width; // the picture as shown in the client area
    LONG height;
};

// The largest place of a picture of width x height within `area`, its shape kept, at the area's
// corner; the picture's own size where it fits, or where nothing is known of the area.
RECT FitPicture(LONG width, LONG height, const RECT& area);
// The window's place for a picture of width x height within `workArea`, when the menu bar and the
// frame take `decoration` around the client area (CalcWindowRect of an empty client rectangle).
PicturePlacement PlacePicture(
    LONG width, LONG height, const RECT& decoration, const RECT& workArea);
// The same for `window` within the screen's work area now.
PicturePlacement PicturePlace(const CWnd& window, LONG width, LONG height);
