/*
 * Keeps the shots of one capture in a list shared by the streaming threads and the GUI thread,
 * guarded by one mutex. Each CShot owns a copy of a frame, or a bitmap, plus a thumbnail made from
 * it, and writes itself as a JPEG with the camera's EXIF values. CShotControl names each new shot
 * through the file control and appends it, up to nine. It also lets the GUI step through the
 * shots, saves them in order and frees them. Freeing swaps the list out under the lock and deletes
 * the shots outside it.
 */
#include "shot_control.h"

#include <cstring>
#include <cwchar>
#include <mutex>

#include "ImageUtil.h"
#include "acs_control.h"
#include "app_messages.h"
#include "camera_control.h"
#include "capture_host.h"
#include "file_control.h"
#include "gps_control.h"
#include "keypad_state.h"
#include "rot_bitmap.h"
#include "settings.h"

namespace {

// A still whose counter reaches this value ends the series and starts recognition.
constexpr int kSeriesLength = 20;

// The list is filled by the streaming threads and read by the GUI thread.
std::mutex& ListLock()
{
    static std::mutex lock;
    return lock;
}

// A picture the program encodes itself: the camera's values and the
// quality the user chose.
ExifValues EncodedPictureValues()
{
    // The quality is added only for pictures the program encodes itself; stills use
    // CameraExifValues directly.
    const int quality = CCameraControl::GetInstance()->GetCaptureOption();
    ExifValues values = CameraExifValues();
    values.quality = quality;
    return values;
}

}  // namespace

ExifValues CameraExifValues()
{
    ExifValues values;
    values.make = kCameraMake;
    values.model = kCameraModel;
    values.orientation = CACSControl::GetInstance()->GetACSOrientation();
    // The position goes in only while the GPS is on and its last record has a
    // fix: an older position would put the picture somewhere it was not taken.
    CGPSControl* gps = CGPSControl::GetInstance();
    if (CSettings::GetInstance()->IsGPSOn() && gps->HasFix()) {
        values.hasPosition = true;
        values.latitude = gps->GetLatitude();
        values.longitude = gps->GetLongitude();
        values.altitude = gps->GetAltitude();
    }
    return values;
}

// An empty shot: valid, with a thumbnail object but no frame, names or size.
CShot::CShot()
{
    CRotBitmap::CreateInstance(m_pThumbnail);
    m_bValid = 1;
}

// Copies length bytes of the frame, so the caller's buffer need not outlive the call, and makes
// the thumbnail from the copy. A null frame or zero length leaves the shot without data or
// thumbnail pixels.
CShot::CShot(DWORD kind, const BYTE* frame, DWORD length, int width, int height, LPCWSTR name, LPCWSTR path)
    : m_nKind(kind), m_nLength(length), m_nWidth(width), m_nHeight(height)
{
    plat::DebugLine(L">>> %ls", L"CShot::CShot");
    CRotBitmap::CreateInstance(m_pThumbnail);
    if (frame && length)
        m_pFrame.assign(frame, frame + length);
    SetNames(name, path);
    RemakeThumbnail();
    m_bValid = 1;
    plat::DebugLine(L"<<< %ls", L"CShot::CShot");
}

// Runs after the base default constructor. The shot takes the bitmap, reads its size, making a
// negative (top-down) height positive, and scales a thumbnail from it. If GetObjectW fails, the
// size stays 0 x 0.
CShotFromBitmap::CShotFromBitmap(HBITMAP bitmap, LPCWSTR name, LPCWSTR path)
{
    if (m_hSource && m_hSource != bitmap)
        DeleteObject(m_hSource);
    m_hSource = bitmap;
    BITMAP info = {};
    if (bitmap && GetObjectW(bitmap, sizeof info, &info)) {
        m_nWidth = info.bmWidth;
        m_nHeight = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    }
    RemakeThumbnail();
    SetNames(name, path);
}

