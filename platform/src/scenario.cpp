// The scenario driver: parses a scenario file whole, then replays its steps
// through the handset's input path, the registry and the device's files.
#include "plat/scenario.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "plat/clock.h"
#include "plat/debug.h"
#include "plat/file.h"
#include "plat/handle.h"
#include "plat/input.h"
#include "plat/message.h"
#include "plat/registry.h"
#include "plat/screen.h"
#include "plat/shell.h"
#include "plat/thread.h"
#include "plat/utf.h"
#include "plat/window.h"

#include "gdi_internal.h"
#include "regular_file.h"
#include "scenario_parse.h"
#include "wm_internal.h"

namespace plat {

namespace {

constexpr std::uint64_t kMaxScenarioBytes = 16u << 20;

using Kind = ScenarioStep::Kind;

// How often a wait-file or wait-window step looks again.
constexpr DWORD kPollMs = 20;
// On the idle clock, how long (real time) a satisfied wait step waits for the
// program to finish what it is at; a program that works on longer (a
// recognition) gets the next step meanwhile.
constexpr long long kSettleMs = 200;
// How long a counts step waits for the program to rest, in real time.
constexpr long long kRestLimitMs = 20000;
// Pen moves of a drag, one per this many milliseconds.
constexpr long long kDragStepMs = 20;

// Waits on the platform clock in slices, so that a stop request is seen.
void Wait(long long ms, const std::atomic<bool>* stop)
{
    std::uint64_t end = NowMs() + static_cast<std::uint64_t>(ms);
    while (!(stop && *stop)) {
        std::uint64_t now = NowMs();
        if (now >= end)
            return;
        Sleep(static_cast<DWORD>(std::min<std::uint64_t>(end - now, 100)));
    }
}

std::string Narrow(const std::wstring& s) { return ToUtf8(s); }

bool WriteValue(const ScenarioStep& step, std::string& failure)
{
    HKEY root;
    std::wstring sub;
    SplitRegistryPath(step.words[0], root, sub);
    HKEY key = nullptr;
    LONG r = RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (r == ERROR_SUCCESS) {
        if (step.words[2] == L"dword") {
            auto value = static_cast<DWORD>(step.numbers[0]);
            r = RegSetValueExW(key, step.words[1].c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                               sizeof value);
        } else {
            const std::wstring& text = step.words[3];
            r = RegSetValueExW(key, step.words[1].c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
        }
        RegCloseKey(key);
    }
    if (r != ERROR_SUCCESS)
        failure = "the value could not be written (error " + std::to_string(r) + ")";
    return r == ERROR_SUCCESS;
}

bool CheckValue(const ScenarioStep& step, std::string& failure)
{
    HKEY root;
    std::wstring sub;
    SplitRegistryPath(step.words[0], root, sub);
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        failure = "no such key";
        return false;
    }
    DWORD type = 0, size = 0;
    LONG r = RegQueryValueExW(key, step.words[1].c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size + sizeof(WCHAR));
    if (r == ERROR_SUCCESS)
        r = RegQueryValueExW(key, step.words[1].c_str(), nullptr, &type, data.data(), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) {
        failure = "no such value";
        return false;
    }
    const std::wstring& want = step.words[2];
    std::wstring found;
    bool same = false;
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD v;
        std::memcpy(&v, data.data(), sizeof v);
        long long expected;
        same = detail::ParseScenarioNumber(Narrow(want), 0, 0xFFFFFFFFLL, expected) && expected == v;
        found = std::to_wstring(v);
    } else if (type == REG_SZ) {
        found.assign(reinterpret_cast<const WCHAR*>(data.data()), size / sizeof(WCHAR));
        while (!found.empty() && found.back() == 0)
            found.pop_back();
        same = found == want;
    } else {
        found = L"(a value of type " + std::to_wstring(type) + L")";
    }
    if (!same)
        failure = "found \"" + Narrow(found) + "\"";
    return same;
}

bool FileExists(const std::wstring& path)
{
    WIN32_FIND_DATAW found{};
    HANDLE h = FindFirstFileW(path.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    return true;
}

// The program's live handles and threads and its resident memory, for a
// test that watches them over a long run; then which handles are open.
std::string CountsLine()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    const long kb = resident * (sysconf(_SC_PAGESIZE) / 1024);
    // Every thread of the process, the libraries' own included.
    long all = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Threads: %ld", &all) == 1)
                break;
        std::fclose(f);
    }
    std::size_t windows = 0;
    {
        std::lock_guard lock(wm::S().mu);
        windows = wm::S().windows.size();
    }
    return "counts: handles " + std::to_string(LiveHandleCount()) + " gdi " + std::to_string(gdi::LiveObjectCount()) +
           " windows " + std::to_string(windows) +
           " threads " + std::to_string(LiveThreadCount()) + " process-threads " + std::to_string(all) + " resident " + std::to_string(kb) + " kB heap " +
           std::to_string(mallinfo2().uordblks / 1024) + " kB\nopen handles: " + LiveHandleList() + "\n";
}

