/*
 * Tests the thumbnail grid. The grid is opened as if from the camera; keys, taps and commands
 * drive it, and the test reads its cell, row and count accessors, the shared settings flags and
 * the image list. Most tests use files no decoder reads, so only the navigation, marking and
 * deletion logic runs. One test fits picture sizes into a cell and checks the rectangles. The look
 * tests paint real pictures and sample pixels. Some tests step into the viewer and back, checking
 * which state the grid keeps and what is read again.
 */
#include "thumbnail_gui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ce_container.h"
#include "gui_screens.h"
#include "image_file_list.h"
#include "message_popup_gui.h"
#include "neighbour_doubles.h"
#include "periphery_fixture.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;

// Sets the camera flag before OnOpen, so every test starts the grid from the camera state; the
// tests then expect that flag cleared and the thumbnail-from-camera flag set.
CThumbnailGUI* Open()
{
    CSettings::GetInstance()->AddGUIStatus(GUI_STATUS_CAMERA);
    CThumbnailGUI* screen = CThumbnailGUI::GetInstance();
    screen->OnOpen();
    return screen;
}

// Integer midpoint of a cell, so a tap lands inside that cell whatever its size.
POINT Centre(int cell)
{
    const RECT& r = CThumbnailGUI::CellRect(cell);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class ThumbnailTest : public PeripheryFixture {
protected:
    // n pictures no decoder reads: the grid's logic without decoding.
    void PutFiles(int n)
    {
        for (int i = 0; i < n; ++i)
            PutBroken("PIC" + std::to_string(1000 + i) + ".jpg");
    }
    // Sends the key with no window handle and no flags; the grid's handler needs only the key
    // code.
    static void Key(CThumbnailGUI* screen, UINT key) { screen->OnKeyDown(nullptr, key, 0); }
};

// Cell 4 is 106 by 79 pixels. A 500 by 500 picture scales to 79 by 79, leaving 27 spare columns,
// split 13 left and 14 right. For 180 by 240, the width is 79 × 180 / 240 = 59.25, truncated to
// 59, with 47 spare columns, 23 on the left. For 400 by 100, the height is 106 × 100 / 400 = 26.5,
// truncated to 26, with 53 spare rows, 26 on top. The three standard sizes fill the whole cell,
// even 176 by 144, which is not 4:3.
TEST(ThumbnailFit, StandardSizesFillTheCellOthersKeepTheirAspect)
{
    const RECT cell = CThumbnailGUI::CellRect(4);  // (147, 81)-(253, 160)
    struct Case {
        SIZE picture;
        RECT drawn;
    } cases[] = {
        {{640, 480}, cell},
        {{176, 144}, cell},
        {{2560, 1920}, cell},
        {{500, 500}, {147 + 13, 81, 253 - 14, 160}},  // 79 x 79: 13 black columns left, 14 right
        {{180, 240}, {147 + 23, 81, 147 + 23 + 59, 160}},
        {{400, 100}, {147, 81 + 26, 253, 81 + 26 + 26}},  // wide: the full width, centred up and down
    };
    for (const Case& c : cases) {
        const RECT r = CThumbnailGUI::FitInCell(cell, c.picture);
        // The picture size is streamed into each failure message so a failing case can be
        // identified.
        EXPECT_EQ(r.left, c.drawn.left) << c.picture.cx << "x" << c.picture.cy;
        EXPECT_EQ(r.top, c.drawn.top) << c.picture.cx << "x" << c.picture.cy;
        EXPECT_EQ(r.right, c.drawn.right) << c.picture.cx << "x" << c.picture.cy;
        EXPECT_EQ(r.bottom, c.drawn.bottom) << c.picture.cx << "x" << c.picture.cy;
    }
}

// Nine cells show at once, three to a row, so ten pictures make rows 0 to 3 and the last row holds
// only picture 9. Down adds three to the picture. When that picture does not exist, the frame goes
// to the last picture instead. At first row 1, that is cell 6.
TEST_F(ThumbnailTest, TenPicturesScrollOneRowToSevenCells)
{
    PutFiles(10);
    CThumbnailGUI* screen = Open();
    EXPECT_EQ(screen->Total(), 10);
    EXPECT_EQ(screen->VisibleCount(), 9);
    EXPECT_TRUE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_THUMBNAIL_FROM_CAMERA));
    EXPECT_FALSE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_CAMERA));
    // Opening from the camera must stop the preview; the call log of the doubles records it.
    EXPECT_NE(std::find(doubles::Calls().begin(), doubles::Calls().end(), "CCameraControl::StopPreview()"),
              doubles::Calls().end());

    struct Step {
        UINT key;
        int cell, row, visible;
    } steps[] = {
        {VK_LEFT, 0, 0, 9},    // nothing before the first
        {VK_UP, 0, 0, 9},
        {VK_DOWN, 3, 0, 9},
        {VK_DOWN, 6, 0, 9},
        {VK_RIGHT, 7, 0, 9},
        {VK_DOWN, 6, 1, 7},    // one row down: rows 2 to 4, 10 - 3 cells; the frame stays on a picture
        {VK_DOWN, 6, 1, 7},    // the last row: the last cell
        {VK_RIGHT, 6, 1, 7},   // nothing after the last picture
        {VK_UP, 3, 1, 7},
        {VK_UP, 0, 1, 7},
        {VK_UP, 0, 0, 9},      // scrolls back
        {VK_RIGHT, 1, 0, 9},
    };
    // Each step checks the cell, first row and visible count after the key, so a scroll and the
    // frame move are checked together.
    for (const Step& s : steps) {
        Key(screen, s.key);
        EXPECT_EQ(screen->CurrentCell(), s.cell) << "key " << s.key;
        EXPECT_EQ(screen->FirstRow(), s.row) << "key " << s.key;
        EXPECT_EQ(screen->VisibleCount(), s.visible) << "key " << s.key;
    }

    // From the last cell of a full grid, right scrolls to the next row's first.
    for (int i = 0; i < 7; ++i)
        Key(screen, VK_RIGHT);
    // The last step left cell 1 at row 0, so seven rights reach cell 8, the grid's last cell.
    EXPECT_EQ(screen->CurrentCell(), 8);
    Key(screen, VK_RIGHT);
    EXPECT_EQ(screen->FirstRow(), 1);
    EXPECT_EQ(screen->CurrentCell(), 0);
    Key(screen, VK_LEFT);
    EXPECT_EQ(screen->FirstRow(), 0);
    EXPECT_EQ(screen->CurrentCell(), 8);
}

