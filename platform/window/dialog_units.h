// Dialog units: template positions and sizes scale with the dialog font's average character width
// (x) and height (y).
#pragma once

namespace platform::window {

struct DialogBaseUnits {
    int averageCharWidth; // pixels
    int charHeight; // pixels
};

// The average character width as the framework computes it: the width of "A".."Z" and "a".."z"
// together, divided by 26, then halved with rounding.
int AverageCharWidth(int widthOfBothAlphabets);
// x = dlu * averageCharWidth / 4 and y = dlu * charHeight / 8, rounded to the nearest pixel.
int DialogUnitsToPixelsX(int dlu, const DialogBaseUnits& units);
int DialogUnitsToPixelsY(int dlu, const DialogBaseUnits& units);

} // namespace platform::window
