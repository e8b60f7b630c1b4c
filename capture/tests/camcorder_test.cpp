// Recording through the capture graph control and the camcorder control, on
// the virtual clock: the commands the graph's reports become, the recorded
// time, the limits and a failed write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app_messages.h"
#include "camcorder_test_support.h"
#include "camcorder_control.h"
#include "camera_control.h"
#include "dshow_control.h"
#include "file_control.h"
#include "plat/dshow_camcorder.h"
#include "plat/file.h"
#include "plat/nled.h"
#include "plat/registry.h"
#include "plat/utf.h"
#include "settings.h"

namespace fs = std::filesystem;

using camcorder_test::CamcorderFixture;

TEST_F(CamcorderFixture, StartPauseResumeStopReportAndCountOnlyTheRecordedTime)
{
    // OpenCamcorder hands back the graph control already built for recording; before any start it
    // reports stream control state 3 and no recorded time.
    CDShowControl* c = OpenCamcorder();
    EXPECT_EQ(c->GetStreamControlState(), 3u);
    EXPECT_EQ(c->GetRecordedSeconds(), 0);

    // The whole sequence reuses one file name, so each later check on time and state refers to
    // this single recording.
    ASSERT_EQ(c->StartRecording(L"\\rec.3gp"), S_OK);
    EXPECT_TRUE(c->IsRecording());
    // Events are read only after the virtual clock advances, because the commands come from the
    // graph's reports; 100 ms is enough here for CMD_RECORDING_STARTED to be posted.
    Advance(100);
    EXPECT_EQ(Events(), (std::vector<DWORD>{CMD_RECORDING_STARTED}));
    // A second start while recording changes nothing.
    EXPECT_EQ(c->StartRecording(L"\\other.3gp"), S_OK);
    // The first name is kept. The test's last line checks the host for other.3gp and finds none,
    // so the second name was never used.
    EXPECT_STREQ(c->GetRecordFile(), L"\\rec.3gp");
    Advance(2000);
    // 0.1 s plus 2 s gives 2.1 s of recording, which GetRecordedSeconds reports as 2 whole
    // seconds.
    EXPECT_EQ(c->GetRecordedSeconds(), 2);

    ASSERT_EQ(c->PauseRecording(), S_OK);
    Advance(50);
    // Each Events call returns only the commands posted since the previous call, so the pause's
    // list holds nothing but CMD_RECORDING_PAUSED.
    EXPECT_EQ(Events(), (std::vector<DWORD>{CMD_RECORDING_PAUSED}));
    // Once the pause has been reported, the stream control state is 6.
    EXPECT_EQ(c->GetStreamControlState(), 6u);
    Advance(3000);
    EXPECT_EQ(c->GetRecordedSeconds(), 2);  // constant while paused
    c->PauseRecording();                    // in state 6: nothing
    EXPECT_EQ(c->GetStreamControlState(), 6u);
    // The repeated pause posts no command, so nothing has arrived since the last read.
    EXPECT_TRUE(Events().empty());

    ASSERT_EQ(c->ResumeRecording(), S_OK);
    Advance(100);
    // A resume is reported with the same command as the first start, but the state becomes 7, not
    // 3.
    EXPECT_EQ(Events(), (std::vector<DWORD>{CMD_RECORDING_STARTED}));
    EXPECT_EQ(c->GetStreamControlState(), 7u);
    c->ResumeRecording();  // outside state 6: nothing
    EXPECT_EQ(c->GetStreamControlState(), 7u);
    Advance(1500);
    // 2.1 s before the pause and 1.6 s after it; the 3 s paused are left out.
    EXPECT_EQ(c->GetRecordedSeconds(), 3);

    // StopRecording clears IsRecording at once, before the stop is reported.
    ASSERT_EQ(c->StopRecording(), S_OK);
    EXPECT_FALSE(c->IsRecording());
    Advance(100);
    EXPECT_EQ(Events(), (std::vector<DWORD>{CMD_RECORDING_STOPED}));
    // Once the stop has been reported, the state is 8; a pause in that state is ignored, like the
    // one in state 6.
    EXPECT_EQ(c->GetStreamControlState(), 8u);
    c->PauseRecording();  // in state 8: nothing
    EXPECT_EQ(c->GetStreamControlState(), 8u);
    // More than 1000 bytes shows that samples were written during the 3.6 s recorded.
    EXPECT_GT(fs::file_size(HostPath(L"rec.3gp")), 1000u);
    EXPECT_FALSE(fs::exists(HostPath(L"other.3gp")));
}

