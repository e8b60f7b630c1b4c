/*
 * Tests CFileControl's naming of files and its storage queries, using ServicesFixture's registry,
 * files and date. An OCR picture name is a letter for the owner's mode (B for mode 1, D for 0), a
 * yymmdd date and a three-digit number. The counter stored in the registry is the yymmddNNN of the
 * next name. The other tests cover the storage folder choice, free space in kilobytes, DCF folders
 * and camera names, listing, names given by a launching program, and the MMS size limit.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "services_fixture.h"

namespace {

// Stands in for the OCR picture owner. mode is what CFileControl reads to choose the letter, and
// folder and name record the last picture reported back.
class FakeMainFrame : public COcrPictureOwner {
public:
    int mode = 1;
    std::wstring folder, name;
    int GetBcrOcrMode() const override { return mode; }
    void SetOcrPicture(LPCWSTR f, LPCWSTR n) override
    {
        folder = f;
        name = n;
    }
};

class FileControl : public ServicesFixture {};

TEST_F(FileControl, OcrNamesOnGivenDates)
{
    struct Case {
        int year;
        unsigned month, day;
        int mode;
        int stored;  // -1: no counter stored
        const wchar_t* name;
        DWORD storedAfter;
    } cases[] = {
        {2026, 12, 10, 1, -1, L"B261210001.jpg", 261210002},
        {2008, 12, 9, 1, -1, L"B081209001.jpg", 81209002},
        {2003, 1, 5, 0, -1, L"D030105001.jpg", 30105002},
        {2008, 12, 9, 1, 81209057, L"B081209057.jpg", 81209058},  // counter in the day's range
        {2008, 12, 10, 1, 81209057, L"B081210001.jpg", 81210002}, // same counter, next day
        {1999, 12, 31, 1, -1, L"B991231001.jpg", 991231002},
        {2008, 12, 9, 1, 91231005, L"B091231005.jpg", 91231006},  // a counter past the day runs on
    };
    // Each case deletes the counter first, so one case's value cannot reach the next. Example: a
    // stored 81209057 on 2008-12-09 lies within that day, so the name uses 057 and 81209058 is
    // stored. On 2008-12-10 the same value is older than the day's 81210001, so numbering restarts
    // at 001. A stored 91231005 lies past the day and is used as it stands, giving B091231005.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        // The counter value depends on the mode: BCR for mode 1, DOC otherwise.
        const wchar_t* counter = c.mode == 1 ? L"BCRPictureCount" : L"DOCPictureCount";
        CRegistryKey key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, L"SOFTWARE\\Quarlo\\LumOCR"));
        RegDeleteValueW(key.GetKey(), counter);
        if (c.stored >= 0)
            key.SetDWORD(counter, static_cast<DWORD>(c.stored));
        key.Close();

        SetDate(c.year, c.month, c.day);
        FakeMainFrame frame;
        frame.mode = c.mode;
        CFileControl* files = CFileControl::GetInstance();
        files->SetStorageType(0);
        files->SetOcrPictureOwner(&frame);
        WCHAR name[MAX_PATH], path[MAX_PATH];
        ASSERT_TRUE(files->MakeOcrPictureName(name, path));
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(std::wstring(path), L"\\My Documents\\KVIM\\" + std::wstring(c.name));
        EXPECT_EQ(frame.folder, L"\\My Documents\\KVIM\\");
        EXPECT_EQ(frame.name, c.name);
        // Written through at once, not only at exit.
        EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, L"SOFTWARE\\Quarlo\\LumOCR", counter), c.storedAfter);
        // Detached so that the singleton does not keep a pointer to a frame that ends with this
        // iteration.
        files->SetOcrPictureOwner(nullptr);
    }
}

// With no counter stored, names whose files already exist are skipped. Since 001 and 002 exist,
// the first call gives 003 and the next 004. The stored counter is then the one after, 261210005.
TEST_F(FileControl, ExistingPicturesAreSkippedWhenTheCounterIsLost)
{
    SetDate(2026, 12, 10);
    CFileControl* files = CFileControl::GetInstance();
    files->SetStorageType(0);
    Touch(L"\\My Documents\\KVIM\\B261210001.jpg");
    Touch(L"\\My Documents\\KVIM\\B261210002.jpg");
    WCHAR name[MAX_PATH], path[MAX_PATH];
    ASSERT_TRUE(files->MakeOcrPictureName(name, path));
    EXPECT_STREQ(name, L"B261210003.jpg");
    ASSERT_TRUE(files->MakeOcrPictureName(name, path));
    EXPECT_STREQ(name, L"B261210004.jpg");
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, L"SOFTWARE\\Quarlo\\LumOCR", L"BCRPictureCount"), 261210005u);
}

// A name getter and a path getter called one after the other describe one picture, whichever comes
// first: the pair 001, then the pair 002. PrepareOcrPicturePath takes the next number, 003, and
// leaves that name and path in CSettings.
TEST_F(FileControl, NameAndPathPairNameOnePicture)
{
    SetDate(2026, 12, 10);
    CFileControl* files = CFileControl::GetInstance();
    files->SetStorageType(0);
    std::wstring name = files->GetOcrPictureName();
    std::wstring path = files->GetOcrPicturePath();
    EXPECT_EQ(name, L"B261210001.jpg");
    EXPECT_EQ(path, L"\\My Documents\\KVIM\\B261210001.jpg");
    std::wstring nextPath = files->GetOcrPicturePath();
    std::wstring nextName = files->GetOcrPictureName();
    EXPECT_EQ(nextPath, L"\\My Documents\\KVIM\\B261210002.jpg");
    EXPECT_EQ(nextName, L"B261210002.jpg");

    std::wstring prepared = files->PrepareOcrPicturePath();
    EXPECT_EQ(prepared, L"\\My Documents\\KVIM\\B261210003.jpg");
    EXPECT_STREQ(CSettings::GetInstance()->CurrentOcrPictureName(), L"B261210003.jpg");
    EXPECT_EQ(CSettings::GetInstance()->CurrentOcrPicturePath(), prepared);
}

// A video gets a QVT number, a .3gp extension and the first DCF folder. The OCR owner is not told,
// and the BCR counter must still read the value checked below, so naming a video does not number
// OCR pictures.
TEST_F(FileControl, RecordingsGetVideoNamesNotOcrNames)
{
    CFileControl* files = CFileControl::GetInstance();
    files->SetStorageType(0);
    FakeMainFrame frame;
    files->SetOcrPictureOwner(&frame);
    std::wstring path = files->PrepareVideoPath();
    EXPECT_EQ(path, L"\\My Documents\\KVIM\\100QZPIX\\QVT0001.3gp");
    EXPECT_TRUE(frame.name.empty());  // kept out of the OCR result store
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, L"SOFTWARE\\Quarlo\\LumOCR", L"BCRPictureCount"), 0xDEADBEEFu);
    files->SetOcrPictureOwner(nullptr);
}

TEST_F(FileControl, EmptyStorageFolderNamesFilesAtTheRootWithOneBackslash)
{
    // Storage type 1 chosen while "InStorageFolder" is unset: the folder is "".
    SetDate(2026, 12, 10);
    CFileControl* files = CFileControl::GetInstance();
    files->SetStorageType(1);
    ASSERT_STREQ(files->GetStoragePath(), L"");
    // With an empty storage path the video lands directly under the root, and its DCF folder is
    // created there. The OCR path starts with a single backslash, as in \B261210001.jpg.
    const std::wstring video = files->PrepareVideoPath();
    EXPECT_EQ(video.rfind(L"\\100QZPIX\\QVT", 0), 0u) << video;
    EXPECT_TRUE(std::filesystem::is_directory(root.path() / "100QZPIX"));
    WCHAR name[MAX_PATH], path[MAX_PATH];
    ASSERT_TRUE(files->MakeOcrPictureName(name, path));
    EXPECT_STREQ(path, L"\\B261210001.jpg");
}

// Each block sets up its own settings. With no card the type is 0 and the folder is My
// Documents\KVIM, created on load. With an internal card named Storage the type is 1 and the
// folder is Storage\KVIM. Stored folders have no leading backslash, but built picture paths add
// one.
TEST_F(FileControl, StorageFolderChoice)
{
    {
        SCOPED_TRACE("no card");
        CSettings::GetInstance()->Load(L"");
        CFileControl* files = CFileControl::GetInstance();
        EXPECT_EQ(files->GetStorageType(), 0);
        EXPECT_STREQ(files->GetStoragePath(), L"My Documents\\KVIM");
        EXPECT_TRUE(std::filesystem::is_directory(Host(L"\\My Documents\\KVIM")));
        EXPECT_FALSE(files->IsInternalPresent());
        // Both singletons are released so that the internal-card block starts from a fresh load.
        CFileControl::ReleaseInstance();
        CSettings::ReleaseInstance();
    }
    {
        SCOPED_TRACE("internal card");
        InsertInternalCard(L"Storage");
        CSettings::GetInstance()->Load(L"");
        CFileControl* files = CFileControl::GetInstance();
        EXPECT_TRUE(files->IsInternalPresent());
        EXPECT_FALSE(files->IsExternalPresent());
        EXPECT_EQ(files->GetStorageType(), 1);
        EXPECT_STREQ(files->GetStoragePath(), L"Storage\\KVIM");
        EXPECT_TRUE(std::filesystem::is_directory(root.path() / "Storage" / "KVIM"));
        SetDate(2026, 12, 10);
        WCHAR name[MAX_PATH], path[MAX_PATH];
        files->MakeOcrPictureName(name, path);
        EXPECT_STREQ(path, L"\\Storage\\KVIM\\B261210001.jpg");
    }
}

TEST_F(FileControl, FreeSpaceIsReportedInKilobytes)
{
    CFileControl* files = CFileControl::GetInstance();
    files->SetStorageType(0);
    std::error_code ec;
    auto space = std::filesystem::space(root.path(), ec);
    ASSERT_FALSE(ec);
    // Kilobytes are capped at 0xFFFFFFFF. The band allows 1024 × 1024 KB, that is 1 GB, of drift.
    DWORD kb = files->GetStorageFreeSpace();
    // The volume moves while other tests write; a loose band is enough.
    EXPECT_NEAR(static_cast<double>(kb), static_cast<double>(std::min<std::uintmax_t>(space.free / 1024, 0xFFFFFFFFu)),
                1024.0 * 1024.0);
    EXPECT_GT(files->GetFreeSpace(nullptr, TRUE), 0u);
}

// Bytes are divided by 1024 and rounded down, so 10 × 1024 + 1023 bytes is 10 KB. Low space holds
// at 10 KB but not at 11 KB. 2^43 bytes is 2^33 KB, which is more than a DWORD holds, so it is
// clamped to 0xFFFFFFFF.
TEST_F(FileControl, LittleFreeSpace)
{
    CFileControl* files = CFileControl::GetInstance();
    files->SetStorageType(0);
    struct Case {
        std::uint64_t bytes;
        DWORD kb;
        BOOL low;
    } cases[] = {
        {0, 0, TRUE},
        {10 * 1024 + 1023, 10, TRUE},
        {11 * 1024, 11, FALSE},
        {1024 * 1024 * 1024, 1024 * 1024, FALSE},
        {std::uint64_t{1} << 43, 0xFFFFFFFFu, FALSE},  // 8 TB: clamped, not wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        plat::SetFakeFreeSpace(c.bytes);
        EXPECT_EQ(files->GetStorageFreeSpace(), c.kb);
        EXPECT_EQ(files->IsLowSpace(), c.low);
    }
    // Cleared so that later tests measure the real volume again.
    plat::SetFakeFreeSpace(std::nullopt);
}

// 0 and 1 both give folder 100 and 250 gives 102, and each folder returned is also created.
// MakeCameraFileName takes the current DCF number, pads it to four digits and advances it by one.
// The new number is written to the registry, and a fresh instance reads it back.
TEST_F(FileControl, DcfFoldersAndCameraNames)
{
    CFileControl* files = CFileControl::GetInstance();
    files->SetStorageType(0);
    struct Case {
        int number;
        const wchar_t* folder;
    } cases[] = {{0, L"100QZPIX"}, {1, L"100QZPIX"}, {100, L"100QZPIX"}, {101, L"101QZPIX"}, {250, L"102QZPIX"}};
    for (const Case& c : cases) {
        std::wstring folder = files->MakeDCFFolder(c.number);
        EXPECT_EQ(folder, L"\\My Documents\\KVIM\\" + std::wstring(c.folder));
        EXPECT_TRUE(std::filesystem::is_directory(Host(folder)));
    }
    WCHAR name[MAX_PATH], path[MAX_PATH];
    int first = files->GetDCFNumber();
    files->MakeCameraFileName(0, name, path);
    EXPECT_EQ(std::wstring(name), L"QVT" + std::wstring(first < 10 ? L"000" : L"00") + std::to_wstring(first) + L".jpg");
    EXPECT_EQ(files->GetDCFNumber(), first + 1);
    CFileControl::ReleaseInstance();
    // The number lives on across runs.
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, L"SOFTWARE\\Velmora\\Camera", L"DCFNumber"),
              static_cast<DWORD>(first + 1));
    EXPECT_EQ(CFileControl::GetInstance()->GetDCFNumber(), first + 1);
}

// ListFiles adds to the caller's vector, so the entry placed at index 0 must survive and is
// skipped when reading back. Of the files made, only the PIC .jpg files count as pictures and only
// the MOV .3gp file as a video. QVT0001.jpg, the PNG, the MP4 and the file inside 100QZPIX are all
// left out.
TEST_F(FileControl, ListingAddsTheStoragesPicturesOrVideosToTheList)
{
    CFileControl* files = CFileControl::GetInstance();
    files->SetStorageType(0);
    const std::wstring folder = files->GetStoragePath();
    auto names = [&](int kind) {
        std::vector<WIN32_FIND_DATAW> found(1);  // what the caller held stays
        files->ListFiles(kind, found);
        std::vector<std::wstring> out;
        for (std::size_t i = 1; i < found.size(); ++i)
            out.push_back(found[i].cFileName);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_TRUE(names(1).empty());
    EXPECT_TRUE(names(0).empty());
    for (const wchar_t* name : {L"PIC0001.jpg", L"PIC0002.jpg", L"MOV0001.3gp", L"QVT0001.jpg", L"PIC0003.png",
                                L"MOV0002.mp4", L"100QZPIX\\PIC0009.jpg"})
        Touch(folder + L"\\" + name);
    EXPECT_EQ(names(1), (std::vector<std::wstring>{L"PIC0001.jpg", L"PIC0002.jpg"}));
    EXPECT_EQ(names(0), (std::vector<std::wstring>{L"MOV0001.3gp"}));
    EXPECT_EQ(names(7), names(1)) << "any kind but 0 lists pictures";
}

// When CSettings is loaded as launched by another program, the camera name and folder come from
// the launch parameters in the registry. Every call returns that same name; no counter moves.
TEST_F(FileControl, LaunchByAnotherProgramNamesOneFile)
{
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kLaunchParametersKey));
    key.SetString(L"FileName", L"clip.jpg");
    key.SetString(L"DefaultDir", L"\\Temp");
    key.Close();
    CSettings::GetInstance()->Load(L"VOR");
    ASSERT_TRUE(CSettings::GetInstance()->IsLaunchedByOther());
    WCHAR name[MAX_PATH], path[MAX_PATH];
    for (int i = 0; i < 2; ++i) {
        CFileControl::GetInstance()->MakeCameraFileName(0, name, path);
        EXPECT_STREQ(name, L"clip.jpg");
        EXPECT_STREQ(path, L"\\Temp\\clip.jpg");
    }
}

// The stored Max Size in bytes becomes kilobytes, less 10, and never goes below 0. So 307200 gives
// 300 − 10 = 290, 20480 gives 10, and 5000 gives 0. With no value stored the result is 285.
TEST_F(FileControl, MmsSizeLimit)
{
    struct Case {
        bool stored;
        DWORD bytes;
        int kb;
    } cases[] = {{false, 0, 285}, {true, 307200, 290}, {true, 0, 0}, {true, 5000, 0}, {true, 20480, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        CRegistryKey key;
        ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, L"Software\\Velmora\\MMS\\Settings"));
        RegDeleteValueW(key.GetKey(), L"Max Size");
        if (c.stored)
            key.SetDWORD(L"Max Size", c.bytes);
        key.Close();
        EXPECT_EQ(CFileControl::GetInstance()->GetMMSAttachmentMaxSize(), c.kb);
    }
}

}  // namespace
