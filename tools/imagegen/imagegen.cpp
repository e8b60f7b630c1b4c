// Draws the program's GUI images anew from simple descriptions (flat fills,
// frames, arrows and icons from shapes, digits) and writes them as PNG files
// named by resource id, with a MANIFEST of id, size and what each shows.
// Transparent areas are exact magenta (255, 0, 255); no other colour may
// turn into that key when reduced to 5-6-5 bits.
//   imagegen OUTDIR            the program's images
//   imagegen --probes OUTDIR   the same images with a flat square of a colour
//                              of their own at the centre of each state image,
//                              for the look tests to find on the screen; the
//                              manifest names each colour

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"
#include "plat/screen.h"
#include "plat/windows.h"

namespace fs = std::filesystem;

namespace {

using namespace imagegen;

// Declared ahead because Descriptions calls it before the definition that follows it.
void GalleryDescriptions(std::vector<Description>& d);

// The camera's touch bars, focus marks and the single picture's buttons.
void CameraBarDescriptions(std::vector<Description>& d)
{
    // The single-shot touch bar: seven looks (leave, card, document, single,
    // series, gallery, settings), each normal, finger off and pressed.
    const int lookIcons[7] = {3, 6, 5, 0, 8, 1, 2};
    // lookWhat and stateWhat only name the images in the manifest; lookIcons picks what is drawn.
    const char* lookWhat[7] = {"leave", "card", "document", "single", "series", "gallery", "settings"};
    const char* stateWhat[3] = {"normal", "finger off", "pressed"};
    for (unsigned look = 0; look < 7; ++look)
        for (unsigned state = 0; state < 3; ++state) {
            // The ids run 10000 to 10020 in look-major order. For example, document (look 2) with
            // the finger off (state 1) gives 10000 + 6 + 1 = 10007. The focus marks then start at
            // 10021.
            const unsigned id = 10000 + look * 3 + state;
            const bool pressed = state == 2;
            // The pressed look is a larger image, 66 x 68 against 52 x 48.
            const int w = pressed ? 66 : 52, h = pressed ? 68 : 48;
            d.push_back({id, w, h,
                         std::string("single-shot bar: ") + lookWhat[look] + ", " + stateWhat[state] + ProbeWhat(id),
                         [=](Canvas& c) {
                             // The panel is inset by one pixel, so a border of key colour rings
                             // each bar image. The face goes paper, grey or blue with the state.
                             c.Panel(RECT{1, 1, w - 1, h - 1}, state == 0 ? kPaper : state == 1 ? kGrey : kBlue, kDark);
                             // On the blue pressed face the icon is drawn in paper so it stays
                             // visible; the other states use ink.
                             Icon(c, lookIcons[look], state == 2 ? kPaper : kInk);
                             c.Probe(id);
                         }});
        }
    // Focus marks: none, focusing, focused, failed.
    const COLORREF focus[] = {RGB(255, 255, 255), RGB(255, 208, 0), RGB(0, 200, 64), RGB(224, 32, 32)};
    const char* focusWhat[] = {"none", "focusing", "focused", "failed"};
    // Four focus images, 10021 to 10024, with focusWhat and focus indexed alike.
    for (unsigned i = 0; i < 4; ++i)
        d.push_back({10021 + i, 51, 35, std::string("focus brackets, ") + focusWhat[i] + ProbeWhat(10021 + i),
                     [c0 = focus[i], id = 10021 + i](Canvas& c) {
                         // L is the arm length and T the thickness. Each corner of the 51 x 35
                         // image gets two rectangles forming an L, and the middle stays key.
                         const int L = 10, T = 3;
                         c.Fill(RECT{0, 0, L, T}, c0), c.Fill(RECT{0, 0, T, L}, c0);
                         c.Fill(RECT{51 - L, 0, 51, T}, c0), c.Fill(RECT{51 - T, 0, 51, L}, c0);
                         c.Fill(RECT{0, 35 - T, L, 35}, c0), c.Fill(RECT{0, 35 - L, T, 35}, c0);
                         c.Fill(RECT{51 - L, 35 - T, 51, 35}, c0), c.Fill(RECT{51 - T, 35 - L, 51, 35}, c0);
                         c.Probe(id);
                     }});
    // The series bar: leave; single/series; recognise the set; delete the
    // last picture. Button 1 has no disabled look.
    struct SeriesImage {
        unsigned id;
        // state indexes seriesWhat and picks the face and ink below.
        int button, state;  // state: 0 normal, 1 finger off, 2 disabled, 3 pressed
    };
    // The ids are listed one by one and are not consecutive; button 1 has no disabled entry. A new
    // entry needs an id not used elsewhere, because the main loop does not check ids for repeats.
    const SeriesImage series[] = {{10100, 1, 0}, {10101, 1, 1}, {10103, 1, 3}, {10104, 2, 0}, {10105, 2, 1},
                                  {10106, 2, 2}, {10108, 2, 3}, {10109, 3, 0}, {10110, 3, 1}, {10111, 3, 2},
                                  {10113, 3, 3}, {10114, 4, 0}, {10124, 4, 1}, {10116, 4, 2}, {10117, 4, 3}};
    // Indexed by button, 1 to 4: back, series, forward and delete. Entry 0 is never read, since no
    // button 0 is listed.
    const int seriesIcons[5] = {0, 3, 8, 4, 9};
    const char* seriesWhat[4] = {"normal", "finger off", "disabled", "pressed"};
    for (const SeriesImage& s : series) {
        const bool pressed = s.state == 3;
        // Pressed images are 66 x 82 and the others 52 x 60.
        const int w = pressed ? 66 : 52, h = pressed ? 82 : 60;
        d.push_back({s.id, w, h,
                     "series bar: button " + std::to_string(s.button) + ", " + seriesWhat[s.state] + ProbeWhat(s.id),
                     [=](Canvas& c) {
                         const COLORREF face = s.state == 0 ? kPaper : s.state == 1 ? kGrey : s.state == 2 ? kDisabled : kBlue;
                         c.Panel(RECT{1, 1, w - 1, h - 1}, face, kDark);
                         // The icon is paper on the pressed blue, grey on the disabled face and
                         // ink otherwise.
                         Icon(c, seriesIcons[s.button], pressed ? kPaper : s.state == 2 ? kGrey : kInk);
                         c.Probe(s.id);
                     }});
    }
    // The single-picture screen's own buttons, normal and pressed.
    for (unsigned id = 10118; id <= 10123; ++id) {
        const bool pressed = (id - 10118) % 2 == 1;
        d.push_back({id, 52, 60, "single-picture button " + std::to_string((id - 10118) / 2 + 1) +
                                     (pressed ? ", pressed" : ", normal") + ProbeWhat(id),
                     [=](Canvas& c) {
                         c.Panel(RECT{1, 1, 51, 59}, pressed ? kBlue : kPaper, kDark);
                         Icon(c, static_cast<int>((id - 10118) / 2) + 3, pressed ? kPaper : kInk);
                         c.Probe(id);
                     }});
    }
}

// The recognition progress, the popups and the picture slots.
void PopupDescriptions(std::vector<Description>& d)
{
    // The recognition progress: panel, bar background, one fill column, cancel
    // button normal and pressed (the gallery's indicator shares the last three).
    d.push_back({10200, 219, 151, "recognition progress panel", [](Canvas& c) {
                     // The panel spans the whole image, with a blue band across its top inside the
                     // 2-pixel edge.
                     c.Panel(RECT{0, 0, 219, 151}, kPaper, kDark);
                     c.Fill(RECT{2, 2, 217, 30}, kBlue);
                 }});
    d.push_back({10201, 197, 9, "recognition progress bar background", [](Canvas& c) {
                     c.Fill(RECT{0, 0, 197, 9}, RGB(200, 200, 200));
                     c.Frame(RECT{0, 0, 197, 9}, 1, kDark);
                 }});
    // One column, 1 x 7. Its height is two pixels less than the 9-pixel background above.
    d.push_back({10202, 1, 7, "recognition progress bar fill column", [](Canvas& c) { c.Fill(RECT{0, 0, 1, 7}, RGB(0, 160, 64)); }});
    d.push_back({10203, 204, 31, "recognition cancel button, normal", [](Canvas& c) { c.Panel(RECT{0, 0, 204, 31}, kPaper, kDark); }});
    d.push_back({10204, 204, 31, "recognition cancel button, pressed", [](Canvas& c) { c.Panel(RECT{0, 0, 204, 31}, kBlue, kDark); }});
    // Popups: frames, icon, buttons, indicator and notice.
    auto frame = [](int w, int h) {
        return [w, h](Canvas& c) {
            c.Panel(RECT{0, 0, w, h}, kPaper, kDark);
            c.Fill(RECT{2, 2, w - 2, 26}, kBlue);
        };
    };
    // The size of the popups they frame (layout controls 30078 and 30080).
    d.push_back({10300, 220, 121, "popup frame with a blue title band", frame(220, 121)});
    // The same drawing as 10300, under the id the result popup uses.
    d.push_back({1657, 220, 121, "result popup frame with a blue title band", frame(220, 121)});
    // The camera preview's popup: frame, buttons (left, centre, right; normal
    // and pressed) and the icons of popup kinds 1 to 3 (call, message, alarm).
    d.push_back({10301, 220, 151, "camera popup frame", [](Canvas& c) {
                     c.Panel(RECT{0, 0, 220, 151}, kPaper, kDark);
                     c.Fill(RECT{2, 2, 218, 32}, RGB(216, 228, 240));
                 }});
    const struct {
        unsigned id;
        int w;
        const char* what;
    } popupButtons[] = {{10302, 102, "left"}, {10304, 204, "centre"}, {10306, 102, "right"}};
    for (const auto& b : popupButtons)
        for (unsigned pressed = 0; pressed < 2; ++pressed) {
            // Each base id is followed by its pressed twin: 10302/10303, 10304/10305 and
            // 10306/10307. For this the bases step by two.
            const unsigned id = b.id + pressed;
            // The centre button is 204 wide, the width of the two side buttons together.
            d.push_back({id, b.w, 31,
                         std::string("popup button, ") + b.what + (pressed ? ", pressed" : ", normal") + ProbeWhat(id),
                         [w = b.w, pressed, id](Canvas& c) {
                             c.Panel(RECT{0, 0, w, 31}, pressed ? kBlue : kPaper, kDark);
                             c.Probe(id);
                         }});
        }
    d.push_back({10308, 25, 25, "popup icon: call" + ProbeWhat(10308), [](Canvas& c) {
                     // A disc of radius 11 centred at 12,12 covers the 25 x 25 image up to a pixel
                     // from each edge.
                     c.Disc(12, 12, 11, RGB(0, 160, 64));
                     c.Fill(RECT{7, 7, 18, 10}, kPaper);
                     c.Fill(RECT{7, 15, 18, 18}, kPaper);
                     c.Probe(10308);
                 }});
    d.push_back({10309, 25, 25, "popup icon: message" + ProbeWhat(10309), [](Canvas& c) {
                     c.Panel(RECT{1, 5, 24, 20}, kBlue, kDark);
                     c.Probe(10309);
                 }});
    d.push_back({10310, 25, 25, "popup icon: alarm" + ProbeWhat(10310), [](Canvas& c) {
                     // A red ring 3 pixels thick around an ink bar, like a clock hand.
                     c.Ring(12, 12, 11, 3, RGB(224, 32, 32));
                     c.Fill(RECT{11, 5, 14, 13}, kInk);
                     c.Probe(10310);
                 }});
    // Picture slots 1-20, one row per result state: not recognised, recognised, not taken.
    const COLORREF slotFace[] = {RGB(200, 64, 48), RGB(0, 160, 64), kPaper};
    const char* slotWhat[] = {"not recognised", "recognised", "not taken"};
    // The slot ids are 10311 + k + 20 * s, which runs from 10311 to 10370. For example, slot 5
    // recognised (k 4, s 1) is 10311 + 4 + 20 = 10335. These images get no probe.
    for (unsigned s = 0; s < 3; ++s)
        for (unsigned k = 0; k < 20; ++k)
            d.push_back({10311 + k + 20 * s, 19, 24,
                         "picture slot " + std::to_string(k + 1) + ", " + slotWhat[s], [s, k, slotFace](Canvas& c) {
                             c.Panel(RECT{0, 0, 19, 24}, slotFace[s], kDark);
                             std::wstring digits = std::to_wstring(k + 1);
                             // The digits are ink on the paper face of a slot not taken and paper
                             // on the coloured faces.
                             c.Text(digits.c_str(), RECT{0, 0, 19, 24}, 12, s == 2 ? kInk : kPaper);
                         }});
}

// The business-card result view and the gallery's indicator.
void ResultViewDescriptions(std::vector<Description>& d)
{
    // The business-card result view. Each state keeps a flat centre.
    const COLORREF pressedFace = RGB(120, 168, 224);
    d.push_back({30005, 240, 42, "card view title band, portrait", [](Canvas& c) {
                     c.Fill(RECT{0, 0, 240, 42}, RGB(208, 224, 240));
                     c.Fill(RECT{0, 40, 240, 42}, kBlue);
                 }});
    d.push_back({30029, 400, 42, "card view title band, landscape", [](Canvas& c) {
                     c.Fill(RECT{0, 0, 400, 42}, RGB(208, 224, 240));
                     c.Fill(RECT{0, 40, 400, 42}, kBlue);
                 }});
    // In loop order: left normal, left pressed, right normal, right pressed. An odd i is pressed,
    // and i of 2 or more is right.
    const unsigned arrowIds[4] = {21014, 21029, 21015, 21030};
    for (unsigned i = 0; i < 4; ++i) {
        bool pressed = i % 2 == 1, right = i >= 2;
        d.push_back({arrowIds[i], 45, 41,
                     std::string("card view ") + (right ? "right" : "left") + " arrow, " + (pressed ? "pressed" : "normal"),
                     [pressed, right, pressedFace](Canvas& c) {
                         c.Panel(RECT{2, 2, 43, 39}, pressed ? pressedFace : kPaper, kDark);
                         // Arrow puts the tip at cx + size / 2 for dir -1, where i = 0 and half =
                         // 0, and at cx - size / 2 for dir 1. So the right arrow passes -1 to
                         // point right.
                         c.Arrow(22, 20, 16, right ? -1 : 1, kBlue);
                     }});
    }
    const char* iconWhat[7] = {"a person", "a mobile telephone", "a briefcase", "a building", "an at sign",
                               "a fax machine", "a globe"};
    for (unsigned i = 0; i < 7; ++i)
        d.push_back({21019 + i, 43, 42, std::string("card row icon: ") + iconWhat[i], [i](Canvas& c) {
                         // i follows iconWhat, and the default case is the globe (i = 6).
                         switch (i) {
                         case 0:
                             c.Disc(21, 13, 7, kBlue);
                             c.Fill(RECT{10, 23, 33, 36}, kBlue);
                             break;
                         case 1:
                             c.Panel(RECT{14, 5, 29, 37}, kDark, kDark);
                             c.Fill(RECT{16, 9, 27, 25}, RGB(160, 208, 240));
                             break;
                         case 2:
                             c.Fill(RECT{17, 9, 26, 13}, kDark);
                             c.Panel(RECT{8, 13, 35, 34}, RGB(150, 90, 40), kDark);
                             break;
                         case 3:
                             c.Fill(RECT{12, 6, 31, 37}, kDark);
                             // Windows at y 10, 16, 22, 28 and x 15, 21, 27 give a 4 x 3 grid of
                             // 3-pixel squares.
                             for (int y = 10; y < 32; y += 6)
                                 for (int x = 15; x < 29; x += 6)
                                     c.Fill(RECT{x, y, x + 3, y + 3}, RGB(255, 224, 120));
                             break;
                         case 4:
                             c.Text(L"@", RECT{0, 0, 43, 42}, 30, kBlue);
                             break;
                         case 5:
                             c.Fill(RECT{14, 5, 30, 17}, kPaper);
                             c.Frame(RECT{14, 5, 30, 17}, 1, kDark);
                             c.Panel(RECT{7, 17, 36, 36}, kDark, kDark);
                             break;
                         default:
                             c.Ring(21, 21, 14, 2, kBlue);
                             c.Fill(RECT{7, 20, 36, 22}, kBlue);
                             c.Fill(RECT{20, 7, 22, 36}, kBlue);
                             break;
                         }
                     }});
    // A panel of any size and face with a fixed light border, used by the text boxes, editor
    // frames and list rows.
    auto box = [](int w, int h, COLORREF face) {
        return [w, h, face](Canvas& c) { c.Panel(RECT{0, 0, w, h}, face, RGB(150, 160, 170)); };
    };
    d.push_back({21007, 138, 33, "card row text box, portrait", box(138, 33, RGB(252, 252, 250))});
    d.push_back({21039, 297, 33, "card row text box, landscape", box(297, 33, RGB(252, 252, 250))});
    d.push_back({21009, 33, 33, "card row alternatives button", [](Canvas& c) {
                     c.Panel(RECT{0, 0, 33, 33}, RGB(224, 232, 240), kDark);
                     // dir -2 puts the tip at cy + size / 2, below the centre, so the triangle
                     // points down.
                     c.Arrow(16, 17, 12, -2, kBlue);
                 }});
    d.push_back({21031, 240, 130, "card field editor frame, portrait", box(240, 130, RGB(216, 228, 240))});
    d.push_back({21040, 400, 86, "card field editor frame, landscape", box(400, 86, RGB(216, 228, 240))});
    d.push_back({21032, 186, 33, "card edit box background, portrait", box(186, 33, RGB(240, 240, 240))});
    d.push_back({21033, 345, 34, "card edit box background, landscape", box(345, 34, RGB(240, 240, 240))});
    // In loop order: OK normal, OK pressed, next normal, next pressed.
    const unsigned editorIds[4] = {21017, 21043, 1650, 1651};
    for (unsigned i = 0; i < 4; ++i) {
        bool pressed = i % 2 == 1, next = i >= 2;
        d.push_back({editorIds[i], 42, 35,
                     std::string("card editor ") + (next ? "next-field" : "OK") + " button, " +
                         (pressed ? "pressed" : "normal"),
                     [pressed, next, pressedFace](Canvas& c) {
                         c.Panel(RECT{0, 0, 42, 35}, pressed ? pressedFace : kPaper, kDark);
                         // The next-field button shows a right-pointing triangle (dir -1); the OK
                         // button shows the text.
                         if (next)
                             c.Arrow(21, 17, 14, -1, kBlue);
                         else
                             c.Text(L"OK", RECT{0, 0, 42, 35}, 16, kBlue);
                     }});
    }
    d.push_back({21035, 171, 35, "alternatives list row, portrait", box(171, 35, RGB(248, 248, 248))});
    d.push_back({21041, 331, 35, "alternatives list row, landscape", box(331, 35, RGB(248, 248, 248))});
    d.push_back({21036, 171, 35, "alternatives list selected row, portrait", box(171, 35, kBlue)});
    d.push_back({21042, 331, 35, "alternatives list selected row, landscape", box(331, 35, kBlue)});
    // The gallery's indicator popup and its progress track.
    d.push_back({10371, 220, 151, "gallery indicator popup background", [](Canvas& c) {
                     // The same 220 x 151 size as the camera popup frame, with a deeper light band
                     // (36 pixels instead of 32).
                     c.Panel(RECT{0, 0, 220, 151}, kPaper, kDark);
                     c.Fill(RECT{2, 2, 218, 36}, RGB(216, 228, 240));
                 }});
    d.push_back({10372, 170, 9, "gallery indicator progress track", [](Canvas& c) {
                     c.Fill(RECT{0, 0, 170, 9}, RGB(200, 200, 200));
                     c.Frame(RECT{0, 0, 170, 9}, 1, kDark);
                 }});
    // These two take the plain colour of a scroll track and the dark of its thumb, with no frame
    // and no probe.
    d.push_back({1362, 7, 146, "skinned scroll track", [](Canvas& c) { c.Fill(RECT{0, 0, 7, 146}, RGB(208, 208, 208)); }});
    d.push_back({1375, 7, 20, "skinned scroll thumb", [](Canvas& c) { c.Fill(RECT{0, 0, 7, 20}, kDark); }});
}

// The zoomable picture view.
void PictureViewDescriptions(std::vector<Description>& d)
{
    // The zoomable picture view: mark boxes, the side arrows, zoom-step dots.
    for (unsigned id : {1364u, 1367u}) {
        // 1364 is the checked look and 1367 the unchecked one; only the checked look gets the blue
        // fill.
        bool checked = id == 1364;
        d.push_back({id, 23, 23, std::string("picture view mark box, ") + (checked ? "checked" : "unchecked") + ProbeWhat(id),
                     [id, checked](Canvas& c) {
                         c.Panel(RECT{0, 0, 23, 23}, kPaper, kDark);
                         if (checked) {
                             c.Fill(RECT{4, 4, 19, 19}, kBlue);
                         }
                         c.Probe(id);
                     }});
    }
    for (unsigned id : {1652u, 1653u}) {
        // 1652 leads to the next picture and points right (dir -1); 1653 points left.
        bool right = id == 1652;
        d.push_back({id, 11, 11, std::string("picture view arrow to the ") + (right ? "next" : "previous") + " picture",
                     // Size 5: the triangle is twice its size high, so it fits the 11 pixels whole.
                     [right](Canvas& c) { c.Arrow(5, 5, 5, right ? -1 : 1, kBlue); }});
    }
    for (unsigned id : {1654u, 1655u}) {
        bool current = id == 1654;
        d.push_back({id, 9, 9, std::string("zoom-step dot, ") + (current ? "current step" : "other step") + ProbeWhat(id),
                     [id, current](Canvas& c) {
                         // A dark disc of radius 4 at 4,4 fills the 9 x 9 image except its
                         // corners. The 5 x 5 square on it is the only part that differs between
                         // the two looks.
                         c.Disc(4, 4, 4, kDark);
                         // There is no Probe call here. In the probe build, Marked turns the
                         // centre square itself into the probe colour, and ProbeWhat above lets
                         // main check that colour for repeats.
                         c.Fill(RECT{2, 2, 7, 7}, Marked(id, current ? RGB(96, 176, 255) : kDark));
                     }});
    }
}

// The order of these calls is the order in which main writes the PNG files and the manifest lines.
std::vector<Description> Descriptions()
{
    std::vector<Description> d;
    CameraBarDescriptions(d);
    PopupDescriptions(d);
    ResultViewDescriptions(d);
    PeripheryDescriptions(d);
    SettingMenuDescriptions(d);
    PanoramaDescriptions(d);
    PictureViewDescriptions(d);
    GalleryDescriptions(d);
    return d;
}

// The gallery and the OCR settings dialog: drop-down faces and rows, the
// grid's frames, icons and folders, the radio buttons. Portrait and
// landscape looks have their own ids.
void GalleryDescriptions(std::vector<Description>& d)
{
    // Wraps a drawing so the probe square is drawn last, on top of everything the drawing put at
    // the centre.
    auto probed = [](unsigned id, std::function<void(Canvas&)> draw) {
        return [id, draw](Canvas& c) {
            draw(c);
            c.Probe(id);
        };
    };
    // A drop-down face: a panel with a down arrow at its right end.
    auto face = [](int w, int h, COLORREF fill, bool arrow, bool up) {
        // The arrow sits 14 pixels from the right edge. up chooses dir 2, with the tip above the
        // centre; otherwise dir -2, with the tip below.
        return [=](Canvas& c) {
            c.Panel(RECT{0, 0, w, h}, fill, kDark);
            if (arrow)
                c.Arrow(w - 14, h / 2, 10, up ? 2 : -2, kInk);
        };
    };
    const struct {
        unsigned id;
        int w, h;
        bool open;
        const char* what;
    } faces[] = {{1370, 115, 41, false, "gallery drop-down, closed, portrait"},
                 {30034, 147, 41, false, "gallery drop-down, closed, landscape"},
                 {1371, 115, 41, true, "gallery drop-down, open, portrait"},
                 {30035, 147, 41, true, "gallery drop-down, open, landscape"}};
    for (const auto& f : faces)
        d.push_back({f.id, f.w, f.h, std::string(f.what) + ProbeWhat(f.id),
                     probed(f.id, face(f.w, f.h, f.open ? RGB(216, 228, 240) : kPaper, true, f.open))});
    const struct {
        unsigned id;
        int w;
        bool arrow;
        const char* what;
    } settingsFaces[] = {{1391, 220, true, "settings language drop-down, portrait"},
                         {1392, 189, true, "settings language drop-down, landscape"},
                         {30073, 220, false, "settings language drop-down with one row, portrait"},
                         {30074, 189, false, "settings language drop-down with one row, landscape"}};
    // All four are 33 high. The one-row variants draw no arrow.
    for (const auto& f : settingsFaces)
        d.push_back({f.id, f.w, 33, std::string(f.what) + ProbeWhat(f.id),
                     probed(f.id, face(f.w, 33, kPaper, f.arrow, false))});
    const struct {
        unsigned id;
        int w;
        bool selected;
        const char* what;
    } rows[] = {{1381, 220, false, "drop-down row, portrait"},
                {1388, 189, false, "drop-down row, landscape"},
                {1385, 220, true, "drop-down selected row, portrait"},
                {1390, 189, true, "drop-down selected row, landscape"}};
    // Rows are flat fills with no panel border; the selected row is blue.
    for (const auto& r : rows)
        d.push_back({r.id, r.w, 34, std::string(r.what) + ProbeWhat(r.id), probed(r.id, [r](Canvas& c) {
                         c.Fill(RECT{0, 0, r.w, 34}, r.selected ? kBlue : RGB(248, 248, 248));
                     })});
    d.push_back({1405, 7, 105, "drop-down scroll track", [](Canvas& c) { c.Fill(RECT{0, 0, 7, 105}, RGB(208, 208, 208)); }});
    d.push_back({1368, 240, 53, "gallery drop-down area, portrait" + ProbeWhat(1368),
                 probed(1368, [](Canvas& c) { c.Fill(RECT{0, 0, 240, 53}, RGB(200, 212, 228)); })});
    d.push_back({30036, 400, 47, "gallery drop-down area, landscape" + ProbeWhat(30036),
                 probed(30036, [](Canvas& c) { c.Fill(RECT{0, 0, 400, 47}, RGB(200, 212, 228)); })});
    // The grid's cell: frames of the current and of other items, the delete
    // icon of delete mode, folders.
    d.push_back({1366, 97, 70, "gallery frame of the current item" + ProbeWhat(1366), probed(1366, [](Canvas& c) {
                     c.Frame(RECT{0, 0, 97, 70}, 3, RGB(255, 160, 0));
                 })});
    d.push_back({1365, 93, 66, "gallery frame of other items" + ProbeWhat(1365), probed(1365, [](Canvas& c) {
                     c.Frame(RECT{0, 0, 93, 66}, 1, kGrey);
                 })});
    d.push_back({1350, 29, 29, "gallery delete icon" + ProbeWhat(1350), probed(1350, [](Canvas& c) {
                     c.Panel(RECT{0, 0, 29, 29}, RGB(224, 32, 32), kDark);
                     // Two diagonals of 2 x 2 squares from 5 to 23 cross at the centre. The second
                     // diagonal mirrors the first through 28 - i.
                     for (int i = 6; i < 23; ++i) {
                         c.Fill(RECT{i - 1, i - 1, i + 1, i + 1}, kPaper);
                         c.Fill(RECT{28 - i - 1, i - 1, 28 - i + 1, i + 1}, kPaper);
                     }
                 })});
    for (unsigned id : {1397u, 1403u}) {
        // 1403 is the parent folder, which adds a downward arrow (dir -2) on the folder body.
        const bool parent = id == 1403;
        d.push_back({id, 60, 48, std::string(parent ? "gallery parent folder" : "gallery folder") + ProbeWhat(id),
                     probed(id, [parent](Canvas& c) {
                         c.Fill(RECT{4, 6, 26, 12}, RGB(224, 176, 48));
                         c.Panel(RECT{4, 10, 56, 44}, RGB(240, 200, 80), RGB(160, 112, 16));
                         if (parent)
                             c.Arrow(18, 27, 12, -2, kInk);
                     })});
    }
    // The settings dialog's radio buttons: unselected, pressed, selected.
    const COLORREF radio[] = {kPaper, kGrey, kBlue};
    // radio and radioWhat are indexed alike, giving ids 30002, 30003 and 30004.
    const char* radioWhat[] = {"unselected", "pressed", "selected"};
    for (unsigned i = 0; i < 3; ++i) {
        const unsigned id = 30002 + i;
        d.push_back({id, 61, 36, std::string("settings radio button, ") + radioWhat[i] + ProbeWhat(id),
                     probed(id, [fill = radio[i]](Canvas& c) { c.Panel(RECT{0, 0, 61, 36}, fill, kDark); })});
    }
}

// A colour other than the key that the 5-6-5 display would show as the key.
bool LooksLikeKey(COLORREF c)
{
    // Reduced to 5-6-5, red and blue keep their top 5 bits and green its top 6. A colour therefore
    // lands on the key's 31,0,31 when red and blue are at least 248 and green is below 4. For
    // example, RGB(250, 3, 255) is caught, while RGB(255, 4, 255) has green 1 and is not. The key
    // itself is allowed.
    return c != kKey && (GetRValue(c) >> 3) == 31 && (GetGValue(c) >> 2) == 0 && (GetBValue(c) >> 3) == 31;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: imagegen [--probes] OUTDIR\n";
    const char* outDir = nullptr;
    // --probes may come before or after the folder. Exactly one folder is accepted.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--probes")
            g_probes = true;
        else if (arg.empty() || arg[0] == '-' || outDir) {
            std::fputs(usage, stderr);
            return 2;
        } else
            outDir = argv[i];
    }
    if (!outDir) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::wstring why;
    // On failure this prints the reason it was given and stops with 1 before any directory or file
    // is made.
    if (!plat::CheckFonts(&why)) {
        std::fprintf(stderr, "imagegen: %ls\n", why.c_str());
        return 1;
    }
    fs::path out = outDir;
    std::error_code ec;
    // An error here is kept in ec and not reported. It surfaces later, when a PNG cannot be
    // written or the manifest stream is bad.
    fs::create_directories(out, ec);
    // The manifest gets one line after each image is written, so an early return leaves it listing
    // only the images written so far.
    std::ofstream manifest(out / "MANIFEST");
    manifest << "# id\twidth\theight\twhat (drawn by tools/imagegen; magenta 255,0,255 is transparent)\n";
    std::vector<COLORREF> probes;
    for (const Description& d : Descriptions()) {
        // Only descriptions whose text carries ProbeWhat's ", centre " part are checked, and
        // ProbeWhat adds it only in the probe build. Images that do not append ProbeWhat, such as
        // the picture slots, take no part. Each colour is compared exactly against all earlier
        // ones.
        if (g_probes && d.what.find(", centre ") != std::string::npos) {
            const COLORREF probe = ProbeColour(d.id);
            for (COLORREF other : probes)
                if (other == probe) {
                    std::fprintf(stderr, "imagegen: image %u shares its centre colour\n", d.id);
                    return 1;
                }
            probes.push_back(probe);
        }
        // A fresh canvas for each image starts filled with the key and is freed at the end of the
        // iteration.
        Canvas canvas(d.w, d.h);
        d.draw(canvas);
        plat::ScreenImage image = canvas.Image();
        // Every pixel read back from the canvas is checked, so a colour from any drawing step can
        // stop the run.
        for (COLORREF c : image.pixels)
            if (LooksLikeKey(c)) {
                std::fprintf(stderr, "imagegen: image %u has a colour that turns into the key\n", d.id);
                return 1;
            }
        // The file is named by the decimal id alone, e.g. 10007.png.
        if (!plat::WritePng(out / (std::to_string(d.id) + ".png"), image)) {
            std::fprintf(stderr, "imagegen: cannot write image %u\n", d.id);
            return 1;
        }
        manifest << d.id << '\t' << d.w << '\t' << d.h << '\t' << d.what << '\n';
    }
    // Image failures have already returned 1, so here the exit status depends only on whether the
    // manifest stream stayed good.
    return manifest.good() ? 0 : 1;
}