// StartRecording refuses a 260-character path, made of one backslash, 255 letters and a
// 4-character extension, before the state, the posted commands or the multiplexer change.
TEST_F(CamcorderFixture, ANameOf260CharactersFailsBeforeAnyFileIsMade)
{
    CDShowControl* c = OpenCamcorder();
    const std::wstring name = L"\\" + std::wstring(255, L'a') + L".3gp";
    // The length is asserted so the case cannot drift: 1 + 255 + 4 = 260.
    ASSERT_EQ(name.size(), 260u);
    EXPECT_TRUE(FAILED(c->StartRecording(name.c_str())));
    EXPECT_FALSE(c->IsRecording());
    EXPECT_EQ(c->GetStreamControlState(), 3u);
    Advance(500);
    EXPECT_TRUE(Events().empty());
    LPOLESTR named = nullptr;
    ComPtr<IBaseFilter> mux;
    // The multiplexer is found by its filter name and queried for IFileSinkFilter, to see whether
    // any file was ever set on it.
    ASSERT_EQ(Graph()->FindFilterByName(L"Mux Filter", mux.GetAddressOf()), S_OK);
    ComPtr<IFileSinkFilter> sink;
    ASSERT_EQ(mux.As(&sink), S_OK);
    EXPECT_TRUE(FAILED(sink->GetCurFile(&named, nullptr)));  // the multiplexer was never named
}

// Each case writes the MMS maximum, selects size mode 1 and only then opens the graph, so the
// limit in force comes from that case's setting.
TEST_F(CamcorderFixture, TheMmsLimitEndsTheRecordingAndAZeroLimitArmsNothing)
{
    struct Case {
        const char* what;
        DWORD maxSizeBytes;  // the MMS setting; the limit is this in KB less 10
        bool stopsByItself;
    } cases[] = {{"8 KB", 18 * 1024, true}, {"0 KB", 5 * 1024, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"Software\\Velmora\\MMS\\Settings", L"Max Size", k.maxSizeBytes);
        CCamcorderControl::GetInstance()->SelectSizeMode(1);
        CDShowControl* c = OpenCamcorder();
        ASSERT_EQ(c->StartRecording(L"\\mms.3gp"), S_OK);
        Advance(4000);
        const std::vector<DWORD> posted = Events();
        // The stop must come from the limit alone, since the test itself never calls
        // StopRecording.
        EXPECT_EQ(std::count(posted.begin(), posted.end(), CMD_RECORDING_STOPED), k.stopsByItself ? 1 : 0);
        EXPECT_EQ(c->IsRecording(), !k.stopsByItself);
        if (k.stopsByItself) {
            // The file stays within the 8 KB limit, 8192 bytes.
            EXPECT_LE(fs::file_size(HostPath(L"mms.3gp")), 8u * 1024u);
        }
        // The graph is closed and the file removed between cases, so the second case starts
        // without either.
        CloseCamcorder();
        fs::remove(HostPath(L"mms.3gp"));
    }
}

// A limit of 1 s is armed by SetLimitRecording after the start; 3 s of clock must still bring
// exactly one stop command.
TEST_F(CamcorderFixture, ATimeLimitStopsTheRecordingOnce)
{
    CDShowControl* c = OpenCamcorder();
    c->TimeLimitRecording(1);
    ASSERT_EQ(c->StartRecording(L"\\timed.3gp"), S_OK);
    ASSERT_EQ(c->SetLimitRecording(), S_OK);
    Advance(3000);
    const std::vector<DWORD> posted = Events();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), CMD_RECORDING_STOPED), 1);
    EXPECT_FALSE(c->IsRecording());
}

