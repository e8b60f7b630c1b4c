/*
 * Keeps the shell's shared run-time state in one CSettings singleton and passes camera and
 * camcorder choices to an installed CCaptureSetup, or to a do-nothing fallback until one is
 * installed. For a "VOR" command line, Load first reads another program's launch parameters from
 * the registry, then applies the start-up defaults; it ends by writing the camera state key and
 * signalling the start event. Screens add, remove and rank GUI-status bits in an atomic mask. OCR
 * options come from the registry, and any missing value gets its default written back and then
 * read again.
 */
#include "settings.h"

#include <cstdio>
#include <cwchar>

#include "debug_print.h"
#include "file_control.h"
#include "registry_key.h"

namespace {

// One slot for the whole process, starting null. SetCaptureSetup stores into it and Capture reads
// it, so the setup can be swapped while the settings live.
std::atomic<CCaptureSetup*>& InstalledCaptureSetup()
{
    static std::atomic<CCaptureSetup*> setup{nullptr};
    return setup;
}

// Mode 0 gives -1 (never), and modes 1 to 3 give 60, 120 or 180 seconds. Any other mode keeps the
// current countdown, so SetAutoOffMode(5) records the mode but leaves the seconds alone.
int SecondsOfAutoOffMode(int mode, int current)
{
    switch (mode) {
    case 0: return -1;
    case 1: return 60;
    case 2: return 120;
    case 3: return 180;
    default: return current;
    }
}

// The root is flushed only when the key could be created or opened; Close runs either way.
void WriteDword(HKEY root, LPCWSTR subKey, LPCWSTR name, DWORD value)
{
    CRegistryKey key;
    if (key.Create(root, subKey)) {
        key.SetDWORD(name, value);
        CRegistryKey::Flush(root);
    }
    key.Close();
}

// Creates the named event, sets it once and lets it go again.
void SignalNamedEvent(LPCWSTR name)
{
    // The event is auto-reset and starts unsignalled. If another process already created the same
    // name, this opens that event, so SetEvent wakes its waiter even though the handle is closed
    // right after.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, name);
    if (event) {
        SetEvent(event);
        CloseHandle(event);
    }
}

// Camera size index of a picture width: 2560 x 1920 down to 640 x 480, else
// 320 x 240.
int CameraSizeIndexOfWidth(int width)
{
    switch (width) {
    case 2560: return 0;
    case 2048: return 1;
    case 1600: return 2;
    case 1280: return 3;
    case 640: return 4;
    // 5 is skipped, so any width not listed gets 6.
    default: return 6;
    }
}

// Video size index: 640 x 480, 320 x 240 or 176 x 144; 320 x 240 for others.
int VideoSizeIndexOfWidth(int width)
{
    switch (width) {
    case 640: return 4;
    case 176: return 7;
    default: return 6;
    }
}

// The calling program's quality 3 (best) to 1 as the camera's 0 (best) to 2.
int QualityOfSetting(int setting)
{
    switch (setting) {
    case 2: return 1;
    case 1: return 2;
    // A setting of 3, 0 or any other value gets the best quality, 0.
    default: return 0;
    }
}

// Maps a primary language ID to the OCR language index; an unknown language falls to 0, the same
// as English.
int LanguageIndexOfPrimary(DWORD primary)
{
    switch (primary) {
    case 9: return 0;   // English
    case 7: return 1;   // German
    case 12: return 2;  // French
    case 16: return 3;  // Italian
    case 10: return 4;  // Spanish
    case 22: return 5;  // Portuguese
    case 25: return 6;  // Russian
    case 34: return 7;  // Ukrainian
    default: return 0;
    }
}

// Reads a DWORD option; a missing one gets its default written back.
void LoadOption(CRegistryKey& key, LPCWSTR name, DWORD& field, DWORD fallback)
{
    // When the value is missing, field keeps its old contents; only the registry gets the
    // fallback, so callers must query again to read it.
    if (!key.QueryDWORD(name, field))
        key.SetDWORD(name, fallback);
}

}  // namespace

CSettings::CSettings() = default;

void CSettings::SetCaptureSetup(CCaptureSetup* setup) { InstalledCaptureSetup().store(setup); }

CCaptureSetup& CSettings::Capture()
{
    static CCaptureSetup none;
    // Capture falls back to a static CCaptureSetup whose methods do nothing, so callers never see
    // null.
    CCaptureSetup* setup = InstalledCaptureSetup().load();
    return setup ? *setup : none;
}

std::atomic<int>& CSettings::AutoOffSeconds()
{
    static std::atomic<int> seconds{0};
    return seconds;
}

