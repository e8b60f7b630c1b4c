// The outbox behind MailComposeMessage.
#include "plat/mail.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "plat/clock.h"
#include "plat/error.h"
#include "plat/file.h"
#include "plat/utf.h"
#include "whole_file.h"

namespace {

// RFC 5322 allows 998 octets a line; an encoded line stays under 78.
constexpr size_t kLongestLine = 998;
// Used as the width limit for header lines and for quoted-printable body lines; the body keeps one
// of its columns for a soft-break "=".
constexpr size_t kEncodedLine = 76;
// The fewest UTF-8 bytes of an encoded word: a character never parts.
constexpr size_t kWordBytes = 6;

// True only for a non-null pointer to a non-empty string, so optional fields that are null or ""
// are skipped alike.
bool Present(LPCWSTR text) { return text && *text; }

// Line breaks inside a header value would start new headers.
std::string HeaderText(LPCWSTR value)
{
    // Works on a copy so each CR and LF can become a space; a CRLF pair becomes two spaces, and
    // the result goes to AppendHeader as UTF-8.
    std::wstring flat = value;
    for (WCHAR& c : flat)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    return plat::ToUtf8(flat);
}

// Base64 with '=' padding: each 3-byte group becomes 4 digits, and a final group of 1 byte gives
// two digits and "==", of 2 bytes three digits and "=". Example: 5 input bytes yield 8 characters.
std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes past the end stay zero in v; the digits that would come from them are replaced by
        // '=' below.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

// Only 0x20..0x7E count; a tab, any control character or any UTF-8 byte (0x80 and up) sends the
// value down the encoded-word path.
bool PlainAscii(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

// "Name: value", as encoded words on folded lines when the value is not
// plain ASCII or too long; a character's bytes never part.
void AppendHeader(std::string& out, const char* name, const std::string& value)
{
    out += name;
    out += ": ";
    // The plain path needs the whole "Name: value" within 76 columns; with "Subject" (7) plus ":
    // ", that leaves 67 bytes of value.
    if (PlainAscii(value) && value.size() + 2 + std::char_traits<char>::length(name) <= kEncodedLine) {
        out += value;
        out += "\r\n";
        return;
    }
    size_t start = 0;
    bool first = true;
    // Columns taken on the current line: the name and ": " on the first line, and the single
    // leading space on each folded line.
    size_t used = std::char_traits<char>::length(name) + 2;
    while (start < value.size()) {
        // Each word fills what its line has left: "=?utf-8?B?" and "?=" around 4 characters per 3 bytes.
        size_t room = kEncodedLine > used + 12 ? (kEncodedLine - used - 12) / 4 * 3 : 0;
        // kWordBytes keeps a word at 6 bytes or more even when room is 0 (a very long name), so
        // the loop always advances.
        size_t end = std::min(value.size(), start + std::max(room, kWordBytes));
        used = 1;
        // Steps back while the cut would land on a UTF-8 continuation byte (10xxxxxx), so each
        // word ends just before a lead byte; it stops at start + 1, so a word still holds at least
        // one byte.
        while (end < value.size() && end > start + 1 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80)
            --end;
        // Words after the first go on folded lines, where CRLF followed by a space marks a
        // continuation.
        if (!first)
            out += "\r\n ";
        out += "=?utf-8?B?";
        out += Base64(value.substr(start, end - start));
        out += "?=";
        first = false;
        start = end;
    }
    out += "\r\n";
}

// The body's lines, whatever breaks the text used.
std::vector<std::string> BodyLines(LPCWSTR body)
{
    std::vector<std::string> lines;
    std::wstring line;
    // A null body reads as empty, which still yields one empty line.
    for (const WCHAR* p = body ? body : L""; *p; ++p) {
        if (*p == L'\r' || *p == L'\n') {
            lines.push_back(plat::ToUtf8(line));
            line.clear();
            // CR followed by LF is one break, and a lone CR or a lone LF also ends a line, so
            // "a\r\nb\rc" gives three lines.
            if (*p == L'\r' && p[1] == L'\n')
                ++p;
        } else {
            line.push_back(*p);
        }
    }
    // The text after the last break is always kept, so a body ending in a break gets a trailing
    // empty line.
    lines.push_back(plat::ToUtf8(line));
    return lines;
}

// Quoted-printable of one line, with soft breaks that never part an "=XX".
void AppendQuotedPrintable(std::string& out, const std::string& line)
{
    static const char hex[] = "0123456789ABCDEF";
    size_t column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        auto c = static_cast<unsigned char>(line[i]);
        bool last = i + 1 == line.size();
        std::string piece;
        // Printable ASCII other than '=' passes as itself. A space or tab passes only when it is
        // not last on the line, because quoted-printable requires trailing white space to be
        // encoded. Every other byte becomes "=XX", so 0xC3 gives "=C3".
        if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
            piece = std::string(1, static_cast<char>(c));
        else
            piece = std::string{'=', hex[c >> 4], hex[c & 15]};
        // The limit is 75 so the "=" of a soft break still fits in 76 columns; the break goes
        // before a piece that would not fit, so an "=XX" is never split.
        if (column + piece.size() > kEncodedLine - 1) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    }
    out += "\r\n";
}

int DayOfWeek(int year, int month, int day)
{
    // Month offsets are indexed by month - 1 through (month + 11) % 12; results count from 0 for
    // Sunday, matching days in DateNow.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the year before, so a leap year's extra day is added
    // only after February.
    if (month < 3)
        --year;
    return (year + year / 4 - year / 100 + year / 400 + offsets[(month + 11) % 12] + day) % 7;
}

std::string DateNow()
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    SYSTEMTIME t{};
    GetSystemTime(&t);
    // GetSystemTime gives UTC, written as +0000; a month outside 1..12 falls back to 1 so both
    // table lookups stay in bounds.
    int month = t.wMonth >= 1 && t.wMonth <= 12 ? t.wMonth : 1;
    char text[64];
    // Weekday, two-digit day, month abbreviation, four-digit year and the time; 64 bytes hold this
    // with room to spare.
    std::snprintf(text, sizeof text, "%s, %02u %s %04u %02u:%02u:%02u +0000", days[DayOfWeek(t.wYear, month, t.wDay)],
                  t.wDay, months[month - 1], t.wYear, t.wHour, t.wMinute, t.wSecond);
    return text;
}

}  // namespace

