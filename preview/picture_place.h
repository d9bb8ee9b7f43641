// Where the window goes for a picture: at the screen's corner with the picture's size; a picture
// larger than the part of the screen that windows may take is shown scaled to fit it, its shape
// kept, at that part's corner, so that the window is never larger than the screen.
#pragma once

#include "platform/com/types.h"

// The window's outer place for a picture of width x height within `workArea`.
RECT FitPicture(LONG width, LONG height, const RECT& workArea);
// The same within the screen's work area now.
RECT PicturePlace(LONG width, LONG height);