TEST_F(CamcorderFixture, AFailedWriteIsReportedAndKeepsWhatWasWritten)
{
    CDShowControl* c = OpenCamcorder();
    // Writes to the multiplexer fail after 12000; the failure is reset with -1 before the file is
    // checked.
    plat::FailMuxWritesAfter(12000);
    ASSERT_EQ(c->StartRecording(L"\\cut.3gp"), S_OK);
    Advance(3000);
    const std::vector<DWORD> posted = Events();
    // The failed write is reported once with CMD_RECORDING_ERROR_WRITE, not once per failing
    // write.
    EXPECT_EQ(std::count(posted.begin(), posted.end(), CMD_RECORDING_ERROR_WRITE), 1);
    plat::FailMuxWritesAfter(-1);
    // What was written before the failure stays in the file, so its size is above zero.
    EXPECT_GT(fs::file_size(HostPath(L"cut.3gp")), 0u);
}

// Setting camcorder mode while already in it rebuilds the graph instead of returning early.
TEST_F(CamcorderFixture, CamcorderToCamcorderRebuildsWithAFreshMultiplexer)
{
    CDShowControl* c = OpenCamcorder();
    ASSERT_EQ(c->StartRecording(L"\\first.3gp"), S_OK);
    Advance(500);
    ASSERT_EQ(c->SetMode(CAPTURE_MODE_CAMCORDER), S_OK);
    // The rebuild ends the recording; the next one starts afresh.
    EXPECT_FALSE(c->IsRecording());
    EXPECT_EQ(c->GetStreamControlState(), 3u);
    // Filters lists the rebuilt graph's filters in this order, with a single Mux Filter.
    EXPECT_EQ(Filters(), (std::vector<std::wstring>{L"Video Capture Source", L"Smart Tee", L"Video Renderer",
                                                     L"Mux Filter", L"Video Encoder Filter", L"Audio Capture Source",
                                                     L"Audio Encoder Filter"}));
    ASSERT_EQ(c->SetMode(CAPTURE_MODE_CAMERA), S_OK);
    // Camera mode drops the Smart Tee, the multiplexer, both encoders and the audio source, and
    // adds the Still Frame filter.
    EXPECT_EQ(Filters(), (std::vector<std::wstring>{L"Video Capture Source", L"Video Renderer", L"Still Frame"}));
}

TEST_F(CamcorderFixture, EnteringCameraModeLeavesTheCamcorderForTheCameraAtTheShotModesSize)
{
    // The camera slot is given a 1280 x 960 still and a 320 x 240 preview, so the later change of
    // preview to 640 x 480 can be seen.
    OpenCamcorder()->SetStreamConfig(window_, 0, CAPTURE_MODE_CAMERA, RESOLUTION_1280_960, RESOLUTION_320_240, 0);
    CSettings* settings = CSettings::GetInstance();
    // The settings are put into mode 1 with the camcorder GUI status, giving EnterCameraMode a
    // camcorder to leave.
    settings->SetMode(1);
    settings->ChangeGUIStatus(GUI_STATUS_CAMCORDER, GUI_STATUS_CAMERA);
    CCameraControl* camera = CCameraControl::GetInstance();
    camera->SetShotModeSize(4, 0x0040, 0);  // the multishot's size: 640 x 480
    // Index 4 sets the packed sizes of all shot modes; in 0x0040, shot mode 1's nibble is 4, and
    // selecting mode 1 makes that size the camera preview.
    camera->SetShotMode(1, 0);
    // EnterCameraMode returns 1, switches the settings to mode 0 with the camera status and
    // rebuilds the graph for the camera.
    EXPECT_EQ(camera->EnterCameraMode(), 1);
    EXPECT_TRUE(settings->IsGUIStatus(GUI_STATUS_CAMERA));
    EXPECT_FALSE(settings->IsGUIStatus(GUI_STATUS_CAMCORDER));
    EXPECT_EQ(settings->GetMode(), 0);
    CDShowControl* graph = CDShowControl::GetInstance();
    EXPECT_EQ(graph->GetMode(), CAPTURE_MODE_CAMERA);
    EXPECT_EQ(Filters(), (std::vector<std::wstring>{L"Video Capture Source", L"Video Renderer", L"Still Frame"}));
    EXPECT_EQ(graph->GetStreamConfig(CAPTURE_MODE_CAMERA).previewResolution, RESOLUTION_640_480);
    EXPECT_EQ(camera->GetShotMode(), 1);
}

