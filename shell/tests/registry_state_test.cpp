// The registry the services leave behind, read by the registry tool.
#include <cstdio>
#include <sstream>
#include <string>

#include "services_fixture.h"

namespace {

// Runs the registry tool on the test root, which is wrapped in single quotes for the shell, and
// collects all of its standard output; if the pipe cannot be opened the result is empty, which the
// test rejects.
std::string Dump(const std::filesystem::path& root)
{
    std::string command = std::string(LUM_BINARY_DIR) + "/bin/lumreg --root '" + root.string() + "' dump";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        // fread returns 0 at end of output or on error, and only the n bytes actually read are
        // appended.
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, n);
        // pclose waits for the tool to end; its exit status is not checked, so only the output
        // counts.
        pclose(pipe);
    }
    return out;
}

// The value lines of one key, in the dump's order (by name).
std::string Section(const std::string& dump, const std::string& key)
{
    // Collects the value lines under the header exactly matching [key]. Each header line resets
    // the flag, empty lines and lines starting with ';' are dropped, and each kept line gets a
    // trailing newline; an absent key gives an empty string.
    std::istringstream in(dump);
    std::string line, out;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            inside = line == "[" + key + "]";
            continue;
        }
        if (inside && !line.empty() && line[0] != ';')
            out += line + "\n";
    }
    return out;
}

class RegistryState : public ServicesFixture {};

TEST_F(RegistryState, StartUpAndTwoPicturesLeaveTheseValues)
{
    // Fixes the virtual date so the values written for the pictures are the same on every run.
    SetDate(2026, 12, 10);
    CSettings* settings = CSettings::GetInstance();
    settings->Load(L"");
    OcrOptions options;
    settings->LoadOcrOptions(options);
    WCHAR name[MAX_PATH], path[MAX_PATH];
    CFileControl::GetInstance()->MakeOcrPictureName(name, path);
    // Two pictures are named, reusing the same buffers; only the stored values are checked.
    CFileControl::GetInstance()->MakeOcrPictureName(name, path);
    settings->SignalStart(0);
    settings->SignalEnd();
    CFileControl::ReleaseInstance();
    // The flush must succeed before the tool runs, or the dump would not show what was just
    // written.
    ASSERT_TRUE(plat::FlushRegistry());

    std::string dump = Dump(root.path());
    ASSERT_FALSE(dump.empty()) << "lumreg dump gave nothing";
    // Each section must match exactly, with every value line ending in a newline.
    EXPECT_EQ(Section(dump, "HKEY_CURRENT_USER\\SOFTWARE\\Quarlo\\LumOCR"),
              "\"BCROCR_MODE\"=dword:1 (0x00000001)\n"
              "\"BCRPictureCount\"=dword:261210003 (0x0f91bf93)\n"
              "\"EnableAutoFocus\"=dword:1 (0x00000001)\n"
              "\"EnableAutoSave\"=dword:1 (0x00000001)\n"
              "\"SelectedLanguage\"=dword:0 (0x00000000)\n");
    EXPECT_EQ(Section(dump, "HKEY_CURRENT_USER\\SOFTWARE\\Velmora\\Camera"),
              "\"DCFNumber\"=dword:1 (0x00000001)\n"
              "\"Run\"=dword:0 (0x00000000)\n");
    EXPECT_EQ(Section(dump, "HKEY_LOCAL_MACHINE\\System\\State\\Velmora\\Keypad"),
              "\"SleepSoon\"=dword:0 (0x00000000)\n");
}

// Strings read as they are: the terminator they are stored with is left out,
// a zero inside a string and escapes stay.
TEST_F(RegistryState, DumpShowsStringsWithoutTheirTerminator)
{
    struct Case {
        const wchar_t* name;
        std::wstring data;  // as stored, terminator included
        const char* line;
    } cases[] = {
        {L"Path", std::wstring(L"\\Windows\\SamplePage.pgm", 23) + L'\0', "\"Path\"=sz:\"\\\\Windows\\\\SamplePage.pgm\""},
        {L"Ends", std::wstring(L"a\\0") + L'\0', "\"Ends\"=sz:\"a\\\\0\""},
        {L"Inner", std::wstring(L"a\0b", 3) + L'\0', "\"Inner\"=sz:\"a\\0b\""},
        {L"Bare", L"no end", "\"Bare\"=sz:\"no end\""},
    };
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Dump", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The byte count is the character count times sizeof(WCHAR), so a terminator appended to the
    // data is stored with it; the return value is not checked.
    for (const Case& c : cases)
        RegSetValueExW(key, c.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.data.data()),
                       static_cast<DWORD>(c.data.size() * sizeof(WCHAR)));
    RegCloseKey(key);
    ASSERT_TRUE(plat::FlushRegistry());
    const std::string section = Section(Dump(root.path()), "HKEY_CURRENT_USER\\Dump");
    for (const Case& c : cases)
        EXPECT_NE(section.find(std::string(c.line) + "\n"), std::string::npos) << c.line << "\n" << section;
}

}  // namespace
