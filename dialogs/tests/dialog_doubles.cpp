/*
 * Stands in for the haptic control and the parent window so tests can read back what a dialog did,
 * and gives the helpers those tests share. Played effects and every message a recording parent
 * receives go into two function-local static lists that live for the whole test process, so tests
 * clear them or make a new parent before reading them. Other helpers write and load a language
 * file, read the program's own text files, capture the text calls of a paint into an off-screen
 * bitmap, turn the screen, drain the message queue and check a dialog's composed screen.
 */
#include "dialog_doubles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "haptic_control.h"
#include "plat/screen.h"
#include "plat/utf.h"

// Each effect only appends its letter, so a test sees which effects played and in what order.
CHapticControl::CHapticControl() = default;
CHapticControl::~CHapticControl() = default;
void CHapticControl::PlayEffectA() { dlgtest::HapticEffects().push_back("A"); }
void CHapticControl::PlayEffectB() { dlgtest::HapticEffects().push_back("B"); }

namespace dlgtest {

std::vector<std::string>& HapticEffects()
{
    // Built on first use and shared by every test; nothing in this file clears it, so the fixture
    // must.
    static std::vector<std::string> effects;
    return effects;
}

std::vector<Received>& ParentMessages()
{
    static std::vector<Received> messages;
    return messages;
}

// Copies in arrival order; empty when no message of that kind came.
std::vector<Received> MessagesOf(UINT message)
{
    std::vector<Received> out;
    for (const Received& r : ParentMessages())
        if (r.message == message)
            out.push_back(r);
    return out;
}

namespace {

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Repaints, background erases and the window's last teardown message are not recorded, so the
    // record holds what the children and the test sent; every message still gets the default
    // handling below.
    switch (message) {
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_NCDESTROY:
        break;
    default:
        ParentMessages().push_back({message, wParam, lParam});
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

HWND CreateRecordingParent(int width, int height)
{
    // Registers the class once per process; a failed registration is remembered, and every later
    // call then returns null without retrying.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &RecordingProc;
        wc.lpszClassName = L"DialogsTestParent";
        return RegisterClassW(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    // Cleared before creation, so the new parent's own creation messages land in the fresh record;
    // callers that want only later traffic clear it again.
    ParentMessages().clear();
    return CreateWindowExW(0, L"DialogsTestParent", L"parent", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                           nullptr, nullptr, nullptr);
}

HWND CreateChild(HWND parent, int id, const RECT& rect)
{
    // For a child window the menu argument carries the control id, so GetDlgItem(parent, id) finds
    // this control.
    return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                           nullptr);
}

HMODULE LoadLanguageFile(const std::filesystem::path& deviceRoot,
                         const std::vector<std::pair<UINT, std::wstring>>& texts)
{
    // Each text becomes one UTF-8 line "id<TAB>text", the same layout ProgramTexts reads.
    std::filesystem::create_directories(deviceRoot / "Windows");
    std::ofstream out(deviceRoot / "Windows" / "LumOCR.exe.0409.mui", std::ios::binary);
    for (const auto& [id, text] : texts)
        out << id << '\t' << plat::ToUtf8(text) << '\n';
    // Closed first so the written lines reach the file before the load reads it.
    out.close();
    // Loaded by the device-side path, not by deviceRoot; the drop-down fixture sets the device
    // root to the same directory before calling this.
    return LoadLibraryW(L"\\Windows\\LumOCR.exe.0409.mui");
}

std::vector<std::pair<UINT, std::wstring>> ProgramTexts(const char* language)
{
    std::vector<std::pair<UINT, std::wstring>> texts;
    // A missing file gives an empty list, since the first getline already fails.
    std::ifstream in(std::string(LUM_SOURCE_DIR) + "/resources/strings/LumOCR.exe." + language + ".mui");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        // strtoul stops at the tab, so "242<TAB>(none)" gives 242 and L"(none)"; a line without
        // leading digits gets id 0.
        texts.emplace_back(static_cast<UINT>(std::strtoul(line.c_str(), nullptr, 10)), plat::FromUtf8(line.substr(tab + 1)));
    }
    return texts;
}

std::vector<plat::TextCall> RecordTexts(int w, int h, const std::function<void(HDC)>& paint)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Recording is switched on before the paint so every text call of it is kept.
    plat::RecordTextCalls(dc, true);
    paint(dc);
    std::vector<plat::TextCall> calls = plat::RecordedTextCalls(dc);
    // The old bitmap goes back in before the new one is deleted, so it is not deleted while still
    // selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return calls;
}

std::string TextsOutside(const std::vector<plat::TextCall>& calls, const RECT& control)
{
    std::string outside;
    for (const plat::TextCall& call : calls) {
        const RECT& b = call.box;
        if ((call.align & DT_CALCRECT) || call.text.empty())
            continue;
        // Edges equal to the control's count as inside; a box 0,0,120,20 in a control 0,0,115,41
        // adds "text: 0,0,120,20".
        if (b.left < control.left || b.top < control.top || b.right > control.right || b.bottom > control.bottom)
            outside += plat::ToUtf8(call.text) + ": " + std::to_string(b.left) + "," + std::to_string(b.top) + "," +
                       std::to_string(b.right) + "," + std::to_string(b.bottom) + "\n";
    }
    return outside;
}

void Turn(DWORD orientation)
{
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = orientation;
    // Only the orientation field is set and flagged; the result of the change is not checked.
    ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr);
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void CheckLook(HWND dialog, const std::vector<int>& popupIds, const std::string& name, DWORD code)
{
    // Direct children only are updated; then the pump handles whatever the paints posted before
    // the screen is composed.
    UpdateWindow(dialog);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        UpdateWindow(child);
    Pump();
    plat::ScreenImage image = plat::ComposeScreen();
    size_t keyed = 0;
    // Counts exact matches of the key colour; the failure message carries name-code.
    for (COLORREF c : image.pixels)
        keyed += c == RGB(255, 0, 255);
    EXPECT_EQ(keyed, 0u) << name << "-" << code;
    for (int id : popupIds) {
        HWND popup = GetDlgItem(dialog, id);
        // Hidden popups are skipped; the window rect is in screen coordinates and is compared with
        // the composed image's size.
        if (!IsWindowVisible(popup))
            continue;
        RECT r;
        GetWindowRect(popup, &r);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= image.width && r.bottom <= image.height)
            << name << "-" << code << " popup at " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    if (const char* dir = std::getenv("LUMOCR_LOOK_DIR"))
        plat::WritePng(std::filesystem::path(dir) / (name + "-" + std::to_string(code) + ".png"), image);
}

}  // namespace dlgtest
