// Window DCs on backing surfaces, the composed screen and its screenshots.
#include "plat/screen.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "compose.h"
#include "ddraw_internal.h"
#include "gdi_internal.h"
#include "plat/debug.h"
#include "plat/device.h"
#include "plat/utf.h"
#include "wm_internal.h"

namespace fs = std::filesystem;

namespace plat::screen {

namespace {

// Backing surfaces of the top-level windows, under the GDI lock.
std::map<HWND, std::shared_ptr<gdi::Surface>>& Backings()
{
    // Keyed by top-level HWND. Backing adds entries, and ForgetBacking and CurrentLayers remove
    // them. The map has no lock of its own, so every access must happen under gdi::Mutex().
    static std::map<HWND, std::shared_ptr<gdi::Surface>> backings;
    return backings;
}

// The backing surface of a top-level window at its current size; a resized
// window keeps what it had drawn where it still fits.
std::shared_ptr<gdi::Surface> Backing(HWND top, int width, int height)
{
    // For a window seen for the first time, operator[] inserts an empty pointer, which the check
    // below then fills. Because b is a reference into the map, assigning to it updates the stored
    // entry.
    auto& b = Backings()[top];
    // The surface is rebuilt whenever its size differs from the window's. For example, a 240x320
    // surface for a window that is now 240x400 gets replaced.
    if (!b || b->Width() != width || b->Height() != height) {
        // Clamping to 1 gives a window of zero or negative size a 1x1 surface instead of an empty
        // one.
        auto fresh = std::make_shared<gdi::Surface>(std::max(width, 1), std::max(height, 1),
                                                    gdi::PixelFormat::Rgb565());
        // Only the overlapping top-left area is copied. Going from 240x320 to 240x400 copies rows
        // 0 to 319; rows 320 to 399 keep what a new Surface starts with.
        if (b)
            for (int y = 0; y < std::min(height, b->Height()); ++y)
                for (int x = 0; x < std::min(width, b->Width()); ++x)
                    fresh->SetRaw(x, y, b->Raw(x, y));
        b = fresh;
    }
    return b;
}

}  // namespace

// The next GetDC for this window makes a new, blank backing surface.
void ForgetBacking(HWND hwnd)
{
    std::lock_guard g(gdi::Mutex());
    Backings().erase(hwnd);
}

// The number of top-level windows that currently have a backing surface, read under the GDI lock.
std::size_t BackingCount()
{
    std::lock_guard g(gdi::Mutex());
    return Backings().size();
}

namespace {

// Where a window lies on its top-level window's backing surface. GetDC uses it to size the backing
// and to offset and clip the DC.
struct WindowPlace {
    HWND top = nullptr;
    // Size of the top-level window's rect; this is the size the shared backing surface takes.
    SIZE topSize{};
    POINT origin{};  // of the window's client area on the top-level's surface
    SIZE size{};
};

// Fills out under the window manager's lock and returns false for an unknown hwnd. The origin is
// the difference of the two screen origins. A child at screen (30,50) inside a top-level at (0,26)
// gets origin (30,24).
bool PlaceOf(HWND hwnd, WindowPlace* out)
{
    std::lock_guard lock(wm::S().mu);
    wm::Window* w = wm::Find(hwnd);
    if (!w)
        return false;
    out->top = wm::TopLevelOf(hwnd);
    wm::Window* t = wm::Find(out->top);
    POINT o = wm::ScreenOrigin(*w), to = wm::ScreenOrigin(*t);
    out->origin = {o.x - to.x, o.y - to.y};
    out->size = {w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    out->topSize = {t->rect.right - t->rect.left, t->rect.bottom - t->rect.top};
    return true;
}

// A copy of a window's pixels taken under the GDI lock: its thread goes on
// drawing into the window's own surface while the copy is composed.
std::shared_ptr<gdi::Surface> Snapshot(const gdi::Surface& surface)
{
    // The copy keeps the source's memory size, format and row order, so one memcpy of ByteSize()
    // bytes reproduces the pixels.
    auto copy = std::make_shared<gdi::Surface>(surface.MemWidth(), surface.MemHeight(), surface.Format(),
                                               surface.BottomUp());
    std::memcpy(copy->Bits(), surface.Bits(), surface.ByteSize());
    return surface.Turned() ? std::make_shared<gdi::Surface>(*copy, true) : copy;
}

// Gathers what Compose needs: screen size, orientation, snapshots of visible top-level windows,
// and the DirectDraw display state. The window-manager lock is released before the GDI lock is
// taken, so the two are never held together here.
Layers CurrentLayers()
{
    Layers layers;
    std::vector<std::pair<HWND, RECT>> windows;
    // Holds every window known to the window manager, children included. It is used only to decide
    // which backings still belong to a live window.
    std::set<HWND> alive;
    {
        std::lock_guard lock(wm::S().mu);
        for (const auto& entry : wm::S().windows)
            alive.insert(entry.first);
        // topLevel is walked from its end to its start, so layers.windows comes out in the reverse
        // of the window manager's order. Hidden windows are skipped but keep their backing.
        for (auto it = wm::S().topLevel.rbegin(); it != wm::S().topLevel.rend(); ++it) {
            wm::Window* w = wm::Find(*it);
            if (w && w->Visible())
                windows.emplace_back(*it, w->rect);
        }
    }
    layers.width = GetSystemMetrics(SM_CXSCREEN);
    layers.height = GetSystemMetrics(SM_CYSCREEN);
    // Every orientation other than DMDO_0 counts as turned.
    layers.turned = DisplayOrientation() != DMDO_0;
    {
        std::lock_guard g(gdi::Mutex());
        // Forget the surfaces of windows that are gone.
        std::erase_if(Backings(), [&](const auto& entry) { return !alive.count(entry.first); });
        for (auto& [hwnd, rect] : windows) {
            auto it = Backings().find(hwnd);
            // A visible window that never had a GetDC has no backing and does not appear in the
            // layers.
            if (it != Backings().end())
                layers.windows.push_back(WindowLayer{Snapshot(*it->second), rect});
        }
    }
    // The display state is read after both locks are released.
    ddraw::Display d = ddraw::CurrentDisplay();
    layers.primary = d.primary;
    layers.overlay = d.overlay;
    layers.overlayShown = d.overlayShown;
    layers.keyed = d.keyed;
    layers.key = d.key;
    return layers;
}

// Pixels are stored row by row at y * width + x. At width 240, pixel (10,2) lands at index 490.
ScreenImage ToImage(const gdi::Surface& s)
{
    ScreenImage image{s.Width(), s.Height(), {}};
    image.pixels.resize(static_cast<size_t>(s.Width()) * s.Height());
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            image.pixels[static_cast<size_t>(y) * s.Width() + x] = s.Get(x, y);
    return image;
}

// Shared by SetPresentListener and ScreenPresented, and guarded by mu.
struct Presenting {
    std::mutex mu;
    std::function<void()> listener;
    std::chrono::steady_clock::time_point lastSnapshot{};
    // Counts snapshots written so far; each one names its file with the next number, starting at
    // 1.
    unsigned snapshots = 0;
};

Presenting& P()
{
    static Presenting p;
    return p;
}

}  // namespace

}  // namespace plat::screen

using namespace plat;

// With a null hwnd, the whole screen is composed into a new surface. Drawing into that DC changes
// only the copy, not any window. Otherwise the DC draws on the top-level window's backing surface,
// offset to the window's origin and clipped to its client area.
HDC GetDC(HWND hwnd)
{
    if (!hwnd) {
        // The screen as composed now: reading it gives what the user sees.
        screen::Layers layers = screen::CurrentLayers();
        auto composed = std::make_shared<gdi::Surface>(screen::Compose(layers));
        return gdi::CreateSurfaceDc(composed, gdi::DcObject::Use::Screen);
    }
    screen::WindowPlace place;
    if (!screen::PlaceOf(hwnd, &place))
        return nullptr;
    // The GDI lock covers both making the backing and setting the DC's clip, so another thread
    // cannot resize the backing in between.
    std::lock_guard g(gdi::Mutex());
    auto backing = screen::Backing(place.top, place.topSize.cx, place.topSize.cy);
    HDC dc = gdi::CreateSurfaceDc(backing, gdi::DcObject::Use::Window, hwnd, place.origin);
    // The clip is the window's area on the surface, intersected with the surface bounds. Origin
    // (30,24) and size 100x50 on a 240x400 surface gives {30,24,130,74}; a child reaching past
    // x=240 is cut there.
    if (auto d = gdi::LookupDc(dc))
        d->clip = gdi::Intersect(RECT{place.origin.x, place.origin.y, place.origin.x + place.size.cx,
                                      place.origin.y + place.size.cy},
                                 RECT{0, 0, backing->Width(), backing->Height()});
    return dc;
}

// Returns 0 for unknown handles and for Memory and Surface DCs, which are left alive. Window and
// Screen DCs are destroyed, and only a Window DC counts as a present.
int ReleaseDC(HWND, HDC hdc)
{
    // The DC is held by shared_ptr, so its use can still be read after DestroyDc has removed the
    // handle.
    std::shared_ptr<gdi::DcObject> dc;
    {
        std::lock_guard g(gdi::Mutex());
        dc = gdi::LookupDc(hdc);
        if (!dc || dc->use == gdi::DcObject::Use::Memory || dc->use == gdi::DcObject::Use::Surface)
            return 0;
        gdi::DestroyDc(hdc);
    }
    if (dc->use == gdi::DcObject::Use::Window)
        ScreenPresented();
    return 1;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    if (!ps)
        return nullptr;
    *ps = PAINTSTRUCT{};
    bool erase = false;
    {
        std::lock_guard lock(wm::S().mu);
        wm::Window* w = wm::Find(hwnd);
        if (!w)
            return nullptr;
        // Without a pending invalidation, the whole client area is painted. A 240x400 window gets
        // {0,0,240,400} in client coordinates.
        ps->rcPaint = w->invalid ? w->update : RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        // The erase request is consumed here, so a later BeginPaint without a new invalidation
        // does not erase again.
        erase = w->erase;
        w->erase = false;
    }
    // The update region is cleared before drawing starts, so anything invalidated while the window
    // paints stays pending for the next paint.
    ValidateRect(hwnd, nullptr);
    HDC dc = GetDC(hwnd);
    if (!dc)
        return nullptr;
    ps->hdc = dc;
    // The window erases its background first; fErase tells the painter it did not.
    ps->fErase = erase && SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    return dc;
}

namespace {

// Windows share their top-level window's surface and are not clipped by the
// ones above them: the windows above a painted part (its children, and the
// siblings higher in the z-order) paint theirs again over it.
void ExposeAbove(HWND hwnd, const RECT& painted)
{
    std::vector<HWND> above;
    {
        std::lock_guard lock(wm::S().mu);
        wm::Window* w = wm::Find(hwnd);
        if (!w)
            return;
        // All children count as above their parent.
        above = w->children;
        // For a child window, the siblings listed before it in the parent's children are added. A
        // top-level window gets only its children.
        if (w->IsChildWindow())
            if (wm::Window* p = wm::Find(w->parent))
                for (HWND sibling : p->children) {
                    if (sibling == hwnd)
                        break;  // the ones before it are above it
                    above.push_back(sibling);
                }
    }
    if (above.empty() || painted.left >= painted.right || painted.top >= painted.bottom)
        return;
    // The painted rect is converted to screen coordinates so it can be compared with GetWindowRect
    // results.
    POINT from{painted.left, painted.top}, to{painted.right, painted.bottom};
    ClientToScreen(hwnd, &from);
    ClientToScreen(hwnd, &to);
    for (HWND target : above) {
        RECT r{};
        if (!IsWindowVisible(target) || !GetWindowRect(target, &r))
            continue;
        // Intersection in screen coordinates. Painted {0,0,100,100} against a target at
        // {50,80,150,120} gives {50,80,100,100}.
        RECT both{std::max(r.left, from.x), std::max(r.top, from.y), std::min(r.right, to.x), std::min(r.bottom, to.y)};
        if (both.left >= both.right || both.top >= both.bottom)
            continue;
        // Made relative to the target's window rect: the example above becomes {0,0,50,20}. It is
        // invalidated with erase.
        RECT local{both.left - r.left, both.top - r.top, both.right - r.left, both.bottom - r.top};
        InvalidateRect(target, &local, TRUE);
    }
}

}  // namespace

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps || !ps->hdc)
        return FALSE;
    // The DC is released, and the screen possibly presented, before the windows above are
    // invalidated. The result reflects only the release.
    const BOOL released = ReleaseDC(hwnd, ps->hdc) ? TRUE : FALSE;
    ExposeAbove(hwnd, ps->rcPaint);
    return released;
}