// With no files the grid still opens, but shows the no-picture message and stays with the camera
// flag rather than taking the thumbnail-from-camera flag.
TEST_F(ThumbnailTest, NoPictureShowsTheMessageAndLeavesTheGridEmpty)
{
    CThumbnailGUI* screen = Open();
    EXPECT_EQ(screen->Total(), 0);
    EXPECT_EQ(screen->VisibleCount(), 0);
    EXPECT_EQ(CMessagePopupGUI::GetInstance()->CurrentCode(), MSG_NO_PICTURE);
    EXPECT_FALSE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_THUMBNAIL_FROM_CAMERA));
    Key(screen, VK_RETURN);  // nothing to open
    EXPECT_FALSE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_VIEWER));
}

// The first delete command enters select mode, taps toggle marks, and the second delete command
// removes the marked files and leaves select mode.
TEST_F(ThumbnailTest, DeletingMarkedPicturesRemovesTheirFiles)
{
    PutFiles(5);
    CThumbnailGUI* screen = Open();
    CImageFileList* list = CImageFileList::GetInstance();
    // Paths are taken before deletion because the indices shift once files are removed.
    const std::wstring first = list->GetPath(0), third = list->GetPath(2);

    screen->OnCommand(CMD_THUMBNAIL_DELETE, 0);  // select mode
    EXPECT_TRUE(screen->InSelectMode());
    screen->OnLButtonDown(Centre(0), 0);
    screen->OnLButtonDown(Centre(2), 0);
    screen->OnLButtonDown(Centre(4), 0);
    screen->OnLButtonDown(Centre(4), 0);  // marked and unmarked again
    EXPECT_TRUE(list->IsMarked(0));
    EXPECT_FALSE(list->IsMarked(4));
    screen->OnCommand(CMD_THUMBNAIL_DELETE, 0);
    EXPECT_FALSE(screen->InSelectMode());
    // Five pictures less the two marks at 0 and 2 leaves 3; cell 4 was unmarked by its second tap.
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(screen->Total(), 3);
    EXPECT_EQ(screen->VisibleCount(), 3);
    // The device paths are mapped to host paths to check that the files are gone from disk, not
    // only from the list.
    EXPECT_FALSE(fs::exists(*plat::MapDevicePath(first.c_str())));
    EXPECT_FALSE(fs::exists(*plat::MapDevicePath(third.c_str())));

    // Back in select mode clears the marks and stays.
    screen->OnCommand(CMD_THUMBNAIL_DELETE, 0);
    screen->OnLButtonDown(Centre(1), 0);
    screen->OnCommand(CMD_SCREEN_BACK, 0);
    EXPECT_FALSE(screen->InSelectMode());
    EXPECT_FALSE(list->IsMarked(1));
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_TRUE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_THUMBNAIL_FROM_CAMERA));
    // Back again closes.
    screen->OnCommand(CMD_SCREEN_BACK, 0);
    EXPECT_FALSE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_THUMBNAIL_FROM_CAMERA));
}

