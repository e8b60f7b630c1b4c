/*
 * Works out which popup button a pen press hits. TouchPoint first maps the raw touch into screen
 * coordinates. ButtonAt then tests only the buttons of the popup's style, so style 1 checks the
 * wide centre button and every other style checks the left and right halves.
 */
#include "popup_pen.h"

#include "draw_context.h"

namespace popup_pen {
namespace {

constexpr Button kButtons[3] = {
    {POPUP_BUTTON_LEFT, {98, 157, 200, 188}, L"LBTN"},
    {POPUP_BUTTON_RIGHT, {200, 157, 302, 188}, L"RBTN"},
    {POPUP_BUTTON_CENTRE, {98, 157, 302, 188}, L"CBTN"},
};

}  // namespace

POINT TouchPoint(POINT point)
{
    if (GetDisplayOrientationCode() == DMDO_90)
        return POINT{400 - point.x, 240 - point.y};
    return point;
}

std::span<const Button, 3> AllButtons() { return kButtons; }

std::span<const Button> ButtonsOf(int buttonStyle)
{
    return buttonStyle == 1 ? std::span<const Button>(kButtons).subspan(2, 1)
                            : std::span<const Button>(kButtons).first(2);
}

int ButtonAt(int buttonStyle, POINT p)
{
    for (const Button& b : ButtonsOf(buttonStyle))
        if (Inside(b.area, p))
            return b.id;
    return -1;
}

}  // namespace popup_pen
