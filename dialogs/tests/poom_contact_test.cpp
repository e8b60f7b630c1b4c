/*
 * Tests how CPoomContact saves contacts as vCard files in the Contacts folder under a temporary
 * device root. Each test builds cards with Put and Card, then calls SaveCurrentContact or
 * SaveAllContacts. It then looks for whole CR LF-ended property lines in the joined bytes of every
 * file. The fixture opens the registry before each test and closes it after. The last test hands
 * every file of a Save All to a Python vCard reader to check that the output parses outside this
 * code.
 */
#include "poom_contact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "lumtest/tempdir.h"
#include "plat/device.h"
#include "plat/utf.h"
#include "plat/windows.h"

namespace fs = std::filesystem;

namespace {

// Zeroes the whole array first, so a shorter text always ends in a zero; a text of
// kResultTextChars characters or more is cut to the array's length and left with no terminator.
void Put(WCHAR (&out)[kResultTextChars], const std::wstring& text)
{
    std::fill(std::begin(out), std::end(out), 0);
    std::copy_n(text.begin(), std::min<size_t>(text.size(), kResultTextChars), out);
}

// A card of seven items in category order.
std::array<ResultItem, 7> Card(const std::array<std::wstring, 7>& texts)
{
    std::array<ResultItem, 7> card{};
    for (int i = 0; i < 7; ++i) {
        // Item i gets type i, so the seven texts land in category order: 0 name, 1 mobile, 2 work
        // phone, 3 organization, 4 e-mail, 5 fax, 6 web address, as the first test's expected
        // lines show.
        card[i].type = i;
        Put(card[i].text, texts[i]);
    }
    return card;
}

std::string ReadAll(const fs::path& path)
{
    // Binary mode keeps each CR LF as two bytes, which the expected lines spell out.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class ContactExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Exports land under this fresh root, so each test starts with no Contacts folder; the
        // registry is opened before any save or registry write.
        plat::SetDeviceRoot(root.path());
        ASSERT_TRUE(plat::OpenRegistry(false));
    }
    void TearDown() override { plat::CloseRegistry(); }

    std::vector<fs::path> Files()
    {
        std::vector<fs::path> out;
        // The folder exists only once something is saved; checking first gives an empty list
        // instead of the exception directory_iterator throws on a missing path.
        if (fs::exists(contacts)) {
            for (auto& e : fs::directory_iterator(contacts))
                out.push_back(e.path());
        }
        return out;
    }
    // Every file's text, one string.
    std::string AllText()
    {
        std::string all;
        for (const fs::path& f : Files())
            all += ReadAll(f);
        return all;
    }

    lumtest::TempDir root;
    // Declared after root, so root is already built when this path is taken from it.
    fs::path contacts = root.path() / "Contacts";
    CPoomContact poom;
};