// With a shot count of 2 and the multi-review flag, the grid shows only the two shots of the
// series, not all four files.
TEST_F(ThumbnailTest, DeletingEveryShotOfASeriesClosesTheScreen)
{
    PutFiles(4);
    doubles::State().shotCount = 2;
    CSettings::GetInstance()->AddGUIStatus(GUI_STATUS_REVIEW_MULTI);
    CThumbnailGUI* screen = Open();
    EXPECT_TRUE(screen->InMultiReview());
    EXPECT_EQ(screen->Total(), 2);
    screen->OnCommand(CMD_THUMBNAIL_DELETE, 0);
    screen->OnLButtonDown(Centre(0), 0);
    screen->OnLButtonDown(Centre(1), 0);
    screen->OnLButtonDown(Centre(2), 0);  // beyond the series: no cell
    screen->OnCommand(CMD_THUMBNAIL_DELETE, 0);
    // Deleting both shots leaves the two files outside the series, and an empty series closes the
    // grid.
    EXPECT_EQ(CImageFileList::GetInstance()->GetCount(), 2);
    EXPECT_FALSE(screen->InMultiReview());
    EXPECT_FALSE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_THUMBNAIL_FROM_CAMERA));
}

// Two rights put the frame on picture 2, and Enter makes it the list's current index.
TEST_F(ThumbnailTest, EnterOrATouchOpensThatPictureInTheViewer)
{
    PutFiles(5);
    CThumbnailGUI* screen = Open();
    Key(screen, VK_RIGHT);
    Key(screen, VK_RIGHT);
    Key(screen, VK_RETURN);
    EXPECT_EQ(CImageFileList::GetInstance()->GetCurrentIndex(), 2);
    EXPECT_FALSE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_THUMBNAIL_FROM_CAMERA));

    // Each part opens the grid again, because opening the viewer closed it.
    screen = Open();
    screen->OnLButtonDown(Centre(4), 0);
    EXPECT_EQ(CImageFileList::GetInstance()->GetCurrentIndex(), 4);
    // A touch outside the cells (no cell 5 with five pictures) opens nothing.
    screen = Open();
    screen->OnLButtonDown(Centre(5), 0);
    EXPECT_TRUE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_THUMBNAIL_FROM_CAMERA));
}

