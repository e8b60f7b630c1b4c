// The registry file's text: reading and writing it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "plat/utf.h"
#include "registry_store.h"

namespace plat::detail::reg {

//
//   ; LumOCR device registry (UTF-8)
//   [HKEY_LOCAL_MACHINE\System\State\Phone]
//   "Status"=dword:00010000
//   "Incoming Caller Name"=sz:"Ann Lee\0"
//   "Blob"=hex:01,02,ff
//   ; end
//
// Strings are quoted with \\ \" \0 \n \r \t and \x{HEX} escapes; sz: holds the
// stored wide characters exactly (a stored terminator shows as \0). A value
// of another type, or a size that does not fit its type, is hex(TYPE):.

constexpr const char* kFileHeader = "; LumOCR device registry (UTF-8)";
// Serialize writes this as the last line. Parse marks the file complete only if its last non-empty
// line equals it, so a file cut short is told apart from a whole one.
constexpr const char* kFileEnd = "; end";

// Escapes into a wide string first and converts to UTF-8 once at the end. Control characters, DEL,
// surrogate values and values above 0x10FFFF become \x{HEX}, so the conversion sees only encodable
// characters. For example, L"a\"b" plus a terminator becomes "a\"b\0", and 0x7F becomes \x{7F}.
std::string Quote(std::wstring_view text)
{
    std::wstring escaped;
    for (wchar_t c : text) {
        switch (c) {
        case L'\\': escaped += L"\\\\"; break;
        case L'"': escaped += L"\\\""; break;
        case L'\0': escaped += L"\\0"; break;
        case L'\n': escaped += L"\\n"; break;
        case L'\r': escaped += L"\\r"; break;
        case L'\t': escaped += L"\\t"; break;
        default: {
            auto u = static_cast<std::uint32_t>(c);
            if (u < 0x20 || u == 0x7F || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) {
                char hex[16];
                // %X writes uppercase hex digits without padding, so 0x1 becomes \x{1}. Unquote
                // reads them back with base 16, which accepts either case.
                std::snprintf(hex, sizeof hex, "\\x{%X}", u);
                escaped += plat::FromUtf8(hex);
            } else {
                escaped += c;
            }
        }
        }
    }
    std::string quoted(1, '"');
    quoted += plat::ToUtf8(escaped);
    quoted += '"';
    return quoted;
}

// Reads a quoted string at text[pos]; moves pos past it.
std::optional<std::wstring> Unquote(std::wstring_view text, std::size_t& pos)
{
    // Fails at once, leaving pos unchanged, when text[pos] is not an opening quote. On a later
    // failure pos may already have moved.
    if (pos >= text.size() || text[pos] != L'"')
        return std::nullopt;
    std::wstring out;
    for (++pos; pos < text.size(); ++pos) {
        wchar_t c = text[pos];
        if (c == L'"') {
            ++pos;
            return out;
        }
        if (c != L'\\') {
            out += c;
            continue;
        }
        // A backslash as the last character cannot start an escape, so the string is rejected.
        if (++pos >= text.size())
            return std::nullopt;
        switch (text[pos]) {
        case L'\\': out += L'\\'; break;
        case L'"': out += L'"'; break;
        case L'0': out += L'\0'; break;
        case L'n': out += L'\n'; break;
        case L'r': out += L'\r'; break;
        case L't': out += L'\t'; break;
        case L'x': {
            std::size_t close = text.find(L'}', pos);
            // pos is at the 'x', and the hex digits run from pos+2 up to the '}'. The limit close
            // - pos <= 10 therefore allows at most 8 digits: for \x{10FFFF}, close - pos is 8. An
            // empty \x{} yields an empty hex string and is rejected below.
            if (pos + 1 >= text.size() || text[pos + 1] != L'{' || close == std::wstring_view::npos || close - pos > 10)
                return std::nullopt;
            std::string hex = plat::ToUtf8(text.substr(pos + 2, close - pos - 2));
            char* end = nullptr;
            unsigned long u = std::strtoul(hex.c_str(), &end, 16);
            // A non-empty end character means a non-hex character inside the braces, as in \x{1G}.
            if (hex.empty() || *end || u > 0xFFFFFFFFul)
                return std::nullopt;
            out += static_cast<wchar_t>(u);
            // pos is left on the '}' so that the loop's ++pos steps past it.
            pos = close;
            break;
        }
        default: return std::nullopt;
        }
    }
    // The text ended before a closing quote.
    return std::nullopt;
}

// Uses dword: only for exactly 4 bytes and sz: only for a whole number of WCHARs; anything else
// falls back to hex. For example, a DWORD holding 0x10000 is written as dword:00010000.
std::string FormatData(const StoredValue& value)
{
    char buffer[32];
    if (value.type == REG_DWORD && value.data.size() == 4) {
        DWORD dw;
        std::memcpy(&dw, value.data.data(), 4);
        std::snprintf(buffer, sizeof buffer, "dword:%08x", dw);
        return buffer;
    }
    if (value.type == REG_SZ && value.data.size() % sizeof(WCHAR) == 0) {
        // The string gets one character per stored WCHAR, including any stored terminators, so sz:
        // reproduces the data exactly.
        std::wstring text(value.data.size() / sizeof(WCHAR), L'\0');
        if (!value.data.empty())
            std::memcpy(text.data(), value.data.data(), value.data.size());
        return "sz:" + Quote(text);
    }
    // A REG_BINARY value uses plain hex:; any other type writes its number in decimal, so type 7
    // becomes hex(7):.
    std::string out = value.type == REG_BINARY ? "hex:" : "hex(" + std::to_string(value.type) + "):";
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        // Writes two lowercase digits per byte, with a comma before every byte but the first:
        // {1,2,255} becomes 01,02,ff.
        std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", value.data[i]);
        out += buffer;
    }
    return out;
}

