// lumreg: the registry of a device root from the shell. A running program
// takes in what lumreg writes and fires its notifications, so this is how a
// person or a scenario rings the phone, inserts a card or drains the battery.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plat/device.h"
#include "plat/error.h"
#include "plat/registry.h"
#include "plat/utf.h"

namespace {

void Usage(FILE* out = stderr)
{
    std::fprintf(out,
                 "usage: lumreg [--root DIR] get KEY [VALUE]\n"
                 "       lumreg [--root DIR] set KEY VALUE dword|sz DATA\n"
                 "       lumreg [--root DIR] dump     (numbers in decimal, with their hex form)\n"
                 "  KEY is HKLM\\... or HKCU\\... (or HKEY_LOCAL_MACHINE\\..., HKEY_CURRENT_USER\\...);\n"
                 "  an empty VALUE (\"\") is the key's default value; dword DATA is decimal or 0x hex.\n"
                 "  --root DIR: device root (else $LUMOCR_ROOT, else ~/.local/share/lumocr/device)\n");
}

// Prints the reason and returns 1, so callers can return the result directly as the exit status.
int Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "lumreg: %s %s\n", what, detail.c_str());
    return 1;
}

void PrintValue(DWORD type, const std::vector<BYTE>& data)
{
    // A DWORD is printed in decimal only when exactly four bytes were stored.
    if (type == REG_DWORD && data.size() == 4) {
        DWORD dw;
        std::memcpy(&dw, data.data(), 4);
        std::printf("%u\n", dw);
    } else if (type == REG_SZ && data.size() % sizeof(WCHAR) == 0) {
        std::wstring text(data.size() / sizeof(WCHAR), L'\0');
        std::memcpy(text.data(), data.data(), data.size());
        // Cut at the first zero character, so the stored terminator and anything after it are not
        // printed.
        std::printf("%s\n", plat::ToUtf8(text.substr(0, text.find(L'\0'))).c_str());
    } else {
        // Any other type or size is printed as comma-separated hex bytes, for example "01,ff".
        for (std::size_t i = 0; i < data.size(); ++i)
            std::printf(i ? ",%02x" : "%02x", data[i]);
        std::printf("\n");
    }
}

int Get(HKEY root, const std::wstring& subKey, const std::string& keyText, const char* valueName)
{
    HKEY key = nullptr;
    // The key is opened even when only its section is printed, so a missing key fails with status
    // 1 either way.
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return Fail("no key", keyText);
    int status = 0;
    if (valueName) {
        std::wstring name = plat::FromUtf8(valueName);
        DWORD type = 0, size = 0;
        std::vector<BYTE> data;
        // Two queries: the first passes no buffer and only learns type and size; the second reads
        // the data into a buffer of that size.
        LONG error = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
        if (error == ERROR_SUCCESS) {
            data.resize(size);
            error = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
        }
        if (error == ERROR_SUCCESS)
            PrintValue(type, data);
        else
            status = Fail("no value", keyText + " \"" + valueName + "\"");
    } else {
        // The key's part of the whole text: its own section.
        std::wstring text = plat::RegistryText();
        std::wstring wanted = L"[";
        HKEY probe;
        std::wstring rest;
        plat::SplitRegistryPath(plat::FromUtf8(keyText), probe, rest);
        // Any root other than HKLM or HKCU is named HKEY_CLASSES_ROOT here.
        std::wstring hive = probe == HKEY_LOCAL_MACHINE ? L"HKEY_LOCAL_MACHINE"
                            : probe == HKEY_CURRENT_USER ? L"HKEY_CURRENT_USER"
                                                         : L"HKEY_CLASSES_ROOT";
        // Example: HKLM\Software\Foo, with rest Software\Foo, looks for the header
        // [HKEY_LOCAL_MACHINE\Software\Foo], compared after case folding.
        wanted += plat::FoldCase(rest.empty() ? hive : hive + L"\\" + rest) + L"]";
        bool inside = false;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(L'\n', start);
            std::wstring line = text.substr(start, end - start);
            start = end == std::wstring::npos ? text.size() : end + 1;
            // A key header or a ';' comment line decides whether the lines after it are printed.
            // Only the matching header turns printing on, so a comment line ends the section.
            if (!line.empty() && (line[0] == L'[' || line[0] == L';'))
                inside = plat::FoldCase(line) == wanted;
            if (inside)
                std::printf("%s\n", plat::ToUtf8(line).c_str());
        }
    }
    RegCloseKey(key);
    return status;
}