// Three downs from cell 0 go to 3, 6, then scroll to row 1, and one right moves the frame within
// that row.
TEST_F(ThumbnailTest, BackFromTheViewerTheGridIsAsItWasLeft)
{
    PutFiles(10);
    CThumbnailGUI* screen = Open();
    Key(screen, VK_DOWN);
    Key(screen, VK_DOWN);
    Key(screen, VK_DOWN);  // scrolls one row
    Key(screen, VK_RIGHT);
    const int row = screen->FirstRow(), cell = screen->CurrentCell();
    ASSERT_EQ(row, 1);
    Key(screen, VK_RETURN);
    CViewerGUI* viewer = CViewerGUI::GetInstance();
    ASSERT_TRUE(viewer->IsOpen());
    // Files are added while the viewer is open, to show that returning with VK_F6 keeps the grid's
    // held list rather than reading the folder.
    PutFiles(12);  // two more pictures arrive meanwhile

    viewer->OnKeyDown(nullptr, VK_F6, 0);
    CSettings* settings = CSettings::GetInstance();
    EXPECT_TRUE(settings->IsGUIStatus(GUI_STATUS_THUMBNAIL_FROM_CAMERA));
    EXPECT_FALSE(settings->IsGUIStatus(GUI_STATUS_CAMERA));
    EXPECT_EQ(GetActiveGUI(), screen);
    // Coming back from the viewer, the grid is expected in multi review even though no
    // multi-review flag was set.
    EXPECT_TRUE(screen->InMultiReview());
    EXPECT_EQ(screen->FirstRow(), row);
    EXPECT_EQ(screen->CurrentCell(), cell);
    EXPECT_EQ(screen->Total(), 10) << "the list is not read again";

    // Once the viewer deleted a picture the grid no longer holds the list: it is read again.
    Key(screen, VK_RETURN);
    viewer->OnCommand(CMD_VIEWER_DELETE, 0);
    viewer->OnKeyDown(nullptr, VK_F6, 0);
    EXPECT_EQ(screen->FirstRow(), 0);
    // After the viewer deletes one file, the grid reads the folder again from row 0: 12 files
    // minus the one deleted is 11.
    EXPECT_EQ(screen->Total(), 11);
}

// The series has 4 shots among 5 files. The shot count must pass both ways: a deletion in the
// viewer lowers the grid's total, and a deletion in the grid lowers the viewer's count.
TEST_F(ThumbnailTest, ASeriesCountGoesBetweenTheGridAndTheViewer)
{
    PutFiles(5);
    doubles::State().shotCount = 4;
    CSettings::GetInstance()->AddGUIStatus(GUI_STATUS_REVIEW_MULTI);
    CThumbnailGUI* screen = Open();
    CViewerGUI* viewer = CViewerGUI::GetInstance();
    EXPECT_EQ(screen->Total(), 4);

    // A shot deleted in the viewer: the grid opened again counts what the
    // viewer holds, not what the shot list still says.
    Key(screen, VK_RETURN);
    ASSERT_TRUE(viewer->FromSeries());
    viewer->OnCommand(CMD_VIEWER_DELETE, 0);
    ASSERT_EQ(viewer->ShotCount(), 3);
    viewer->OnKeyDown(nullptr, VK_F6, 0);
    EXPECT_EQ(screen->Total(), 3);

    // Marks deleted here: the viewer learns how many shots are left.
    screen->OnCommand(CMD_THUMBNAIL_DELETE, 0);
    screen->OnLButtonDown(Centre(0), 0);
    screen->OnCommand(CMD_THUMBNAIL_DELETE, 0);
    EXPECT_EQ(screen->Total(), 2);
    EXPECT_EQ(viewer->ShotCount(), 2);
}

// ---- Looks ----