TEST_F(ContactExportTest, TheCardOnScreenSetsEveryCategory)
{
    ResultText texts[7]{};
    const wchar_t* values[7] = {L"Ann Lee", L"0171 555", L"030 111", L"Lee GmbH", L"ann@lee.de", L"030 112",
                                L"www.lee.de"};
    for (int i = 0; i < 7; ++i)
        Put(texts[i].text, values[i]);
    // A null window and seven ResultText entries, one per category in order, must make exactly one
    // file.
    ASSERT_EQ(poom.SaveCurrentContact(nullptr, texts), S_OK);
    ASSERT_EQ(Files().size(), 1u);
    std::string text = AllText();
    for (const char* line : {"FN:Ann Lee\r\n", "TEL;TYPE=CELL:0171 555\r\n", "TEL;TYPE=WORK,VOICE:030 111\r\n",
                             "ORG:Lee GmbH\r\n", "EMAIL;TYPE=INTERNET:ann@lee.de\r\n", "TEL;TYPE=WORK,FAX:030 112\r\n",
                             "URL:www.lee.de\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(ContactExportTest, ItemsAreTakenByTypeUpToTheEndMarker)
{
    // Out of category order, a repeated type (the later wins), an unknown type
    // skipped; the second card ends at once and is still saved, empty.
    std::array<ResultItem, 7> mixed{};
    // Traced: type 4 sets the e-mail, 0 names the card First, 9 is no category and is dropped, 0
    // again replaces the name with Second, 3 sets the organization, and kResultEndType ends the
    // card, so the type-1 item after it is never read.
    int types[7] = {4, 0, 9, 0, 3, kResultEndType, 1};
    const wchar_t* values[7] = {L"a@b.c", L"First", L"skipped", L"Second", L"Firm", L"", L"never"};
    for (int i = 0; i < 7; ++i) {
        mixed[i].type = types[i];
        Put(mixed[i].text, values[i]);
    }
    std::array<ResultItem, 7> empty{};
    empty[0].type = kResultEndType;
    ResultItem* cards[2] = {mixed.data(), empty.data()};
    // Starts at -1 so the check proves the call wrote the count.
    int stored = -1;
    ASSERT_EQ(poom.SaveAllContacts(nullptr, cards, 2, &stored), S_OK);
    EXPECT_EQ(stored, 2);
    ASSERT_EQ(Files().size(), 2u);
    std::string text = AllText();
    EXPECT_NE(text.find("FN:Second\r\n"), std::string::npos);
    EXPECT_NE(text.find("EMAIL;TYPE=INTERNET:a@b.c\r\n"), std::string::npos);
    EXPECT_NE(text.find("ORG:Firm\r\n"), std::string::npos);
    EXPECT_EQ(text.find("skipped"), std::string::npos);
    EXPECT_EQ(text.find("never"), std::string::npos);
    EXPECT_NE(text.find("FN:\r\n"), std::string::npos);  // the empty contact
}

TEST_F(ContactExportTest, ATextOfAWholeArrayIsCutTo255Characters)
{
    ResultText texts[7]{};
    // With every slot filled and no zero, the export must stop at the length it allows instead of
    // reading past the array.
    std::fill(std::begin(texts[3].text), std::end(texts[3].text), L'x');  // no terminator
    ASSERT_EQ(poom.SaveCurrentContact(nullptr, texts), S_OK);
    std::string text = AllText();
    std::string unfolded;
    // Undoes vCard line folding, where a long line goes on after CR LF and one space: on a match i
    // moves past all three characters, so the 255 x's split over lines join back into one.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\r\n ") == 0)
            i += 2;
        else
            unfolded.push_back(text[i]);
    }
    EXPECT_NE(unfolded.find("ORG:" + std::string(255, 'x') + "\r\n"), std::string::npos);
}

TEST_F(ContactExportTest, SaveAllStopsAtTheFirstCardNotStored)
{
    // Room for a small card, not for one with every field full.
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, plat::kDiskKey, L"FreeKB", 1);
    // Seven fields of 256 characters each make the second card far larger than the first.
    std::wstring full(256, L'w');
    auto small1 = Card({L"One", L"", L"", L"", L"", L"", L""});
    auto big = Card({full, full, full, full, full, full, full});
    auto small2 = Card({L"Three", L"", L"", L"", L"", L"", L""});
    ResultItem* cards[3] = {small1.data(), big.data(), small2.data()};
    int stored = -1;
    // The third card is never tried once the second fails, so one file and a count of one remain.
    EXPECT_EQ(poom.SaveAllContacts(nullptr, cards, 3, &stored), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    EXPECT_EQ(stored, 1);
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_NE(AllText().find("FN:One\r\n"), std::string::npos);

    // With the value at 0 even an all-empty current contact fails and adds no file.
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, plat::kDiskKey, L"FreeKB", 0);
    ResultText texts[7]{};
    EXPECT_TRUE(FAILED(poom.SaveCurrentContact(nullptr, texts)));
    EXPECT_EQ(Files().size(), 1u);
}

// Debian's vCard reader reads back every file of a Save All.
class ContactExportPeer : public ContactExportTest {};

TEST_F(ContactExportPeer, AnIndependentReaderReadsEveryFieldBack)
{
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import vobject' 2>/dev/null"), 0)
        << "python3-vobject is missing (tools/scripts/deps.sh installs it)";
    std::wstring company200;
    // Repeats the phrase, then cuts to exactly 200 characters, giving an organization long enough
    // to fold that holds commas and semicolons vCard has to escape.
    for (int i = 0; company200.size() < 200; ++i)
        company200 += L"Société Générale, Œuvres; ";
    company200.resize(200);
    std::array<std::array<std::wstring, 7>, 3> values = {{
        {L"José Müller-Lüdenscheidt", L"+49 171 555 0101", L"+49 30 555 0100", L"Müller & Söhne, Berlin",
         L"jose@mueller.de", L"+49 30 555 0199", L"http://mueller.de/kontakt"},
        {L"Smith, John; Jr.", L"", L"(212) 555-0142", company200, L"", L"", L""},
        {L"Ирина Петрова", L"+7 495 555 01 23", L"", L"ООО «Ромашка»", L"irina@romashka.ru", L"", L"romashka.ru"},
    }};
    std::array<std::array<ResultItem, 7>, 3> cards;
    ResultItem* slots[3];
    for (int k = 0; k < 3; ++k) {
        cards[k] = Card(values[k]);
        slots[k] = cards[k].data();
    }
    int stored = 0;
    ASSERT_EQ(poom.SaveAllContacts(nullptr, slots, 3, &stored), S_OK);
    ASSERT_EQ(stored, 3);

    fs::path script = root.path() / "read.py";
    // The temporary stream closes at the end of this statement, so the script is on disk before it
    // runs. Per card it prints name, mobile, work voice, organization, e-mail, work fax, web
    // address, the family part of N, and uid when the file name less its four-character extension
    // equals the UID. TEL types are upper-cased, sorted and joined, so WORK,VOICE is looked up as
    // VOICE,WORK. ORG may come back as a list, and it is joined with semicolons.
    std::ofstream(script) << R"PY(
import os, sys, vobject
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    with open(os.path.join(folder, name), encoding="utf-8", newline="") as f:
        for card in vobject.readComponents(f.read()):
            tels = {}
            for tel in card.contents.get("tel", []):
                tels[",".join(sorted(t.upper() for t in tel.params.get("TYPE", [])))] = tel.value
            def one(key):
                return card.contents[key][0].value if key in card.contents else ""
            org = one("org")
            if isinstance(org, list):
                org = ";".join(org)
            fields = [card.fn.value, tels.get("CELL", ""), tels.get("VOICE,WORK", ""), org, one("email"),
                      tels.get("FAX,WORK", ""), one("url"), card.n.value.family, name[:-4] == one("uid") and "uid" or "?"]
            print("\t".join(fields))
)PY";
    fs::path out = root.path() / "out.txt";
    std::string command = "/usr/bin/python3 " + script.string() + " " + contacts.string() + " > " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    // A multiset, since the reader walks files by name and that order need not match card order.
    std::multiset<std::string> read;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        read.insert(line);
    std::multiset<std::string> expected;
    // Each expected family is the last space-separated word of the full name.
    const char* families[3] = {"Müller-Lüdenscheidt", "Jr.", "Петрова"};
    for (int k = 0; k < 3; ++k) {
        std::string line;
        for (const std::wstring& v : values[k])
            line += plat::ToUtf8(v) + "\t";
        // Seven UTF-8 values, each followed by a tab, then the family and uid: the layout the
        // script prints.
        expected.insert(line + families[k] + "\tuid");
    }
    EXPECT_EQ(read, expected);
}

}  // namespace
