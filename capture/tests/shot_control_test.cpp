// The shot list and the saving of its shots: capacity, browsing, what a
// saved still tells the main frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app_messages.h"
#include "camera_control.h"
#include "capture_fixture.h"
#include "plat/file.h"
#include "plat/registry.h"
#include "rot_bitmap.h"
#include "shot_control.h"

// After the platform headers: they define TRUE and FALSE themselves.
#include <jpeglib.h>

namespace {

// A still as the camera's still pin hands it over: a JPEG stream (made by
// libjpeg-turbo) followed by the 320 x 240 4:2:2 thumbnail.
std::vector<BYTE> StillFrame(int width, int height)
{
    // Builds a real JPEG stream of one grey channel, so the shot code gets a stream it can decode;
    // jpeg_set_defaults fills in every other setting from the image size and colour space set
    // above it.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // jpeg_mem_dest allocates the output buffer itself and sets out and size when compression
    // finishes; that buffer is released with free only after the compressor is destroyed.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Every scanline is the same mid-grey row, written one row per call until next_scanline
    // reaches the image height.
    std::vector<JSAMPLE> row(static_cast<size_t>(width), 128);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<BYTE> still(out, out + size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    // The thumbnail block follows the JPEG bytes, filled with 0x80, so a still is always the JPEG
    // length plus kStillThumbnailBytes.
    still.resize(still.size() + kStillThumbnailBytes, 0x80);
    return still;
}

// One and a half bytes per pixel: 176 x 144 gives 38016 bytes, all set to 0x60.
std::vector<BYTE> PreviewFrame(int width, int height)
{
    return std::vector<BYTE>(static_cast<size_t>(width) * height * 3 / 2, 0x60);
}

}  // namespace

// Uses the capture fixture unchanged; the tests reach the shot list through its singleton and read
// what the save told the host from host_.
class ShotList : public CaptureFixture {};

TEST_F(ShotList, HoldsNineShotsAndBrowsesAround)
{
    CShotControl* shots = CShotControl::GetInstance();
    const auto frame = PreviewFrame(176, 144);
    // Nine adds fill the list. Then a tenth AddShot and a CreatePreviewShot are both refused, and
    // index 9 lies past the end.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(shots->AddShot(SHOT_KIND_PREVIEW, frame.data(), static_cast<DWORD>(frame.size()), 176, 144)) << i;
    EXPECT_FALSE(shots->AddShot(SHOT_KIND_PREVIEW, frame.data(), static_cast<DWORD>(frame.size()), 176, 144));
    EXPECT_EQ(shots->CreatePreviewShot(frame.data(), 176, 144), 0);
    EXPECT_EQ(shots->GetShotCount(), 9);
    EXPECT_EQ(shots->GetShot(9), nullptr);
    EXPECT_EQ(shots->GetLastShot(), shots->GetShot(8));
    // Every shot has its own picture name and a thumbnail of the frame.
    EXPECT_STRNE(shots->GetShot(0)->Path(), shots->GetShot(1)->Path());
    // Only the area is compared, so the check holds whichever way round the thumbnail's size is
    // reported, as long as it keeps 176 x 144 pixels.
    SIZE size = shots->GetShot(0)->GetFrame()->GetSize();
    EXPECT_EQ(size.cx * size.cy, 176 * 144);

    // Three fresh shots for browsing: a step back from the start lands on the last (2), and a step
    // forward from 2 wraps to 0.
    shots->ReleaseShots();
    for (int i = 0; i < 3; ++i)
        shots->CreatePreviewShot(frame.data(), 176, 144);
    struct Step {
        bool next;
        int index;
    };
    const Step steps[] = {{false, 2}, {true, 0}, {true, 1}, {true, 2}, {true, 0}};
    for (const Step& s : steps) {
        s.next ? shots->NextShot() : shots->PrevShot();
        EXPECT_EQ(shots->GetCurrentIndex(), s.index);
    }
    // On an emptied and reset list a step back has nowhere to go: the index stays -1 and there is
    // no current shot.
    shots->ReleaseShots();
    shots->Reset();
    shots->PrevShot();
    EXPECT_EQ(shots->GetCurrentIndex(), -1);
    EXPECT_EQ(shots->GetCurrentShot(), nullptr);
}

// A shot's thumbnail is turned for the display it was taken on; after a turn
// it is made again for the display as it is then, for each kind of shot.
TEST_F(ShotList, AThumbnailIsMadeAgainForATurnedDisplay)
{
    // Turns the display through the platform's display settings; CDS_RESET applies the orientation
    // even when it equals the current one.
    auto setOrientation = [](DWORD code) {
        DEVMODEW mode{};
        mode.dmSize = sizeof(mode);
        mode.dmFields = DM_DISPLAYORIENTATION;
        mode.dmDisplayOrientation = code;
        ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr);
    };
    // Reads the dimensions of the bitmap actually stored; the height's sign only marks top-down or
    // bottom-up rows, so its magnitude is taken.
    auto stored = [](CShot* shot) {
        BITMAP bm{};
        GetObjectW(shot->GetFrame()->Handle(), sizeof bm, &bm);
        return std::pair{bm.bmWidth, std::abs(bm.bmHeight)};
    };
    CShotControl* shots = CShotControl::GetInstance();
    // All three shots are made while the display is at 270, one of each kind: from a preview
    // frame, from a still and from a bitmap handle.
    setOrientation(DMDO_270);
    const auto frame = PreviewFrame(176, 144);
    const auto still = StillFrame(64, 48);
    ASSERT_EQ(shots->CreatePreviewShot(frame.data(), 176, 144), 1);
    ASSERT_TRUE(shots->AddShot(SHOT_KIND_STILL, still.data(), static_cast<DWORD>(still.size()), 64, 48));
    ASSERT_EQ(shots->CreateShot(CreateBitmap(64, 48, 1, 16, nullptr)), 1);
    // Upright sizes per shot: the preview keeps its 176 x 144 frame, while the thumbnails of the
    // still and of the bitmap come out 320 x 240.
    const std::pair<int, int> upright[] = {{176, 144}, {320, 240}, {320, 240}};
    for (DWORD code : {DMDO_0, DMDO_270}) {
        setOrientation(code);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            CShot* shot = shots->GetShot(i);
            shot->RemakeThumbnail();
            const auto [w, h] = upright[i];
            // At orientation 0 the stored bitmap is expected with width and height swapped, at 270
            // as listed; the preview, for example, is stored 144 x 176 at 0.
            const std::pair<int, int> want = code == DMDO_0 ? std::pair{h, w} : std::pair{w, h};
            EXPECT_EQ(stored(shot), want);
            EXPECT_EQ(shot->GetFrame()->GetSize().cx, w) << "the layout size stays";
        }
    }
    // Leaves the display at 270, as the test began it, before the shots are dropped.
    setOrientation(DMDO_270);
    shots->ReleaseShots();
}