TEST_F(CamcorderFixture, NamingTheFileAloneStartsNoRecording)
{
    CDShowControl* c = OpenCamcorder();
    ComPtr<IBaseFilter> mux;
    ASSERT_EQ(Graph()->FindFilterByName(L"Mux Filter", mux.GetAddressOf()), S_OK);
    ComPtr<IFileSinkFilter> sink;
    ASSERT_EQ(mux.As(&sink), S_OK);
    // Reads the name set on the multiplexer's file sink, returns an empty string when there is
    // none, and frees the COM-allocated name with CoTaskMemFree.
    auto named = [&] {
        LPOLESTR name = nullptr;
        if (FAILED(sink->GetCurFile(&name, nullptr)) || !name)
            return std::wstring();
        std::wstring copy = name;
        CoTaskMemFree(name);
        return copy;
    };
    // SetVideoFileName names both the multiplexer and the record file, yet the state stays at 3
    // and nothing starts.
    ASSERT_EQ(c->SetVideoFileName(L"\\named.3gp"), S_OK);
    EXPECT_EQ(named(), L"\\named.3gp");
    EXPECT_STREQ(c->GetRecordFile(), L"\\named.3gp");
    EXPECT_FALSE(c->IsRecording());
    EXPECT_EQ(c->GetStreamControlState(), 3u);
    // Too long a name changes nothing.
    const std::wstring tooLong = L"\\" + std::wstring(255, L'a') + L".3gp";
    // A refused name leaves both the multiplexer's name and the record file as they were.
    EXPECT_TRUE(FAILED(c->SetVideoFileName(tooLong.c_str())));
    EXPECT_EQ(named(), L"\\named.3gp");
    EXPECT_STREQ(c->GetRecordFile(), L"\\named.3gp");
    Advance(500);
    EXPECT_TRUE(Events().empty());
    // The registry profile tree is rewritten for each case, and each case checks which properties
    // SetVideoProperty writes into a DMO-wrapped video encoder, read back through IPropertyBag.
    EXPECT_FALSE(fs::exists(HostPath(L"named.3gp"))) << "no sample reached the multiplexer";
}

