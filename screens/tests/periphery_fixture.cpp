/*
 * Prepares and tears down the periphery screen tests: a small popup frame window that only drains
 * draw requests, doubles reset to their defaults, picture decoders, the probe image folder and the
 * screen strings. TearDown releases the screen singletons first, then the file list, file control,
 * host double, doubles, settings and layouts. The window is unhooked from CDrawEvent and
 * g_frameWindow before it is destroyed. Helpers write PNG or unreadable files into numbered
 * picture folders under the temporary root. They compare probe results at both display codes (At4
 * and At0) against expected colours, and they build a 400 x 240 draw context. FlatShot is a shot
 * whose thumbnail is a solid-colour bitmap.
 */
#include "periphery_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>

#include "ImageDecoder.h"
#include "display.h"
#include "draw_event.h"
#include "file_control.h"
#include "gui_screens.h"
#include "image_file_list.h"
#include "layout_manager.h"
#include "screen_host_double.h"
#include "neighbour_doubles.h"
#include "plat/screen.h"
#include "screen_strings.h"
#include "settings.h"

namespace fs = std::filesystem;

namespace {

// Takes the pending draw request off CDrawEvent and stops there, so nothing is painted by the
// window itself; tests paint explicitly.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DRAW_SCREEN) {
        CDrawEvent::TakePending();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void PeripheryFixture::SetUp()
{
    ScreensFixture::SetUp();
    // Runs after the base set-up so every double starts from the answers NeighbourState gives
    // after a reset.
    doubles::ReleaseAll();
    RegisterPictureDecoders();
    setenv("LUMOCR_IMAGE_DIR", look::ProbeImageDir(), 1);
    // A function-local static registers the class once per process, because a second
    // RegisterClassW with the same class name fails.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &FrameProc;
        wc.lpszClassName = L"PeripheryFrame";
        return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    window = CreateWindowExW(0, L"PeripheryFrame", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    screens_test::g_frameWindow = window;
    CDrawEvent::Instance().SetHwnd(window);
    CSettings::GetInstance()->ClearFlags(SETTINGS_FLAG_DRAW_HELD);
    CFileControl::GetInstance()->SetStorageType(0);
    // The probe colour at each image id's centre, looked up by ExpectImageAt.
    centres = look::CentreColours();
    plat::SetProgramStrings(ScreenStrings().data(), ScreenStrings().size());
}

void PeripheryFixture::TearDown()
{
    unsetenv("LUMOCR_IMAGE_DIR");
    CThumbnailGUI::ReleaseInstance();
    CViewerGUI::ReleaseInstance();
    CPreviewSettingGUI::ReleaseInstance();
    CMessagePopupGUI::ReleaseInstance();
    CImageFileList::ReleaseInstance();
    CFileControl::ReleaseInstance();
    screens_test::ResetHost();
    doubles::ReleaseAll();
    CSettings::ReleaseInstance();
    CLayoutManager::ReleaseInstance();
    CTitleLayout::ReleaseInstance();
    CDrawEvent::Instance().SetHwnd(nullptr);
    screens_test::g_frameWindow = nullptr;
    // Only destroyed once CDrawEvent and g_frameWindow no longer hold its handle.
    DestroyWindow(window);
    ScreensFixture::TearDown();
}

std::string PeripheryFixture::PutPicture(const std::string& name, int width, int height, COLORREF colour, int folder)
{
    // For example, folder 100 gives root/My Documents/KVIM/100QZPIX; missing folders are created.
    const fs::path dir = root.path() / "My Documents" / "KVIM" / (std::to_string(folder) + "QZPIX");
    fs::create_directories(dir);
    plat::ScreenImage image{width, height, std::vector<COLORREF>(static_cast<size_t>(width * height), colour)};
    EXPECT_TRUE(plat::WritePng(dir / name, image));
    return (dir / name).string();
}

std::string PeripheryFixture::PutBroken(const std::string& name, int folder)
{
    const fs::path dir = root.path() / "My Documents" / "KVIM" / (std::to_string(folder) + "QZPIX");
    fs::create_directories(dir);
    // Plain text that no picture decoder reads, for the broken-file paths.
    std::ofstream(dir / name) << "not a picture";
    return (dir / name).string();
}

void PeripheryFixture::ExpectImageAt(const look::Result& r, UINT id, int x, int y)
{
    // An unknown id stops only this helper, since a fatal gtest assertion returns from the
    // function it is in.
    ASSERT_TRUE(centres.count(id)) << id;
    // Checked at display code 4 and again at code 0 (turned), printing the colour found in hex on
    // failure.
    EXPECT_TRUE(look::Near(r.At4(x, y), centres[id])) << id << " at " << x << "," << y << ": " << std::hex << r.At4(x, y);
    EXPECT_TRUE(look::Near(r.At0(x, y), centres[id])) << id << " at " << x << "," << y << " turned";
}

void PeripheryFixture::ExpectColour(const look::Result& r, int x, int y, COLORREF c)
{
    EXPECT_TRUE(look::Near(r.At4(x, y), c)) << x << "," << y << ": " << std::hex << r.At4(x, y);
    EXPECT_TRUE(look::Near(r.At0(x, y), c)) << x << "," << y << " turned: " << std::hex << r.At0(x, y);
}

CDrawContext PeripheryFixture::LayoutContext(HDC dc)
{
    CDrawContext context;
    // Only attaches the caller's DC; the 400 x 240 surface size matches the size the probes read.
    context.Attach(dc);
    context.m_nSurfaceWidth = 400;
    context.m_nSurfaceHeight = 240;
    return context;
}

FlatShot::FlatShot(LPCWSTR name, COLORREF colour, int width, int height)
{
    // At most MAX_PATH - 1 characters are copied, so a longer name is cut.
    std::wcsncpy(m_szName, name, MAX_PATH - 1);
    CRotBitmap::CreateInstance(m_pThumbnail);
    HDC screen = GetDC(nullptr);
    // Made compatible with the screen DC and not the memory DC, whose default bitmap is 1 x 1
    // monochrome and would give a monochrome bitmap.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // The old bitmap is selected back before DeleteDC, so the filled bitmap is no longer in any DC
    // when it is attached.
    SelectObject(dc, old);
    DeleteDC(dc);
    m_pThumbnail->Attach(bitmap, TRUE);
}