int Set(HKEY root, const std::wstring& subKey, const std::string& keyText, const char* valueName, const char* kind,
        const char* dataText)
{
    std::vector<BYTE> data;
    DWORD type;
    if (std::strcmp(kind, "dword") == 0) {
        char* end = nullptr;
        errno = 0;
        unsigned long long number = std::strtoull(dataText, &end, 0);
        // strtoull with base 0 accepts decimal, 0x hex and octal with a leading 0. It accepts a
        // minus sign by wrapping, hence the explicit '-' test. Empty text, trailing characters,
        // overflow and values above 32 bits fail.
        if (!*dataText || *end || errno || number > 0xFFFFFFFFull || dataText[0] == '-')
            return Fail("not a DWORD:", dataText);
        auto dw = static_cast<DWORD>(number);
        data.resize(4);
        std::memcpy(data.data(), &dw, 4);
        type = REG_DWORD;
    } else if (std::strcmp(kind, "sz") == 0) {
        std::wstring text = plat::FromUtf8(dataText);
        data.resize((text.size() + 1) * sizeof(WCHAR));  // with its terminating zero
        std::memcpy(data.data(), text.c_str(), data.size());
        type = REG_SZ;
    } else {
        Usage();
        return 2;
    }
    HKEY key = nullptr;
    // Creates the key, including any missing parents the registry call makes, when it does not
    // exist yet.
    if (RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return Fail("cannot create key", keyText);
    std::wstring name = plat::FromUtf8(valueName);
    LONG error = RegSetValueExW(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    if (error == ERROR_SUCCESS)
        error = RegFlushKey(key);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS)
        return Fail("cannot write", (plat::DeviceRoot() / plat::kRegistryFileName).string());
    return 0;
}

// A value line of the registry's text as a person reads it: a number in
// decimal beside its hex form, a string without the terminator it is stored
// with. Key lines, comments and other types stay as they are.
std::string ReadableLine(const std::string& line)
{
    // The value's name is quoted ("Name"=...) or @ for the key's default.
    std::size_t at = std::string::npos;
    if (line.rfind("@=", 0) == 0) {
        at = 1;
    } else if (!line.empty() && line[0] == '"') {
        // An escaped character is skipped, so an escaped quote does not end the name. at becomes
        // the '=' after the closing quote.
        for (std::size_t i = 1; i < line.size(); ++i) {
            if (line[i] == '\\')
                ++i;
            else if (line[i] == '"') {
                if (i + 1 < line.size() && line[i + 1] == '=')
                    at = i + 1;
                break;
            }
        }
    }
    if (at == std::string::npos)
        return line;
    const std::string head = line.substr(0, at + 1), data = line.substr(at + 1);
    // 14 is "dword:" plus eight hex digits. Example: dword:0000002a becomes dword:42 (0x0000002a).
    if (data.rfind("dword:", 0) == 0 && data.size() == 14) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(data.c_str() + 6, &end, 16);
        if (*end == '\0')
            return head + "dword:" + std::to_string(value) + " (0x" + data.substr(6) + ")";
    }
    if (data.rfind("sz:\"", 0) == 0 && data.size() >= 5 && data.back() == '"') {
        // The last escape of the string, found by walking them from its start.
        std::size_t last = std::string::npos;
        for (std::size_t i = 4; i + 1 < data.size(); ++i)
            if (data[i] == '\\') {
                last = i;
                ++i;
            }
        // Drops a final \0 escape right before the closing quote: sz:"abc\0" becomes sz:"abc".
        // Escapes are walked in pairs, so an escaped backslash followed by 0 is not taken as a
        // terminator.
        if (last != std::string::npos && last + 3 == data.size() && data[last + 1] == '0')
            return head + data.substr(0, last) + "\"";
    }
    return line;
}

void Dump(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline is still printed; a final newline does not add an empty
        // line.
        if (end == std::string::npos)
            end = text.size();
        std::printf("%s\n", ReadableLine(text.substr(start, end - start)).c_str());
        start = end + 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> args(argv + 1, argv + argc);
    std::string root;
    // --root is recognised only as the first two arguments.
    if (args.size() >= 2 && std::strcmp(args[0], "--root") == 0) {
        root = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || std::strcmp(args[0], "--help") == 0 || std::strcmp(args[0], "-h") == 0) {
        Usage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    // A command that is not one is answered before the device root is touched.
    if (!(command == "dump" && args.size() == 1) && !(command == "get" && (args.size() == 2 || args.size() == 3)) &&
        !(command == "set" && args.size() == 5)) {
        Usage();
        return 2;
    }
    plat::SetDeviceRoot(root);
    if (!plat::OpenRegistry(false))
        return Fail("cannot read", (plat::DeviceRoot() / plat::kRegistryFileName).string());

    int status = 0;
    HKEY hive;
    std::wstring subKey;
    if (command == "dump") {
        Dump(plat::ToUtf8(plat::RegistryText()));
    } else if (!plat::SplitRegistryPath(plat::FromUtf8(args[1]), hive, subKey)) {
        status = Fail("not a key (HKLM\\... or HKCU\\...):", args[1]);
    } else if (command == "get") {
        status = Get(hive, subKey, args[1], args.size() == 3 ? args[2] : nullptr);
    } else {
        status = Set(hive, subKey, args[1], args[2], args[3], args[4]);
    }
    // Reached after every command, including a failed one, once the registry was opened.
    plat::CloseRegistry();
    return status;
}
