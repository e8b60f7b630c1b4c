// The images of the camera's other screens: thumbnails, viewer, movie,
// camcorder, the settings menu and the panorama's guide.
#include "canvas.h"

namespace imagegen {

// The viewer's and the movie screen's buttons, defined below.
void ViewerDescriptions(std::vector<Description>& d);

// The camera's other screens (thumbnails, viewer, movie, camcorder,
// settings menu), from 11000; each state has its own centre colour.

void PeripheryDescriptions(std::vector<Description>& d)
{
    // The probed wrapper runs the drawing first and calls Probe with the same id afterwards, so
    // the probe mark lands on top of whatever the drawing left; the drawing is captured by value,
    // so each description keeps its own copy.
    auto probed = [](unsigned id, std::function<void(Canvas&)> draw) {
        return [id, draw](Canvas& c) {
            draw(c);
            c.Probe(id);
        };
    };
    // Ids 11000 and 11001 share the same 26 x 26 panel and differ only in its fill colour, so the
    // two mark states stay the same size.
    d.push_back({11000, 26, 26, "thumbnail mark box, not marked" + ProbeWhat(11000), probed(11000, [](Canvas& c) {
                     c.Panel(RECT{0, 0, 26, 26}, kPaper, kDark);
                 })});
    d.push_back({11001, 26, 26, "thumbnail mark box, marked" + ProbeWhat(11001), probed(11001, [](Canvas& c) {
                     c.Panel(RECT{0, 0, 26, 26}, RGB(0, 160, 64), kDark);
                 })});
    // The arrow sits at the centre of the 36 x 27 frame (36 / 2 = 18, 27 / 2 = 13 in integers),
    // and direction 1 is the one the panorama table below calls right.
    d.push_back({11002, 36, 27, "thumbnail video overlay: a film frame with a play arrow" + ProbeWhat(11002),
                 probed(11002, [](Canvas& c) {
                     c.Panel(RECT{0, 0, 36, 27}, kDark, kInk);
                     c.Arrow(18, 13, 12, 1, kPaper);
                 })});
    // Each entry owns two consecutive ids, normal then pressed: 11003 and 11004 for delete, 11005
    // and 11006 for back; icon is the number handed to Icon.
    const struct {
        unsigned id;
        int icon;
        const char* what;
    } sideButtons[] = {{11003, 9, "thumbnail delete button"}, {11005, 3, "thumbnail back button"}};
    for (const auto& b : sideButtons)
        for (unsigned pressed = 0; pressed < 2; ++pressed) {
            // The pressed flag is added to the entry's id, so the pressed back button is 11005 + 1
            // = 11006. These buttons are 40 x 60, taller than the 40 x 48 ones SideButton makes.
            const unsigned id = b.id + pressed;
            d.push_back({id, 40, 60, std::string(b.what) + (pressed ? ", pressed" : ", normal") + ProbeWhat(id),
                         probed(id, [pressed, icon = b.icon](Canvas& c) {
                             // Pressing swaps the colours: a blue face with a paper icon, against
                             // a paper face with an ink icon.
                             c.Panel(RECT{0, 0, 40, 60}, pressed ? kBlue : kPaper, kDark);
                             Icon(c, icon, pressed ? kPaper : kInk);
                         })});
        }
    // The viewer's images are appended right after these, so the list continues from 11010 in one
    // call.
    ViewerDescriptions(d);
}

// A side button of 40 x 48 in its normal and pressed look, from id.
void SideButton(std::vector<Description>& d, unsigned id, const std::string& what,
                const std::function<void(Canvas&, COLORREF)>& icon)
{
    // Each call fills two ids, id and id + 1, which is why the callers below step their ids by 2.
    for (unsigned pressed = 0; pressed < 2; ++pressed) {
        const unsigned at = id + pressed;
        // Unlike the probed wrapper, this lambda calls Probe itself, after the panel and the icon.
        d.push_back({at, 40, 48, what + (pressed ? ", pressed" : ", normal") + ProbeWhat(at),
                     [at, pressed, icon](Canvas& c) {
                         c.Panel(RECT{0, 0, 40, 48}, pressed ? kBlue : kPaper, kDark);
                         // The icon callback only receives the ink for the current state, so one
                         // callback serves both looks.
                         icon(c, pressed ? kPaper : kInk);
                         c.Probe(at);
                     }});
    }
}

// Two bars 6 pixels wide (x 12..18 and 22..28), 24 high, leaving a gap at 18..22 around the
// button's centre x of 20; its signature fits SideButton's icon, so both pause buttons pass it
// directly.
void Bars(Canvas& c, COLORREF ink)
{
    c.Fill(RECT{12, 12, 18, 36}, ink);
    c.Fill(RECT{22, 12, 28, 36}, ink);
}

// The viewer's and the movie screen's buttons and panel, the camcorder's
// indicator, from 11010.
void ViewerDescriptions(std::vector<Description>& d)
{
    // Icon 3 is the same icon the thumbnail back button draws.
    SideButton(d, 11010, "viewer leave button", [](Canvas& c, COLORREF ink) { Icon(c, 3, ink); });
    SideButton(d, 11012, "viewer file details button", [](Canvas& c, COLORREF ink) {
        // The ring is centred on the middle of the 40 x 48 button, with the letter drawn across
        // the whole button rectangle.
        c.Ring(20, 24, 13, 2, ink);
        c.Text(L"i", RECT{0, 0, 40, 48}, 20, ink);
    });
    SideButton(d, 11014, "viewer play button", [](Canvas& c, COLORREF ink) { c.Arrow(21, 24, 18, 1, ink); });
    SideButton(d, 11016, "viewer pause button", Bars);
    SideButton(d, 11018, "viewer previous button", [](Canvas& c, COLORREF ink) {
        // Previous points left (-1) with a stop bar at x 10..13; next mirrors it across the
        // 40-pixel width, its bar at 40 - 13 = 27 to 40 - 10 = 30.
        c.Arrow(22, 24, 14, -1, ink);
        c.Fill(RECT{10, 16, 13, 32}, ink);
    });
    SideButton(d, 11020, "viewer next button", [](Canvas& c, COLORREF ink) {
        c.Arrow(18, 24, 14, 1, ink);
        c.Fill(RECT{27, 16, 30, 32}, ink);
    });
    // One flat colour, so that its blend over a picture is plain to check.
    d.push_back({11022, 400, 240, "viewer file details panel, one flat colour" + ProbeWhat(11022),
                 [](Canvas& c) { c.Fill(RECT{0, 0, 400, 240}, Marked(11022, RGB(24, 40, 72))); }});

    // This function jumps from 11022 to 11030, and the movie play button draws the same arrow as
    // the viewer play button under its own ids.
    SideButton(d, 11030, "movie play button", [](Canvas& c, COLORREF ink) { c.Arrow(21, 24, 18, 1, ink); });
    SideButton(d, 11032, "movie button while played (pause)", Bars);
    SideButton(d, 11034, "movie button once stopped (play again)", [](Canvas& c, COLORREF ink) {
        c.Ring(20, 24, 12, 3, ink);
        c.Arrow(20, 24, 10, 1, ink);
    });
    SideButton(d, 11036, "movie stop button (leave)", [](Canvas& c, COLORREF ink) {
        c.Fill(RECT{11, 15, 29, 33}, ink);
    });
    // The disabled flag picks the id: 11038 fits a message, 11039 is too large to send.
    for (unsigned disabled = 0; disabled < 2; ++disabled) {
        const unsigned id = 11038 + disabled;
        d.push_back({id, 40, 48,
                     std::string("movie MMS mark, ") + (disabled ? "too large to send" : "fits a message") + ProbeWhat(id),
                     [id, disabled](Canvas& c) {
                         c.Panel(RECT{0, 0, 40, 48}, disabled ? kDisabled : kPaper, kDark);
                         // The text sits in a strip at the top, y 4..22, of the 48-pixel button.
                         c.Text(L"MMS", RECT{0, 4, 40, 22}, 12, disabled ? kGrey : kBlue);
                         c.Probe(id);
                     }});
    }

    // The camcorder: the recording dot, the pause mark, its side buttons.
    d.push_back({11040, 15, 15, "camcorder recording dot" + ProbeWhat(11040), [](Canvas& c) {
                     // A disc of radius 7 centred at (7, 7) fills the 15 x 15 image; the 5..10
                     // square at its centre then takes the Marked colour.
                     c.Disc(7, 7, 7, RGB(224, 24, 24));
                     c.Fill(RECT{5, 5, 10, 10}, Marked(11040, RGB(255, 96, 96)));
                 }});
    d.push_back({11041, 15, 15, "camcorder pause mark" + ProbeWhat(11041), [](Canvas& c) {
                     c.Fill(RECT{2, 1, 6, 14}, kPaper);
                     c.Fill(RECT{9, 1, 13, 14}, kPaper);
                     // Only this image checks g_probes itself, and it fills the 3-pixel gap
                     // between the two bars (x 6..9), so the bars stay untouched.
                     if (g_probes)
                         c.Fill(RECT{6, 5, 9, 10}, ProbeColour(11041));
                 }});
    SideButton(d, 11042, "camcorder size-mode menu button", [](Canvas& c, COLORREF ink) {
        c.Text(L"MMS", RECT{0, 4, 40, 20}, 12, ink);
        c.Frame(RECT{8, 28, 32, 44}, 2, ink);
    });
    SideButton(d, 11044, "camcorder video-size menu button", [](Canvas& c, COLORREF ink) {
        c.Frame(RECT{6, 10, 34, 32}, 2, ink);
        c.Frame(RECT{12, 16, 28, 26}, 2, ink);
    });
    SideButton(d, 11046, "camcorder stop button", [](Canvas& c, COLORREF ink) {
        c.Fill(RECT{11, 15, 29, 33}, ink);
        // The stop square gets a red dot at the top right, in the recording dot's colour.
        c.Disc(30, 12, 4, RGB(224, 24, 24));
    });
}

// The camera settings menu, from 11060: the tabs (camera, camcorder,
// general; normal and chosen), the title bar and its icon, the list
// background, the chosen value's highlight and the scroll buttons.
void SettingMenuDescriptions(std::vector<Description>& d)
{
    // The same helper as in PeripheryDescriptions: draw first, then Probe with the same id.
    auto probed = [](unsigned id, std::function<void(Canvas&)> draw) {
        return [id, draw](Canvas& c) {
            draw(c);
            c.Probe(id);
        };
    };
    // Each tab keeps the Icon number drawn on it.
    const struct {
        int icon;
        const char* what;
    } tabs[] = {{0, "camera"}, {7, "camcorder"}, {2, "general"}};
    for (unsigned tab = 0; tab < 3; ++tab)
        for (unsigned chosen = 0; chosen < 2; ++chosen) {
            // Two ids per tab, normal then chosen: the general tab chosen is 11060 + 2 * 2 + 1 =
            // 11065, so the tabs fill 11060..11065 just before the title bar's 11066.
            const unsigned id = 11060 + 2 * tab + chosen;
            d.push_back({id, 106, 30,
                         std::string("settings menu tab, ") + tabs[tab].what + (chosen ? ", chosen" : ", normal") +
                             ProbeWhat(id),
                         probed(id, [chosen, icon = tabs[tab].icon](Canvas& c) {
                             c.Panel(RECT{0, 0, 106, 30}, chosen ? kBlue : kPaper, kDark);
                             Icon(c, icon, chosen ? kPaper : kInk);
                         })});
        }
    d.push_back({11066, 320, 26, "settings menu title bar" + ProbeWhat(11066), probed(11066, [](Canvas& c) {
                     c.Fill(RECT{0, 0, 320, 26}, kDark);
                     // A 2-pixel blue line along the bar's bottom rows, y 24..26 of its 26.
                     c.Fill(RECT{0, 24, 320, 26}, kBlue);
                 })});
    d.push_back({11067, 24, 24, "settings menu title icon: a wheel" + ProbeWhat(11067), probed(11067, [](Canvas& c) {
                     c.Ring(12, 12, 11, 4, kGrey);
                 })});
    d.push_back({11068, 320, 184, "settings menu list background: titles left, values right" + ProbeWhat(11068),
                 probed(11068, [](Canvas& c) {
                     c.Panel(RECT{0, 0, 320, 184}, kPaper, kDark);
                     // A 2-pixel divider at x 159..161 around the middle (160) of the 320-wide
                     // list splits titles from values, from y 4 down to the horizontal rule at y
                     // 149..151.
                     c.Fill(RECT{159, 4, 161, 148}, kGrey);
                     c.Fill(RECT{4, 149, 316, 151}, kGrey);
                 })});
    d.push_back({11069, 148, 28, "settings menu chosen value highlight" + ProbeWhat(11069), probed(11069, [](Canvas& c) {
                     c.Panel(RECT{0, 0, 148, 28}, RGB(248, 216, 112), kDark);
                 })});
    // Each direction takes three ids, one per state: up 11070..11072, down 11073..11075; dir is
    // passed straight to Arrow.
    const struct {
        unsigned id;
        int dir;
        const char* what;
    } scrolls[] = {{11070, 2, "up"}, {11073, -2, "down"}};
    const char* states[] = {"normal", "pressed", "disabled"};
    for (const auto& s : scrolls)
        for (unsigned state = 0; state < 3; ++state) {
            // The state is added to the base id, so the disabled down button is 11073 + 2 = 11075.
            const unsigned id = s.id + state;
            d.push_back({id, 40, 28,
                         std::string("settings menu scroll ") + s.what + " button, " + states[state] + ProbeWhat(id),
                         probed(id, [state, dir = s.dir](Canvas& c) {
                             // State 0 is normal, 1 pressed and 2 disabled, the order of the
                             // states array used in the description.
                             const COLORREF face = state == 1 ? kBlue : state == 2 ? kDisabled : kPaper;
                             c.Panel(RECT{0, 0, 40, 28}, face, kDark);
                             c.Arrow(20, 14, 14, dir, state == 1 ? kPaper : state == 2 ? kGrey : kInk);
                         })});
        }
}

// The panorama's guide over the preview, from 11100: the frame the next shot
// should fill, the arrows that say where to turn, the progress bar.
void PanoramaDescriptions(std::vector<Description>& d)
{
    const COLORREF guide = RGB(255, 255, 255);
    d.push_back({11100, 108, 79, "panorama guide frame: white corner marks" + ProbeWhat(11100), [guide](Canvas& c) {
                     // L is the length of each corner arm and T its thickness; each corner is one
                     // horizontal and one vertical bar, the top-right being x 92..108 by y 0..3
                     // and x 105..108 by y 0..16.
                     const int L = 16, T = 3;
                     c.Fill(RECT{0, 0, L, T}, guide), c.Fill(RECT{0, 0, T, L}, guide);
                     c.Fill(RECT{108 - L, 0, 108, T}, guide), c.Fill(RECT{108 - T, 0, 108, L}, guide);
                     c.Fill(RECT{0, 79 - T, L, 79}, guide), c.Fill(RECT{0, 79 - L, T, 79}, guide);
                     c.Fill(RECT{108 - L, 79 - T, 108, 79}, guide), c.Fill(RECT{108 - T, 79 - L, 108, 79}, guide);
                     c.Probe(11100);
                 }});
    // Left and right arrows are 8 wide and 13 high, up and down 13 wide and 8 high.
    const struct {
        unsigned id;
        int w, h, dir;
        const char* what;
    } arrows[] = {{11101, 8, 13, -1, "left"}, {11102, 13, 8, -2, "up"}, {11103, 8, 13, 1, "right"}, {11104, 13, 8, 2, "down"}};
    for (const auto& a : arrows)
        d.push_back({a.id, a.w, a.h, std::string("panorama arrow pointing ") + a.what, [a](Canvas& c) {
                         // The arrow is centred and its size is the smaller side minus one: left,
                         // 8 x 13, gives centre (4, 6) and size 7; up, 13 x 8, gives (6, 4) and
                         // size 7.
                         c.Arrow(a.w / 2, a.h / 2, a.w > a.h ? a.h - 1 : a.w - 1, a.dir, RGB(255, 208, 0));
                     }});
    d.push_back({11105, 234, 12, "panorama progress bar frame", [](Canvas& c) {
                     c.Fill(RECT{0, 0, 234, 12}, kDark);
                     c.Frame(RECT{0, 0, 234, 12}, 1, RGB(255, 255, 255));
                 }});
    // One column 1 pixel wide and 8 high, two short of the 10 rows inside the frame's 1-pixel
    // border.
    d.push_back({11106, 1, 8, "panorama progress bar fill column", [](Canvas& c) { c.Fill(RECT{0, 0, 1, 8}, RGB(0, 160, 64)); }});
}


}  // namespace imagegen