void CSettings::AddGUIStatus(DWORD bits)
{
    // Logs the mask as it was before the change.
    DebugPrint(L"[TRAVEK] [AddGUIStatus] [%d] [%d]\n", static_cast<int>(guiStatus_), static_cast<int>(bits));
    // The mask is atomic, so this OR is one read-modify-write and cannot lose a bit set by another
    // thread.
    guiStatus_ |= bits;
}

void CSettings::RemoveGUIStatus(DWORD bits)
{
    DebugPrint(L"[TRAVEK] [RemoveGUIStatus] [%d] [%d]\n", static_cast<int>(guiStatus_), static_cast<int>(bits));
    guiStatus_ &= ~bits;
}

void CSettings::ChangeGUIStatus(DWORD add, DWORD remove)
{
    // Add runs before remove, so a bit named in both ends up cleared: ChangeGUIStatus(0x2, 0x2)
    // leaves camera off.
    AddGUIStatus(add);
    RemoveGUIStatus(remove);
}

void CSettings::SetNoticeStatus(BOOL on)
{
    if (on) {
        AddGUIStatus(GUI_STATUS_NOTICE);
        SetTimer(GetHwnd(), TM_CLEAR_GUI_STATUS, kNoticeMilliseconds, nullptr);
    } else {
        // Turning off only stops the timer; the notice bit stays until something removes it.
        KillTimer(GetHwnd(), TM_CLEAR_GUI_STATUS);
    }
}

DWORD CSettings::GetActiveGUIStatus() const
{
    // Ranked from highest priority: the settings screen wins over the camera, and so on. The
    // thumbnail entry holds two bits and is returned whole. With the mask 0x880, the result is
    // 0x4080, not 0x80. Start, popup, notice and capturing never rank.
    static constexpr DWORD kOrder[] = {
        GUI_STATUS_SETTING,       GUI_STATUS_CAMERA,       GUI_STATUS_CAMCORDER,
        GUI_STATUS_REVIEW_SINGLE, GUI_STATUS_REVIEW_MOVIE, GUI_STATUS_THUMBNAIL_FROM_CAMERA | GUI_STATUS_THUMBNAIL,
        GUI_STATUS_VIEWER,        GUI_STATUS_REVIEW_MULTI,
    };
    for (DWORD bits : kOrder) {
        if (guiStatus_ & bits)
            return bits;
    }
    return 0;
}

int CSettings::GetScreenSetting(int number) const
{
    // Only 1 to 10 are valid; slot 0 of the 11-entry array is never touched.
    return number >= 1 && number <= 10 ? screenSettings_[number] : 0;
}

void CSettings::SetScreenSetting(int number, int value)
{
    if (number >= 1 && number <= 10)
        screenSettings_[number] = value;
}

void CSettings::SetCurrentCommand(DWORD command)
{
    currentCommand_ = command;
    // The family is the command's high 16 bits: 0x00030012 gives family 3.
    currentCommandFamily_ = command >> 16;
}

void CSettings::SetAutoOffMode(int mode)
{
    autoOffMode_ = mode;
    // Reads the shared countdown first, so an unknown mode writes the same seconds back.
    AutoOffSeconds() = SecondsOfAutoOffMode(mode, AutoOffSeconds().load());
}

void CSettings::SetUseGPS(BOOL on)
{
    if (on) {
        Capture().OpenGPS();
        // State 2 marks the GPS device as opened.
        gpsState_ = 2;
        gpsOn_ = static_cast<BYTE>(on);
    } else {
        Capture().CloseGPS();
        gpsState_ = 0;
        gpsOn_ = 0;
    }
}

void CSettings::SignalStart(DWORD run)
{
    // Run is written and flushed before the event fires, so a listener woken by the event can
    // already read it.
    WriteDword(HKEY_CURRENT_USER, kCameraStateKey, L"Run", run);
    ClearSleepSoon();
    SignalNamedEvent(kStartEventName);
}

void CSettings::SignalEnd()
{
    ClearSleepSoon();
    SignalNamedEvent(kEndEventName);
}

void CSettings::ClearSleepSoon() { WriteDword(HKEY_LOCAL_MACHINE, kKeypadStateKey, L"SleepSoon", 0); }