namespace {
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Reads the text after '=' back into a value; FormatData writes these forms. rfind(prefix, 0) == 0
// tests for a prefix.
std::optional<StoredValue> ParseData(std::wstring_view text)
{
    StoredValue value;
    std::string data = plat::ToUtf8(text);
    if (data.rfind("dword:", 0) == 0) {
        // Exactly the eight digits every write puts: no sign, no space, no cut.
        std::string digits = data.substr(6);
        if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), IsHexDigit))
            return std::nullopt;
        // Eight hex digits always fit in 32 bits, so the cast loses nothing.
        unsigned long dw = std::strtoul(digits.c_str(), nullptr, 16);
        value.type = REG_DWORD;
        value.data.resize(4);
        auto d = static_cast<DWORD>(dw);
        std::memcpy(value.data.data(), &d, 4);
        return value;
    }
    if (data.rfind("sz:", 0) == 0) {
        std::size_t pos = 3;
        // Unquote works on the wide text from index 3, just past "sz:". The closing quote must end
        // the text, so nothing may follow it.
        auto str = Unquote(text, pos);
        if (!str || pos != text.size())
            return std::nullopt;
        value.type = REG_SZ;
        value.data.resize(str->size() * sizeof(WCHAR));
        if (!str->empty())  // an empty string has no buffer to copy to
            std::memcpy(value.data.data(), str->data(), value.data.size());
        return value;
    }
    // The first colon splits kind from bytes. In hex(7):01 it is the colon after ')'.
    std::size_t colon = data.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    std::string kind = data.substr(0, colon);
    if (kind == "hex") {
        value.type = REG_BINARY;
    } else if (kind.rfind("hex(", 0) == 0 && kind.back() == ')') {
        std::string number = kind.substr(4, kind.size() - 5);
        // Accepts only decimal digits, up to 10 of them, then checks the range. hex(4294967296)
        // has 10 digits but is rejected as larger than 32 bits.
        if (number.empty() || number.size() > 10 || !std::all_of(number.begin(), number.end(), IsDecimalDigit))
            return std::nullopt;
        unsigned long long type = std::strtoull(number.c_str(), nullptr, 10);
        if (type > 0xFFFFFFFFull)
            return std::nullopt;
        value.type = static_cast<DWORD>(type);
    } else {
        return std::nullopt;
    }
    std::string bytes = data.substr(colon + 1);
    // A trailing comma is rejected, while hex: with no bytes gives an empty value.
    if (!bytes.empty() && bytes.back() == ',')
        return std::nullopt;
    for (std::size_t i = 0; i < bytes.size();) {
        // Each pass takes two hex digits and then needs a comma unless the text has ended. So
        // 01,02,ff gives three bytes, but 0102 fails because the '0' after the first pair is not a
        // comma.
        if (i + 2 > bytes.size() || !IsHexDigit(bytes[i]) || !IsHexDigit(bytes[i + 1]))
            return std::nullopt;
        value.data.push_back(static_cast<BYTE>(std::stoi(bytes.substr(i, 2), nullptr, 16)));
        i += 2;
        if (i < bytes.size() && bytes[i++] != ',')
            return std::nullopt;
    }
    return value;
}

