/*
 * Loads the stitching library at run time, binds its entry points and drives one stitching job
 * held in a process-wide instance. Initialize binds and creates the job, and PanoramaBegin starts
 * capture. AddPreviewFrame runs on the streaming thread: it tracks the camera and posts a
 * take-picture command when the next place is reached. AddShotFrame adds that shot and posts
 * completion once the target count is met. The job handle, tracking record and box points are
 * shared between threads under m_lock; Release frees the job and Unload also frees the module.
 */
#include "panorama.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "app_messages.h"
#include "common_control.h"
#include "plat/debug.h"
#include "plat/message.h"

namespace {

constexpr const WCHAR* kSourceFile = L"CePanorama.cpp";
// Guards creation and deletion of the single instance, so concurrent first calls make only one
// object.
std::mutex g_instanceLock;
CePanorama* g_instance = nullptr;
// Counts AddPreviewFrame calls from any thread; its parity decides which frames are skipped.
std::atomic<unsigned> g_previewCalls{0};

// Prints the line, function and this source's name, then the text as a separate output.
void LogError(int line, const WCHAR* function, const WCHAR* text)
{
    plat::DebugLine(L"Error:%d-line(%ls||%ls)\r\n    ->", line, function, kSourceFile);
    OutputDebugStringW(text);
}

}  // namespace

CePanorama* CePanorama::GetInstance()
{
    std::lock_guard lock(g_instanceLock);
    if (!g_instance)
        g_instance = new CePanorama;
    return g_instance;
}

// Unloads before deleting, so the job and module are freed; a later GetInstance makes a fresh
// object.
void CePanorama::DeleteInstance()
{
    std::lock_guard lock(g_instanceLock);
    if (g_instance)
        g_instance->Unload();
    delete g_instance;
    g_instance = nullptr;
}

CePanorama::~CePanorama() = default;

// Maps a library result to fixed text, copies it into buffer when one is given, and returns the
// code unchanged. Unknown codes, 0 included, give "Unknown". The buffer must hold the longest
// text, 61 characters plus the terminator.
int CePanorama::GetErrorText(int code, WCHAR* buffer)
{
    const WCHAR* text;
    switch (code) {
    case -1: text = L"Operation failed"; break;
    case 1: text = L"Illegal sequence of API calls"; break;
    case 2: text = L"Out of memory"; break;
    case 4: text = L"Illegal or invalid parameter used"; break;
    case 5: text = L"Motion esitmation initialization failure"; break;
    case 6: text = L"PanoraMax is unable to detect acquisition/stitching direction"; break;
    case 7: text = L"Motion estimation configuration failed"; break;
    case 8: text = L"Begin capture can not start. Image data was not provided"; break;
    case 9: text = L"Invalid panorama image size generated"; break;
    default: text = L"Unknown"; break;
    }
    if (buffer)
        std::wcscpy(buffer, text);
    return code;
}

// Returns string literals, so the pointer stays valid after the lock is released. Without a job
// the status is not read, and any status outside the four known values reads "BUG".
const WCHAR* CePanorama::GetStatusText() const
{
    std::lock_guard lock(m_lock);
    if (!m_hJob)
        return L"NOT INITIALIZED";
    switch (m_Status.status) {
    case PX_STATUS_INVALID: return L"INVALID";
    case PX_STATUS_VALID: return L"VALID";
    case PX_STATUS_POSITIONED: return L"POSITIONED";
    case PX_STATUS_STEADY: return L"STEADY";
    default: return L"BUG";
    }
}

void CePanorama::StoreError(int code)
{
    // Preview frames fail on the streaming thread, the rest on the GUI thread.
    std::lock_guard lock(m_lock);
    // The code and its text are written inside the same lock, so they change together.
    m_nResult = code;
    GetErrorText(code, m_szError);
}

