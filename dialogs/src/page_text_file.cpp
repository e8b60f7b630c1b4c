/*
 * Builds the path of a page's text file from a picture's name and writes the text there as UTF-16
 * little-endian with a byte order mark. WritePageTextFile encodes with PageTextBytes, writes a
 * hidden temporary beside the target, flushes it and then moves it over the target, so the target
 * is only replaced by a complete write.
 */
#include "page_text_file.h"

#include "plat/windows.h"

std::wstring PageTextFileName(const std::wstring& folder, const std::wstring& pictureName)
{
    // The shell names pictures "D#########.jpg"; any other extension is
    // replaced whole, and a name without one gets ".txt".
    size_t dot = pictureName.rfind(L'.');
    // The dot is kept so only the extension changes: "D000000001.jpg" gives "D000000001.txt", and
    // "notes" gives "notes.txt". The folder is joined as given, so it must already end with a
    // separator.
    std::wstring base = dot == std::wstring::npos ? pictureName + L"." : pictureName.substr(0, dot + 1);
    std::wstring path = folder + base + L"txt";
    // Keeps the path within MAX_PATH - 1 characters by cutting its end.
    if (path.size() > MAX_PATH - 1)
        path.resize(MAX_PATH - 1);
    return path;
}

std::string PageTextBytes(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    auto unit = [&](unsigned u) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    };
    // Each code unit is written low byte first. A value above 0xFFFF, possible only where wchar_t
    // is wider than 16 bits, becomes a surrogate pair, and one beyond 0x10FFFF becomes U+FFFD.
    for (wchar_t c : text) {
        auto v = static_cast<unsigned>(c);
        if (v > 0xFFFF && v <= 0x10FFFF) {
            v -= 0x10000;
            unit(0xD800 | (v >> 10));
            unit(0xDC00 | (v & 0x3FF));
        } else {
            unit(v > 0xFFFF ? 0xFFFD : v);
        }
    }
    return bytes;
}

bool WritePageTextFile(const std::wstring& path, const std::wstring& text)
{
    size_t slash = path.rfind(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    // Writes a crash interrupted left their hidden temporaries.
    plat::DeleteMatchingFiles(folder, L".*.txt.tmp");
    // For C:\a\b.txt the temporary is C:\a\.b.txt.tmp. With no backslash, npos + 1 wraps to 0 and
    // the temporary is ".b.txt.tmp".
    std::wstring temp = path.substr(0, slash + 1) + L"." + path.substr(slash + 1) + L".tmp";
    std::string bytes = PageTextBytes(text);
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size() && FlushFileBuffers(file);
    CloseHandle(file);
    // Only a complete, flushed write is moved over the target. On any failure the temporary is
    // deleted and false is returned.
    ok = ok && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok;
}