namespace plat {

// Headers come in a fixed order: Date, Message-ID, then the present address, subject and account
// fields, then the MIME headers, a blank line and the body. Date and id come from the caller, so
// the same inputs always give the same text.
std::string FormatMailMessage(const MAILCOMPOSEMESSAGE& m, const std::wstring& id, const std::string& date)
{
    std::string out;
    AppendHeader(out, "Date", date);
    std::string messageId = "<";
    messageId += ToUtf8(id);
    // The id, converted to UTF-8, becomes the part before the '@' in the Message-ID, inside angle
    // brackets.
    messageId += "@outbox.lumocr>";
    AppendHeader(out, "Message-ID", messageId);
    struct Field {
        const char* name;
        LPCWSTR value;
    } fields[] = {{"To", m.pszTo},           {"Cc", m.pszCc},
                  {"Bcc", m.pszBcc},         {"Subject", m.pszSubject},
                  {"X-Account", m.pszAccount}, {"X-Message-Class", m.pszMsgClass}};
    // Fields that are null or empty produce no header at all; the rest pass through HeaderText
    // first.
    for (const Field& f : fields)
        if (Present(f.value))
            AppendHeader(out, f.name, HeaderText(f.value));
    std::vector<std::string> lines = BodyLines(m.pszBody);
    // One line over 998 bytes switches the whole body to quoted-printable; otherwise the lines go
    // out unchanged, labelled 8bit.
    bool quoted = false;
    for (const std::string& line : lines)
        quoted = quoted || line.size() > kLongestLine;
    AppendHeader(out, "MIME-Version", "1.0");
    AppendHeader(out, "Content-Type", "text/plain; charset=utf-8");
    AppendHeader(out, "Content-Transfer-Encoding", quoted ? "quoted-printable" : "8bit");
    // The empty line ends the headers.
    out += "\r\n";
    for (const std::string& line : lines) {
        if (quoted)
            AppendQuotedPrintable(out, line);
        else
            out.append(line).append("\r\n");
    }
    return out;
}

}  // namespace plat

HRESULT MailComposeMessage(MAILCOMPOSEMESSAGE* message)
{
    // Refuses a null message, a cbSize other than this struct's size, and any message that lists
    // attachments, all as E_INVALIDARG.
    if (!message || message->cbSize != sizeof(MAILCOMPOSEMESSAGE) || Present(message->pszAttachments))
        return E_INVALIDARG;
    std::wstring folder = plat::kOutboxFolder;
    // A folder that already exists is accepted; any other failure returns the error from
    // LastFailure.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return plat::detail::LastFailure();
    // Messages a crash interrupted left their hidden temporaries.
    plat::DeleteMatchingFiles(folder, L".*.eml.tmp");
    // The one id names both the .eml file and the Message-ID.
    std::wstring id = plat::detail::NewUniqueId();
    std::string text = plat::FormatMailMessage(*message, id, DateNow());
    // The temporary name starts with "." and ends in ".eml.tmp", the pattern deleted above, so one
    // left by a crash is removed on a later call.
    return plat::detail::WriteWholeFile(folder + L"\\" + id + L".eml", folder + L"\\." + id + L".eml.tmp", text);
}