// The region argument is ignored. Flags are applied in order: invalidate, validate, then update.
// With both RDW_INVALIDATE and RDW_VALIDATE, the validate wins.
BOOL RedrawWindow(HWND hwnd, LPCRECT rect, HRGN, UINT flags)
{
    if (!IsWindow(hwnd))
        return FALSE;
    if (flags & RDW_INVALIDATE)
        InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
    if (flags & RDW_VALIDATE)
        ValidateRect(hwnd, rect);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateWindow(hwnd);
    return TRUE;
}

namespace plat {

ScreenImage ComposeScreen() { return screen::ToImage(screen::Compose(screen::CurrentLayers())); }

// Writes 8-bit RGB with no alpha. It returns false on a bad size, an open failure, a libpng error,
// or a close failure, and removes a partly written file in each case after the open.
bool WritePng(const fs::path& path, const ScreenImage& image)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height)
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    std::vector<png_byte> row(static_cast<size_t>(image.width) * 3);
    // libpng jumps back here with a non-zero result on any write error. ok then stays false and
    // the cleanup below still runs.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                COLORREF c = image.At(x, y);
                row[3 * x] = GetRValue(c);
                row[3 * x + 1] = GetGValue(c);
                row[3 * x + 2] = GetBValue(c);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        ok = true;
    }
    // Null is passed for whichever struct was never created.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // A failing fclose, for example when buffered data cannot be flushed, also counts as a failed
    // write.
    if (std::fclose(f) != 0)
        ok = false;
    if (!ok) {
        std::error_code ec;
        // The error_code overload keeps a failing remove from throwing.
        fs::remove(path, ec);
    }
    return ok;
}

