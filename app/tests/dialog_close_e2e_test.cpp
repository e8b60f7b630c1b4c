// lumocr on a scenario while one of its dialogs runs: the ways the program
// ends reach it from the preview, the settings dialog, the card and document
// result views and a gallery recognition alike; the auto-off count follows
// the user's input in a dialog; a Save All that stops half way leaves each
// card its own fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "lumocr_run.h"

namespace {

namespace fs = std::filesystem;
using lumrun::Lumocr;
using lumrun::Lumreg;
using lumrun::Outcome;
using lumrun::Value;

bool Has(const Outcome& r, const std::string& text) { return r.output.find(text) != std::string::npos; }

// The program ends within 5 s of the request; a sanitizer's build runs
// several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kEndWithin = "wait 20000\n";
#else
constexpr const char* kEndWithin = "wait 5000\n";
#endif

constexpr const char* kDocumentMode[] = {
    "set 'HKCU\\SOFTWARE\\Quarlo\\LumOCR' BCROCR_MODE dword 0",
    "set 'HKLM\\Platform\\Camera' Source sz picture",
    "set 'HKLM\\Platform\\Camera' Path sz '\\Windows\\Camera\\SamplePage.pgm'",
};

// Where the close finds the program: the registry it starts on and the steps
// that open the place.
struct Place {
    const char* name;
    bool document;     // document mode, the camera on the drawn page
    bool gallery;      // a page stored by an earlier run, recognised in the gallery
    const char* steps;
};

const Place kPlaces[] = {
    {"preview", false, false, ""},
    {"settings_dialog", false, false, "tap 374 216\nwait-window Settings 20000\nwait 500\n"},
    {"card_view", false, false, "key APP3\nwait-window Textiva 120000\nwait 500\n"},
    {"document_view", true, false, "key APP3\nwait-window Textiva 120000\nwait 500\n"},
    // The stored page marked, then Menu, Recognize; the close comes while the run works.
    {"gallery_run", true, true,
     "tap 374 168\nwait-window Gallery 20000\nwait 1000\ntap 110 108\nwait 300\ntap 300 227\nwait 500\n"
     "tap 300 149\nwait-reg HKLM\\System\\State\\Velmora\\Keypad LumOCRRecognizing 1 30000\n"},
};

struct ClosePath {
    const char* name;
    const char* steps;
};

const ClosePath kPaths[] = {
    // A notification thread asks for the end.
    {"camera_module_gone", "reg \"HKLM\\Drivers\\BuiltIn\\Camera\" Status dword 2\n"},
    // The key filter asks for it.
    {"end_key", "key TEND\n"},
    {"talk_key", "key TTALK\n"},
};

struct Cell {
    Place place;
    ClosePath path;
};

std::vector<Cell> Cells()
{
    std::vector<Cell> cells;
    for (const Place& place : kPlaces)
        for (const ClosePath& path : kPaths)
            // In the preview the talk key belongs to the phone's call popup only.
            if (!(std::string(place.name) == "preview" && std::string(path.name) == "talk_key"))
                cells.push_back({place, path});
    return cells;
}

void PrintTo(const Cell& cell, std::ostream* out) { *out << cell.place.name << ", " << cell.path.name; }

class DialogCloseE2E : public testing::TestWithParam<Cell> {};

TEST_P(DialogCloseE2E, TheProgramEndsInOrderWithin5Seconds)
{
    const Cell& cell = GetParam();
    lumtest::TempDir dir;
    if (cell.place.document) {
        for (const char* value : kDocumentMode)
            ASSERT_EQ(Lumreg(dir, value).exitCode, 0);
    }
    const fs::path pictures = fs::path(lumrun::Device(dir)) / "My Documents" / "KVIM";
    if (cell.place.gallery) {
        ASSERT_EQ(Lumreg(dir, "set 'HKCU\\SOFTWARE\\Quarlo\\LumOCR' EnableAutoSave dword 1").exitCode, 0);
        Outcome shot = Lumocr(dir, std::string(lumrun::kStarted) +
                                       "key APP3\nwait-window Textiva 120000\nkey TEND\nwait 1000\n");
        ASSERT_EQ(shot.exitCode, 0) << shot.output;
    }
    // Still running after that time: the value is still 1 and the step fails.
    Outcome r = Lumocr(dir, std::string(lumrun::kStarted) + cell.place.steps + cell.path.steps + kEndWithin +
                                "expect-reg HKLM\\System\\State\\Velmora\\Keypad LumOCRWorking 0\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Has(r, "[LumOCRCLOSE] lastend")) << r.output;
    EXPECT_EQ(Value(dir, "HKLM\\System\\State\\Velmora\\Keypad", "CameraWorking"), "0");
    if (cell.place.gallery) {
        EXPECT_TRUE(Has(r, "[RECOGNIZE CANCEL]")) << r.output;
        EXPECT_FALSE(Has(r, "Result View SetData START")) << "no result view after the run";
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(pictures))
            if (entry.path().extension() == ".jpg")
                kept.push_back(entry.path());
        EXPECT_EQ(kept.size(), 1u) << "the stored page stays";
    }
}

INSTANTIATE_TEST_SUITE_P(PlacesAndPaths, DialogCloseE2E, testing::ValuesIn(Cells()),
                         [](const testing::TestParamInfo<Cell>& info) {
                             return std::string(info.param.place.name) + "_" + info.param.path.name;
                         });

// Keys in the settings dialog every 25 s keep the auto-off away past its 120 s.
TEST(AutoOffE2E, KeysInTheSettingsDialogKeepTheProgramRunning)
{
    lumtest::TempDir dir;
    std::string steps = std::string(lumrun::kStarted) + "tap 374 216\nwait-window Settings 20000\n";
    for (int i = 0; i < 6; ++i)
        steps += "wait 25000\nkey DOWN\n";
    steps += "wait-window Settings 1000\nexpect-reg HKLM\\System\\State\\Velmora\\Keypad LumOCRWorking 1\n";
    // The auto-off would have ended the program after 120 s: the dialog would be gone.
    Outcome r = Lumocr(dir, steps);
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// The names of the contacts stored, one per file, their folded lines joined.
std::vector<std::string> ContactNames(const fs::path& folder)
{
    std::vector<std::string> names;
    if (!fs::is_directory(folder))
        return names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        for (size_t fold; (fold = text.find("\r\n ")) != std::string::npos;)
            text.erase(fold, 3);
        const size_t at = text.rfind("\nFN:");
        if (at != std::string::npos)
            names.push_back(text.substr(at + 4, text.find("\r\n", at) - at - 4));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Two cards of a series; the second's name typed long enough that its
// contact does not fit in the 1 KB left, the first's edited and its editor
// left open; Save All stores the first and keeps the second; the second then
// saved with space again.
TEST(SaveAllE2E, AStopHalfWayLeavesEachCardItsOwnFields)
{
    lumtest::TempDir dir;
    const std::string wide = [] {
        std::string text;
        for (int i = 0; i < 250; ++i)
            text += "\xE5\x90\x8D";  // three bytes in the contact
        return text;
    }();
    const std::string twoShots =
        "tap 374 120\nwait-log \"CMD_SWITCH_SINGLE_MULTI 0\" 20000\n"
        "key APP3\nwait-file \"\\My Documents\\KVIM\\B??????001.jpg\" 20000\n"
        "wait-log \"TM_GOBACK_PREVIEW\" 20000\nwait-log \"PREVIEW_CAMERA - ready for input\" 60000\n"
        "key APP3\nwait-file \"\\My Documents\\KVIM\\B??????002.jpg\" 20000\n"
        "wait-log \"TM_GOBACK_PREVIEW\" 20000\nwait-log \"PREVIEW_CAMERA - ready for input\" 60000\n"
        "tap 374 150\nwait-window Textiva 180000\nwait-log \"card view laid out\" 20000\nwait 500\n";
    // The name's row, its whole line selected and typed over.
    const std::string typeName = "tap 200 95\nwait-log \"card view editor 0\" 20000\n"
                                 "key END\nkey SHIFT down\nkey HOME\nkey SHIFT up\n";
    const std::string steps = std::string(lumrun::kStarted) + twoShots +
                              // The right arrow, the second card's name, the editor's OK.
                              "tap 377 46\nwait 500\n" + typeName + "text \"" + wide +
                              "\"\nwait 300\ntap 374 49\nwait 500\n"
                              // The left arrow, the first card's name; its editor stays open.
                              "tap 22 46\nwait 500\n" + typeName +
                              "text \"Ann Lee edited\"\nwait 300\n"
                              "reg \"HKLM\\Platform\\Disk\" FreeKB dword 1\n"
                              // Menu, Save All: the failure notice for the second card.
                              "tap 300 227\nwait-class menu_popup 20000\ntap 300 122\n"
                              "wait-log \"card view notice 2\" 20000\nwait-log \"card view notice closed\" 20000\n"
                              "reg \"HKLM\\Platform\\Disk\" FreeKB dword 1000000\n"
                              // Save: the card shown stored.
                              "tap 100 227\nwait-log \"card view notice 0\" 20000\nwait-window Textiva 20000 gone\n"
                              "key TEND\nwait 1000\n";
    Outcome r = Lumocr(dir, steps);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(ContactNames(fs::path(lumrun::Device(dir)) / "Contacts"),
              (std::vector<std::string>{"Ann Lee edited", wide}));
}

}  // namespace
