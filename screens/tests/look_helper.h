// The look tests' scenes drawn through CDisplay into the DirectDraw surfaces
// over a test pattern in the primary, the screen composed each time.
#pragma once

#include "look_common.h"

namespace look {

// window: the cooperative-level window. paint gets a context whose DC is
// the display's draw DC (layout 400 x 240, turned at code 0), cleared to the key colour.
Result Run(const std::string& name, HWND window, const std::function<void(CDrawContext&)>& paint);

}  // namespace look