TEST_F(ShotList, AStillTooShortForItsThumbnailMakesNoShot)
{
    CShotControl* shots = CShotControl::GetInstance();
    // One byte short of the thumbnail block, and no data at all, are both refused, and no shot is
    // added.
    std::vector<BYTE> shortStill(kStillThumbnailBytes - 1, 0);
    EXPECT_FALSE(shots->AddShot(SHOT_KIND_STILL, shortStill.data(), static_cast<DWORD>(shortStill.size()), 1280, 960));
    EXPECT_FALSE(shots->AddShot(SHOT_KIND_STILL, nullptr, 0, 1280, 960));
    EXPECT_EQ(shots->GetShotCount(), 0);
    const auto still = StillFrame(64, 48);
    ASSERT_TRUE(shots->AddShot(SHOT_KIND_STILL, still.data(), static_cast<DWORD>(still.size()), 64, 48));
    // The size comes from the trailing 320 x 240 thumbnail block, not from the 64 x 48 JPEG, so
    // the area is 76800.
    SIZE size = shots->GetShot(0)->GetFrame()->GetSize();
    EXPECT_EQ(size.cx * size.cy, 320 * 240);
}

TEST_F(ShotList, ASavedStillStartsTheRecognitionOfAShotOrAWholeSeriesUnlessAPopupIsShown)
{
    // popup, recognizeNow and counter are set on the host before the save; the remaining fields
    // are what the save should post and leave behind.
    struct SaveCase {
        const char* name;
        bool popup;
        int recognizeNow;
        int counter;
        UINT message;
        WPARAM wParam;
        int seriesComplete;
        int counterAfter;
    };
    // A counter of 19 makes this still the twentieth, which completes the series and leaves 20; a
    // counter of 4 posts nothing and stays 4.
    const SaveCase cases[] = {
        {"single", false, 1, 0, WM_START_RECOGNITION, 0, 0, 0},
        {"popup", true, 1, 0, WM_TARGET_COMMAND, CMD_STILL_CLEANUP, 0, 0},
        {"twentieth of a series", false, 0, 19, WM_START_RECOGNITION, 0, 1, 20},
        {"fifth of a series: back to the preview", false, 0, 4, 0, 0, 0, 4},
    };
    const auto still = StillFrame(64, 48);
    for (const SaveCase& c : cases) {
        host_.popupShown = c.popup;
        host_.recognizeNow = c.recognizeNow;
        host_.shotCounter = c.counter;
        host_.seriesComplete = 0;
        host_.pendingCleared = 0;
        CShotControl* shots = CShotControl::GetInstance();
        ASSERT_TRUE(shots->AddShot(SHOT_KIND_STILL, still.data(), static_cast<DWORD>(still.size()), 64, 48));
        // Drains whatever AddShot posted, so only the save's own messages are counted below.
        Posted();
        ASSERT_EQ(shots->SaveAllShots(), 1);
        const auto posted = Posted();
        ASSERT_EQ(posted.size(), c.message ? 1u : 0u) << c.name;
        if (c.message) {
            EXPECT_EQ(posted[0].message, c.message) << c.name;
            EXPECT_EQ(posted[0].wParam, c.wParam) << c.name;
        }
        EXPECT_EQ(host_.seriesComplete, c.seriesComplete) << c.name;
        EXPECT_EQ(host_.shotCounter, c.counterAfter) << c.name;
        // One recognition per shot, or the series' last, clears the pending capture.
        EXPECT_EQ(host_.pendingCleared, c.recognizeNow == 1 || c.counter == 19 ? 1 : 0) << c.name;
        // Each case's still is on disk before DeleteShotFiles removes the files and empties the
        // list for the next case.
        EXPECT_NE(GetFileAttributesW(shots->GetShot(0)->Path()), INVALID_FILE_ATTRIBUTES) << c.name;
        shots->DeleteShotFiles();
        EXPECT_EQ(shots->GetShotCount(), 0);
    }
}