// Loads the module once; the handle survives Release. Each entry point is then resolved into its
// slot in order, and the first missing export logs its name and returns false with m_bLoaded still
// 0, so the next Initialize tries again.
bool CePanorama::Bind()
{
    if (!m_hModule)
        m_hModule = LoadLibraryW(L"PanoraMax.dll");
    if (!m_hModule) {
        OutputDebugStringW(L"Failed to LoadLibrary (\"PanoraMax.dll\")\r\n");
        return false;
    }
    struct Entry {
        const WCHAR* name;
        const WCHAR* missing;
        FARPROC* slot;
    } entries[] = {
        {L"px_free", L"Failed to GetProcAddress (\"px_free()\")\r\n", reinterpret_cast<FARPROC*>(&m_pfnFree)},
        {L"px_abort", L"Failed to GetProcAddress (\"pfnpx_abort()\")\r\n", reinterpret_cast<FARPROC*>(&m_pfnAbort)},
        {L"px_init", L"Failed to GetProcAddress (\"px_init()\")\r\n", reinterpret_cast<FARPROC*>(&m_pfnInit)},
        {L"px_setParams", L"Failed to GetProcAddress (\"px_setParams()\")\r\n",
         reinterpret_cast<FARPROC*>(&m_pfnSetParams)},
        {L"px_start", L"Failed to GetProcAddress (\"px_start()\")\r\n", reinterpret_cast<FARPROC*>(&m_pfnStart)},
        {L"px_beginCapture", L"Failed to GetProcAddress (\"px_beginCapture()\")\r\n",
         reinterpret_cast<FARPROC*>(&m_pfnBeginCapture)},
        {L"px_handleFrame", L"Failed to GetProcAddress (\"px_handleFrame()\")\r\n",
         reinterpret_cast<FARPROC*>(&m_pfnHandleFrame)},
        {L"px_addFrame", L"Failed to GetProcAddress (\"px_addFrame()\")\r\n",
         reinterpret_cast<FARPROC*>(&m_pfnAddFrame)},
        {L"px_createPanorama", L"Failed to GetProcAddress (\"px_createPanorama()\")\r\n",
         reinterpret_cast<FARPROC*>(&m_pfnCreatePanorama)},
        {L"px_getPanoramaImage", L"Failed to GetProcAddress (\"px_getPanoramaImage()\")\r\n",
         reinterpret_cast<FARPROC*>(&m_pfnGetPanoramaImage)},
        {L"px_endCapture", L"Failed to GetProcAddress (\"px_endCapture()\")\r\n",
         reinterpret_cast<FARPROC*>(&m_pfnEndCapture)},
    };
    for (const Entry& e : entries) {
        *e.slot = GetProcAddressW(m_hModule, e.name);
        if (!*e.slot) {
            OutputDebugStringW(e.missing);
            return false;
        }
    }
    // Set only after every slot is filled, so Initialize skips Bind only when all entry points are
    // usable.
    m_bLoaded = 1;
    return true;
}

// Describes a planar 4:2:0 frame in place: a Y plane of width * height bytes, then U and V planes
// of a quarter of that each. For 640 x 480, n is 307200, U starts at 307200 and V at 384000, so
// the frame must hold 460800 bytes.
void CePanorama::FillRecord(PxFrame* record, BYTE* frame, int width, int height)
{
    const size_t n = static_cast<size_t>(width) * height;
    *record = {1, width, height, frame, frame + n, frame + n + n / 4};
}

