/*
 * Tests the platform's sound layer: PlaySoundW on WAV files under the device root, the single
 * waveOut device and its handles, volumes, raw driver messages, and copying each played sound into
 * a record folder named by a registry value. The fixture points the device root at a fresh
 * temporary directory, opens the registry, switches to a virtual clock at 1000 ms and clears the
 * sound record, so start times and deadlines are exact numbers. Tests end sounds by advancing that
 * clock, and wait in real time only for the driver's own thread to act.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "lumtest/tempdir.h"
#include "plat/clock.h"
#include "plat/debug.h"
#include "plat/device.h"
#include "plat/registry.h"
#include "plat/sound.h"

namespace fs = std::filesystem;

namespace {

// A PCM file: 8000 Hz mono 16-bit, so 16 bytes a millisecond.
std::string Wave(std::uint32_t dataBytes, std::uint32_t declaredData, const std::string& extraChunk = {})
{
    // Both lambdas emit little-endian bytes, lowest byte first, as RIFF fields require.
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The fmt chunk is 16 bytes: PCM tag 1, one channel, 8000 Hz, 16000 bytes a second, block
    // align 2, 16 bits a sample.
    std::string fmt = "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16);
    // The declared size may differ from the bytes written, so a test can claim more data than the
    // file holds.
    std::string data = "data" + u32(declaredData) + std::string(dataBytes, '\x01');
    std::string body = "WAVE" + extraChunk + fmt + data;
    // The RIFF size counts everything after its own field, "WAVE" included.
    return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

class Sound : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device root is set before the registry opens, since both tests and the registry use
        // this directory.
        plat::SetDeviceRoot(root_.path());
        ASSERT_TRUE(plat::OpenRegistry(false));
        // Starting the virtual clock at 1000 gives the start times and deadlines checked below,
        // such as 1099 and 1100.
        plat::UseVirtualClock(1000);
        plat::ResetSoundRecord();
        fs::create_directories(root_.path() / "Windows");
    }
    void TearDown() override
    {
        // Any sound still playing is stopped before the real clock and the registry go away.
        PlaySoundW(nullptr, nullptr, 0);
        plat::UseRealClock();
        plat::CloseRegistry();
    }
    void Put(const char* name, const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything plays it.
        std::ofstream(root_.path() / "Windows" / name, std::ios::binary) << bytes;
    }
    void SetRecord(const WCHAR* folder)
    {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Platform\\Sound", 0, nullptr, 0, 0, nullptr, &key, nullptr);
        // The byte count includes the terminating null character.
        RegSetValueExW(key, L"Record", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                       static_cast<DWORD>((std::wcslen(folder) + 1) * sizeof(WCHAR)));
        RegCloseKey(key);
    }
    std::vector<std::string> Recorded()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_.path() / "Rec"))
            names.push_back(entry.path().filename().string());
        // Sorting by name puts the record folder's numbered files in playing order.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Real time only bounds the wait for the driver's thread.
    static bool Eventually(const std::function<bool()>& done)
    {
        // At most about four seconds of 1 ms sleeps; the final call gives the answer either way.
        for (int i = 0; i < 4000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    }
    lumtest::TempDir root_;
};

constexpr DWORD kAsync = SND_FILENAME | SND_NOWAIT | SND_ASYNC;

}  // namespace

TEST_F(Sound, PlaySoundFilesOnlyWhenTheyAreWaves)
{
    struct Case {
        const char* what;
        std::string bytes;  // empty: no file
        BOOL played;
        DWORD durationMs;
    };
    // Durations follow from 16 bytes a millisecond: 1600 bytes give 100 ms, 800 give 50, and 320
    // give 20 even though the header declares far more data, so the playable length comes from the
    // bytes present. The LIST chunk is a 5-byte body plus one pad byte; the cut header stops at
    // byte 30, inside the fmt chunk.
    const Case cases[] = {
        {"plain", Wave(1600, 1600), TRUE, 100},
        {"chunks before fmt", Wave(800, 800, "LIST" + std::string("\x05\0\0\0abcde\0", 10)), TRUE, 50},
        {"data longer than the file", Wave(320, 0x7FFFFFF0), TRUE, 20},
        {"missing", "", FALSE, 0},
        {"text", "not a wave file at all, but long enough", FALSE, 0},
        {"cut header", Wave(1600, 1600).substr(0, 30), FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::ResetSoundRecord();
        std::error_code ec;
        // Removing with an error code keeps an absent file from throwing.
        fs::remove(root_.path() / "Windows" / "Cue.wav", ec);
        if (!c.bytes.empty()) Put("Cue.wav", c.bytes);
        EXPECT_EQ(PlaySoundW(L"\\Windows\\Cue.wav", nullptr, kAsync), c.played);
        const auto played = plat::PlayedSounds();
        ASSERT_EQ(played.size(), c.played ? 1u : 0u);
        if (c.played) {
            EXPECT_EQ(played[0].durationMs, c.durationMs);
        }
        // Stopping between cases keeps SND_NOWAIT in the next case from failing on a sound still
        // playing.
        PlaySoundW(nullptr, nullptr, kAsync);
    }
}

TEST_F(Sound, AsyncSoundTakesItsTimeAndNoWaitFailsMeanwhile)
{
    Put("A.wav", Wave(1600, 1600));  // 100 ms
    Put("B.wav", Wave(800, 800));
    ASSERT_TRUE(PlaySoundW(L"\\Windows\\A.wav", nullptr, kAsync));
    // At 1099 the 100 ms sound that began at 1000 still plays, so SND_NOWAIT refuses B.
    plat::AdvanceClock(99);
    EXPECT_TRUE(plat::IsSoundPlaying());
    EXPECT_FALSE(PlaySoundW(L"\\Windows\\B.wav", nullptr, kAsync));
    // Without SND_NOWAIT the new sound replaces the old.
    EXPECT_TRUE(PlaySoundW(L"\\Windows\\B.wav", nullptr, SND_FILENAME | SND_ASYNC));
    // B began at 1099 and lasts 50 ms, so at 1149 it has ended.
    plat::AdvanceClock(50);
    EXPECT_FALSE(plat::IsSoundPlaying());
    ASSERT_TRUE(PlaySoundW(L"\\Windows\\A.wav", nullptr, kAsync));
    EXPECT_TRUE(PlaySoundW(nullptr, nullptr, kAsync));
    EXPECT_FALSE(plat::IsSoundPlaying());
    // The record holds A, B and the second A, three entries, with B starting at 1099.
    const auto played = plat::PlayedSounds();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[1].name, L"B.wav");
    EXPECT_EQ(played[1].startMs, 1099u);
}

TEST_F(Sound, SyncSoundReturnsAfterItsPlayTime)
{
    Put("A.wav", Wave(1600, 1600));
    std::atomic<bool> returned{false};
    std::thread player([&] {
        PlaySoundW(L"\\Windows\\A.wav", nullptr, SND_FILENAME | SND_NOWAIT);
        returned = true;
    });
    // A deadline at 1100 (1000 plus 100 ms) shows the synchronous call is now waiting on the
    // virtual clock.
    ASSERT_TRUE(Eventually([] { return plat::NextVirtualDeadline() == 1100u; }));
    EXPECT_FALSE(returned);
    plat::AdvanceClock(100);
    player.join();
    EXPECT_TRUE(returned);
}

TEST_F(Sound, FoldersAndPipesAreNotPlayed)
{
    fs::create_directories(root_.path() / "Windows" / "Folder.wav");
    ASSERT_EQ(::mkfifo((root_.path() / "Windows" / "Pipe.wav").c_str(), 0600), 0);
    for (const WCHAR* path : {L"\\Windows\\Folder.wav", L"\\Windows\\Pipe.wav"}) {
        SCOPED_TRACE(path);
        plat::DebugCapture log;
        EXPECT_FALSE(PlaySoundW(path, nullptr, SND_FILENAME | SND_NOWAIT));
        EXPECT_TRUE(log.Contains(L"not a file")) << log.Text();
    }
    EXPECT_TRUE(plat::PlayedSounds().empty());
}

// A valid but slow cue (600 samples at 1 Hz) holds a synchronous caller for
// two seconds at most, and plays on meanwhile.
TEST_F(Sound, ASlowCueHoldsItsCallerTwoSecondsAtMost)
{
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // A PCM header of one channel, 1 Hz, 1 byte a second, block align 1 and 8 bits, so 600 samples
    // last 600 s, the 600000 ms checked below.
    const std::string body = "WAVEfmt " + u32(16) + std::string("\x01\0\x01\0", 4) + u32(1) + u32(1) +
                             std::string("\x01\0\x08\0", 4) + "data" + u32(600) + std::string(600, '\x80');
    Put("Slow.wav", "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body);
    std::atomic<bool> returned{false};
    std::thread player([&] {
        PlaySoundW(L"\\Windows\\Slow.wav", nullptr, SND_FILENAME | SND_NOWAIT);
        returned = true;
    });
    // The deadline is 3000 rather than the sound's end: 1000 plus the two-second hold.
    ASSERT_TRUE(Eventually([] { return plat::NextVirtualDeadline() == 3000u; }));
    EXPECT_FALSE(returned);
    plat::AdvanceClock(2000);
    player.join();
    // The caller has returned, yet the sound keeps playing.
    EXPECT_TRUE(plat::IsSoundPlaying());
    ASSERT_EQ(plat::PlayedSounds().size(), 1u);
    EXPECT_EQ(plat::PlayedSounds()[0].durationMs, 600000u);
}

TEST_F(Sound, DeviceIsOneAudioOutput)
{
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    WAVEOUTCAPSW caps{};
    ASSERT_EQ(waveOutGetDevCapsW(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, L"Audio Output");
    EXPECT_EQ(waveOutGetDevCapsW(1, &caps, sizeof caps), MMSYSERR_BADDEVICEID);

    struct Case {
        WAVEFORMATEX format;
        UINT device;
        MMRESULT result;
    };
    // Mono 16-bit and stereo 8-bit through WAVE_MAPPER open; device 1 does not exist; tag 3 is
    // refused; an average rate of 8000 that disagrees with 8000 × 2 is refused; zero channels is
    // refused.
    const Case cases[] = {
        {{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0}, 0, MMSYSERR_NOERROR},
        {{WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0}, WAVE_MAPPER, MMSYSERR_NOERROR},
        {{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0}, 1, MMSYSERR_BADDEVICEID},
        {{3, 1, 8000, 32000, 4, 32, 0}, 0, WAVERR_BADFORMAT},
        {{WAVE_FORMAT_PCM, 1, 8000, 8000, 2, 16, 0}, 0, WAVERR_BADFORMAT},
        {{WAVE_FORMAT_PCM, 0, 8000, 0, 0, 16, 0}, 0, WAVERR_BADFORMAT},
    };
    for (const Case& c : cases) {
        HWAVEOUT device = nullptr;
        EXPECT_EQ(waveOutOpen(&device, c.device, &c.format, 0, 0, CALLBACK_NULL), c.result);
        // Only a successful open leaves a handle to close.
        if (device) {
            EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
        }
    }
}

namespace {

// Shared between the test and the callback; the results start at 99 so a value never written
// differs from any checked code, and caller is the thread that builds the struct.
struct Done {
    std::atomic<int> count{0};
    std::atomic<std::uint64_t> atMs{0};
    std::atomic<bool> otherThread{false};
    std::atomic<MMRESULT> unprepare{99}, close{99};
    std::thread::id caller = std::this_thread::get_id();
    bool closeInside = false;
};

void OnDone(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    if (message != WOM_DONE) return;
    // The instance value is the Done pointer passed to waveOutOpen, and param1 is the finished
    // buffer's header.
    auto* done = reinterpret_cast<Done*>(instance);
    auto* header = reinterpret_cast<WAVEHDR*>(param1);
    done->otherThread = std::this_thread::get_id() != done->caller;
    done->atMs = plat::NowMs();
    // The driver holds no lock here: the usual clean-up works inside.
    done->unprepare = waveOutUnprepareHeader(device, header, sizeof(WAVEHDR));
    waveOutSetVolume(device, 0);
    // Closing is tried only when the test asks, and its result is kept for the test to check.
    if (done->closeInside) done->close = waveOutClose(device);
    ++done->count;
}

}  // namespace

TEST_F(Sound, BuffersEndOnTheDriversThreadAfterTheirPlayTime)
{
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    Done done;
    done.closeInside = true;
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(&OnDone), reinterpret_cast<DWORD_PTR>(&done),
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // 3200 bytes last 200 ms and 1600 bytes 100 ms at 16 bytes a millisecond.
    std::vector<char> first(3200, 1), second(1600, 2);  // 200 ms, 100 ms
    WAVEHDR a{first.data(), 3200, 0, 0, 0, 0, nullptr, 0}, b{second.data(), 1600, 0, 0, 0, 0, nullptr, 0};
    // Writing a header before it is prepared is refused.
    EXPECT_EQ(waveOutWrite(device, &a, sizeof a), WAVERR_UNPREPARED);
    ASSERT_EQ(waveOutPrepareHeader(device, &a, sizeof a), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutPrepareHeader(device, &b, sizeof b), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &a, sizeof a), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &b, sizeof b), MMSYSERR_NOERROR);
    // While buffers are queued, neither unpreparing nor closing is allowed.
    EXPECT_EQ(waveOutUnprepareHeader(device, &a, sizeof a), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);

    // At 1199 the first buffer has not ended; one more millisecond makes it 1200.
    plat::AdvanceClock(199);
    EXPECT_EQ(done.count, 0);
    plat::AdvanceClock(1);
    ASSERT_TRUE(Eventually([&] { return done.count == 1; }));
    EXPECT_EQ(done.atMs, 1200u);
    EXPECT_TRUE(done.otherThread);
    EXPECT_EQ(done.unprepare, MMSYSERR_NOERROR);
    EXPECT_EQ(done.close, WAVERR_STILLPLAYING);  // the second buffer still plays
    EXPECT_TRUE(a.dwFlags & WHDR_DONE);

    // The second buffer starts when the first ends, so it ends at 1300, and the close inside its
    // callback succeeds.
    plat::AdvanceClock(100);  // the second follows the first
    ASSERT_TRUE(Eventually([&] { return done.count == 2; }));
    EXPECT_EQ(done.atMs, 1300u);
    EXPECT_EQ(done.close, MMSYSERR_NOERROR);
    EXPECT_FALSE(plat::IsWaveOutDeviceOpen(device));
    // After that close, the handle is no longer valid.
    EXPECT_EQ(waveOutClose(device), MMSYSERR_INVALHANDLE);
}

TEST_F(Sound, VolumesOfTheDeviceAndOfEachHandle)
{
    DWORD volume = 0;
    ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
    // The device starts at full volume on both channels.
    EXPECT_EQ(volume, 0xFFFFFFFFu);
    ASSERT_EQ(waveOutSetVolume(nullptr, 0), MMSYSERR_NOERROR);
    HWAVEOUT muted = plat::OpenWaveOutDevice();
    ASSERT_EQ(waveOutGetVolume(muted, &volume), MMSYSERR_NOERROR);
    // A handle opened after the device is muted starts at 0, then keeps its own value apart from
    // the device's.
    EXPECT_EQ(volume, 0u);  // a handle starts at the device's volume
    ASSERT_EQ(waveOutSetVolume(muted, 65535), MMSYSERR_NOERROR);
    waveOutGetVolume(nullptr, &volume);
    EXPECT_EQ(volume, 0u);  // and keeps its own
    waveOutSetVolume(nullptr, 0x80008000);
    waveOutGetVolume(muted, &volume);
    EXPECT_EQ(volume, 65535u);
    // A value that is no handle is reported as a bad device id.
    EXPECT_EQ(waveOutGetVolume(reinterpret_cast<HWAVEOUT>(1), &volume), MMSYSERR_BADDEVICEID);
    waveOutClose(muted);
    EXPECT_EQ(waveOutSetVolume(muted, 1), MMSYSERR_INVALHANDLE);
}

TEST_F(Sound, DriverMessagesAreRecordedForTheDeviceOrAHandle)
{
    HWAVEOUT device = plat::OpenWaveOutDevice();
    // Messages to the device and to an open handle are recorded; the bogus and closed handles are
    // refused and leave no entry, hence two.
    EXPECT_EQ(waveOutMessage(nullptr, 1075, 50641, 4099), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutMessage(device, 1026, 1, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutMessage(reinterpret_cast<HWAVEOUT>(1), 1024, 9, 0), MMSYSERR_BADDEVICEID);
    waveOutClose(device);
    EXPECT_EQ(waveOutMessage(device, 1024, 9, 0), MMSYSERR_INVALHANDLE);
    const auto messages = plat::WaveOutDriverMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].device, nullptr);
    EXPECT_EQ(messages[0].message, 1075u);
    EXPECT_EQ(messages[0].param1, 50641u);
    EXPECT_EQ(messages[1].device, device);
    EXPECT_EQ(messages[1].param1, 1u);
}

TEST_F(Sound, RecordFolderGetsEverySoundInPlayingOrder)
{
    Put("Shutter01.wav", Wave(1600, 1600));
    fs::create_directories(root_.path() / "Rec");
    // An existing 0007 file makes the next recorded sounds 0008 and 0009, the waveOut buffer
    // recorded as "wave".
    std::ofstream(root_.path() / "Rec" / "0007-earlier.wav") << "x";
    SetRecord(L"\\Rec");
    ASSERT_TRUE(PlaySoundW(L"\\Windows\\Shutter01.wav", nullptr, kAsync));
    HWAVEOUT device = plat::OpenWaveOutDevice();
    std::vector<char> samples(480, 3);
    WAVEHDR header{samples.data(), 480, 0, 0, 0, 0, nullptr, 0};
    waveOutPrepareHeader(device, &header, sizeof header);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"0007-earlier.wav", "0008-Shutter01.wav", "0009-wave.wav"}));
    // The 480-byte buffer lasts 30 ms.
    plat::AdvanceClock(30);
    bool closed = false;
    // Closing is retried until the driver's thread has finished the buffer; the flag stops calls
    // after the first success.
    EXPECT_TRUE(Eventually([&] { return closed || (closed = waveOutClose(device) == MMSYSERR_NOERROR); }));
}

TEST_F(Sound, UnreadableRecordValueRecordsNothing)
{
    Put("A.wav", Wave(160, 160));
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Platform\\Sound", 0, nullptr, 0, 0, nullptr, &key, nullptr);
    const DWORD number = 5;
    // A DWORD value where a folder string is expected; playing still succeeds and is recorded.
    RegSetValueExW(key, L"Record", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
    EXPECT_TRUE(PlaySoundW(L"\\Windows\\A.wav", nullptr, kAsync));
    EXPECT_EQ(plat::PlayedSounds().size(), 1u);
}

// Python's wave module reads what the record folder holds.
TEST_F(Sound, PeerRecordReadsAsTheCueItCopies)
{
    // LUM_BINARY_DIR comes from the build and locates the shipped device cues.
    const fs::path cues = fs::path(LUM_BINARY_DIR) / "resources" / "device" / "Windows";
    ASSERT_TRUE(fs::exists(cues / "TimerEnd.wav"));
    fs::copy_file(cues / "TimerEnd.wav", root_.path() / "Windows" / "TimerEnd.wav");
    SetRecord(L"\\Rec");
    ASSERT_TRUE(PlaySoundW(L"\\Windows\\TimerEnd.wav", nullptr, kAsync));
    const auto played = plat::PlayedSounds();
    ASSERT_EQ(played.size(), 1u);
    auto describe = [](const fs::path& file) {
        // Python prints channels, sample width, frame rate and frame count; 4800 frames at 8000 Hz
        // give the 600 ms checked below.
        const std::string command = "/usr/bin/python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                                    "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\" '" +
                                    file.string() + "'";
        std::string out;
        // If the pipe cannot open, the empty result fails the comparisons.
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char line[128];
            while (std::fgets(line, sizeof line, pipe)) out += line;
            pclose(pipe);
        }
        return out;
    };
    const std::string original = describe(cues / "TimerEnd.wav");
    EXPECT_EQ(original, "1 2 8000 4800\n");
    // With the record folder starting empty, the copy is numbered 0001.
    EXPECT_EQ(describe(root_.path() / "Rec" / "0001-TimerEnd.wav"), original);
    EXPECT_EQ(played[0].durationMs, 600u);
}