// Store is ordered by folded path, so each key is written before its subkeys. Every key is
// written, including empty ones and the hives, under its display path. Its values follow in
// folded-name order, between the header and the end line.
std::string Serialize(const Store& store)
{
    std::string out = kFileHeader;
    out += '\n';
    for (const auto& [folded, key] : store) {
        out += '[';
        out += plat::ToUtf8(key.path);
        out += "]\n";
        for (const auto& [name, value] : key.values) {
            out += Quote(value.name);
            out += '=';
            out += FormatData(value);
            out += '\n';
        }
    }
    out += kFileEnd;
    out += '\n';
    return out;
}

bool IsHivePath(std::wstring_view path)
{
    auto parts = SplitKeyPath(path);
    // The first segment must equal a full hive name exactly. Short names and other casing fail,
    // and leading backslashes are ignored because SplitKeyPath drops empty segments.
    return !parts.empty() && std::any_of(std::begin(kHives), std::end(kHives),
                                         [&](const WCHAR* hive) { return parts[0] == hive; });
}

Store Parse(std::string_view text, plat::detail::RegistryFileCheck& check)
{
    Store store;
    // The hives are added first, so they exist even when the text is empty.
    AddHives(store);
    std::wstring current;  // folded path of the key being read
    std::string lastLine;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        start = end + 1;
        // CRLF line endings are accepted.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // Comment lines are recorded as lastLine too, so the end-marker check can see the closing
        // line.
        lastLine = line;
        if (line[0] == ';')
            continue;
        std::wstring wide = plat::FromUtf8(line);
        if (wide.front() == L'[' && wide.back() == L']') {
            std::wstring path = wide.substr(1, wide.size() - 2);
            auto parts = SplitKeyPath(path);
            // A bad key header clears current. The value lines under it are then counted as bad,
            // instead of being attached to the previous key.
            if (!IsHivePath(path) || !std::all_of(parts.begin(), parts.end(), ValidKeyName)) {
                ++check.badLines;
                current.clear();
                continue;
            }
            // EnsureKey creates any missing ancestors. A key seen before keeps its earlier
            // spelling.
            current = EnsureKey(store, path);
            ++check.keys;
            continue;
        }
        std::size_t pos = 0;
        auto name = Unquote(wide, pos);
        std::optional<StoredValue> value;
        // A value line is a quoted name, then '=' with no spaces, then the data.
        if (name && pos < wide.size() && wide[pos] == L'=')
            value = ParseData(std::wstring_view(wide).substr(pos + 1));
        if (!value || current.empty()) {
            ++check.badLines;
            continue;
        }
        value->name = *name;
        // Names are keyed by their folded form, so a later line with the same name replaces the
        // earlier one, taking that line's spelling.
        store[current].values[plat::FoldCase(*name)] = std::move(*value);
        ++check.values;
    }
    // complete is set only when the last non-empty line is exactly the end marker.
    check.complete = lastLine == kFileEnd;
    return store;
}

}  // namespace plat::detail::reg
