/*
 * Gives each screens test a virtual clock, a device root in a temporary folder and an opened
 * registry. It also clears the application-call counters, sets the upright DMDO_270 orientation
 * and installs the capture controls' setup. TearDown releases the singletons the screens create
 * and undoes each of these steps. The helpers build 16-bit RGB555 DIB sections, read their words
 * back, wrap them in memory DCs, and run CDisplay::Init while moving the virtual clock forward.
 */
#include "screens_fixture.h"

#include <future>

#include "ImagePack.h"
#include "controls_setup.h"
#include "display.h"
#include "plat/clock.h"
#include "screen_links.h"
#include "system.h"

namespace screens_test {

AppCalls& App()
{
    static AppCalls calls;
    return calls;
}

}  // namespace screens_test

// Counts each orientation restore the screens ask of the application, for tests to read through
// App.
void RestoreAppOrientation() { ++screens_test::App().restoreOrientation; }

void ScreensFixture::SetUp()
{
    plat::UseVirtualClock();
    plat::SetDeviceRoot(root.path());
    ASSERT_TRUE(plat::OpenRegistry(false));
    // Counters left by a previous test are cleared before the screens start counting.
    screens_test::App() = {};
    SetOrientation(DMDO_270);
    // The settings reach the capture's controls (the doubles) as in the program.
    CSettings::SetCaptureSetup(&ControlsSetup());
}

void ScreensFixture::TearDown()
{
    CSettings::SetCaptureSetup(nullptr);
    CDisplay::DestroyInstance();
    CeImagePack::DeleteInstance();
    plat::SetDirectDrawFaults({});
    // Put back to DMDO_270 so the next test starts upright, whatever orientation this one left.
    SetOrientation(DMDO_270);
    CSystem::ReleaseInstance();
    plat::CloseRegistry();
    plat::UseRealClock();
}

void ScreensFixture::SetOrientation(DWORD code)
{
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = code;
    ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr);
}

HBITMAP ScreensFixture::MakeDib555(int width, int height, const std::function<uint16_t(int, int)>& pixel)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    // DIB rows are padded to whole 4-byte words: width 5 gives 10 bytes, rounded up to 12.
    const int stride = (width * 2 + 3) & ~3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + y * stride)[x] = pixel(x, y);
    return bitmap;
}

uint16_t ScreensFixture::Pixel555(HBITMAP bitmap, int x, int y)
{
    DIBSECTION ds{};
    if (GetObjectW(bitmap, sizeof(ds), &ds) != static_cast<int>(sizeof(ds)) || ds.dsBm.bmBitsPixel != 16)
        return 0xFFFF;
    const int h = ds.dsBm.bmHeight < 0 ? -ds.dsBm.bmHeight : ds.dsBm.bmHeight;
    // Bottom-up DIBs, those with a positive biHeight, store row y at h - 1 - y.
    const int row = ds.dsBmih.biHeight > 0 ? h - 1 - y : y;
    uint16_t p = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(ds.dsBm.bmBits) +
                                                    static_cast<size_t>(row) * ds.dsBm.bmWidthBytes)[x];
    // A 565 word keeps its five red and five blue bits and drops the lowest green bit, becoming
    // 555.
    if (ds.dsBmih.biCompression == BI_BITFIELDS && ds.dsBitfields[1] == 0x07E0)
        p = static_cast<uint16_t>(((p >> 11) << 10) | (((p >> 6) & 31) << 5) | (p & 31));  // 565 to 555
    return p;
}

ScreensFixture::Canvas::Canvas(int width, int height, uint16_t fill)
{
    bitmap = MakeDib555(width, height, [fill](int, int) { return fill; });
    dc = CreateCompatibleDC(nullptr);
    // The previous object is kept so the destructor can select it back before deleting the DC and
    // the bitmap.
    old = SelectObject(dc, bitmap);
}

ScreensFixture::Canvas::~Canvas()
{
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

HMODULE ScreensFixture::LoadTextTable(LPCWSTR name, const std::string& table)
{
    CreateDirectoryW(L"\\Windows", nullptr);
    const std::wstring path = std::wstring(L"\\Windows\\") + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    DWORD written = 0;
    WriteFile(file, table.data(), static_cast<DWORD>(table.size()), &written, nullptr);
    CloseHandle(file);
    return LoadLibraryW(path.c_str());
}

HWND ScreensFixture::CreatePlainWindow()
{
    // The class is registered once per process; every later call reuses the class or fails the
    // same way.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            return DefWindowProcW(hwnd, message, wParam, lParam);
        };
        wc.lpszClassName = L"ScreensTestWindow";
        return RegisterClassW(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    return CreateWindowExW(0, L"ScreensTestWindow", L"window", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr);
}

HRESULT ScreensFixture::InitDisplay(HWND window)
{
    // Init runs on another thread because it waits on the virtual clock. This thread polls each
    // millisecond and, whenever a virtual deadline is pending, moves the clock 500 ms so the wait
    // can end.
    auto result = std::async(std::launch::async, [window] { return CDisplay::GetInstance()->Init(window); });
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        if (plat::NextVirtualDeadline())
            plat::AdvanceClock(500);
    return result.get();
}