void CSettings::SetVolumeMute(BOOL restore)
{
    static constexpr const WCHAR* kVolumeKey = L"\\ControlPanel\\Volume";
    // Restore writes back only saved values that are nonzero; a volume that was already 0 or could
    // not be read stays as it is.
    if (restore) {
        if (savedKeyVolume_)
            RegistrySetDWORD(HKEY_CURRENT_USER, kVolumeKey, L"Key", savedKeyVolume_);
        if (savedScreenVolume_)
            RegistrySetDWORD(HKEY_CURRENT_USER, kVolumeKey, L"Screen", savedScreenVolume_);
        return;
    }
    // Clears the saved values first, so a value that cannot be read counts as 0 and is neither
    // muted nor restored later.
    savedKeyVolume_ = 0;
    savedScreenVolume_ = 0;
    RegistryGetDWORD(HKEY_CURRENT_USER, kVolumeKey, L"Key", &savedKeyVolume_);
    RegistryGetDWORD(HKEY_CURRENT_USER, kVolumeKey, L"Screen", &savedScreenVolume_);
    if (savedKeyVolume_)
        RegistrySetDWORD(HKEY_CURRENT_USER, kVolumeKey, L"Key", 0);
    if (savedScreenVolume_)
        RegistrySetDWORD(HKEY_CURRENT_USER, kVolumeKey, L"Screen", 0);
}

LPCWSTR CSettings::FindMuiFile()
{
    // The system language's library first, in the Windows folder; else the
    // first library there.
    muiFile_[0] = 0;
    WCHAR windows[MAX_PATH] = {};
    if (!SHGetSpecialFolderPath(nullptr, windows, CSIDL_WINDOWS, FALSE))
        return muiFile_;
    WCHAR name[MAX_PATH];
    // The low 16 bits of the LCID go in as four hex digits, so 0x0407 gives LumOCR.exe.0407.mui.
    std::swprintf(name, MAX_PATH, L"LumOCR.exe.%04x.mui", static_cast<unsigned>(GetSystemDefaultLCID() & 0xFFFF));
    WCHAR path[MAX_PATH];
    std::swprintf(path, MAX_PATH, L"%ls\\%ls", windows, name);
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        std::wcscpy(muiFile_, name);
        return muiFile_;
    }
    // The fallback takes whichever match FindFirstFileW returns first.
    std::swprintf(path, MAX_PATH, L"%ls\\LumOCR.exe.*.mui", windows);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path, &found);
    if (find != INVALID_HANDLE_VALUE) {
        std::wcscpy(muiFile_, found.cFileName);
        FindClose(find);
    }
    return muiFile_;
}

int CSettings::GetDefaultOcrLanguage()
{
    // The file is searched on every call, so this touches the file system each time.
    LPCWSTR file = FindMuiFile();
    static constexpr WCHAR kPrefix[] = L"LumOCR.exe.";
    const std::size_t prefix = std::wcslen(kPrefix);
    if (std::wcslen(file) <= prefix)
        return 0;
    unsigned lcid = 0;
    // %x stops at the dot, so "LumOCR.exe.0407.mui" gives 0x407. Masked with 0x1FF that is 7,
    // which maps to index 1.
    if (std::swscanf(file + prefix, L"%x", &lcid) != 1)
        return 0;
    return LanguageIndexOfPrimary(lcid & 0x1FF);
}

void CSettings::LoadLaunchParameters()
{
    // The record is zeroed so any value missing from the registry reads as 0.
    launch_ = {};
    CRegistryKey key;
    if (key.Create(HKEY_CURRENT_USER, kLaunchParametersKey)) {
        key.QueryDWORD(L"Mode", launch_.mode);
        key.QueryString(L"FileName", launch_.fileName, sizeof(launch_.fileName));
        key.QueryString(L"DefaultDir", launch_.defaultDir, sizeof(launch_.defaultDir));
        key.QueryDWORD(L"UserVideoTime", launch_.userVideoTime);
        key.QueryDWORD(L"Width", launch_.width);
        key.QueryDWORD(L"Height", launch_.height);
        key.QueryDWORD(L"QualitySetting", launch_.qualitySetting);
        key.QueryDWORD(L"VideoType", launch_.videoType);
        key.QueryDWORD(L"AudioEnabled", launch_.audioEnabled);
    }
    key.Close();
    // Mode 1 always records without audio, whatever AudioEnabled says.
    if (launch_.mode == 1)
        launch_.audioEnabled = 0;
    // Set even when the key could not be opened.
    launchedByOther_ = TRUE;
    const int quality = QualityOfSetting(launch_.qualitySetting);
    if (launch_.mode != 0) {
        DebugPrint(L"VOR Mode is Camcorder !!!\r\n");
        mode_ = 1;
        CCaptureSetup& camcorder = Capture();
        // For MMS (video type 2), selector 0 gets 6 and selector 1 gets the size from the width.
        // Otherwise selector 0 gets that size and selector 1 gets 7.
        const bool mms = launch_.videoType == 2;
        camcorder.SelectSizeMode(mms ? 1 : 0);
        const int size = VideoSizeIndexOfWidth(launch_.width);
        camcorder.SetVideoSize(0, mms ? 6 : size, 0);
        camcorder.SetVideoSize(1, mms ? size : 7, 0);
        camcorder.SetStreamOption(static_cast<DWORD>(quality));
        recordWithoutSound_ = launch_.audioEnabled == 0 ? 1 : 0;
    } else {
        DebugPrint(L"VOR Mode is Camera !!!\r\n");
        mode_ = 0;
        CCaptureSetup& camera = Capture();
        camera.SetShotMode(0, 1);
        camera.SetShotModeSize(0, CameraSizeIndexOfWidth(launch_.width), 0);
        camera.SetCaptureOption(quality, 0);
    }
}

