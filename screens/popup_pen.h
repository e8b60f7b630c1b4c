// The pen on the main frame's popup as the camera screens draw it: its
// buttons, the half turn of touches on the upside-down display, and which
// button a press lands on.
#pragma once

#include <span>

#include "plat/windows.h"
#include "screen_host.h"

namespace popup_pen {

inline bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The display standing upside down reports its touches turned half a turn.
POINT TouchPoint(POINT point);

struct Button {
    int id;  // POPUP_BUTTON_*
    RECT area;
    const WCHAR* name;  // as the logs call it
};

// Left, right, then the one centre button of the one-button style.
std::span<const Button, 3> AllButtons();
// The buttons of a popup style (1 one centre button, 2 two soft keys).
std::span<const Button> ButtonsOf(int buttonStyle);
// The button of the popup's style under p, or -1.
int ButtonAt(int buttonStyle, POINT p);

}  // namespace popup_pen
