/*
 * Turns dialog units into pixels: x scales by a quarter of the average character width and y by an
 * eighth of the height, both rounded half away from zero.
 */
#include "platform/window/dialog_units.h"

namespace platform::window {

namespace {

// value * numerator / denominator, rounded half away from zero.
int MulDiv(int value, int numerator, int denominator) {
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    long long rounded
        = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<int>(rounded);
}

} // namespace

int AverageCharWidth(int widthOfBothAlphabets) {
    // E.g. 1352 pixels for both alphabets: 1352 / 26 = 52, then (52 + 1) / 2 = 26.
    return (widthOfBothAlphabets / 26 + 1) / 2;
}

int DialogUnitsToPixelsX(int dlu, const DialogBaseUnits& units) {
    return MulDiv(dlu, units.averageCharWidth, 4);
}

int DialogUnitsToPixelsY(int dlu, const DialogBaseUnits& units) {
    return MulDiv(dlu, units.charHeight, 8);
}

} // namespace platform::window
