// The scenario file's text: its lines read into steps.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plat/input.h"
#include "plat/registry.h"
#include "plat/scenario.h"
#include "plat/utf.h"
#include "plat/window.h"
#include "scenario_parse.h"

namespace plat {

namespace {

using Kind = ScenarioStep::Kind;

// Longest wait or drag of one step: a day.
constexpr long long kMaxMs = 24LL * 3600 * 1000;
// Coordinates of the panel, in either orientation, with room for touches just off it.
constexpr long long kMaxCoordinate = 4096;

// Splits a line on spaces, tabs and carriage returns. A double-quoted token may hold spaces, and
// "" gives an empty token; a quote inside an unquoted token is kept as a plain character. For
// example, text "a \"b\" c" gives the two tokens text and a "b" c.
bool Tokenize(const std::string& line, std::vector<std::string>& out, std::string& error)
{
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string token;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash before any character but a quote is kept as it stands, so C:\dir
                // stays C:\dir.
                if (c == '\\' && i < line.size() && line[i] == '"') {
                    // Only a quote is escaped: paths keep their backslashes.
                    token.push_back(line[i++]);
                } else {
                    token.push_back(c);
                }
            }
            if (!closed) {
                error = "unclosed quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                token.push_back(line[i++]);
        }
        out.push_back(token);
    }
    return true;
}

}  // namespace

namespace detail {

bool ParseScenarioNumber(const std::string& text, long long low, long long high, long long& out)
{
    // Accepts decimal, or hex after a 0x or 0X prefix, and only inside [low, high]. For example,
    // "0x1F" gives 31 and "-3" passes only when low allows it.
    if (text.empty())
        return false;
    // strtoll sets errno only on failure, so it is cleared first. ERANGE then marks an overflow.
    errno = 0;
    char* end = nullptr;
    // The size check makes "0x" alone decimal. strtoll then reads "0" and stops at the x, so the
    // number is refused.
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    long long v = std::strtoll(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    // A number is refused when it overflows, has trailing characters, has no digits at all (as in
    // "-"), or falls outside the range.
    if (errno || *end || end == text.c_str() + (hex ? 2 : 0) || v < low || v > high)
        return false;
    out = v;
    return true;
}

}  // namespace detail

namespace {

using detail::ParseScenarioNumber;

std::string Upper(std::string s)
{
    // The character goes through unsigned char because toupper is undefined for negative values
    // other than EOF.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Virtual keys by name (with or without "VK_"), a single letter or digit, or a number.
bool KeyCode(const std::string& text, long long& vk)
{
    static const std::map<std::string, int> names = {
        {"BACK", VK_BACK},      {"TAB", VK_TAB},         {"RETURN", VK_RETURN},    {"ENTER", VK_RETURN},
        {"SHIFT", VK_SHIFT},    {"CONTROL", VK_CONTROL}, {"MENU", VK_MENU},        {"ESCAPE", VK_ESCAPE},
        {"SPACE", VK_SPACE},    {"PRIOR", VK_PRIOR},     {"NEXT", VK_NEXT},        {"END", VK_END},
        {"HOME", VK_HOME},      {"LEFT", VK_LEFT},       {"UP", VK_UP},            {"RIGHT", VK_RIGHT},
        {"DOWN", VK_DOWN},      {"DELETE", VK_DELETE},   {"LWIN", VK_LWIN},        {"RWIN", VK_RWIN},
        {"F1", VK_F1},          {"F2", VK_F2},           {"F3", VK_F3},            {"F4", VK_F4},
        {"F5", VK_F5},          {"F6", VK_F6},           {"F7", VK_F7},            {"F8", VK_F8},
        {"ACTION", VK_ACTION},  {"APP1", VK_APP1},       {"APP2", VK_APP2},        {"APP3", VK_APP3},
        {"APP4", VK_APP4},      {"APP5", VK_APP5},       {"APP6", VK_APP6},        {"TTALK", VK_TTALK},
        {"TEND", VK_TEND},      {"TVOLUMEUP", VK_TVOLUMEUP}, {"TVOLUMEDOWN", VK_TVOLUMEDOWN},
    };
    // Names are matched without regard to case, so "vk_return", "Return" and "ENTER" all give
    // VK_RETURN.
    std::string name = Upper(text);
    if (name.rfind("VK_", 0) == 0)
        name = name.substr(3);
    if (auto it = names.find(name); it != names.end()) {
        vk = it->second;
        return true;
    }
    // A single letter or digit gives its upper-case character code, so "a" gives 'A'. A single
    // digit is therefore read as a character: "5" gives '5', and the key code 5 must be written
    // "05" or "0x05".
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        vk = name[0];
        return true;
    }
    // The original text is parsed, not the upper-cased copy; strtoll reads hex digits in either
    // case.
    return ParseScenarioNumber(text, 1, 254, vk);
}

// One step's tokens as they are read: the verb, its arguments, the step they
// fill and where the first fault is told.
struct StepReader {
    // The step's tokens: t[0] is the verb, and arguments start at t[1]. ParseStep never passes an
    // empty list.
    const std::vector<std::string>& t;
    ScenarioStep& step;
    std::string& error;

