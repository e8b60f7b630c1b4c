// The contact store: vCard 3.0 files under "\Contacts", one per saved contact.
#include <atomic>
#include <cstdio>
#include <cwctype>
#include <vector>

#include "plat/clock.h"
#include "plat/error.h"
#include "plat/file.h"
#include "plat/handle.h"
#include "plat/pimstore.h"
#include "plat/utf.h"
#include "whole_file.h"

namespace {

// Limits are counted in UTF-8 bytes, not characters; a continuation line's leading blank counts
// toward the 75.
constexpr size_t kFoldOctets = 75;
// The leading dot hides the temporary, and the ".tmp" suffix is what Logon's cleanup pattern
// ".*.tmp" matches; for uid "abc" the temporary is "\Contacts\.abc.vcf.tmp".
constexpr const WCHAR* kTempPrefix = L".";
constexpr const WCHAR* kTempSuffix = L".tmp";

// Backslash, comma and semicolon get a backslash, a line feed becomes the two characters "\n", and
// carriage returns are dropped, so "a\r\nb" comes out as "a\nb" with a literal backslash. The
// escaping runs on the wide text, before conversion to UTF-8.
std::string Escape(const std::wstring& text)
{
    std::wstring out;
    for (WCHAR c : text) {
        switch (c) {
        case L'\\': out += L"\\\\"; break;
        case L',': out += L"\\,"; break;
        case L';': out += L"\\;"; break;
        case L'\n': out += L"\\n"; break;
        case L'\r': break;
        default: out.push_back(c);
        }
    }
    return plat::ToUtf8(out);
}

// Lines longer than 75 octets go on in lines that begin with a blank; a
// character's bytes are never parted.
void AppendFolded(std::string& out, const std::string& line)
{
    size_t start = 0, limit = kFoldOctets;
    // A 160-byte ASCII line comes out as 75 bytes, then a blank plus 74, then a blank plus the
    // last 11.
    while (line.size() - start > limit) {
        size_t cut = start + limit;
        // This backs the cut up over continuation bytes (10xxxxxx), so each piece ends just before
        // a character's lead byte.
        while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line, start, cut - start);
        out += "\r\n ";
        start = cut;
        // From the second piece on, the leading blank takes one of the 75 octets.
        limit = kFoldOctets - 1;
    }
    out.append(line, start, std::string::npos);
    out += "\r\n";
}

// Family name last, the rest given names: the card gives the name as one text.
// A title written before a name ("Dr.", "Prof"), with or without its dot.
bool IsHonorific(std::wstring word)
{
    // Only one trailing dot is stripped, and the word is lower-cased, so "DR." and "dr" both
    // match.
    if (!word.empty() && word.back() == L'.')
        word.pop_back();
    for (wchar_t& c : word)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    static constexpr const wchar_t* kHonorifics[] = {L"dr",  L"prof", L"mr",   L"mrs",  L"ms",   L"mx",  L"miss",
                                                     L"sir", L"dame", L"mme",  L"mlle", L"herr", L"frau", L"sra",
                                                     L"srta", L"dott"};
    for (const wchar_t* h : kHonorifics)
        if (word == h)
            return true;
    return false;
}

