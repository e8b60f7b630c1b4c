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
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    long long v = std::strtoll(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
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
    std::string name = Upper(text);
    if (name.rfind("VK_", 0) == 0)
        name = name.substr(3);
    if (auto it = names.find(name); it != names.end()) {
        vk = it->second;
        return true;
    }
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        vk = name[0];
        return true;
    }
    return ParseScenarioNumber(text, 1, 254, vk);
}

bool ParseStep(const std::vector<std::string>& t, ScenarioStep& step, std::string& error)
{
    const std::string& verb = t[0];
    auto args = [&](size_t low, size_t high) {
        if (t.size() - 1 < low || t.size() - 1 > high) {
            error = verb + " takes " + (low == high ? std::to_string(low) : std::to_string(low) + " or " + std::to_string(high)) +
                    " argument" + (high == 1 ? "" : "s");
            return false;
        }
        return true;
    };
    auto numbers = [&](size_t from, size_t count, long long low, long long high, const char* what) {
        for (size_t i = from; i < from + count; ++i) {
            long long v;
            if (!ParseScenarioNumber(t[i], low, high, v)) {
                error = std::string("bad ") + what + " \"" + t[i] + "\"";
                return false;
            }
            step.numbers.push_back(v);
        }
        return true;
    };
    auto words = [&](size_t from, size_t count) {
        for (size_t i = from; i < from + count; ++i)
            step.words.push_back(FromUtf8(t[i]));
    };
    if (verb == "key") {
        step.kind = Kind::Key;
        if (!args(1, 2))
            return false;
        long long vk;
        if (!KeyCode(t[1], vk)) {
            error = "unknown key \"" + t[1] + "\"";
            return false;
        }
        step.numbers = {vk, 0};
        if (t.size() == 3) {
            if (t[2] != "down" && t[2] != "up") {
                error = "key takes down or up, not \"" + t[2] + "\"";
                return false;
            }
            step.numbers[1] = t[2] == "down" ? 1 : 2;
        }
        return true;
    }
    if (verb == "tap") {
        step.kind = Kind::Tap;
        return args(2, 2) && numbers(1, 2, 0, kMaxCoordinate, "coordinate");
    }
    if (verb == "drag") {
        step.kind = Kind::Drag;
        return args(5, 5) && numbers(1, 4, 0, kMaxCoordinate, "coordinate") && numbers(5, 1, 0, kMaxMs, "time");
    }
    if (verb == "text") {
        step.kind = Kind::Text;
        if (!args(1, 1))
            return false;
        words(1, 1);
        return true;
    }
    if (verb == "wait") {
        step.kind = Kind::Wait;
        return args(1, 1) && numbers(1, 1, 0, kMaxMs, "time");
    }
    if (verb == "reg") {
        step.kind = Kind::Reg;
        if (!args(4, 4))
            return false;
        HKEY root;
        std::wstring sub;
        if (!SplitRegistryPath(FromUtf8(t[1]), root, sub)) {
            error = "bad registry key \"" + t[1] + "\"";
            return false;
        }
        if (t[3] == "dword") {
            words(1, 3);
            return numbers(4, 1, 0, 0xFFFFFFFFLL, "dword");
        }
        if (t[3] == "sz") {
            words(1, 4);
            return true;
        }
        error = "reg takes dword or sz, not \"" + t[3] + "\"";
        return false;
    }
    if (verb == "card") {
        step.kind = Kind::Card;
        if (!args(2, 2))
            return false;
        if (t[1] != "insert" && t[1] != "remove") {
            error = "card takes insert or remove, not \"" + t[1] + "\"";
            return false;
        }
        if (t[2].empty() || t[2].find_first_of("\\/") != std::string::npos) {
            error = "bad card name \"" + t[2] + "\"";
            return false;
        }
        step.numbers = {t[1] == "insert" ? 1 : 0};
        words(2, 1);
        return true;
    }
    if (verb == "turn") {
        step.kind = Kind::Turn;
        if (!args(1, 1))
            return false;
        long long code;
        // The user holds the handset upright (0) or on its side (4).
        if (!ParseScenarioNumber(t[1], 0, 4, code) || (code != DMDO_0 && code != DMDO_270)) {
            error = "turn takes 0 or 4, not \"" + t[1] + "\"";
            return false;
        }
        step.numbers = {code};
        return true;
    }
    if (verb == "expect-file") {
        step.kind = Kind::ExpectFile;
        if (!args(1, 1))
            return false;
        words(1, 1);
        return true;
    }
    if (verb == "copy") {
        step.kind = Kind::Copy;
        if (!args(2, 2))
            return false;
        words(1, 2);
        return true;
    }
    if (verb == "wait-file") {
        step.kind = Kind::WaitFile;
        if (!args(2, 2))
            return false;
        words(1, 1);
        return numbers(2, 1, 0, kMaxMs, "time");
    }
    if (verb == "wait-log") {
        step.kind = Kind::WaitLog;
        if (!args(2, 2))
            return false;
        words(1, 1);
        if (step.words[0].empty()) {
            error = "wait-log takes a text that is not empty";
            return false;
        }
        return numbers(2, 1, 0, kMaxMs, "time");
    }
    if (verb == "fail-log") {
        step.kind = Kind::FailLog;
        if (!args(1, 1))
            return false;
        words(1, 1);
        if (step.words[0].empty()) {
            error = "fail-log takes a text that is not empty";
            return false;
        }
        return true;
    }
    if (verb == "wait-window") {
        // numbers: the time, then 1 when the step waits for the window to go.
        step.kind = Kind::WaitWindow;
        if (!args(2, 3))
            return false;
        words(1, 1);
        if (t.size() == 4 && t[3] != "gone") {
            error = "wait-window takes gone, not \"" + t[3] + "\"";
            return false;
        }
        if (!numbers(2, 1, 0, kMaxMs, "time"))
            return false;
        step.numbers.push_back(t.size() == 4 ? 1 : 0);
        return true;
    }
    if (verb == "expect-reg" || verb == "wait-reg") {
        // numbers: a wait-reg step's time.
        const bool wait = verb == "wait-reg";
        step.kind = wait ? Kind::WaitReg : Kind::ExpectReg;
        if (!args(wait ? 4 : 3, wait ? 4 : 3))
            return false;
        if (wait && !numbers(4, 1, 0, kMaxMs, "time"))
            return false;
        HKEY root;
        std::wstring sub;
        if (!SplitRegistryPath(FromUtf8(t[1]), root, sub)) {
            error = "bad registry key \"" + t[1] + "\"";
            return false;
        }
        words(1, 3);
        return true;
    }
    if (verb == "screenshot") {
        step.kind = Kind::Screenshot;
        if (!args(1, 1))
            return false;
        words(1, 1);
        return true;
    }
    if (verb == "say") {
        step.kind = Kind::Say;
        if (!args(1, 1))
            return false;
        words(1, 1);
        return true;
    }
    if (verb == "post") {
        // numbers: the message, wParam, lParam; words: the class.
        step.kind = Kind::Post;
        if (!args(4, 4))
            return false;
        if (t[1].empty()) {
            error = "post takes a window class";
            return false;
        }
        words(1, 1);
        return numbers(2, 1, 0, 0xFFFFFFFFLL, "message") && numbers(3, 1, 0, 0xFFFFFFFFLL, "wparam") &&
               numbers(4, 1, INT32_MIN, 0xFFFFFFFFLL, "lparam");
    }
    if (verb == "counts") {
        step.kind = Kind::Counts;
        return args(0, 0);
    }
    if (verb == "end") {
        step.kind = Kind::End;
        return args(0, 0);
    }
    error = "unknown step \"" + verb + "\"";
    return false;
}

}  // namespace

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
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::vector<std::string> tokens;
        std::string problem;
        ScenarioStep step{};
        step.line = number;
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