TEST_F(CamcorderFixture, TheSecondVideoProfileGoesIntoTheEncoderUpToItsFirstBadProperty)
{
    const std::wstring profiles = L"SOFTWARE\\Microsoft\\Pictures\\Camera\\OEM\\VideoProfile";
    const std::wstring properties = profiles + L"\\2\\VideoEncoderProperty";
    // An empty text deletes the value.
    auto setName = [](const std::wstring& key, const std::wstring& text) {
        HKEY opened = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, 0, nullptr, &opened, nullptr),
                  ERROR_SUCCESS);
        if (text.empty())
            RegDeleteValueW(opened, L"VideoPropertyName");
        else
            RegSetValueExW(opened, L"VideoPropertyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
        RegCloseKey(opened);
    };
    struct Property {
        std::wstring name;  // empty: the property has no name
        DWORD value;
    };
    struct Case {
        const char* what;
        DWORD optionNum;
        std::vector<Property> props;
        bool ok;
        std::vector<std::wstring> written;
    };
    // In each case, written lists the names the encoder must hold afterwards; a nameless property
    // stops the writing, so Quantizer after it is missing, and a 257-character name fails outright
    // rather than being shortened.
    const Case cases[] = {
        {"both written", 2, {{L"IFrameInterval", 30}, {L"Quantizer", 7}}, true, {L"IFrameInterval", L"Quantizer"}},
        {"a property without a name stops the rest", 3, {{L"IFrameInterval", 30}, {L"", 1}, {L"Quantizer", 7}},
         false, {L"IFrameInterval"}},
        {"a name too long is not cut", 2, {{std::wstring(257, L'n'), 1}, {L"Quantizer", 7}}, false, {}},
        {"no second profile", 1, {{L"IFrameInterval", 30}}, false, {}},
    };
    CDShowControl* c = CDShowControl::GetInstance();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // OptionNum is the profile count; the properties always sit under profile 2 and are
        // numbered from 1.
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, profiles.c_str(), L"OptionNum", k.optionNum);
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, properties.c_str(), L"PropertyNum", static_cast<DWORD>(k.props.size()));
        for (size_t i = 0; i < k.props.size(); ++i) {
            const std::wstring key = properties + L"\\" + std::to_wstring(i + 1);
            setName(key, k.props[i].name);
            RegistrySetDWORD(HKEY_LOCAL_MACHINE, key.c_str(), L"VidoepropertyValue", k.props[i].value);
        }
        // Both getters read back what was just written, so the registry setup is checked before
        // the encoder is involved.
        EXPECT_EQ(c->GetNumberOfOEMVideoProfile(), k.optionNum);
        EXPECT_EQ(c->GetNumberOfVideoEncProperty(2), k.props.size());

        ComPtr<IBaseFilter> encoder;
        ASSERT_EQ(CoCreateInstance(CLSID_DMOWrapperFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(encoder.GetAddressOf())),
                  S_OK);
        ComPtr<IDMOWrapperFilter> wrapper;
        ASSERT_EQ(encoder.As(&wrapper), S_OK);
        // The wrapper must be initialised with the video encoder DMO in its category before any
        // property can be set on it.
        ASSERT_EQ(wrapper->Init(CLSID_VideoEncoderDmo, DMOCATEGORY_VIDEO_ENCODER), S_OK);
        EXPECT_EQ(SUCCEEDED(c->SetVideoProperty(encoder.Get())), k.ok);

        ComPtr<IPropertyBag> bag;
        ASSERT_EQ(encoder.As(&bag), S_OK);
        for (const Property& p : k.props) {
            // A nameless property cannot be read back by name, so it is skipped.
            if (p.name.empty())
                continue;
            VARIANT read;
            VariantInit(&read);
            const bool written = std::find(k.written.begin(), k.written.end(), p.name) != k.written.end();
            // A property must be readable exactly when it is expected to be written; on failure
            // its name is printed in UTF-8.
            ASSERT_EQ(SUCCEEDED(bag->Read(p.name.c_str(), &read, nullptr)), written) << plat::ToUtf8(p.name);
            if (written) {
                // Written values come back as 32-bit integers equal to the registry DWORD.
                EXPECT_EQ(read.vt, VT_I4);
                EXPECT_EQ(read.lVal, static_cast<LONG>(p.value));
            }
            VariantClear(&read);
        }
    }
}

// ---- the camcorder control ---------------------------------------------------------

TEST_F(CamcorderFixture, EachOperationActsOnlyFromItsStates)
{
    enum Op { kStart, kStop, kPause, kResume };
    // Each case sets the state from, runs one operation and expects the state to and the LED mode.
    // In these cases start acts from 1, stop from 4 or 64, pause from 4 and resume from 64; every
    // other state is left unchanged and the LED untouched.
    struct Case {
        DWORD from;
        Op op;
        DWORD to;
        int led;  // the recording LED's mode after the call: -1 untouched, 0 off, 1 on, 2 blinking
    } cases[] = {
        {1, kStart, 2, 1},   {4, kStart, 4, -1},  {16, kStart, 16, -1}, {4, kStop, 8, 0},   {64, kStop, 8, 0},
        {1, kStop, 1, -1},   {32, kStop, 32, -1}, {4, kPause, 32, 2},   {64, kPause, 64, -1}, {64, kResume, 2, 1},
        {4, kResume, 4, -1}, {2, kResume, 2, -1},
    };
    CCamcorderControl* camcorder = CCamcorderControl::GetInstance();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "from " << k.from << " op " << k.op);
        // LEDs are reset before each case, so an LED the operation did not touch reads as no
        // setting, -1.
        plat::ResetLeds();
        camcorder->SetState(k.from);
        switch (k.op) {
        // Only the start runs inside WhileClockRuns; the other operations are called directly.
        case kStart: WhileClockRuns([camcorder] { camcorder->StartRecording(); }); break;
        case kStop: camcorder->StopRecording(); break;
        case kPause: camcorder->PauseRecording(); break;
        case kResume: camcorder->ResumeRecording(); break;
        }
        EXPECT_EQ(camcorder->GetState(), k.to);
        // LedSettings(8) holds nothing when LED 8 was never set, which is shown as -1.
        const auto led = plat::LedSettings(8);
        EXPECT_EQ(led ? static_cast<int>(led->OffOnBlink) : -1, k.led);
    }
}

