/*
 * Checks contact storage: vCard text built from contact fields, and the contact store that writes
 * one file per contact. Lines and Unfolded turn the CR LF output back into logical lines so that
 * field values and folding rules can be checked apart. ContactStoreTest points the device root at
 * a temporary directory and opens the registry, then drives the COM application object: Logon,
 * CreateItem, QueryInterface to IContact and Save. The last test kills a separate writer process
 * in mid-save and checks that every non-temporary file in the folder holds a whole vCard.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "lumtest/tempdir.h"
#include "plat/device.h"
#include "plat/file.h"
#include "plat/pimstore.h"
#include "plat/registry.h"
#include "plat/utf.h"

namespace fs = std::filesystem;

namespace {

// Splits on CR LF only; a bare LF stays inside a line, and text after the last CR LF is dropped
// and reported as a failure.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the text ends with CR LF";
    return lines;
}

// Physical lines joined again.
std::vector<std::string> Unfolded(const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string& line : Lines(text)) {
        // A line beginning with a space continues the previous one; the space itself is the fold
        // marker and is removed.
        if (!line.empty() && line[0] == ' ' && !out.empty())
            out.back() += line.substr(1);
        else
            out.push_back(line);
    }
    return out;
}

// UTF-8 continuation bytes have the form 10xxxxxx; every other byte starts a character.
bool IsUtf8Lead(unsigned char c) { return (c & 0xC0) != 0x80; }

TEST(VCardFormatTest, FieldsEscapedAndEmptyOnesLeftOut)
{
    plat::ContactFields f;
    f.fileAs = L"Jean-Luc Dupré";
    f.mobile = L"+33 6 12 34 56 78";
    f.company = L"Dupré, Fils; et \\Cie\nParis";
    f.email = L"jl@dupre.fr";
    // Comma, semicolon, backslash and newline in a value must come out backslash-escaped, and
    // fields left unset produce no line.
    std::string text = plat::FormatVCard(f, L"u-1", L"2026-12-11T00:00:00Z");
    EXPECT_EQ(Unfolded(text), (std::vector<std::string>{
                                  "BEGIN:VCARD",
                                  "VERSION:3.0",
                                  "FN:Jean-Luc Dupré",
                                  "N:Dupré;Jean-Luc;;;",
                                  "TEL;TYPE=CELL:+33 6 12 34 56 78",
                                  "ORG:Dupré\\, Fils\\; et \\\\Cie\\nParis",
                                  "EMAIL;TYPE=INTERNET:jl@dupre.fr",
                                  "UID:u-1",
                                  "REV:2026-12-11T00:00:00Z",
                                  "END:VCARD",
                              }));
}

TEST(VCardFormatTest, TitlesBeforeANameGoToItsPrefix)
{
    // Each case gives the full N line expected from FileAs alone: family, given, additional,
    // prefix, suffix.
    struct Case {
        const wchar_t* fileAs;
        const char* n;
    } cases[] = {
        {L"Dr. Avery Smith", "N:Smith;Avery;;Dr.;"},
        {L"Prof. Dr. Lena Maria Vogt", "N:Vogt;Lena Maria;;Prof. Dr.;"},
        {L"dr Avery Smith", "N:Smith;Avery;;dr;"},
        {L"Ms. Lee", "N:Lee;;;Ms.;"},
        {L"  Avery   Smith ", "N:Smith;Avery;;;"},
        {L"Drew Smith", "N:Smith;Drew;;;"},   // a name that begins like a title
        {L"Avery Dr.", "N:Dr.;Avery;;;"},     // a title only in front
        {L"Dr.", "N:Dr.;;;;"},                // nothing else to be the family name
        {L"", "N:;;;;"},
    };
    for (const Case& c : cases) {
        plat::ContactFields f;
        f.fileAs = c.fileAs;
        const auto lines = Unfolded(plat::FormatVCard(f, L"u", L"r"));
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.n), lines.end()) << plat::ToUtf8(c.fileAs);
    }
}

TEST(VCardFormatTest, LongLinesFoldAt75OctetsWithoutPartingACharacter)
{
    struct Case {
        const char* what;
        std::wstring company;
    } cases[] = {
        {"fits exactly", std::wstring(71, L'a')},          // "ORG:" + 71 = 75 octets
        {"one over", std::wstring(72, L'a')},
        {"two-byte characters across the edge", std::wstring(70, L'a') + std::wstring(40, L'é')},
        {"three-byte characters", std::wstring(200, L'€')},
        {"a character outside the first plane", std::wstring(3, L'a') + std::wstring(60, L'\U0001F600')},
    };
    for (const Case& c : cases) {
        plat::ContactFields f;
        f.company = c.company;
        std::string text = plat::FormatVCard(f, L"u", L"r");
        for (const std::string& line : Lines(text)) {
            // After folding, no physical line may exceed 75 octets, continuation space included.
            EXPECT_LE(line.size(), 75u) << c.what;
            ASSERT_FALSE(line.empty()) << c.what;
            size_t first = line[0] == ' ' ? 1 : 0;
            if (first < line.size()) {
                // The first content byte of each physical line must start a character, so no
                // multi-byte character is split across a fold.
                EXPECT_TRUE(IsUtf8Lead(static_cast<unsigned char>(line[first]))) << c.what;
            }
        }
        auto unfolded = Unfolded(text);
        // Unfolding must give back the whole value unchanged, proving no bytes were added or lost
        // at the folds.
        EXPECT_NE(std::find(unfolded.begin(), unfolded.end(), "ORG:" + plat::ToUtf8(c.company)), unfolded.end())
            << c.what;
    }
    plat::ContactFields exact;
    exact.company = std::wstring(71, L'a');
    // Eight is the line count with the 75-octet ORG line left whole; one fold would add a ninth.
    EXPECT_EQ(Lines(plat::FormatVCard(exact, L"u", L"r")).size(), 8u);  // nothing folded
}

class ContactStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Everything the store writes lands under the temporary root, so each test starts with an
        // empty Contacts folder.
        plat::SetDeviceRoot(root.path());
        ASSERT_TRUE(plat::OpenRegistry(false));
    }
    void TearDown() override { plat::CloseRegistry(); }

    // Returns an empty pointer when CreateItem fails or the item lacks IContact; the item's own
    // reference is released once QueryInterface has run.
    ComPtr<IContact> NewContact(IPOutlookApp* app)
    {
        IUnknown* item = nullptr;
        EXPECT_EQ(app->CreateItem(olContactItem, &item), S_OK);
        IContact* contact = nullptr;
        if (item) {
            item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact));
            item->Release();
        }
        // The ComPtr takes its own reference, so the one from QueryInterface is released to leave
        // the ComPtr as sole owner.
        ComPtr<IContact> out(contact);
        if (contact)
            contact->Release();
        return out;
    }
    // Lists every entry, dot-prefixed temporaries included, and an empty list when the folder does
    // not exist yet.
    std::vector<fs::path> Files()
    {
        std::vector<fs::path> out;
        if (fs::exists(root.path() / "Contacts")) {
            for (auto& e : fs::directory_iterator(root.path() / "Contacts"))
                out.push_back(e.path());
        }
        return out;
    }
    ComPtr<IPOutlookApp> Application()
    {
        IPOutlookApp* app = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                   reinterpret_cast<void**>(&app)),
                  S_OK);
        ComPtr<IPOutlookApp> out(app);
        if (app)
            app->Release();
        return out;
    }

    lumtest::TempDir root;
};

TEST_F(ContactStoreTest, ASavedContactIsOneFileNamedByItsUid)
{
    auto app = Application();
    ASSERT_TRUE(app);
    IUnknown* none = nullptr;
    // Before Logon no item can be created.
    EXPECT_EQ(app->CreateItem(olContactItem, &none), E_FAIL);  // not logged on
    ASSERT_EQ(app->Logon(0), S_OK);
    auto contact = NewContact(app.Get());
    ASSERT_TRUE(contact);
    BSTR name = SysAllocString(L"Ann Lee");
    contact->put_FileAs(name);
    SysFreeString(name);
    ASSERT_EQ(contact->Save(), S_OK);
    auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    std::ifstream in(files[0], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto lines = Unfolded(text);
    auto uid = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("UID:", 0) == 0; });
    ASSERT_NE(uid, lines.end());
    // The file name is the UID value followed by .vcf.
    EXPECT_EQ(files[0].filename().string(), uid->substr(4) + ".vcf");

    // Saved again after a change: the same file, now holding the change.
    name = SysAllocString(L"Ann Lee-Roe");
    contact->put_FileAs(name);
    SysFreeString(name);
    ASSERT_EQ(contact->Save(), S_OK);
    // A second Save rewrites the same file in place; it neither adds a file nor renames one.
    ASSERT_EQ(Files(), files);
    std::ifstream again(files[0], std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(again), {});
    EXPECT_NE(text.find("FN:Ann Lee-Roe\r\n"), std::string::npos) << text;
    EXPECT_EQ(app->Logoff(), S_OK);
}

TEST_F(ContactStoreTest, AFullVolumeFailsTheSaveAndLeavesNothing)
{
    auto app = Application();
    ASSERT_EQ(app->Logon(0), S_OK);
    // FreeKB set to 0 makes the disk-space query report no free bytes.
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, plat::kDiskKey, L"FreeKB", 0);
    ULARGE_INTEGER free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"\\Contacts", &free, nullptr, nullptr));
    EXPECT_EQ(free.QuadPart, 0u);
    auto contact = NewContact(app.Get());
    EXPECT_EQ(contact->Save(), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    // Files() counts temporaries too, so a failed save must not leave even a partial temporary
    // behind.
    EXPECT_TRUE(Files().empty());

    RegistrySetDWORD(HKEY_LOCAL_MACHINE, plat::kDiskKey, L"FreeKB", 1);
    // The same contact saves once 1 KB is reported free.
    EXPECT_EQ(contact->Save(), S_OK);
    EXPECT_EQ(Files().size(), 1u);
}

TEST_F(ContactStoreTest, LogonClearsTemporariesThatACrashLeft)
{
    fs::create_directories(root.path() / "Contacts");
    // A dot-prefixed .tmp file holding a cut-off vCard stands for a save that never finished.
    std::ofstream(root.path() / "Contacts" / ".abc.vcf.tmp") << "BEGIN:VCARD\r\nVERS";
    std::ofstream(root.path() / "Contacts" / "kept.vcf") << "x";
    auto app = Application();
    ASSERT_EQ(app->Logon(0), S_OK);
    auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    // Logon deletes only the temporary; a normal file stays even though its content is not a
    // vCard.
    EXPECT_EQ(files[0].filename(), "kept.vcf");
}

TEST(ContactStoreCrash, KillDuringSavesLeavesWholeFilesOrNone)
{
    lumtest::TempDir root;
    fs::path folder = root.path() / "Contacts";
    const std::string writer = std::string(LUM_BINARY_DIR) + "/bin/lum_writer_probe";
    const std::string dir = root.path().string();
    size_t whole = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Runs the writer in a child process so it can be killed without warning while a save is
        // under way.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl(writer.c_str(), writer.c_str(), dir.c_str(), "contacts", static_cast<char*>(nullptr));
            // Reached only if execl fails; 127 keeps the child from running the rest of the test.
            _exit(127);
        }
        // Kill it among its saves: once the first contact of this round is down.
        const size_t before = whole;
        // True once the folder holds more finished files than the previous round left.
        auto saved = [&] {
            size_t n = 0;
            if (fs::exists(folder))
                for (auto& entry : fs::directory_iterator(folder))
                    n += entry.path().filename().string()[0] != '.';
            return n > before;
        };
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!saved() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The extra wait grows by 23 ms per attempt (15, 38, 61, 84, 107 ms), so the kill lands at
        // a different point of the saving each time.
        std::this_thread::sleep_for(std::chrono::milliseconds(15 + 23 * attempt));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // The writer must still have been running, so that SIGKILL is what ended it.
        ASSERT_TRUE(WIFSIGNALED(status));

        for (auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if (name[0] == '.')
                continue;  // a temporary: the next logon removes it
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            // A finished file must hold a whole vCard from BEGIN through END with its final CR LF.
            ASSERT_EQ(text.rfind("BEGIN:VCARD\r\n", 0), 0u) << name;
            ASSERT_TRUE(text.ends_with("END:VCARD\r\n")) << name;
        }
        whole = 0;
        for (auto& entry : fs::directory_iterator(folder))
            whole += entry.path().filename().string()[0] != '.';
        // Each attempt must leave more finished files than the one before.
        EXPECT_GT(whole, before) << "attempt " << attempt;
    }
}

}  // namespace