// Binds on first use, replaces any existing job with a new one set up for these sizes, and resets
// tracking. Returns 1 on success, or 0 with the error stored; on failure m_hJob stays null,
// because the old job was already freed.
int CePanorama::Initialize(HWND window, int shotWidth, int shotHeight, int previewWidth, int previewHeight,
                           int shots)
{
    if (!m_bLoaded && !Bind())
        return 0;
    // Stops preview frames from reaching the library while the job is replaced; Rearm turns intake
    // back on.
    m_bAccepting = 0;
    OutputDebugStringW(L"CePanorama!\n");
    {
        // The streaming thread may be inside the library with the old job.
        std::lock_guard lock(m_lock);
        if (m_hJob) {
            m_pfnAbort(m_hJob);
            m_pfnFree(m_hJob);
            m_hJob = nullptr;
        }
        m_hNotify = window;
        m_nShotWidth = shotWidth, m_nShotHeight = shotHeight;
        m_nPreviewWidth = previewWidth, m_nPreviewHeight = previewHeight;
        // The box starts at the preview's centre, and the tracking offsets are added to this
        // reference.
        m_ptReference = {previewWidth / 2, previewHeight / 2};
        m_ptCurrent = m_ptReference;
    }
    PxAllocator allocator{std::malloc, std::free};
    PxHandle job = nullptr;
    // A job the library returned despite failing never reaches m_hJob, so it is freed here.
    int r = m_pfnInit(&allocator, 0, 0, &job);
    if (r != 0) {
        if (job)
            m_pfnFree(job);
        StoreError(r);
        plat::DebugLine(L"Failed to initialize PanoraMax : %ls\n", m_szError);
        return 0;
    }
    OutputDebugStringW(L"Success to initialize PanoraMax\n");
    // The last argument is the byte size of all the job's 4:2:0 shots. For example, 1280 x 960
    // with 3 shots gives 1843200 * 3 = 5529600.
    r = m_pfnSetParams(job, shotWidth, shotHeight, 1, previewWidth, previewHeight, 1, shots, 15, 12.0f,
                       shotWidth * shotHeight * 3 / 2 * shots);
    if (r != 0) {
        StoreError(r);
        plat::DebugLine(L"Failed to set params PanoraMax : %ls\n", m_szError);
        m_pfnFree(job);
        return 0;
    }
    OutputDebugStringW(L"Success to set params PanoraMax\n");
    {
        // The job is stored only after its parameters are set, so other threads never see a
        // half-configured job.
        std::lock_guard lock(m_lock);
        m_hJob = job;
    }
    Rearm();
    return 1;
}

// Aborts any capture in progress, then starts the job and begins capture, stopping at the first
// nonzero result and keeping that call's log text. Returns 1 and reopens intake only when all
// three calls succeed.
int CePanorama::PanoramaBegin()
{
    std::unique_lock lock(m_lock);
    if (!m_hJob)
        return 0;
    int r = m_pfnAbort(m_hJob);
    const WCHAR* failed = r ? L"px_abort err : %ls\n" : nullptr;
    if (!r) {
        r = m_pfnStart(m_hJob);
        failed = r ? L"px_start err : %ls\n" : nullptr;
    }
    if (!r) {
        r = m_pfnBeginCapture(m_hJob, 0);
        failed = r ? L"px_beginCapture err : %ls\n" : nullptr;
    }
    // StoreError takes m_lock itself, so the lock is dropped before calling it.
    lock.unlock();
    if (failed) {
        StoreError(r);
        plat::DebugLine(failed, m_szError);
    }
    plat::DebugLine(L"Panorama Begin result : %ls\n", r ? L"FAILED" : L"SUCCESS");
    if (r)
        return 0;
    m_bAccepting = 1;
    return 1;
}

// Returns false only when there is no job or the library fails; a skipped or handled frame returns
// true.
bool CePanorama::AddPreviewFrame(BYTE* frame)
{
    // Half the preview frames are enough to follow the camera.
    if (++g_previewCalls % 2 == 0)
        return true;
    std::unique_lock lock(m_lock);
    if (!m_hJob)
        return false;
    // Frames are dropped while intake is closed, that is between a posted shot and its arrival,
    // and so are null frames.
    if (!m_bAccepting || !frame)
        return true;
    FillRecord(&m_PreviewFrame, frame, m_nPreviewWidth, m_nPreviewHeight);
    // Kept to test that the camera was already positioned before this frame.
    const int before = m_Status.status;
    int r = m_pfnHandleFrame(m_hJob, &m_PreviewFrame, 0, &m_Status);
    if (r != 0) {
        lock.unlock();
        StoreError(r);
        WCHAR cause[128];
        GetErrorText(r, cause);
        WCHAR text[160];
        std::swprintf(text, 160, L"Panorama Handle Failed. cause : %ls\n", cause);
        LogError(__LINE__, L"CePanorama::AddPreviewFrame", text);
        return false;
    }
    // The library's offsets are relative to the reference point, so the box point follows the
    // camera.
    m_ptCurrent = {m_ptReference.x + m_Status.x, m_ptReference.y + m_Status.y};
    // The first shot is the user's; later ones are taken when the camera
    // came to the next place and stays there.
    if (m_Status.added > 0 && before == PX_STATUS_POSITIONED &&
        (m_Status.status == PX_STATUS_POSITIONED || m_Status.status == PX_STATUS_STEADY)) {
        plat::DebugLine(L"%d shot posted!\n", m_Status.added);
        // Cleared so later frames cannot post a second take-picture command before AddShotFrame
        // adds this shot and reopens intake.
        m_bAccepting = 0;
        PostMessageW(m_hNotify, WM_MAIN_COMMAND, CMD_TAKE_PICTURE, 0);
    }
    return true;
}