// A file put on the device as the user would copy it there; an existing one
// is replaced.
bool CopyDeviceFile(const std::wstring& from, const std::wstring& to, std::string& failure)
{
    HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        failure = "no such file to copy";
        return false;
    }
    std::vector<char> bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    CloseHandle(in);
    HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    const bool ok = out != INVALID_HANDLE_VALUE &&
                    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                    put == bytes.size();
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (!ok)
        failure = "the copy could not be written";
    return ok;
}

// The shown top-level window of the program highest in the z-order whose
// title (or class) is `name`.
HWND ShownWindow(const std::wstring& name, bool byClass)
{
    struct Search {
        const std::wstring* name;
        bool byClass;
        HWND found;
    } search{&name, byClass, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            WCHAR text[256];
            if (s->byClass)
                GetClassNameW(hwnd, text, 256);
            else
                GetWindowTextW(hwnd, text, 256);
            if (IsWindowVisible(hwnd) && *s->name == text)
                s->found = hwnd;
            return s->found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits until `ready` holds, at most `ms` on the platform clock. It looks
// again every kPollMs on that clock; on a virtual clock, which stands while the
// program works, also every kPollMs of real time, and gives up after `ms` of
// real time too.
template <class Ready>
bool WaitUntil(long long ms, const std::atomic<bool>* stop, Ready ready, bool settle = true)
{
    const std::uint64_t end = NowMs() + static_cast<std::uint64_t>(ms);
    const auto realEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::mutex mutex;
    std::condition_variable nobody;
    for (;;) {
        if (ready()) {
            // Found by a look in real time, the program may still be at the
            // work that printed it: the next step comes once it has done.
            if (settle && ClockIsVirtual())
                WaitForRest(std::chrono::milliseconds(kSettleMs));
            return true;
        }
        if (stop && *stop)
            return true;  // the replay is over; nothing failed
        if (TrippedDebugText())
            return false;  // the program printed what a fail-log step waits for
        if (NowMs() >= end || std::chrono::steady_clock::now() >= realEnd)
            return false;
        std::unique_lock lock(mutex);
        plat::WaitUntil(lock, nobody, NowMs() + kPollMs, [] { return false; }, std::chrono::milliseconds(kPollMs));
    }
}

}  // namespace

std::optional<Scenario> Scenario::Load(const std::filesystem::path& file, std::string* error)
{
    std::string text;
    if (detail::ReadRegularFile(file, kMaxScenarioBytes, &text)) {
        if (error)
            *error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    return Parse(text, file.string(), error);
}

int Scenario::Run(std::string* failureOut, const std::atomic<bool>* stop) const
{
    WatchDebugText();
    std::size_t logFrom = 0;  // a wait-log step looks only past what an earlier one found
    for (const ScenarioStep& step : steps_) {
        if (stop && *stop)
            return 0;
        std::string failure;
        bool ok = true;
        const auto& n = step.numbers;
        switch (step.kind) {
        case Kind::Key:
            if (n[1] != 2)
                HardwareKey(static_cast<BYTE>(n[0]), true);
            if (n[1] != 1)
                HardwareKey(static_cast<BYTE>(n[0]), false);
            break;
        case Kind::Tap:
            PenInput(Pen::Down, static_cast<int>(n[0]), static_cast<int>(n[1]));
            PenInput(Pen::Up, static_cast<int>(n[0]), static_cast<int>(n[1]));
            break;
        case Kind::Drag: {
            PenInput(Pen::Down, static_cast<int>(n[0]), static_cast<int>(n[1]));
            long long moves = std::max<long long>(1, n[4] / kDragStepMs);
            for (long long i = 1; i <= moves && !(stop && *stop); ++i) {
                Wait(n[4] / moves, stop);
                PenInput(Pen::Move, static_cast<int>(n[0] + (n[2] - n[0]) * i / moves),
                         static_cast<int>(n[1] + (n[3] - n[1]) * i / moves));
            }
            PenInput(Pen::Up, static_cast<int>(n[2]), static_cast<int>(n[3]));
            break;
        }
        case Kind::Text:
            TypeText(step.words[0]);
            break;
        case Kind::Wait:
            Wait(n[0], stop);
            break;
        case Kind::Reg:
            ok = WriteValue(step, failure);
            break;
        case Kind::Card: {
            HRESULT hr = RegistrySetDWORD(HKEY_LOCAL_MACHINE, kStorageCardsKey, step.words[0].c_str(),
                                          static_cast<DWORD>(n[0]));
            ok = SUCCEEDED(hr);
            if (!ok)
                failure = "the card could not be changed";
            break;
        }
        case Kind::Turn: {
            DEVMODEW mode{};
            mode.dmSize = sizeof mode;
            mode.dmFields = DM_DISPLAYORIENTATION;
            mode.dmDisplayOrientation = static_cast<DWORD>(n[0]);
            ok = ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr) == DISP_CHANGE_SUCCESSFUL;
            if (!ok)
                failure = "the screen could not be turned";
            break;
        }
        case Kind::Copy:
            ok = CopyDeviceFile(step.words[0], step.words[1], failure);
            break;
        case Kind::ExpectFile:
            ok = FileExists(step.words[0]);
            if (!ok)
                failure = "no such file";
            break;
        case Kind::ExpectReg:
            ok = CheckValue(step, failure);
            break;
        case Kind::WaitFile:
        case Kind::WaitWindow:
        case Kind::WaitClass: {
            const std::wstring& what = step.words[0];
            const bool gone = step.kind != Kind::WaitFile && n[1] == 1;
            const bool byClass = step.kind == Kind::WaitClass;
            ok = step.kind == Kind::WaitFile
                     ? WaitUntil(n[0], stop, [&] { return FileExists(what); })
                     : WaitUntil(n[0], stop, [&] { return (ShownWindow(what, byClass) != nullptr) != gone; });
            if (!ok)
                failure = (gone ? "still there after " : "not there after ") + std::to_string(n[0]) + " ms";
            break;
        }
        case Kind::WaitReg: {
            // The last look's finding names what was there when the time ran out.
            std::string found;
            ok = WaitUntil(n[0], stop, [&] { return CheckValue(step, found); });
            if (!ok)
                failure = found + " after " + std::to_string(n[0]) + " ms";
            break;
        }
        case Kind::WaitLog:
            ok = WaitUntil(n[0], stop, [&] { return FindDebugText(&logFrom, step.words[0]); }, n[1] == 0);
            if (!ok)
                failure = "not printed after " + std::to_string(n[0]) + " ms";
            break;
        case Kind::Post: {
            // As another program of the handset would: to whoever shows that class now.
            HWND target = ShownWindow(step.words[0], true);
            ok = target && PostMessageW(target, static_cast<UINT>(n[0]), static_cast<WPARAM>(n[1]),
                                        static_cast<LPARAM>(n[2]));
            if (!ok)
                failure = target ? "the message could not be posted" : "no shown window of that class";
            break;
        }
        case Kind::Screenshot:
            ok = SaveScreenshot(step.words[0]);
            if (!ok)
                failure = "the screenshot could not be written";
            break;
        case Kind::Counts:
            // Read between two pieces of the program's work: a handler that
            // opens and closes a handle at once (a timer's event) must not
            // be caught half-way.
            ok = WaitForRest(std::chrono::milliseconds(kRestLimitMs));
            if (!ok) {
                failure = "the program did not rest within " + std::to_string(kRestLimitMs) + " ms";
                break;
            }
            [[fallthrough]];
        case Kind::Say: {
            // The running commentary of a replay, on standard output.
            std::string line = step.kind == Kind::Say ? ToUtf8(step.words[0]) + "\n" : CountsLine();
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
            break;
        }
        case Kind::FailLog:
            AlarmOnDebugText(step.words[0]);
            break;
        case Kind::End:
            return 0;
        }
        if (const auto printed = TrippedDebugText()) {
            ok = false;
            failure = "the program printed \"" + ToUtf8(*printed) + "\"";
        }
        if (!ok) {
            if (failureOut)
                *failureOut = name_ + ":" + std::to_string(step.line) + ": " + step.source + ": " + failure;
            return step.line;
        }
    }
    return 0;
}

void CloseProgramWindows()
{
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND hwnd, LPARAM list) -> BOOL {
            WCHAR name[64];
            GetClassNameW(hwnd, name, 64);
            bool shell = std::wstring_view(name) == kTaskBarClass || std::wstring_view(name) == L"menu_worker";
            if (!shell && !GetWindow(hwnd, GW_OWNER))
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    for (HWND hwnd : windows)
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

int RunProgramWithScenario(const Scenario& scenario, const std::function<int()>& program, unsigned graceMs)
{
    std::mutex lock;
    std::condition_variable changed;
    bool replayOver = false;
    bool programOver = false;
    std::string failure;
    int failedLine = 0;
    WatchDebugText();  // from the program's first line: a wait-log step may look for it
    std::thread driver([&] {
        int line = scenario.Run(&failure);
        bool ended;
        {
            std::lock_guard guard(lock);
            failedLine = line;
            replayOver = true;
            ended = programOver;
        }
        changed.notify_all();
        // A program still starting has no window to close yet: ask again
        // until it has ended (the watchdog bounds the wait).
        std::unique_lock guard(lock);
        while (!ended) {
            guard.unlock();
            CloseProgramWindows();
            guard.lock();
            ended = changed.wait_for(guard, std::chrono::milliseconds(200), [&] { return programOver; });
        }
    });
    // Real time: the program may have stopped its own clock.
    std::thread watchdog([&] {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return replayOver || programOver; });
        if (changed.wait_for(guard, std::chrono::milliseconds(graceMs), [&] { return programOver; }))
            return;
        if (failedLine)
            std::fprintf(stderr, "lumocr: %s\n", failure.c_str());
        std::fprintf(stderr, "lumocr: the program did not end %u ms after the scenario\n", graceMs);
        std::fflush(stderr);
        std::_Exit(3);
    });
    int result = program();
    {
        std::lock_guard guard(lock);
        programOver = true;
    }
    changed.notify_all();
    driver.join();
    watchdog.join();
    if (failedLine) {
        std::fprintf(stderr, "lumocr: %s\n", failure.c_str());
        return 1;
    }
    return result;
}

}  // namespace plat