// A bitmap is scaled into a new 320 x 240, 16-bit DIB, and a preview frame is converted from 4:2:0
// at its own size. A still converts its last 153600 bytes, so a 500000-byte still's thumbnail
// starts at byte 346400. Anything else gives null.
HBITMAP CShot::DrawThumbnail() const
{
    const BYTE* frame = Data();
    if (!m_hSource) {
        if (m_nKind == SHOT_KIND_PREVIEW && frame)
            return CImageUtil::HBITMAPfromYUV420(frame, m_nWidth, m_nHeight, m_nWidth, m_nHeight, 0);
        if (m_nKind == SHOT_KIND_STILL && frame && m_nLength >= kStillThumbnailBytes)
            return CImageUtil::HBITMAPfromYUV422RGB888(frame + m_nLength - kStillThumbnailBytes, 320, 240, 0);
        return nullptr;
    }
    void* bits = nullptr;
    HBITMAP thumbnail = CImageUtil::CreateDIB(320, 240, 16, &bits, TRUE);
    if (thumbnail) {
        // Both DCs get their old objects back before deletion, so neither bitmap is left selected.
        HDC src = CreateCompatibleDC(nullptr);
        HDC dst = CreateCompatibleDC(nullptr);
        HGDIOBJ oldSrc = SelectObject(src, m_hSource);
        HGDIOBJ oldDst = SelectObject(dst, thumbnail);
        StretchBlt(dst, 0, 0, 320, 240, src, 0, 0, m_nWidth, m_nHeight, SRCCOPY);
        SelectObject(src, oldSrc);
        SelectObject(dst, oldDst);
        DeleteDC(src);
        DeleteDC(dst);
    }
    return thumbnail;
}

// A null result keeps the previous thumbnail; without a thumbnail object the new bitmap is
// deleted.
void CShot::RemakeThumbnail()
{
    HBITMAP thumbnail = DrawThumbnail();
    if (thumbnail && m_pThumbnail)
        m_pThumbnail->Attach(thumbnail, TRUE);
    else if (thumbnail)
        DeleteObject(thumbnail);
}

CShot::~CShot()
{
    if (m_hSource)
        DeleteObject(m_hSource);
}

// Null becomes an empty string, and longer text is cut to fit MAX_PATH.
void CShot::SetNames(LPCWSTR name, LPCWSTR path)
{
    std::swprintf(m_szName, MAX_PATH, L"%ls", name ? name : L"");
    std::swprintf(m_szPath, MAX_PATH, L"%ls", path ? path : L"");
}