TEST_F(CamcorderFixture, RecordingsTakeTheNextFreeVideoName)
{
    StartCamera();
    CCamcorderControl* camcorder = CCamcorderControl::GetInstance();
    // EnterCamcorderMode must return 1 and leave the graph in camcorder mode before any name is
    // chosen.
    ASSERT_EQ(camcorder->EnterCamcorderMode(), 1);
    ASSERT_EQ(CDShowControl::GetInstance()->GetMode(), CAPTURE_MODE_CAMCORDER);
    // The next video name is taken already: it is skipped, never replaced.
    const fs::path taken =
        HostPath(std::wstring(CFileControl::GetInstance()->MakeDCFFolder(1)) + L"\\QVT0001.3gp");
    fs::create_directories(taken.parent_path());
    {
        std::FILE* f = std::fopen(taken.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("keep", f);
        std::fclose(f);
    }
    DWORD state = 0;
    // StartRecording returns RECORD_STATE_START_ASKED and leaves the chosen name in the graph
    // control's record file.
    WhileClockRuns([&] { state = camcorder->StartRecording(); });
    EXPECT_EQ(state, RECORD_STATE_START_ASKED);
    const std::wstring file = CDShowControl::GetInstance()->GetRecordFile();
    EXPECT_NE(file.find(L"QVT0002.3gp"), std::wstring::npos) << file.c_str();
    // The taken file still holds its 4 bytes, keep, so it was not overwritten.
    EXPECT_EQ(fs::file_size(taken), 4u);
}

TEST_F(CamcorderFixture, VideoSizesArePackedByMode)
{
    CCamcorderControl* camcorder = CCamcorderControl::GetInstance();
    // Mode 2 writes the packed value: 0x76 puts 6 in mode 0's low nibble and 7 in mode 1's high
    // nibble.
    camcorder->SetVideoSize(2, 0x76, 0);
    // Setting mode 1 to the 7 it already holds returns 1 and leaves the packed value at 0x76.
    EXPECT_EQ(camcorder->SetVideoSize(1, 7, 0), 1);
    EXPECT_EQ(camcorder->GetVideoSizeOf(2), 0x76);
    EXPECT_EQ(CDShowControl::GetInstance()->GetMode(), CAPTURE_MODE_NONE);  // no graph was touched
    struct Case {
        int mode;
        int size;
    } cases[] = {{0, 6}, {1, 7}, {2, 0x76}, {3, 6}, {-1, 6}};
    for (const Case& k : cases) EXPECT_EQ(camcorder->GetVideoSizeOf(k.mode), k.size) << k.mode;
    // Setting mode 0 to 4 replaces only the low nibble: 0x76 becomes 0x74.
    EXPECT_EQ(camcorder->SetVideoSize(0, 4, 0), 1);
    EXPECT_EQ(camcorder->GetVideoSizeOf(2), 0x74);
    // Mode 5 is refused with 0.
    EXPECT_EQ(camcorder->SetVideoSize(5, 4, 0), 0);
}

// Remaining capacity is the free space in MB less 10 MB, and goes negative below that: 20480 KB is
// 20 MB, giving 10, while 5120 KB gives -5 and 0 KB gives -10.
TEST_F(CamcorderFixture, RemainingCapacityKeepsTenMegabytes)
{
    struct Case {
        std::uint64_t freeKb;
        int megabytes;
    } cases[] = {{20480, 10}, {10240, 0}, {5120, -5}, {0, -10}};
    CFileControl::GetInstance()->SetStorageType(0);
    for (const Case& k : cases) {
        plat::SetFakeFreeSpace(k.freeKb * 1024);
        EXPECT_EQ(CCamcorderControl::GetInstance()->GetRemainingCapacity(), k.megabytes) << k.freeKb;
    }
    // nullopt ends the fake free space, so it does not carry into later tests.
    plat::SetFakeFreeSpace(std::nullopt);
}