fs::path ScreenshotDir() { return DeviceRoot() / "Screenshots"; }

// The .png test ignores case. "Shot.PNG" stays as it is, "shot" becomes "shot.png", and "x.jpg"
// becomes "x.jpg.png".
bool SaveScreenshot(const std::wstring& name)
{
    // A plain file name: no folders, nothing that leaves the screenshot folder.
    if (name.empty() || name.find_first_of(L"/\\:") != std::wstring::npos || name == L"." || name == L"..")
        return false;
    std::wstring file = name;
    if (file.size() < 4 || FoldCase(file.substr(file.size() - 4)) != L".png")
        file += L".png";
    std::error_code ec;
    // A failure here is not checked; WritePng then fails at fopen and returns false.
    fs::create_directories(ScreenshotDir(), ec);
    return WritePng(ScreenshotDir() / ToUtf8(file), ComposeScreen());
}

// Replaces any earlier listener; passing an empty function clears it.
void SetPresentListener(std::function<void()> listener)
{
    std::lock_guard lock(screen::P().mu);
    screen::P().listener = std::move(listener);
}

// Called for each present, from ReleaseDC among other places. A snapshot is taken only when
// LUMOCR_SNAPSHOT_DIR is set and non-empty.
void ScreenPresented()
{
    std::function<void()> listener;
    bool snapshot = false;
    unsigned number = 0;
    const char* dir = std::getenv("LUMOCR_SNAPSHOT_DIR");
    {
        std::lock_guard lock(screen::P().mu);
        // The listener is copied under the lock and called after it is released. That way a
        // listener may call SetPresentListener without deadlocking.
        listener = screen::P().listener;
        auto now = std::chrono::steady_clock::now();
        // At most five a second: enough to follow a run without filling the disk.
        if (dir && *dir && now - screen::P().lastSnapshot >= std::chrono::milliseconds(200)) {
            screen::P().lastSnapshot = now;
            snapshot = true;
            number = ++screen::P().snapshots;
        }
    }
    if (snapshot) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        char file[32];
        // Five-digit zero padding: number 7 gives snapshot-00007.png, which fits the 32-byte
        // buffer.
        std::snprintf(file, sizeof file, "snapshot-%05u.png", number);
        if (!WritePng(fs::path(dir) / file, ComposeScreen()))
            DebugLine(L"cannot write a snapshot into %ls\r\n", FromUtf8(dir).c_str());
    }
    if (listener)
        listener();
}

}  // namespace plat