// A still that cannot be written (the volume full) is no picture: nothing
// stays under its name, no recognition starts, the user is told, and the
// list says so.
TEST_F(ShotList, AStillThatCannotBeWrittenStartsNoRecognitionAndLeavesNoFile)
{
    host_.recognizeNow = 1;
    host_.popupShown = false;
    const auto still = StillFrame(64, 48);
    CShotControl* shots = CShotControl::GetInstance();
    ASSERT_TRUE(shots->AddShot(SHOT_KIND_STILL, still.data(), static_cast<DWORD>(still.size()), 64, 48));
    Posted();
    // A FreeKB of 0 under the disk key makes the volume read as full for this save only; the room
    // is put back before anything is checked.
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, plat::kDiskKey, L"FreeKB", 0);
    EXPECT_EQ(shots->SaveAllShots(), 0);
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, plat::kDiskKey, L"FreeKB", 1000000);
    EXPECT_TRUE(Posted().empty()) << "no recognition, no clean-up of a picture that is not there";
    EXPECT_EQ(host_.picturesNotSaved.load(), 1);
    EXPECT_EQ(host_.picturesSaved.load(), 0);
    EXPECT_EQ(host_.pendingCleared.load(), 1) << "the screen takes the shutter again";
    EXPECT_EQ(GetFileAttributesW(shots->GetShot(0)->Path()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(CCameraControl::GetInstance()->GetState(), 1u);

    // Room again: the same shot is written and read.
    EXPECT_EQ(shots->SaveAllShots(), 1);
    // The second save writes the same shot and posts one recognition start, because recognizeNow
    // is still 1.
    EXPECT_NE(GetFileAttributesW(shots->GetShot(0)->Path()), INVALID_FILE_ATTRIBUTES);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_START_RECOGNITION));
    shots->DeleteShotFiles();
}

TEST_F(ShotList, DeletingTheSavedShotsTakesTheirFilesAndLeavesAnEmptyList)
{
    CShotControl* shots = CShotControl::GetInstance();
    const auto frame = PreviewFrame(176, 144);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(shots->AddShot(SHOT_KIND_PREVIEW, frame.data(), static_cast<DWORD>(frame.size()), 176, 144));
    // Preview shots are written as well; their paths are copied first, since the shots go with the
    // list.
    ASSERT_EQ(shots->SaveAllShots(), 1);
    std::vector<std::wstring> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(shots->GetShot(i)->Path());
        ASSERT_NE(GetFileAttributesW(paths.back().c_str()), INVALID_FILE_ATTRIBUTES) << i;
    }
    // Removes every written file as well as the shots themselves.
    shots->DeleteSavedShots();
    EXPECT_EQ(shots->GetShotCount(), 0);
    for (const std::wstring& path : paths)
        EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    // Nothing held: nothing to do.
    shots->DeleteSavedShots();
    EXPECT_EQ(shots->GetShotCount(), 0);
}