void CSettings::Load(LPCWSTR commandLine)
{
    DebugPrint(L"\r\n[LumOCR] ");
    plat::DebugLine(L"CSettings::Load");
    // The match is exact and case-sensitive. The launch parameters go to the capture first, and
    // the defaults below then apply to the same capture.
    if (commandLine && std::wcscmp(commandLine, L"VOR") == 0)
        LoadLaunchParameters();
    mode_ = 0;

    CCaptureSetup& capture = Capture();
    capture.SetShotMode(0, 0);
    capture.SetShotModeSize(4, 0x6660, 0);  // size 0 for shot mode 0, size 6 for modes 1 to 3
    capture.SetCaptureOption(0, 0);
    capture.SelectSizeMode(0);
    capture.SetVideoSize(2, 0x76, 0);  // normal 320 x 240, MMS 176 x 144
    capture.SetStreamOption(0);
    capture.SetPictureSettings({.iso = 0, .metering = 2, .contrast = 3, .saturation = 0, .sharpness = 3, .wdr = 0});
    capture.SetShutterSound(0);

    SetAutoOffMode(2);
    reviewSwitch_ = TRUE;
    SetScreenSetting(1, 1);
    noticeAtStart_ = 1;
    SetScreenSetting(3, 0);
    SetScreenSetting(4, 0);

    CFileControl* files = CFileControl::GetInstance();
    // Prefers storage type 1 and falls back to 0 when its path is not a directory.
    files->SetStorageType(1);
    if (!files->IsDirectory(files->GetStoragePath()))
        files->SetStorageType(0);

    gpsOn_ = 0;
    SetScreenSetting(5, 1);
    SetScreenSetting(6, 0);
    capture.SetWidePreview(0);
    gpsState_ = gpsOn_ && mode_ == 0 ? 2 : 0;
    if (noticeAtStart_)
        AddGUIStatus(GUI_STATUS_NOTICE);
    recordWithoutSound_ = 0;
    // Picks the camera or camcorder bit from mode_ as it stands here, after the reset to 0 above.
    AddGUIStatus(mode_ == 0 ? GUI_STATUS_CAMERA : GUI_STATUS_CAMCORDER);
    SetScreenSetting(10, -1);

    capture.WriteSensorID(0);
    SignalStart(1);
    ClearSleepSoon();
    plat::DebugLine(L"CSettings::Load end");
}

void CSettings::LoadOcrOptions(OcrOptions& options)
{
    // Missing options are written with their defaults by LoadOption and then queried again, so
    // each field ends up holding the registry's value whether or not it existed before.
    CRegistryKey::SharedUse key;
    key->Create(HKEY_CURRENT_USER, kOcrOptionsKey);
    LoadOption(*key, L"EnableAutoFocus", options.enableAutoFocus, 1);
    // GetDefaultOcrLanguage runs even when SelectedLanguage is already stored, because the
    // argument is evaluated first.
    LoadOption(*key, L"SelectedLanguage", options.selectedLanguage, static_cast<DWORD>(GetDefaultOcrLanguage()));
    LoadOption(*key, L"EnableAutoSave", options.enableAutoSave, 1);
    key->QueryDWORD(L"EnableAutoFocus", options.enableAutoFocus);
    key->QueryDWORD(L"SelectedLanguage", options.selectedLanguage);
    key->QueryDWORD(L"EnableAutoSave", options.enableAutoSave);
    // BCROCR_MODE gets the same treatment inline, with a default of 1.
    if (!key->QueryDWORD(L"BCROCR_MODE", options.bcrOcrMode)) {
        key->SetDWORD(L"BCROCR_MODE", DWORD{1});
        key->QueryDWORD(L"BCROCR_MODE", options.bcrOcrMode);
    }
    CRegistryKey::Flush(HKEY_CURRENT_USER);
    // Always 1, whatever the registry holds.
    options.singleMultiMode = 1;
}
