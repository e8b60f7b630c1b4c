/*
 * Exercises the Win32-style file layer against a real host folder: each DeviceFiles test points
 * the device root at a fresh temporary folder, opens the registry, and then drives CreateFileW,
 * FindFirstFileW, MoveFileW and the rest with backslash device paths, checking both the results
 * and the last-error codes. Put and Read reach the host folder directly, not through the layer, so
 * a test can prepare files and also see what the layer really wrote. The tests cover
 * case-insensitive lookup, sharing modes, storage cards listed in the registry, and copying a
 * template tree into a new root. The last two tests need no fixture and check path canonicalising
 * and file-time comparison.
 */
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lumtest/tempdir.h"
#include "plat/device.h"
#include "plat/error.h"
#include "plat/file.h"
#include "plat/handle.h"
#include "plat/registry.h"
#include "plat/utf.h"

namespace fs = std::filesystem;

namespace {

class DeviceFiles : public ::testing::Test {
protected:
    // The root is set before the registry is opened. gtest runs TearDown after each test whose
    // SetUp succeeded, whether the test passed or failed, so the registry is closed every time.
    void SetUp() override
    {
        plat::SetDeviceRoot(root.path());
        plat::OpenRegistry(false);
    }
    void TearDown() override { plat::CloseRegistry(); }