// Returns 1 when the library took the shot. It returns 0 when there is no job or frame, while the
// status is still INVALID, or when the library fails.
int CePanorama::AddShotFrame(BYTE* frame)
{
    std::unique_lock lock(m_lock);
    if (!m_hJob || !frame)
        return 0;
    FillRecord(&m_ShotFrame, frame, m_nShotWidth, m_nShotHeight);
    if (m_Status.status == PX_STATUS_INVALID) {
        // Nothing to place it by: refused, and said so.
        LogError(__LINE__, L"CePanorama::AddShotFrame", L"Panorama not invalid\n");
        return 0;
    }
    int r = m_pfnAddFrame(m_hJob, &m_ShotFrame, 0, &m_Status);
    if (r != 0) {
        lock.unlock();
        StoreError(r);
        plat::DebugLine(L"Panorama Add Failed. cause : %ls\n", m_szError);
        return 0;
    }
    m_ptCurrent = {m_ptReference.x + m_Status.x, m_ptReference.y + m_Status.y};
    // Intake reopens so tracking can lead to the next place.
    m_bAccepting = 1;
    // When the count reaches the target, intake stops and the status is set to STEADY; with a
    // target of 3, the third added shot posts kPanoramaComplete.
    if (m_Status.added == m_Status.target) {
        m_bAccepting = 0;
        m_Status.status = PX_STATUS_STEADY;
        // The guide shows the full count at once.
        if (CCommonControl* common = CCommonControl::PeekInstance())
            common->SignalFrame();
        PostMessageW(m_hNotify, WM_PANORAMA_FRAME, kPanoramaComplete, 0);
    }
    return 1;
}

// Returns a copy taken under the lock, so the caller sees one consistent record.
PxStatus CePanorama::GetStatus() const
{
    std::lock_guard lock(m_lock);
    return m_Status;
}

POINT CePanorama::GetCurrentPoint() const
{
    std::lock_guard lock(m_lock);
    return m_ptCurrent;
}

POINT CePanorama::GetReferencePoint() const
{
    std::lock_guard lock(m_lock);
    return m_ptReference;
}

// Ends tracking and puts the box back at the preview's centre; the job itself is kept.
void CePanorama::StopAtCentre()
{
    std::lock_guard lock(m_lock);
    m_bAccepting = 0;
    m_ptReference = {m_nPreviewWidth / 2, m_nPreviewHeight / 2};
    m_ptCurrent = m_ptReference;
}

// Zeroes the whole tracking record and reopens intake for the next round.
void CePanorama::Rearm()
{
    std::lock_guard lock(m_lock);
    m_Status = PxStatus{};
    m_bAccepting = 1;
}

// Only the buffer pointer is passed on, not the pixels; OnStitchDone releases it with std::free,
// which matches the malloc/free allocator given to the library.
int CePanorama::GetPanoramaImage(BYTE** data, int* width, int* height, int* format)
{
    std::unique_lock lock(m_lock);
    if (!m_hJob || !data || !width || !height || !format)
        return 0;
    PxImage image{};
    int r = m_pfnGetPanoramaImage(m_hJob, &image, width, height);
    lock.unlock();
    if (r != 0) {
        StoreError(r);
        return 0;
    }
    *data = image.data;
    *width = image.width;
    *height = image.height;
    *format = image.format;
    return 1;
}

// Frees the job and clears m_bLoaded, so the next Initialize resolves the entry points again; the
// module stays loaded.
void CePanorama::Release()
{
    std::lock_guard lock(m_lock);
    m_bAccepting = 0;
    if (m_hJob && m_pfnFree)
        m_pfnFree(m_hJob);
    m_hJob = nullptr;
    m_bLoaded = 0;
}

// The job is freed through an entry point of the module, so Release must run before FreeLibrary.
void CePanorama::Unload()
{
    Release();
    if (m_hModule)
        FreeLibrary(m_hModule);
    m_hModule = nullptr;
}