    bool Fail(std::string text)
    {
        error = std::move(text);
        return false;
    }
    // Counts the arguments, not the verb. "tap 1" fails Args(2, 2) with "tap takes 2 arguments".
    bool Args(size_t low, size_t high)
    {
        if (t.size() - 1 >= low && t.size() - 1 <= high)
            return true;
        return Fail(t[0] + " takes " + (low == high ? std::to_string(low) : std::to_string(low) + " or " + std::to_string(high)) +
                    " argument" + (high == 1 ? "" : "s"));
    }
    bool Numbers(size_t from, size_t count, long long low, long long high, const char* what)
    {
        // Callers check Args first, so every index read here exists. Numbers are appended in
        // argument order, and Run reads them by that position.
        for (size_t i = from; i < from + count; ++i) {
            long long v;
            if (!ParseScenarioNumber(t[i], low, high, v))
                return Fail(std::string("bad ") + what + " \"" + t[i] + "\"");
            step.numbers.push_back(v);
        }
        return true;
    }
    void Words(size_t from, size_t count)
    {
        for (size_t i = from; i < from + count; ++i)
            step.words.push_back(FromUtf8(t[i]));
    }
    // A step whose `count` arguments are all kept as words.
    bool WordsOnly(size_t count)
    {
        if (!Args(count, count))
            return false;
        Words(1, count);
        return true;
    }
    bool RegistryKey(size_t at)
    {
        // This only checks that the path splits. The root and subkey are thrown away, and Words
        // later keeps the path as written.
        HKEY root;
        std::wstring sub;
        return SplitRegistryPath(FromUtf8(t[at]), root, sub) || Fail("bad registry key \"" + t[at] + "\"");
    }
    // A time in milliseconds at `at`.
    bool Time(size_t at) { return Numbers(at, 1, 0, kMaxMs, "time"); }
    // Words from 1 on, the first of them not empty.
    bool Text(size_t count)
    {
        if (!WordsOnly(count))
            return false;
        // The text can only be empty when it was given as "".
        return !step.words[0].empty() || Fail(t[0] + " takes a text that is not empty");
    }
};

bool ReadKey(StepReader& r)
{
    if (!r.Args(1, 2))
        return false;
    long long vk;
    if (!KeyCode(r.t[1], vk))
        return r.Fail("unknown key \"" + r.t[1] + "\"");
    // numbers[1] is 0 for a press and release, 1 for down only and 2 for up only. Run sends the
    // down unless it is 2 and the up unless it is 1. For example, "key a up" gives {65, 2}.
    r.step.numbers = {vk, 0};
    if (r.t.size() == 3) {
        if (r.t[2] != "down" && r.t[2] != "up")
            return r.Fail("key takes down or up, not \"" + r.t[2] + "\"");
        r.step.numbers[1] = r.t[2] == "down" ? 1 : 2;
    }
    return true;
}

bool ReadReg(StepReader& r)
{
    if (!r.Args(4, 4) || !r.RegistryKey(1))
        return false;
    // words are the key, the value name and the type, and an sz step adds its text as a fourth
    // word. A dword's value goes to numbers[0].
    if (r.t[3] == "dword") {
        r.Words(1, 3);
        return r.Numbers(4, 1, 0, 0xFFFFFFFFLL, "dword");
    }
    if (r.t[3] == "sz") {
        r.Words(1, 4);
        return true;
    }
    return r.Fail("reg takes dword or sz, not \"" + r.t[3] + "\"");
}

bool ReadCard(StepReader& r)
{
    if (!r.Args(2, 2))
        return false;
    if (r.t[1] != "insert" && r.t[1] != "remove")
        return r.Fail("card takes insert or remove, not \"" + r.t[1] + "\"");
    // The name may not hold a slash or backslash, so it stays a single value name under the
    // storage cards key. numbers[0] is 1 for insert and 0 for remove.
    if (r.t[2].empty() || r.t[2].find_first_of("\\/") != std::string::npos)
        return r.Fail("bad card name \"" + r.t[2] + "\"");
    r.step.numbers = {r.t[1] == "insert" ? 1 : 0};
    r.Words(2, 1);
    return true;
}

bool ReadTurn(StepReader& r)
{
    if (!r.Args(1, 1))
        return false;
    long long code;
    // The user holds the handset upright (0) or on its side (4).
    if (!ParseScenarioNumber(r.t[1], 0, 4, code) || (code != DMDO_0 && code != DMDO_270))
        return r.Fail("turn takes 0 or 4, not \"" + r.t[1] + "\"");
    r.step.numbers = {code};
    return true;
}

// numbers: the time, then 1 when the step waits for the window to go.
bool ReadWaitWindow(StepReader& r)
{
    if (!r.Args(2, 3))
        return false;
    // The same reader serves wait-window and wait-class, and words[0] is matched against a title
    // or a class. A bad third argument is reported before a bad time.
    r.Words(1, 1);
    if (r.t.size() == 4 && r.t[3] != "gone")
        return r.Fail(r.t[0] + " takes gone, not \"" + r.t[3] + "\"");
    if (!r.Time(2))
        return false;
    r.step.numbers.push_back(r.t.size() == 4 ? 1 : 0);
    return true;
}

// numbers: a wait-reg step's time.
bool ReadRegExpectation(StepReader& r, bool wait)
{
    // words are the key, the value name and the expected text. CheckValue compares that text as a
    // number when the value found is a dword. For wait-reg, the time is checked before the key.
    const size_t count = wait ? 4 : 3;
    if (!r.Args(count, count) || (wait && !r.Time(4)) || !r.RegistryKey(1))
        return false;
    r.Words(1, 3);
    return true;
}

// numbers: the message, wParam, lParam; words: the class.
bool ReadPost(StepReader& r)
{
    if (!r.Args(4, 4))
        return false;
    if (r.t[1].empty())
        return r.Fail("post takes a window class");
    r.Words(1, 1);
    // lParam takes either 32-bit form, signed or unsigned, so -1 and 0xFFFFFFFF are both accepted.
    return r.Numbers(2, 1, 0, 0xFFFFFFFFLL, "message") && r.Numbers(3, 1, 0, 0xFFFFFFFFLL, "wparam") &&
           r.Numbers(4, 1, INT32_MIN, 0xFFFFFFFFLL, "lparam");
}

struct StepVerb {
    const char* verb;
    Kind kind;
    bool (*read)(StepReader&);
};

// Verbs are matched exactly and are case-sensitive. Each reader fills words and numbers in the
// positions Run reads them from.
const StepVerb kStepVerbs[] = {
    {"key", Kind::Key, ReadKey},
    {"tap", Kind::Tap, [](StepReader& r) { return r.Args(2, 2) && r.Numbers(1, 2, 0, kMaxCoordinate, "coordinate"); }},
    {"drag", Kind::Drag,
     [](StepReader& r) { return r.Args(5, 5) && r.Numbers(1, 4, 0, kMaxCoordinate, "coordinate") && r.Time(5); }},
    {"text", Kind::Text, [](StepReader& r) { return r.WordsOnly(1); }},
    {"wait", Kind::Wait, [](StepReader& r) { return r.Args(1, 1) && r.Time(1); }},
    {"reg", Kind::Reg, ReadReg},
    {"card", Kind::Card, ReadCard},
    {"turn", Kind::Turn, ReadTurn},
    {"expect-file", Kind::ExpectFile, [](StepReader& r) { return r.WordsOnly(1); }},
    {"copy", Kind::Copy, [](StepReader& r) { return r.WordsOnly(2); }},
    {"wait-file", Kind::WaitFile,
     [](StepReader& r) {
         if (!r.Args(2, 2))
             return false;
         r.Words(1, 1);
         return r.Time(2);
     }},
    // numbers: the time, then 1 when the next step comes at once ("now").
    {"wait-log", Kind::WaitLog,
     [](StepReader& r) {
         if (!r.Args(2, 3))
             return false;
         r.Words(1, 1);
         // With "now", numbers[1] is 1, and Run then skips the settle wait after a match.
         if (r.t.size() == 4 && r.t[3] != "now")
             return r.Fail("wait-log takes now, not \"" + r.t[3] + "\"");
         if (r.step.words[0].empty())
             return r.Fail("wait-log takes a text that is not empty");
         if (!r.Time(2))
             return false;
         r.step.numbers.push_back(r.t.size() == 4 ? 1 : 0);
         return true;
     }},
    {"fail-log", Kind::FailLog, [](StepReader& r) { return r.Text(1); }},
    {"wait-window", Kind::WaitWindow, ReadWaitWindow},
    {"wait-class", Kind::WaitClass, ReadWaitWindow},
    {"expect-reg", Kind::ExpectReg, [](StepReader& r) { return ReadRegExpectation(r, false); }},
    {"wait-reg", Kind::WaitReg, [](StepReader& r) { return ReadRegExpectation(r, true); }},
    {"screenshot", Kind::Screenshot, [](StepReader& r) { return r.WordsOnly(1); }},
    {"say", Kind::Say, [](StepReader& r) { return r.WordsOnly(1); }},
    {"post", Kind::Post, ReadPost},
    {"counts", Kind::Counts, [](StepReader& r) { return r.Args(0, 0); }},
    {"end", Kind::End, [](StepReader& r) { return r.Args(0, 0); }},
};

bool ParseStep(const std::vector<std::string>& t, ScenarioStep& step, std::string& error)
{
    for (const StepVerb& v : kStepVerbs) {
        if (t[0] == v.verb) {
            step.kind = v.kind;
            StepReader reader{t, step, error};
            return v.read(reader);
        }
    }
    error = "unknown step \"" + t[0] + "\"";
    return false;
}

}  // namespace

// The first faulty line stops the parse with "name:line: problem" and no scenario. Line numbers
// count blank and comment lines, so they match the file.
std::optional<Scenario> Scenario::Parse(const std::string& text, const std::string& name, std::string* error)
{
    Scenario scenario;
    scenario.name_ = name;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        // Only a '#' at the start of the text makes a comment; later on a line it is an ordinary
        // character.
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::vector<std::string> tokens;
        std::string problem;
        ScenarioStep step{};
        step.line = number;
        // The step keeps its text without leading blanks, and a failure in Run quotes it.
        step.source = line.substr(first);
        if (!Tokenize(line, tokens, problem) || (!tokens.empty() && !ParseStep(tokens, step, problem))) {
            if (error)
                *error = name + ":" + std::to_string(number) + ": " + problem;
            return std::nullopt;
        }
        if (!tokens.empty())  // carriage returns alone make a blank line
            scenario.steps_.push_back(std::move(step));
    }
    return scenario;
}

}  // namespace plat