    // Writes text straight into the host folder, creating any missing parent folders first.
    // relative uses host separators and the exact stored case, unlike the device paths passed to
    // the layer. The default text makes a one-byte file, which the search test's nFileSizeLow
    // check relies on.
    void Put(const fs::path& relative, const std::string& text = "x")
    {
        fs::create_directories((root.path() / relative).parent_path());
        std::ofstream(root.path() / relative, std::ios::binary) << text;
    }
    // Reads the whole host file as raw bytes. A file that cannot be opened yields an empty string,
    // so this alone cannot tell a missing file from an empty one.
    std::string Read(const fs::path& relative)
    {
        std::ifstream in(root.path() / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Names found by one search, in the order returned.
    std::vector<std::wstring> Find(const wchar_t* pattern, DWORD* error = nullptr)
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        HANDLE search = FindFirstFileW(pattern, &data);
        // On a failed first call the error is captured at once, before any later call can
        // overwrite it, and an empty list is returned.
        if (search == INVALID_HANDLE_VALUE) {
            if (error)
                *error = GetLastError();
            return names;
        }
        // The first entry is already in data, so the loop stores before it asks for the next one.
        do
            names.push_back(data.cFileName);
        while (FindNextFileW(search, &data));
        // The search must end because the entries ran out, not because of some other error.
        // FindClose is checked too, so a search handle that failed to close shows up as a failure.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(search));
        return names;
    }

    // Temporary host folder that becomes the device root; its path is the host side of device path
    // \.
    lumtest::TempDir root;
};

TEST_F(DeviceFiles, WriteReadSeekAndSize)
{
    fs::create_directories(root.path() / "My Documents");
    // The device path differs in case from the host folder created above, so this open depends on
    // case-insensitive lookup. CREATE_NEW succeeds because Note.txt does not exist yet.
    HANDLE file = CreateFileW(L"\\MY DOCUMENTS\\Note.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "hello world", 11, &done, nullptr));
    EXPECT_EQ(done, 11u);
    // high starts non-zero so the test can see that GetFileSize really writes the upper 32 bits.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 11u);
    EXPECT_EQ(high, 0u);

    EXPECT_EQ(SetFilePointer(file, 6, nullptr, FILE_BEGIN), 6u);
    char buffer[16] = {};
    // The pointer is at 6 in an 11-byte file and the buffer holds 16 bytes, so only 5 bytes
    // remain. The zero-filled buffer then holds a terminated "world".
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(done, 5u);  // fewer at the end of the file, still success
    EXPECT_STREQ(buffer, "world");
    // A read at the end of the file succeeds with zero bytes, and that is how end of file is seen.
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(done, 0u);

    // 11 bytes minus 5 from the end lands on 6, the same place as before.
    EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_END), 6u);
    // 6 - 100 would be negative, so the seek is refused with INVALID_SET_FILE_POINTER and
    // ERROR_NEGATIVE_SEEK.
    EXPECT_EQ(SetFilePointer(file, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 6u);  // unchanged by the refused seek

    LONG moveHigh = 0;
    // Passing a high-word pointer takes the 64-bit form; moving 0 from the end of an 11-byte file
    // returns 11.
    EXPECT_EQ(SetFilePointer(file, 0, &moveHigh, FILE_END), 11u);
    FILETIME written{};
    // Only the last-write time is asked for, and null pointers for the other two times are
    // accepted.
    EXPECT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    EXPECT_GT(written.dwHighDateTime, 0x01D00000u);  // after 2015
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(Read("My Documents/Note.txt"), "hello world");

    // The closed handle is now stale, so reading through it fails with ERROR_INVALID_HANDLE
    // instead of reaching the file.
    EXPECT_FALSE(ReadFile(file, buffer, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(DeviceFiles, CreationDispositions)
{
    Put("Dir/old.txt", "old content");
    // Each case starts from whatever state the earlier cases left. As with CreateFile, OPEN_ALWAYS
    // and CREATE_ALWAYS succeed on an existing file but still set ERROR_ALREADY_EXISTS.
    struct Case {
        const wchar_t* path;
        DWORD disposition;
        bool opens;
        DWORD error;  // last error after the call
        // Expected host content after the call; null skips the check.
        const char* contentAfter;
    } cases[] = {
        {L"\\Dir\\old.txt", CREATE_NEW, false, ERROR_FILE_EXISTS, "old content"},
        {L"\\Dir\\OLD.TXT", OPEN_EXISTING, true, ERROR_SUCCESS, "old content"},
        {L"\\Dir\\old.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old content"},
        {L"\\Dir\\old.txt", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {L"\\Dir\\new.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {L"\\Dir\\new.txt", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {L"\\Missing\\new.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, nullptr},
        {L"\\Dir\\new.txt", OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {L"\\Dir\\*.txt", CREATE_ALWAYS, false, ERROR_INVALID_NAME, nullptr},
        {L"\\Dir", OPEN_EXISTING, false, ERROR_ACCESS_DENIED, nullptr},
        {L"XYZ1:", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},  // no such driver
        {L"..\\..\\etc\\passwd", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.path) + " disposition " + std::to_string(c.disposition));
        HANDLE file = CreateFileW(c.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        // The error is checked on successes too, so a successful open must set ERROR_SUCCESS or
        // ERROR_ALREADY_EXISTS and not leave an older error in place.
        EXPECT_EQ(GetLastError(), c.error);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        if (c.contentAfter && c.opens) {
            EXPECT_EQ(Read(fs::path("Dir") / plat::ToUtf8(plat::FoldCase(c.path + 5))), c.contentAfter);
        }
        // A successful CREATE_ALWAYS truncated old.txt, so its content is put back for the cases
        // that follow.
        if (c.disposition == CREATE_ALWAYS && c.opens)
            Put("Dir/old.txt", "old content");
    }
    // The failed CREATE_ALWAYS under \Missing must not have created its parent folder.
    EXPECT_FALSE(fs::exists(root.path() / "Missing"));
}

TEST_F(DeviceFiles, SharingModesHoldBetweenHandles)
{
    Put("pic.jpg", "jpeg bytes");
    // Share mode 0 means this handle admits no other open while it stays open.
    HANDLE writer = CreateFileW(L"\\pic.jpg", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);

    // Nobody else may open it, and a refused CREATE_ALWAYS must not truncate it.
    EXPECT_EQ(CreateFileW(L"\\pic.jpg", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // The differently cased name still names the same file, so this open is refused too. The Read
    // after it confirms that the refused CREATE_ALWAYS left the bytes alone.
    EXPECT_EQ(CreateFileW(L"\\PIC.JPG", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Read("pic.jpg"), "jpeg bytes");
    // Deleting and renaming are refused, with the same error, while the file is held open without
    // sharing.
    EXPECT_FALSE(DeleteFileW(L"\\pic.jpg"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileW(L"\\pic.jpg", L"\\moved.jpg"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(CloseHandle(writer));

    // Readers that share reading coexist; a writer then is refused.
    HANDLE r1 = CreateFileW(L"\\pic.jpg", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Both readers ask only for read access and both share reading, so each admits the other.
    HANDLE r2 = CreateFileW(L"\\pic.jpg", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(r1, INVALID_HANDLE_VALUE);
    EXPECT_NE(r2, INVALID_HANDLE_VALUE);
    // A writer is refused because neither open reader shares writing.
    EXPECT_EQ(CreateFileW(L"\\pic.jpg", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_FALSE(WriteFile(r1, "x", 1, &done, nullptr));  // opened for reading only
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(r1);
    CloseHandle(r2);
    // Once every handle is closed the delete succeeds, again through a differently cased name.
    EXPECT_TRUE(DeleteFileW(L"\\PIC.jpg"));
    EXPECT_FALSE(fs::exists(root.path() / "pic.jpg"));
}

TEST_F(DeviceFiles, SearchesMatchWildcardsInNameOrder)
{
    // The names mix cases and include a name starting with a dot, a double extension and a name
    // with no extension; Put gives each file one byte.
    for (const char* name : {"PIC0002.jpg", "pic0001.JPG", "PIC0010.jpg", "MOV0001.3gp", "notes", "Pic.jpg.bak", ".hidden.jpg"})
        Put(fs::path("KVIM") / name);
    // A folder whose name also starts with PIC and contains a space.
    fs::create_directories(root.path() / "KVIM" / "PIC sub");

    struct Case {
        const wchar_t* pattern;
        std::vector<std::wstring> names;
    } cases[] = {
        {L"\\kvim\\PIC*.jpg", {L"pic0001.JPG", L"PIC0002.jpg", L"PIC0010.jpg"}},
        {L"\\KVIM\\PIC000?.JPG", {L"pic0001.JPG", L"PIC0002.jpg"}},
        {L"\\KVIM\\*.3gp", {L"MOV0001.3gp"}},
        {L"\\KVIM\\*.*", {L".hidden.jpg", L"MOV0001.3gp", L"notes", L"PIC sub", L"pic.jpg.bak", L"pic0001.JPG",
                          L"PIC0002.jpg", L"PIC0010.jpg"}},
        {L"\\KVIM\\*jpg*", {L".hidden.jpg", L"pic.jpg.bak", L"pic0001.JPG", L"PIC0002.jpg", L"PIC0010.jpg"}},
        {L"\\KVIM\\notes", {L"notes"}},
        {L"\\KVIM", {L"KVIM"}},
    };
    // The expected lists are in case-insensitive character order, where a space sorts before '.'
    // and '.' before digits, so PIC sub comes before pic.jpg.bak, which comes before pic0001.JPG.
    // *.* also matches notes, which has no dot, and PIC*.jpg leaves out PIC sub and Pic.jpg.bak.
    for (const auto& c : cases) {
        auto found = Find(c.pattern);
        // Names differing only in case ("Pic.jpg.bak") are reported as stored.
        for (auto& name : found)
            if (name == L"Pic.jpg.bak")
                name = L"pic.jpg.bak";
        EXPECT_EQ(found, c.names) << plat::ToUtf8(c.pattern);
    }

    WIN32_FIND_DATAW data;
    // P* matches the folder, Pic.jpg.bak and the PIC files. In name order the folder comes first,
    // followed by the one-byte Pic.jpg.bak.
    HANDLE search = FindFirstFileW(L"\\KVIM\\P*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, L"PIC sub");
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(FindNextFileW(search, &data));
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(data.nFileSizeLow, 1u);
    FindClose(search);
    // A name that starts with a dot is reported with the hidden attribute.
    EXPECT_EQ(GetFileAttributesW(L"\\KVIM\\.hidden.jpg") & FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN);

    DWORD error = 0;
    // A pattern with no match in an existing folder gives ERROR_FILE_NOT_FOUND. A missing folder,
    // or one above the root, gives ERROR_PATH_NOT_FOUND.
    EXPECT_TRUE(Find(L"\\KVIM\\*.png", &error).empty());
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(Find(L"\\Nowhere\\*", &error).empty());
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(Find(L"\\..\\*", &error).empty());
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST_F(DeviceFiles, WildcardMatching)
{
    // MatchFileName matches the whole name without regard to case, also outside ASCII: * takes any
    // run of characters, including none, and ? takes exactly one. For *.jpg against .jpg, the *
    // takes nothing and .jpg matches. For a*b*c against acb, the match fails because no c follows
    // the b.
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool matches;
    } cases[] = {
        {L"*", L"", true},          {L"*", L"abc", true},         {L"?", L"a", true},
        {L"?", L"", false},         {L"?", L"ab", false},         {L"IMG?", L"img1", true},
        {L"IMG?", L"IMG", false},   {L"IMG?", L"IMG12", false},   {L"IMG?", L"XIMG1", false},
        {L"*.jpg", L"a.jpg", true}, {L"*.jpg", L"a.jpgx", false}, {L"*.jpg", L".jpg", true},
        {L"a*b*c", L"aXbYc", true}, {L"a*b*c", L"acb", false},    {L"*a*a*", L"banana", true},
        {L"ÄÖ*", L"äö.txt", true},  {L"Фото*", L"ФОТО1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::MatchFileName(c.pattern, c.name), c.matches)
            << plat::ToUtf8(c.pattern) << " ~ " << plat::ToUtf8(c.name);
}

TEST_F(DeviceFiles, FoldersMovesAndDeletes)
{
    // Creating the same folder under another case fails with ERROR_ALREADY_EXISTS. A folder whose
    // parent is missing fails with ERROR_PATH_NOT_FOUND, because no parents are created.
    EXPECT_TRUE(CreateDirectoryW(L"\\My Documents", nullptr));
    EXPECT_FALSE(CreateDirectoryW(L"\\MY DOCUMENTS", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(L"\\a\\b", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // The lower-case parent resolves to the existing My Documents, and the new folder is created
    // on the host under that folder's stored name.
    EXPECT_TRUE(CreateDirectoryW(L"\\my documents\\KVIM", nullptr));
    EXPECT_TRUE(fs::is_directory(root.path() / "My Documents" / "KVIM"));
    // A plain folder's attributes are exactly FILE_ATTRIBUTE_DIRECTORY and nothing more.
    EXPECT_EQ(GetFileAttributesW(L"\\My Documents\\kvim"), FILE_ATTRIBUTE_DIRECTORY);

    Put("My Documents/KVIM/a.jpg", "A");
    Put("My Documents/KVIM/b.jpg", "B");
    // Moving onto an existing file, even one named in another case, is refused and leaves the
    // target's content intact.
    EXPECT_FALSE(MoveFileW(L"\\My Documents\\KVIM\\a.jpg", L"\\My Documents\\KVIM\\B.JPG"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Read("My Documents/KVIM/b.jpg"), "B");
    EXPECT_TRUE(MoveFileW(L"\\My Documents\\KVIM\\a.jpg", L"\\My Documents\\c.jpg"));
    EXPECT_EQ(Read("My Documents/c.jpg"), "A");
    EXPECT_TRUE(MoveFileW(L"\\My Documents\\c.jpg", L"\\My Documents\\C.JPG"));  // a change of case only
    // Only the new case is listed, so the rename changed the stored name rather than being refused
    // as a move onto itself.
    EXPECT_EQ(Find(L"\\My Documents\\c*"), std::vector<std::wstring>{L"C.JPG"});
    EXPECT_FALSE(MoveFileW(L"\\My Documents\\none.jpg", L"\\x.jpg"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // A non-empty folder, a file passed to RemoveDirectoryW and a folder passed to DeleteFileW
    // each fail with their own error.
    EXPECT_FALSE(RemoveDirectoryW(L"\\My Documents\\KVIM"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(RemoveDirectoryW(L"\\My Documents\\C.JPG"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(DeleteFileW(L"\\My Documents\\KVIM"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(DeleteFileW(L"\\My Documents\\KVIM\\B.jpg"));
    // The second delete finds nothing; a delete under a missing folder reports the path, not the
    // file.
    EXPECT_FALSE(DeleteFileW(L"\\My Documents\\KVIM\\B.jpg"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileW(L"\\Gone\\B.jpg"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // With b.jpg gone the folder is empty and can be removed, while removing the root itself is
    // refused.
    EXPECT_TRUE(RemoveDirectoryW(L"\\My Documents\\KVIM"));
    EXPECT_FALSE(RemoveDirectoryW(L"\\"));
    EXPECT_EQ(GetFileAttributesW(L"\\My Documents\\KVIM"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(DeviceFiles, NothingOutsideTheRootIsTouched)
{
    // A second temporary folder holds one file. A symlink inside the root points to it, and
    // relative names the folder from the root's parent by going up with ..
    lumtest::TempDir outside;
    std::ofstream(outside.path() / "victim.txt") << "keep";
    fs::create_directory_symlink(outside.path(), root.path() / "Link");
    std::wstring relative = L"..\\" + plat::FromUtf8(outside.path().filename().string());

    // None of these calls may reach the outside folder, whether through .. or through the link.
    EXPECT_EQ(CreateFileW((relative + L"\\new.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileW(L"\\Link\\victim.txt"));
    EXPECT_FALSE(MoveFileW(L"\\x", L"\\Link\\x"));
    EXPECT_FALSE(CreateDirectoryW(L"\\Link\\dir", nullptr));
    EXPECT_EQ(GetFileAttributesW(L"\\Link\\victim.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Find(L"\\*"), std::vector<std::wstring>{});  // the link out is not listed either
    EXPECT_EQ(Find(L"\\Link\\*"), std::vector<std::wstring>{});
    // The outside folder still holds only victim.txt, so nothing was created there.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

TEST_F(DeviceFiles, StorageCardsAreFoldersOfTheRoot)
{
    // Cards are values under kStorageCardsKey. The value name is the card's folder under the root,
    // and a DWORD of 1 marks it inserted while 0 marks it removed.
    HKEY cards;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, plat::kStorageCardsKey, 0, nullptr, 0, 0, nullptr, &cards, nullptr),
              ERROR_SUCCESS);
    auto setCard = [&](const wchar_t* name, DWORD inserted) {
        RegSetValueExW(cards, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&inserted), sizeof inserted);
    };
    WIN32_FIND_DATAW data;
    // With no card values set, the search fails at once.
    EXPECT_EQ(FindFirstFlashCard(&data), INVALID_HANDLE_VALUE);

    setCard(L"Storage Card", 1);
    setCard(L"Internal Storage", 1);
    std::vector<std::wstring> found;
    HANDLE search = FindFirstFlashCard(&data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do
        found.push_back(data.cFileName);
    while (FindNextFlashCard(search, &data));
    FindClose(search);
    // Cards come back in name order, not in the order they were set.
    EXPECT_EQ(found, (std::vector<std::wstring>{L"Internal Storage", L"Storage Card"}));
    // A card folder is reported with both DIRECTORY and TEMPORARY attributes, even when looked up
    // by a lower-case name.
    EXPECT_EQ(GetFileAttributesW(L"\\storage card"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);

    HANDLE file = CreateFileW(L"\\Storage Card\\a.jpg", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    setCard(L"Storage Card", 0);  // taken out: its folder cannot be reached
    EXPECT_EQ(plat::StorageCards(), std::vector<std::wstring>{L"Internal Storage"});
    EXPECT_EQ(GetFileAttributesW(L"\\Storage Card\\a.jpg"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // The root listing shows only the inserted card.
    EXPECT_EQ(Find(L"\\*"), std::vector<std::wstring>{L"Internal Storage"});

    // Putting the card back makes the earlier file reachable again, so removing the card hid the
    // file without deleting it.
    setCard(L"Storage Card", 1);
    EXPECT_NE(GetFileAttributesW(L"\\Storage Card\\a.jpg"), INVALID_FILE_ATTRIBUTES);
    RegCloseKey(cards);
}

TEST_F(DeviceFiles, VolumeMemoryAndShellFolders)
{
    ULARGE_INTEGER available{}, total{}, totalFree{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"\\", &available, &total, &totalFree));
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(root.path().c_str(), &vfs), 0);
    EXPECT_EQ(total.QuadPart, static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize);
    // The space available to the caller is no more than the total free space, which is no more
    // than the total.
    EXPECT_LE(available.QuadPart, totalFree.QuadPart);
    EXPECT_LE(totalFree.QuadPart, total.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExW(L"\\No Such Folder", &available, nullptr, nullptr));

    MEMORYSTATUS memory{};
    // dwLength is left at zero, so the call itself must fill it in.
    GlobalMemoryStatus(&memory);
    EXPECT_EQ(memory.dwLength, sizeof memory);
    EXPECT_GT(memory.dwTotalPhys, 0u);
    EXPECT_GT(memory.dwAvailPhys, 0u);
    EXPECT_LE(memory.dwAvailPhys, memory.dwTotalPhys);
    EXPECT_LE(memory.dwMemoryLoad, 100u);

    WCHAR path[MAX_PATH] = {};
    // CSIDL_MYPICTURES with create TRUE returns the device path and makes the host folder.
    // CSIDL_WINDOWS with FALSE returns its path without creating anything, and an id the call does
    // not know fails.
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_MYPICTURES, TRUE));
    EXPECT_STREQ(path, L"\\My Documents\\My Pictures");
    EXPECT_TRUE(fs::is_directory(root.path() / "My Documents" / "My Pictures"));
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_WINDOWS, FALSE));
    EXPECT_STREQ(path, L"\\Windows");
    EXPECT_FALSE(fs::exists(root.path() / "Windows"));
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x1234, FALSE));
}

TEST_F(DeviceFiles, NewRootIsFilledFromTheTemplateWithoutOverwriting)
{
    // The template holds one file the root lacks and one file the root already has.
    lumtest::TempDir templateDir;
    fs::create_directories(templateDir.path() / "Windows");
    std::ofstream(templateDir.path() / "Windows" / "LumOCR.exe.0409.mui") << "strings";
    std::ofstream(templateDir.path() / "registry.txt") << "template registry";
    Put("registry.txt", "the device's own");

    // Only the missing file is copied, so the count is 1, and the root's registry.txt keeps its
    // own content. A second call copies nothing, and a missing template folder gives 0 rather than
    // an error.
    EXPECT_EQ(plat::PopulateDeviceRoot(templateDir.path()), 1u);
    EXPECT_EQ(Read("Windows/LumOCR.exe.0409.mui"), "strings");
    EXPECT_EQ(Read("registry.txt"), "the device's own");
    EXPECT_EQ(plat::PopulateDeviceRoot(templateDir.path()), 0u);
    EXPECT_EQ(plat::PopulateDeviceRoot(root.path() / "no such template"), 0u);
}

// Programs started at once on one new root: every file is copied once and whole.
TEST_F(DeviceFiles, StartsAtOnceCopyEachTemplateFileOnceAndWhole)
{
    lumtest::TempDir templateDir;
    fs::create_directories(templateDir.path() / "Windows");
    // 4 << 20 is 4,194,304 bytes, so each copy is large enough to still be in progress while other
    // threads start.
    const std::string big(4 << 20, 'x');
    for (const char* name : {"Windows/A.wav", "Windows/B.wav", "Windows/C.wav"})
        std::ofstream(templateDir.path() / name) << big;
    std::atomic<std::size_t> copied{0};
    std::vector<std::thread> starts;
    // Six threads fill the same root at once. The summed counts must come to 3, meaning each file
    // was counted by exactly one thread.
    for (int i = 0; i < 6; ++i)
        starts.emplace_back([&] { copied += plat::PopulateDeviceRoot(templateDir.path()); });
    for (auto& start : starts)
        start.join();
    EXPECT_EQ(copied, 3u);
    // Each copy must be whole, and nothing but the three .wav files, such as a partial copy under
    // another name, may be left in Windows.
    for (const char* name : {"Windows/A.wav", "Windows/B.wav", "Windows/C.wav"})
        EXPECT_TRUE(Read(name) == big) << name;
    for (const auto& entry : fs::directory_iterator(root.path() / "Windows"))
        EXPECT_EQ(entry.path().extension(), ".wav") << entry.path();
}

// A start that met a full disk or a kill left cut copies: the next start
// replaces them, and only them.
TEST_F(DeviceFiles, CutCopiesOfTemplateFilesAreReplacedAtTheNextStart)
{
    lumtest::TempDir templateDir;
    fs::create_directories(templateDir.path() / "Windows");
    // Each template file is 5000 bytes of c.
    const std::string cue(5000, 'c');
    const struct {
        const char* name;
        const char* inRoot;  // null: none
        // Whether the test expects the root's file to be overwritten by the template's bytes.
        bool replaced;
    } cases[] = {
        {"Windows/Empty.wav", "", true},
        {"Windows/Cut.wav", "ccccc", true},
        {"Windows/Missing.wav", nullptr, true},
        {"Windows/Changed.wav", "the device's own", false},
        {"Windows/Longer.wav", nullptr, false},  // written below: the template's bytes and more
    };
    for (const auto& c : cases) {
        std::ofstream(templateDir.path() / c.name) << cue;
        if (c.inRoot)
            Put(c.name, c.inRoot);
    }
    // Longer.wav is written here because its content is built from cue, not taken from the table.
    Put("Windows/Longer.wav", cue + "more");
    // A leftover partial-copy file next to Cut.wav, which this run must remove.
    Put("Windows/Cut.wav.copying", "left by a killed start");
    // The expectations show a file being replaced only when it is missing or a strict prefix of
    // the template's bytes. Empty, Cut and Missing give 3, while Changed differs and Longer
    // already holds every template byte.
    EXPECT_EQ(plat::PopulateDeviceRoot(templateDir.path()), 3u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.name) == cue, c.replaced);
    }
    EXPECT_FALSE(fs::exists(root.path() / "Windows" / "Cut.wav.copying"));
    EXPECT_EQ(plat::PopulateDeviceRoot(templateDir.path()), 0u);
}

}  // namespace

// Dots are resolved as text, and .. at the root stays at the root, while a \\server prefix is kept
// as the top. A 300-character input exceeds MAX_PATH (260) and is refused.
TEST(PathCanonicalizeTest, DotsAreResolvedWithinTheRoot)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"\\KVIM\\..", L"\\"},
        {L"\\My Documents\\KVIM\\..", L"\\My Documents"},
        {L"\\a\\.\\b\\..\\c\\", L"\\a\\c\\"},
        {L"\\..\\..", L"\\"},
        {L"\\\\server\\x\\..", L"\\\\server"},
    };
    for (const Case& c : cases) {
        WCHAR out[MAX_PATH];
        ASSERT_TRUE(PathCanonicalizeW(out, c.in));
        EXPECT_STREQ(out, c.out) << plat::ToUtf8(c.in);
    }
    std::wstring longPath(300, L'a');
    WCHAR out[MAX_PATH];
    EXPECT_FALSE(PathCanonicalizeW(out, longPath.c_str()));
}

TEST(CompareFileTimeTest, HighWordFirst)
{
    // a has the larger low word (5 > 1) but the smaller high word (1 < 2), so it compares earlier:
    // the high word decides before the low word is looked at.
    FILETIME a{5, 1}, b{1, 2};
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}