TEST_F(PeripheryLook, Thumbnails)
{
    // Each picture has its own colour, so a sample shows which picture a cell holds.
    PutPicture("PIC0001.jpg", 640, 480, RGB(200, 40, 40));
    PutPicture("PIC0002.jpg", 500, 500, RGB(40, 200, 40));
    PutPicture("PIC0003.jpg", 320, 240, RGB(40, 40, 200));
    CImageFileList* list = CImageFileList::GetInstance();
    CThumbnailGUI* screen = Open();
    ASSERT_EQ(screen->Total(), 3);
    // The list's order may differ from the order the files were put, so the square picture's index
    // is found from its path.
    int square = -1;
    for (int i = 0; i < 3; ++i)
        if (list->GetPath(i).find(L"0002") != std::wstring::npos)
            square = i;
    ASSERT_GE(square, 0);
    // Each paint releases the kept thumbnails and the screen instance and opens a fresh one, so
    // each render starts from nothing earlier paints left behind.
    auto paint = [&](CDrawContext& dc) {
        // Thumbnails are kept turned for the display code they were made at.
        for (int i = 0; i < 3; ++i)
            list->ReleaseThumbnail(i);
        CThumbnailGUI::ReleaseInstance();
        CThumbnailGUI* s = Open();
        s->DrawLayer1(&dc);
    };
    look::Result r = look::Run("thumbnails", window, paint);
    // farPixels counts pixels far from the stored reference image; none are allowed.
    EXPECT_EQ(r.farPixels, 0);
    for (int cell = 0; cell < 3; ++cell) {
        const RECT& c = CThumbnailGUI::CellRect(cell);
        // Row top + 40 is near the middle of the 79-pixel cell. Columns 5 and width − 6 lie in the
        // 13 and 14 black bars, and column 15 lies inside the 79-pixel picture, which starts at
        // 13.
        if (cell == square) {
            ExpectColour(r, c.left + 5, c.top + 40, RGB(0, 0, 0));     // 13 black columns on the left
            ExpectColour(r, c.right - 6, c.top + 40, RGB(0, 0, 0));    // 14 on the right
            ExpectColour(r, c.left + 15, c.top + 40, RGB(40, 200, 40));
        } else {
            // The 4:3 pictures fill their cells, so even 5 pixels in is picture, not black.
            EXPECT_NE(r.At4(c.left + 5, c.top + 40), RGB(0, 0, 0)) << "cell " << cell << " filled";
        }
    }
    // The current cell's frame, the unused cells black, the side buttons.
    ExpectColour(r, 41, 40, kThumbFrameColour);
    // Point (200, 200) lies in a cell with no picture, so it must be black.
    ExpectColour(r, 200, 200, RGB(0, 0, 0));
    ExpectImageAt(r, 11005, 380, 30);
    ExpectImageAt(r, 11003, 380, 210);
}

// In select mode with cell 1 tapped, each cell's mark area shows an image: 11000 at cell 0, which
// is left unmarked, and 11001 at cell 1.
TEST_F(PeripheryLook, ThumbnailsSelect)
{
    PutPicture("PIC0001.jpg", 640, 480, RGB(200, 40, 40));
    PutPicture("PIC0002.jpg", 640, 480, RGB(40, 200, 40));
    auto paint = [&](CDrawContext& dc) {
        CImageFileList* list = CImageFileList::GetInstance();
        for (int i = 0; i < list->GetCount(); ++i)
            list->ReleaseThumbnail(i);
        CThumbnailGUI::ReleaseInstance();
        CThumbnailGUI* s = Open();
        s->OnCommand(CMD_THUMBNAIL_DELETE, 0);
        s->OnLButtonDown(Centre(1), 0);
        s->DrawLayer1(&dc);
    };
    look::Result r = look::Run("thumbnails-select", window, paint);
    EXPECT_EQ(r.farPixels, 0);
    const RECT& m0 = CThumbnailGUI::MarkRect(0);
    const RECT& m1 = CThumbnailGUI::MarkRect(1);
    ExpectImageAt(r, 11000, (m0.left + m0.right) / 2, (m0.top + m0.bottom) / 2);
    ExpectImageAt(r, 11001, (m1.left + m1.right) / 2, (m1.top + m1.bottom) / 2);
}

}  // namespace