// "Dr. Avery Smith" as family;given;additional;prefix;suffix: the last word
// is the family name, the titles in front are the prefix, the rest is given.
std::string StructuredName(const std::wstring& name)
{
    std::vector<std::wstring> words;
    std::wstring word;
    // The appended blank flushes the last word. Only spaces split words, so runs of spaces give no
    // empty words, while tabs stay inside a word.
    for (wchar_t c : name + L' ') {
        if (c != L' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    std::wstring prefix;
    std::size_t first = 0;
    // A title stays a name when nothing else is left to be the family name.
    while (first + 1 < words.size() && IsHonorific(words[first]))
        prefix += (prefix.empty() ? L"" : L" ") + words[first++];
    // Worked cases: "Dr. Smith" gives "Smith;;;Dr.;", a lone "Dr." gives "Dr.;;;;" because the
    // title stays the family name, and an empty name gives ";;;;".
    std::wstring family = first < words.size() ? words.back() : L"";
    std::wstring given;
    for (std::size_t i = first; i + 1 < words.size(); ++i)
        given += (given.empty() ? L"" : L" ") + words[i];
    // The additional-names and suffix fields are always empty. Each part is escaped, so a comma or
    // semicolon inside a word cannot split a field.
    return Escape(family) + ";" + Escape(given) + ";;" + Escape(prefix) + ";";
}

// GetSystemTime gives UTC, which follows the virtual wall clock when that is in use. The text has
// the form YYYY-MM-DDThh:mm:ssZ.
std::wstring RevisionNow()
{
    SYSTEMTIME t{};
    GetSystemTime(&t);
    WCHAR text[32];
    std::swprintf(text, 32, L"%04u-%02u-%02uT%02u:%02u:%02uZ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return text;
}

// The count starts at 1, so the creator owns the first reference. Release deletes the object when
// the count reaches zero, and the atomic keeps concurrent AddRef and Release from losing counts.
template <class I>
class RefCounted : public I {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }

protected:
    virtual ~RefCounted() = default;
    HRESULT Answer(REFIID iid, void** out)
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, InterfaceId<I>::value)) {
            *out = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

// The put_ calls only store text; nothing reaches the store until Save.
class Contact final : public RefCounted<IContact> {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override { return Answer(iid, out); }
    HRESULT put_FileAs(BSTR v) override { return Put(m_fields.fileAs, v); }
    HRESULT put_MobileTelephoneNumber(BSTR v) override { return Put(m_fields.mobile, v); }
    HRESULT put_BusinessTelephoneNumber(BSTR v) override { return Put(m_fields.businessPhone, v); }
    HRESULT put_CompanyName(BSTR v) override { return Put(m_fields.company, v); }
    HRESULT put_Email1Address(BSTR v) override { return Put(m_fields.email, v); }
    HRESULT put_BusinessFaxNumber(BSTR v) override { return Put(m_fields.businessFax, v); }
    HRESULT put_WebPage(BSTR v) override { return Put(m_fields.webPage, v); }

    HRESULT Save() override
    {
        // The uid is made on the first Save only, so later saves of the same object write to the
        // same file.
        if (m_uid.empty())
            m_uid = plat::detail::NewUniqueId();
        std::string text = plat::FormatVCard(m_fields, m_uid, RevisionNow());
        std::wstring folder = plat::kContactsFolder;
        std::wstring path = folder + L"\\" + m_uid + L".vcf";
        std::wstring temp = folder + L"\\" + kTempPrefix + m_uid + L".vcf" + kTempSuffix;
        // The result is ignored, so a folder that already exists is no obstacle here.
        CreateDirectoryW(folder.c_str(), nullptr);
        return plat::detail::WriteWholeFile(path, temp, text);
    }

private:
    static HRESULT Put(std::wstring& field, BSTR value)
    {
        // A null BSTR clears the field, and FormatVCard leaves empty fields out of the card.
        field = value ? value : L"";
        return S_OK;
    }

    plat::ContactFields m_fields;
    std::wstring m_uid;
};

class Application final : public RefCounted<IPOutlookApp> {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override { return Answer(iid, out); }

    // Creating the folder is allowed to fail only because it already exists. The cleanup runs on
    // every logon.
    HRESULT Logon(LONG_PTR) override
    {
        std::wstring folder = plat::kContactsFolder;
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return plat::detail::LastFailure();
        // Saves that a crash interrupted left their hidden temporaries.
        plat::DeleteMatchingFiles(folder, std::wstring(L".*") + kTempSuffix);
        m_loggedOn = true;
        return S_OK;
    }

    HRESULT Logoff() override
    {
        // A second Logoff, or one without a Logon, fails.
        if (!m_loggedOn)
            return E_FAIL;
        m_loggedOn = false;
        return S_OK;
    }

    // *item is cleared first, so the caller sees null on every failure. Only contact items are
    // made, and only after Logon; the new contact's single reference belongs to the caller.
    HRESULT CreateItem(int kind, IUnknown** item) override
    {
        if (!item)
            return E_POINTER;
        *item = nullptr;
        if (kind != olContactItem)
            return E_INVALIDARG;
        if (!m_loggedOn)
            return E_FAIL;
        *item = new Contact();
        return S_OK;
    }

private:
    bool m_loggedOn = false;
};

// QueryInterface adds the caller's reference, and Release then drops the creation reference; if
// the query fails, the count reaches zero and the application is deleted.
HRESULT MakeApplication(REFIID iid, void** out)
{
    auto* app = new Application();
    HRESULT hr = app->QueryInterface(iid, out);
    app->Release();
    return hr;
}

// The constructor of this static object registers the store during static initialisation, with no
// explicit call.
struct Registration {
    Registration() { plat::RegisterContactStore(); }
} g_registration;

}  // namespace

namespace plat {

// Fixed order: FN and N come from fileAs and appear even when it is empty; the optional lines
// follow only for non-empty values. REV is converted but not escaped, and each line is folded on
// its own and ends in CRLF.
std::string FormatVCard(const ContactFields& f, const std::wstring& uid, const std::wstring& rev)
{
    std::string out;
    AppendFolded(out, "BEGIN:VCARD");
    AppendFolded(out, "VERSION:3.0");
    AppendFolded(out, "FN:" + Escape(f.fileAs));
    AppendFolded(out, "N:" + StructuredName(f.fileAs));
    // Each entry refers to the caller's field rather than copying it, and lives only for this
    // call.
    struct Line {
        const char* name;
        const std::wstring& value;
    } lines[] = {{"TEL;TYPE=CELL", f.mobile},   {"TEL;TYPE=WORK,VOICE", f.businessPhone},
                 {"ORG", f.company},            {"EMAIL;TYPE=INTERNET", f.email},
                 {"TEL;TYPE=WORK,FAX", f.businessFax}, {"URL", f.webPage}};
    for (const Line& line : lines)
        if (!line.value.empty())
            AppendFolded(out, std::string(line.name) + ":" + Escape(line.value));
    AppendFolded(out, "UID:" + Escape(uid));
    AppendFolded(out, "REV:" + ToUtf8(rev));
    AppendFolded(out, "END:VCARD");
    return out;
}

// The factory is registered under CLSID_Application.
void RegisterContactStore() { RegisterComClass(CLSID_Application, &MakeApplication); }

}  // namespace plat
