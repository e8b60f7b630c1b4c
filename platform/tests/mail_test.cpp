/*
 * Checks the outbox's message writer in two ways. FormatMailMessage is called directly and its CR
 * LF lines are compared, and MailComposeMessage is driven against a temporary device root so the
 * .eml files it leaves can be inspected and parsed back by Python's e-mail package. Sms builds the
 * SMS compose structure every test starts from. Lines splits the output and flags text that does
 * not end on CR LF. OutboxTest opens the registry, whose free-space value MailComposeMessage
 * consults, before each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lumtest/tempdir.h"
#include "plat/device.h"
#include "plat/file.h"
#include "plat/mail.h"
#include "plat/registry.h"
#include "plat/utf.h"

namespace fs = std::filesystem;

namespace {

// Every test starts from this structure; the account and message class come back as the X-Account
// and X-Message-Class headers, and cbSize is the full structure size, which MailComposeMessage
// checks.
MAILCOMPOSEMESSAGE Sms(LPCWSTR body)
{
    MAILCOMPOSEMESSAGE m{};
    m.cbSize = sizeof m;
    m.dwFlags = MCMF_SENDNOW;
    m.pszBody = body;
    m.pszAccount = L"SMS";
    m.pszMsgClass = L"IPM.MMS";
    return m;
}

// Splits on CR LF only, so a bare LF stays inside its line; text after the last CR LF is dropped
// and flagged by the EXPECT_EQ. For "a\r\nb\r\n" the loop yields "a" and "b" and ends with start
// at 6, the text's size.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from parsing as a function declaration; binary mode keeps CR
    // LF as written.
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(MailFormat, HeadersAndAPlainBody)
{
    // A bare LF and a CR LF in the body both come out as separate CR LF lines, and the percent
    // sign shows that short lines are not escaped.
    MAILCOMPOSEMESSAGE m = Sms(L"Total: 100%\nline two\r\nline three");
    auto lines = Lines(plat::FormatMailMessage(m, L"id-1", "Fri, 11 Dec 2026 06:10:53 +0000"));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Date: Fri, 11 Dec 2026 06:10:53 +0000",
                         "Message-ID: <id-1@outbox.lumocr>",
                         "X-Account: SMS",
                         "X-Message-Class: IPM.MMS",
                         "MIME-Version: 1.0",
                         "Content-Type: text/plain; charset=utf-8",
                         "Content-Transfer-Encoding: 8bit",
                         "",
                         "Total: 100%",
                         "line two",
                         "line three",
                     }));
}

TEST(MailFormat, HeaderValuesCannotStartHeadersAndLongLinesAreEncoded)
{
    MAILCOMPOSEMESSAGE m = Sms(nullptr);
    // The CR LF inside the To value would begin a Bcc header if it were copied raw.
    m.pszTo = L"a@b.c\r\nBcc: evil@x.y";
    m.pszSubject = L"Grüße aus Köln, ein recht langer Betreff mit Umlauten äöü";
    // 3000 characters that take two octets each in UTF-8 make a 6000-octet line, past the
    // 998-octet limit, so the body must switch to quoted-printable.
    std::wstring body(3000, L'é');
    m.pszBody = body.c_str();
    auto lines = Lines(plat::FormatMailMessage(m, L"id", "d"));
    size_t bcc = 0, longest = 0;
    bool quoted = false, encodedSubject = false;
    for (const std::string& l : lines) {
        // rfind from position 0 is a prefix test.
        bcc += l.rfind("Bcc:", 0) == 0;
        longest = std::max(longest, l.size());
        quoted = quoted || l == "Content-Transfer-Encoding: quoted-printable";
        encodedSubject = encodedSubject || l.rfind("Subject: =?utf-8?B?", 0) == 0;
    }
    EXPECT_EQ(bcc, 0u) << "a line break in a value stays inside its header";
    EXPECT_TRUE(encodedSubject);
    EXPECT_TRUE(quoted) << "a line past 998 octets";
    // The 78-character bound covers every line, including the encoded subject and the
    // quoted-printable body.
    EXPECT_LE(longest, 78u);
}

class OutboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetDeviceRoot(root.path());
        ASSERT_TRUE(plat::OpenRegistry(false));
    }
    void TearDown() override { plat::CloseRegistry(); }
    // Lists every entry of the outbox, dot-named ones included, so a leftover temporary is
    // counted; a missing outbox yields none.
    std::vector<fs::path> Files()
    {
        std::vector<fs::path> out;
        if (fs::exists(outbox))
            for (auto& e : fs::directory_iterator(outbox))
                out.push_back(e.path());
        return out;
    }
    lumtest::TempDir root;
    // root is declared first and so constructed first, which makes root.path() valid here.
    fs::path outbox = root.path() / "Outbox";
};

TEST_F(OutboxTest, EachMessageIsOneFileAndAFailureLeavesNone)
{
    MAILCOMPOSEMESSAGE m = Sms(L"hello");
    ASSERT_EQ(MailComposeMessage(&m), S_OK);
    ASSERT_EQ(MailComposeMessage(&m), S_OK);
    auto files = Files();
    ASSERT_EQ(files.size(), 2u);
    for (const fs::path& f : files) {
        EXPECT_EQ(f.extension(), ".eml");
        std::string text = ReadAll(f);
        // The file's stem must equal the local part of its own Message-ID.
        EXPECT_NE(text.find("Message-ID: <" + f.stem().string() + "@"), std::string::npos) << "named by its id";
        // The body is written last and ends with CR LF: the 7 characters of "hello\r\n".
        EXPECT_EQ(text.substr(text.size() - 7), "hello\r\n");
    }

    // Zero free kilobytes under the disk key makes the next compose fail as disk full.
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, plat::kDiskKey, L"FreeKB", 0);
    EXPECT_EQ(MailComposeMessage(&m), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    // Files() also lists dot files, so a temporary left behind by the failed write would be
    // counted here.
    EXPECT_EQ(Files().size(), 2u) << "no message and no temporary";

    MAILCOMPOSEMESSAGE bad = m;
    // bad differs from m only in cbSize, so its E_INVALIDARG comes from the size check.
    bad.cbSize = 44;
    MAILCOMPOSEMESSAGE attached = Sms(L"x");
    attached.pszAttachments = L"\\My Documents\\a.jpg";
    for (MAILCOMPOSEMESSAGE* r : {static_cast<MAILCOMPOSEMESSAGE*>(nullptr), &bad, &attached})
        EXPECT_EQ(MailComposeMessage(r), E_INVALIDARG);
}

TEST_F(OutboxTest, TheNextMessageClearsTemporariesThatACrashLeft)
{
    fs::create_directories(outbox);
    // A leftover temporary beside a finished message that must survive the cleanup.
    std::ofstream(outbox / ".abc.eml.tmp") << "Date: Mon";
    std::ofstream(outbox / "kept.eml") << "x";
    MAILCOMPOSEMESSAGE m = Sms(L"hello");
    ASSERT_EQ(MailComposeMessage(&m), S_OK);
    auto files = Files();
    // The stale .tmp is gone: what remains is the kept file plus the new message.
    ASSERT_EQ(files.size(), 2u);
    for (const fs::path& f : files)
        EXPECT_EQ(f.extension(), ".eml") << f;
}

// Python's own e-mail parser reads back what the outbox wrote.
class OutboxPeer : public OutboxTest {};

TEST_F(OutboxPeer, MessagesReadBackThroughPythonsEmailParser)
{
    if (std::system("/usr/bin/python3 -c 'import email' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 is not installed";
    struct Case {
        std::wstring subject, body, expected;
    } cases[] = {
        {L"", L"Rechnung 100% bezahlt\r\nÄnderung: ß", L"Rechnung 100% bezahlt\nÄnderung: ß\n"},
        {L"Grüße aus Köln", std::wstring(1500, L'ж') + L"\nend", std::wstring(1500, L'ж') + L"\nend\n"},
        {L"", L"", L"\n"},
    };
    // The outbox is emptied for each case, so files[0] is always the message just written.
    for (const Case& c : cases) {
        fs::remove_all(outbox);
        MAILCOMPOSEMESSAGE m = Sms(c.body.c_str());
        // An empty subject is passed as null; the parser then sees no Subject header, and the
        // script maps that to an empty string.
        m.pszSubject = c.subject.empty() ? nullptr : c.subject.c_str();
        ASSERT_EQ(MailComposeMessage(&m), S_OK);
        auto files = Files();
        ASSERT_EQ(files.size(), 1u);
        fs::path out = root.path() / "parsed.txt";
        // The script asserts that the parser found no defects, then writes account, class, subject
        // and decoded body joined by "|". get_content returns LF line ends, so every expected body
        // uses LF and ends with one; even the empty body gives "\n".
        std::string script = "/usr/bin/python3 -c '"
                             "import sys, email, email.policy\n"
                             "m = email.message_from_binary_file(open(sys.argv[1], \"rb\"), policy=email.policy.default)\n"
                             "assert not m.defects, m.defects\n"
                             "open(sys.argv[2], \"w\", encoding=\"utf-8\").write("
                             "m[\"X-Account\"] + \"|\" + m[\"X-Message-Class\"] + \"|\" + (m[\"Subject\"] or \"\") + \"|\" + "
                             "m.get_content())' " +
                             files[0].string() + " " + out.string();
        ASSERT_EQ(std::system(script.c_str()), 0);
        EXPECT_EQ(plat::FromUtf8(ReadAll(out)), L"SMS|IPM.MMS|" + c.subject + L"|" + c.expected);
    }
}

}  // namespace
