// Where the minimised window paints its icon: centred in the client area.
#pragma once

struct IconPosition {
    int x;
    int y;
};

// Rounds as the window system does: (client - icon + 1) / 2 in integer division.
constexpr IconPosition CentredIconPosition(
    int clientWidth, int clientHeight, int iconWidth, int iconHeight) {
    return { (clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2 };
}