// A bitmap-only shot encodes its DIB bits, and a preview frame is encoded from 4:2:0. A still is
// written with its own compression and then drives the recognition steps. Returns true when the
// file was written.
bool CShot::Save()
{
    plat::DebugLine(L">>> %ls", L"CShot::Save");
    bool written = false;
    if (m_hSource && m_pFrame.empty()) {
        DIBSECTION dib = {};
        // GetObjectW fills a whole DIBSECTION only for a DIB section, so other bitmaps are not
        // written.
        if (GetObjectW(m_hSource, sizeof dib, &dib) == sizeof dib && dib.dsBm.bmBits)
            written = SUCCEEDED(CImageUtil::SaveJpegFromBuffer(m_szPath, static_cast<const BYTE*>(dib.dsBm.bmBits),
                                                               m_nWidth, m_nHeight, 1, EncodedPictureValues()));
    } else if (m_nKind != SHOT_KIND_STILL && !m_pFrame.empty()) {
        written = SUCCEEDED(
            CImageUtil::SaveJpegFromBuffer(m_szPath, m_pFrame.data(), m_nWidth, m_nHeight, 0, EncodedPictureValues()));
    } else if (m_nKind == SHOT_KIND_STILL && !m_pFrame.empty()) {
        // The still keeps the camera's own compression.
        written = CImageUtil::SaveJpegWithThumbnail(m_szPath, m_pFrame.data(), m_nLength, 1, CameraExifValues()) >= 0;
        CCaptureHost& host = CaptureHost();
        if (!written) {
            // Nothing to read: no recognition, and no part of a picture left
            // under its name. The user is told; the shot stays in the list.
            DeleteFileW(m_szPath);
            plat::DebugLine(L"[TRAVEK] Picture not written. BACK Preview\n");
            host.ClearCapturePending();
            SetRecognizingState(0);
            host.OnPictureNotSaved();
            plat::DebugLine(L"<<< %ls", L"CShot::Save");
            return false;
        }
        host.OnPictureSaved();
        // A counter of 19 makes next 20, equal to kSeriesLength, so recognition starts and the
        // series is marked complete; below that, recognition waits unless RecognizeNow returns 1.
        const int next = host.ShotCounter() + 1;
        const bool recognize = host.RecognizeNow() == 1 || next == kSeriesLength;
        if (recognize) {
            host.ClearCapturePending();
            SetRecognizingState(0);
        }
        HWND window = CCameraControl::GetInstance()->GetHwnd();
        // With a popup shown, only the cleanup command is posted and recognition does not start.
        if (host.IsPopupShown()) {
            plat::DebugLine(L"[TRAVEK] Showed Popup. BACK Preview\n");
            PostMessageW(window, WM_TARGET_COMMAND, CMD_STILL_CLEANUP, 0);
        } else if (!recognize) {
            // A series is read as a whole: its earlier shots go back to the
            // preview for the next one.
            plat::DebugLine(L"[TRAVEK] MULTISHOT COUNT[%d]\n", next);
        } else {
            plat::DebugLine(L"[TRAVEK] Not Showed Popup. Go to Recognize\n");
            plat::DebugLine(L"[TRAVEK] MULTISHOT COUNT[%d]\n", next);
            if (next == kSeriesLength) {
                host.SetShotCounter(kSeriesLength);
                host.SetSeriesComplete();
            }
            PostMessageW(window, WM_START_RECOGNITION, 0, 0);
        }
    }
    // Every path reaches this except a failed still, which returned above.
    if (CCameraControl::GetInstance()->GetShotMode() == 2)
        PostMessageW(CCameraControl::GetInstance()->GetHwnd(), WM_TARGET_COMMAND, CMD_APPLY_PREVIEW_RESOLUTION, 0);
    plat::DebugLine(L"<<< %ls", L"CShot::Save");
    return written;
}

CShotControl::CShotControl() = default;

CShotControl::~CShotControl()
{
    Destroy();
}

void CShotControl::Reset()
{
    std::lock_guard<std::mutex> lock(ListLock());
    m_nCurrent = 0;
    m_shots.clear();
}

// Both strings are emptied first, so a failed naming leaves empty names rather than stale stack
// contents.
bool CShotControl::MakeName(LPWSTR name, LPWSTR path)
{
    name[0] = path[0] = L'\0';
    return CFileControl::GetInstance()->MakeOcrPictureName(name, path) != FALSE;
}

// The checks come first, so a refused frame never reaches MakeName; the shot copies the frame and
// is then appended under the lock.
BOOL CShotControl::AddShot(DWORD kind, const BYTE* frame, DWORD length, int width, int height)
{
    plat::DebugLine(L"CShotControl::AddShot");
    // A still too short for its trailing thumbnail would be read before its start.
    if (!frame || (kind == SHOT_KIND_STILL && length < kStillThumbnailBytes))
        return FALSE;
    // At kCapacity (nine) shots, any further frame is refused.
    if (GetShotCount() >= kCapacity)
        return FALSE;
    WCHAR name[MAX_PATH];
    WCHAR path[MAX_PATH];
    MakeName(name, path);
    CShot* shot = new CShot(kind, frame, length, width, height, name, path);
    std::lock_guard<std::mutex> lock(ListLock());
    m_shots.push_back(shot);
    return TRUE;
}

// Reads exactly width * height * 3 / 2 bytes: 460800 for 640 x 480, so the shot's length is
// 460900.
int CShotControl::CreatePreviewShot(const BYTE* frame, int width, int height)
{
    if (!frame || width < 1 || height < 1 || GetShotCount() >= kCapacity)
        return 0;
    // The shot keeps 100 bytes more than the frame; they are zero, not read
    // past the caller's buffer.
    const DWORD frameBytes = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 3 / 2;
    std::vector<BYTE> copy(frameBytes + 100, 0);
    std::memcpy(copy.data(), frame, frameBytes);
    WCHAR name[MAX_PATH];
    WCHAR path[MAX_PATH];
    MakeName(name, path);
    CShot* shot = new CShot(SHOT_KIND_PREVIEW, copy.data(), static_cast<DWORD>(copy.size()), width, height, name,
                            path);
    std::lock_guard<std::mutex> lock(ListLock());
    m_shots.push_back(shot);
    return 1;
}

