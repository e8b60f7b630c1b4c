// The presenter's own thread makes every SDL call; the program's threads
// only mark the screen as changed.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "plat/input.h"
#include "plat/screen.h"
#include "plat/utf.h"
#include "presenter_plugin.h"

namespace plat {

namespace {

// Each screen pixel shows as 2x2 window pixels. Mouse positions are divided back, so window
// (101,57) becomes screen (50,28).
constexpr int kScale = 2;

struct KeyMap {
    SDL_Keycode host;
    BYTE vk;
};

// The handset's keys on a desktop keyboard.
constexpr KeyMap kKeys[] = {
    {SDLK_RETURN, VK_RETURN},      {SDLK_KP_ENTER, VK_RETURN},  {SDLK_SPACE, VK_APP3},
    {SDLK_ESCAPE, VK_TEND},        {SDLK_F3, VK_TTALK},         {SDLK_PAGEUP, VK_TVOLUMEUP},
    {SDLK_PAGEDOWN, VK_TVOLUMEDOWN}, {SDLK_LEFT, VK_LEFT},      {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},        {SDLK_DOWN, VK_DOWN},        {SDLK_F1, VK_APP1},
    {SDLK_BACKSPACE, VK_BACK},
};

// Linear search over kKeys. 0 means the host key has no handset key, and Handle and KeyFor both
// treat it that way.
BYTE HandsetKey(SDL_Keycode key)
{
    for (const KeyMap& k : kKeys)
        if (k.host == key)
            return k.vk;
    return 0;
}

// mu guards started, ready and error. stop, dirty and frames are atomics because threads touch
// them without the lock. dirty starts true, so the first loop shows a frame.
struct Presenter {
    std::mutex mu;
    std::condition_variable cv;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> dirty{true};
    std::atomic<unsigned> frames{0};
    bool started = false;
    bool ready = false;
    std::wstring error;
};

Presenter& P()
{
    static Presenter p;
    return p;
}

// Composes the screen and converts each COLORREF to 0x00RRGGBB for the RGB888 streaming texture,
// whose pitch is width * 4 bytes.
void Show(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture*& texture, int& width, int& height)
{
    ScreenImage image = ComposeScreen();
    if (image.width != width || image.height != height || !texture) {
        // The panel turned: the window follows.
        if (texture)
            SDL_DestroyTexture(texture);
        width = image.width;
        height = image.height;
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        // The window keeps the scaled panel size. After a turn to 320x240, it becomes 640x480.
        SDL_SetWindowSize(window, width * kScale, height * kScale);
    }
    // If texture creation failed, nothing is drawn this round. The next Show tries again because
    // texture is still null.
    if (!texture)
        return;
    std::vector<Uint32> rgb(image.pixels.size());
    for (size_t i = 0; i < rgb.size(); ++i) {
        COLORREF c = image.pixels[i];
        // Red 0x12, green 0x34, blue 0x56 become 0x00123456.
        rgb[i] = (static_cast<Uint32>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    SDL_UpdateTexture(texture, nullptr, rgb.data(), width * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    ++P().frames;
}

// penDown persists between calls. Motion becomes pen input only while the left button is held, and
// a button-up without a prior down is ignored.
void Handle(const SDL_Event& e, bool& penDown)
{
    switch (e.type) {
    case SDL_QUIT:
        // Closing the window is the end key.
        HardwareKey(VK_TEND, true);
        HardwareKey(VK_TEND, false);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Auto-repeat events are dropped, so holding a key gives exactly one down and one up.
        if (e.key.repeat)
            break;
        if (BYTE vk = HandsetKey(e.key.keysym.sym))
            HardwareKey(vk, e.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
            penDown = true;
            PenInput(Pen::Down, e.button.x / kScale, e.button.y / kScale);
        }
        break;
    case SDL_MOUSEMOTION:
        if (penDown)
            PenInput(Pen::Move, e.motion.x / kScale, e.motion.y / kScale);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && penDown) {
            penDown = false;
            PenInput(Pen::Up, e.button.x / kScale, e.button.y / kScale);
        }
        break;
    case SDL_WINDOWEVENT:
        // Any window event, such as an expose or resize, forces a redraw on the next loop.
        P().dirty = true;
        break;
    default:
        break;
    }
}

// All SDL calls run on this thread. Setup happens under mu, and ready is set whether or not it
// succeeded, so Start's wait always ends. On failure, error is filled and the thread exits after
// cleaning up.
void Run()
{
    Presenter& p = P();
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    {
        std::unique_lock lock(p.mu);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            p.error = L"no display for the window: " + FromUtf8(SDL_GetError());
        } else {
            window = SDL_CreateWindow("LumOCR", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 240 * kScale,
                                      400 * kScale, 0);
            // If the default renderer cannot be created, a software renderer is tried.
            renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
            if (window && !renderer)
                renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
            if (!renderer)
                p.error = L"cannot open the window: " + FromUtf8(SDL_GetError());
        }
        p.ready = true;
        p.cv.notify_all();
        if (!renderer) {
            if (window)
                SDL_DestroyWindow(window);
            SDL_Quit();
            return;
        }
    }
    // The listener is installed only once the window exists. It merely sets dirty, so any thread
    // that presents stays off SDL.
    SetPresentListener([] { P().dirty = true; });
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    bool penDown = false;
    auto lastShown = std::chrono::steady_clock::now();
    while (!p.stop) {
        SDL_Event e;
        // Waits up to 20 ms for one event, then drains the queue. stop is therefore checked about
        // every 20 ms plus drawing time.
        if (SDL_WaitEventTimeout(&e, 20)) {
            Handle(e, penDown);
            while (SDL_PollEvent(&e))
                Handle(e, penDown);
        }
        auto now = std::chrono::steady_clock::now();
        // Redraw on change, and now and then for surfaces written without a present.
        if (p.dirty.exchange(false) || now - lastShown > std::chrono::milliseconds(250)) {
            Show(window, renderer, texture, width, height);
            lastShown = now;
        }
    }
    // The listener is removed before SDL is torn down, so later presents no longer touch this
    // presenter.
    SetPresentListener(nullptr);
    if (texture)
        SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

// A second call while running returns true without starting another thread. On failure, the
// message goes to *why, the thread is joined, and started is reset so a later call can try again.
bool Start(std::wstring* why)
{
    Presenter& p = P();
    std::unique_lock lock(p.mu);
    if (p.started)
        return p.error.empty();
    p.started = true;
    p.stop = false;
    p.ready = false;
    p.error.clear();
    p.thread = std::thread(Run);
    // Blocks until Run has finished setup, successfully or not.
    p.cv.wait(lock, [&] { return p.ready; });
    if (!p.error.empty()) {
        if (why)
            *why = p.error;
        lock.unlock();
        p.thread.join();
        lock.lock();
        p.started = false;
        return false;
    }
    return true;
}

// started is cleared under the lock, then stop is raised and the thread joined. The loop notices
// within about one 20 ms wait.
void Stop()
{
    Presenter& p = P();
    {
        std::lock_guard lock(p.mu);
        if (!p.started)
            return;
        p.started = false;
    }
    p.stop = true;
    if (p.thread.joinable())
        p.thread.join();
}

// Looks up an SDL key name such as "Return" and maps it through kKeys. Returns 0 when the name is
// unknown or the key is unmapped.
BYTE KeyFor(const char* hostKeyName)
{
    SDL_Keycode key = SDL_GetKeyFromName(hostKeyName);
    return key == SDLK_UNKNOWN ? 0 : HandsetKey(key);
}

unsigned Frames() { return P().frames; }

}  // namespace
}  // namespace plat

// Exported with C linkage and default visibility so it can be found by name. It returns a pointer
// to a static table that stays valid while the library is loaded.
extern "C" __attribute__((visibility("default"))) const plat::detail::PresenterPlugin* LumPresenterPlugin()
{
    static constexpr plat::detail::PresenterPlugin plugin{&plat::Start, &plat::Stop, &plat::KeyFor, &plat::Frames};
    return &plugin;
}
