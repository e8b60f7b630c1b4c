/*
 * Sets up recognition tests: each test gets a reset host frame, string resources loaded into the
 * layout manager, a results folder, and a small hidden frame window whose procedure hands draw,
 * final-command and result messages to the running fixture through a file-level pointer.
 * RunAndPump starts a recognition run on a worker thread, over a scripted fake engine unless the
 * real one is chosen, and pumps this thread's messages until it ends, so the run's messages are
 * handled on the thread that created the window. Helpers write raw files and 24-bit BMPs into the
 * folder and build scripted business-card pictures. TearDown undoes SetUp.
 */
#include "recognition_fixture.h"

#include <cstdlib>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <thread>

#include "app_messages.h"
#include "draw_event.h"
#include "layout_manager.h"
#include "neighbour_doubles.h"
#include "settings.h"
#include "single_pic_gui.h"

namespace {

// Points at the running fixture between SetUp and TearDown; the window procedure drops messages
// while it is null.
RecognitionFixture* g_fixture = nullptr;
constexpr const WCHAR* kFolder = L"\\My Documents\\KVIM\\";

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    RecognitionFixture* f = g_fixture;
    switch (message) {
    case WM_DRAW_SCREEN: {
        // Read before the request is taken: a run waiting for the draw goes
        // on to its next step as soon as it is.
        const int percent = CRecognitionRun::Instance().lastProgressPercent.load();
        // Clears the pending draw request so later draws are posted again.
        CDrawEvent::TakePending();
        if (f)
            f->Drawn(percent);
        return 0;
    }
    case WM_TARGET_COMMAND:
        if (f)
            f->Final(static_cast<DWORD>(wParam), lParam);
        return 0;
    case WM_RECOGNITION_RESULT:
        if (f)
            f->Result();
        return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Appends the low byte first; PutLe(s, 40, 4) appends 40, 0, 0, 0.
void PutLe(std::string& s, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

void RecognitionFixture::SetUp()
{
    ScreensFixture::SetUp();
    // Set before the window exists so no message reaches the procedure without a fixture to take
    // it.
    g_fixture = this;
    ResetNeighbours();
    run.Reset();
    frame = &screens_test::Host();
    frame->m_results.Folder() = kFolder;
    frame->m_options.bcrOcrMode = 1;
    frame->m_options.singleMultiMode = 1;
    frame->m_bLayerDrawn = 1;
    // The language texts the screens draw.
    std::filesystem::create_directories(root.path() / "Windows");
    // Copied into the test root's Windows folder so that LoadLibraryW with the device path below
    // finds it.
    std::filesystem::copy_file(std::filesystem::path(LUM_SOURCE_DIR) / "resources/strings/LumOCR.exe.0409.mui",
                               root.path() / "Windows" / "LumOCR.exe.0409.mui");
    mui = LoadLibraryW(L"\\Windows\\LumOCR.exe.0409.mui");
    ASSERT_NE(mui, nullptr);
    CLayoutManager::GetInstance()->SetResource(mui);
    CreateDirectoryW(L"\\My Documents", nullptr);
    CreateDirectoryW(L"\\My Documents\\KVIM", nullptr);

    // A static, so the window class is registered once per process and reused by every later
    // fixture.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &FrameProc;
        wc.lpszClassName = L"RecognitionTestFrame";
        return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    // Only receives messages; its size plays no part.
    window = CreateWindowExW(0, L"RecognitionTestFrame", L"frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(window, nullptr);
    screens_test::g_frameWindow = window;
    CDrawEvent::Instance().SetHwnd(window);
    // Drops any draw request left over from before this window was set.
    CDrawEvent::TakePending();
}

void RecognitionFixture::TearDown()
{
    // Undone in roughly the reverse order of SetUp, with the window destroyed before the draw
    // event loses it and the fixture pointer cleared.
    fake_engine::Uninstall();
    SetRecognitionAlloc(nullptr);
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Status", 0);
    DestroyWindow(window);
    screens_test::g_frameWindow = nullptr;
    CDrawEvent::Instance().SetHwnd(nullptr);
    CDrawEvent::TakePending();
    g_fixture = nullptr;
    ResetNeighbours();
    CSettings::ReleaseInstance();
    CLayoutManager::ReleaseInstance();
    // The layout manager that held the module is released first; the handle is null if SetUp
    // stopped before loading it.
    if (mui)
        FreeLibrary(mui);
    run.Reset();
    ScreensFixture::TearDown();
}

// CREATE_ALWAYS replaces an existing file; the plain name is returned so tests can pass it on to
// Name and Exists.
std::wstring RecognitionFixture::WriteBytes(const std::wstring& name, const std::string& bytes)
{
    const std::wstring path = std::wstring(kFolder) + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return name;
}

std::wstring RecognitionFixture::WriteBmp(const std::wstring& name, int width, int height, BYTE (*grey)(int, int))
{
    // Each row is padded to a multiple of four bytes: 5 pixels need 15 bytes and are stored in 16.
    const int stride = (width * 3 + 3) & ~3;
    std::string bmp;
    PutLe(bmp, 0x4D42, 2);
    // File size is the 14-byte file header plus the 40-byte info header, then the pixel data.
    PutLe(bmp, 54 + stride * height, 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, 54, 4);
    PutLe(bmp, 40, 4);
    PutLe(bmp, width, 4);
    PutLe(bmp, height, 4);  // bottom-up
    PutLe(bmp, 1, 2);
    PutLe(bmp, 24, 2);
    PutLe(bmp, 0, 4);
    PutLe(bmp, stride * height, 4);
    PutLe(bmp, 2835, 4);
    PutLe(bmp, 2835, 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, 0, 4);
    // A positive height means bottom-up rows, so the last row is written first; grey still gets
    // rows counted from the top, and without it every pixel is 128.
    for (int row = height - 1; row >= 0; --row) {
        std::string line(static_cast<std::size_t>(stride), '\0');
        for (int x = 0; x < width; ++x) {
            const BYTE v = grey ? grey(x, row) : 128;
            // Blue, green and red get the same value, giving a grey pixel.
            line[x * 3] = line[x * 3 + 1] = line[x * 3 + 2] = static_cast<char>(v);
        }
        bmp += line;
    }
    return WriteBytes(name, bmp);
}

bool RecognitionFixture::Exists(const std::wstring& name)
{
    return GetFileAttributesW((std::wstring(kFolder) + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RecognitionFixture::Name(int slot, const std::wstring& name)
{
    frame->Slot(slot).pictureName = name;
}

void RecognitionFixture::Final(DWORD command, LPARAM target)
{
    // Every command is recorded; it then goes to the target screen when routing to screens and a
    // target was given, otherwise to the fixture's own handling.
    finalCommands.push_back(command);
    if (routeToScreens && target)
        reinterpret_cast<CBaseGUI*>(target)->OnCommand(command, 0);
    else
        OnFinalCommand(command);
}

void RecognitionFixture::RunScreenAndPump(std::vector<fake_engine::Picture> script)
{
    routeToScreens = true;
    RunAndPump(std::move(script));
}

void RecognitionFixture::RunAndPump(std::vector<fake_engine::Picture> script)
{
    // With the real engine no script is installed and the one passed is not used.
    if (!realEngine)
        fake_engine::Install(std::move(script));
    finalCommands.clear();
    std::atomic<bool> done{false};
    std::thread thread([this, &done] {
        if (routeToScreens)
            CSinglePicBaseGUI::RecognitionThread(nullptr);
        else
            run.Run(0);
        done = true;
    });
    MSG msg;
    // Pumps this thread's messages while the worker runs, so the frame window's messages from the
    // run are dispatched here; yields when the queue is empty.
    while (!done.load()) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        else
            std::this_thread::yield();
    }
    thread.join();
    // Handles messages posted just before the worker finished.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

void RecognitionFixture::OnFinalCommand(DWORD command)
{
    // Only these two commands act on the run; other commands are recorded and nothing more.
    if (command == CMD_STILL_GO_RESULT)
        run.GoToResult();
    else if (command == CMD_STILL_CLEANUP)
        run.CleanUp();
}

fake_engine::Picture RecognitionFixture::Card(int categories, const std::string& name)
{
    static const std::int32_t kTypes[] = {OCR_FIELD_NAME, OCR_FIELD_MOBILE, OCR_FIELD_TELEPHONE, OCR_FIELD_COMPANY,
                                          OCR_FIELD_EMAIL, OCR_FIELD_FAX, OCR_FIELD_WEB};
    fake_engine::Picture picture;
    // At most seven fields whatever categories asks: the first carries the name, the rest "field
    // 1" and on, so Card(3, "x") gives a name, a mobile and a telephone field.
    for (int i = 0; i < categories && i < 7; ++i)
        picture.fields.push_back(F(kTypes[i], i == 0 ? name : "field " + std::to_string(i)));
    picture.progress = {50, 100};
    return picture;
}


bool RecognitionFixture::Called(const std::string& call)
{
    // Needs an exact match with one recorded call.
    for (const std::string& c : doubles::Calls())
        if (c == call)
            return true;
    return false;
}

void RecognitionFixture::ResetNeighbours()
{
    // Resets the host frame, releases the doubles, then empties the call log.
    screens_test::ResetHost();
    doubles::ReleaseAll();
    doubles::Clear();
}