// On success the shot owns the bitmap; when the list is full the bitmap is deleted here instead,
// so the caller never uses it again.
int CShotControl::CreateShot(HBITMAP bitmap)
{
    if (GetShotCount() >= kCapacity) {
        if (bitmap)
            DeleteObject(bitmap);
        return 0;
    }
    WCHAR name[MAX_PATH];
    WCHAR path[MAX_PATH];
    MakeName(name, path);
    CShot* shot = new CShotFromBitmap(bitmap, name, path);
    std::lock_guard<std::mutex> lock(ListLock());
    m_shots.push_back(shot);
    return 1;
}

CShot* CShotControl::GetShot(int index)
{
    std::lock_guard<std::mutex> lock(ListLock());
    if (index < 0 || index >= static_cast<int>(m_shots.size()))
        return nullptr;
    return m_shots[index];
}

CShot* CShotControl::GetLastShot()
{
    std::lock_guard<std::mutex> lock(ListLock());
    return m_shots.empty() ? nullptr : m_shots.back();
}

CShot* CShotControl::GetCurrentShot()
{
    return GetShot(m_nCurrent);
}

int CShotControl::GetShotCount() const
{
    std::lock_guard<std::mutex> lock(ListLock());
    return static_cast<int>(m_shots.size());
}

// Wraps to the first shot after the last, so with 3 shots index 2 goes to 0; an empty list also
// gives 0.
void CShotControl::NextShot()
{
    const int count = GetShotCount();
    m_nCurrent = m_nCurrent + 1 >= count ? 0 : m_nCurrent + 1;
}

void CShotControl::PrevShot()
{
    // Wraps to the last shot before the first; with no shots the index becomes -1, for which
    // GetShot returns null.
    m_nCurrent = m_nCurrent <= 0 ? GetShotCount() - 1 : m_nCurrent - 1;
}

int CShotControl::SaveAllShots()
{
    CCameraControl* camera = CCameraControl::GetInstance();
    camera->SetState(4096);
    bool all = true;
    // Walks by index until GetShot returns null, so shots appended meanwhile are saved too.
    for (int i = 0;; ++i) {
        CShot* shot = GetShot(i);
        if (!shot)
            break;
        // Save is called before the &&, so an earlier failure never skips the remaining shots.
        all = shot->Save() && all;
    }
    camera->SetState(1);
    return all ? 1 : 0;
}

// Swapping under the lock empties the list at once, and the files and objects are removed outside
// it.
void CShotControl::DeleteShotFiles()
{
    std::vector<CShot*> shots;
    {
        std::lock_guard<std::mutex> lock(ListLock());
        shots.swap(m_shots);
    }
    for (CShot* shot : shots) {
        DeleteFileW(shot->Path());
        delete shot;
    }
}

// Splits the list by IsValid: valid shots lose their file and are deleted, and the rest stay in
// their order.
void CShotControl::DeleteSavedShots()
{
    std::vector<CShot*> gone;
    {
        std::lock_guard<std::mutex> lock(ListLock());
        std::vector<CShot*> kept;
        for (CShot* shot : m_shots)
            (shot->IsValid() ? gone : kept).push_back(shot);
        m_shots.swap(kept);
    }
    for (CShot* shot : gone) {
        DeleteFileW(shot->Path());
        delete shot;
    }
}

// Deletes every shot outside the lock; their files stay on disk.
void CShotControl::ReleaseShots()
{
    std::vector<CShot*> shots;
    {
        std::lock_guard<std::mutex> lock(ListLock());
        shots.swap(m_shots);
    }
    for (CShot* shot : shots)
        delete shot;
}

void CShotControl::ReleaseShotsEx()
{
    ReleaseShots();
}

// After the list is emptied, shrink_to_fit asks for its storage back.
void CShotControl::Destroy()
{
    ReleaseShots();
    std::lock_guard<std::mutex> lock(ListLock());
    m_shots.shrink_to_fit();
}
