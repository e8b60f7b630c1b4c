// The shared card classifier: recognised lines in, typed fields out.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "CardClassifier.h"

namespace {

using namespace plat::ocr;

// One line per string; words split at spaces, boxes laid out left to right.
std::vector<Line> Lines(const std::vector<std::string>& texts, std::vector<int> heights = {}, int confidence = 90) {
    std::vector<Line> lines;
    int top = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Line line;
        line.textHeight = i < heights.size() ? heights[i] : 20;
        std::istringstream words(texts[i]);
        std::string w;
        int x = 10;
        while (words >> w) {
            const int width = static_cast<int>(w.size()) * 10;
            line.words.push_back({w, {x, top, x + width, top + line.textHeight}, confidence});
            x += width + 8;
        }
        line.box = {10, top, x, top + line.textHeight};
        top += line.textHeight + 10;
        lines.push_back(line);
    }
    return lines;
}

struct Expect {
    CardKind kind;
    std::string text;
};

void Check(const std::vector<std::string>& in, const std::vector<Expect>& out, std::vector<int> heights = {},
           const std::string& language = "eng") {
    const std::vector<CardField> fields = ClassifyCard(Lines(in, heights), BuiltinKeywords(language));
    ASSERT_EQ(out.size(), fields.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].kind, fields[i].kind) << fields[i].Text();
        EXPECT_EQ(out[i].text, fields[i].Text());
    }
}

// The kinds of the fields a card of these lines gives.
std::vector<CardKind> KindsOf(const std::vector<std::string>& lines, const std::string& language = "eng") {
    std::vector<CardKind> kinds;
    for (const CardField& f : ClassifyCard(Lines(lines), BuiltinKeywords(language))) kinds.push_back(f.kind);
    return kinds;
}

TEST(CardClassifier, TypesAWholeCard) {
    Check({"Dr. Avery Smith", "Senior Researcher", "Cloud & AI Department", "avery.smith@contoso.com",
           "https://www.contoso.com/", "mob: +44 (0) 7911 123456", "tel: +44 (0) 20 9876 5432",
           "fax: +44 (0) 20 6789 2345", "Contoso", "2 Kingdom Street", "Paddington, London, W2 6BD"},
          {{kCardName, "Dr. Avery Smith"},
           {kCardTitle, "Senior Researcher"},
           {kCardTitle, "Cloud & AI Department"},
           {kCardEmail, "avery.smith@contoso.com"},
           {kCardWeb, "https://www.contoso.com/"},
           {kCardMobile, "+44 (0) 7911 123456"},
           {kCardTelephone, "+44 (0) 20 9876 5432"},
           {kCardFax, "+44 (0) 20 6789 2345"},
           {kCardCompany, "Contoso"},
           {kCardAddress, "2 Kingdom Street"},
           {kCardAddress, "Paddington, London, W2 6BD"}},
          {30});
}

TEST(CardClassifier, LabelsAndValues) {
    Check({"Tel: 030 1234567 Fax: 030 1234568"}, {{kCardTelephone, "030 1234567"}, {kCardFax, "030 1234568"}});
    Check({"tel:+44 20 1234 5678"}, {{kCardTelephone, "+44 20 1234 5678"}});
    Check({"T: 0123 456789", "M: 0777 123456"}, {{kCardTelephone, "0123 456789"}, {kCardMobile, "0777 123456"}});
    Check({"0123 456 7890"}, {{kCardTelephone, "0123 456 7890"}});
    Check({"Mobile Solutions Ltd"}, {{kCardCompany, "Mobile Solutions Ltd"}});
    Check({"E-mail: jo@example.org", "www.example.org", "example.org"},
          {{kCardEmail, "jo@example.org"}, {kCardWeb, "www.example.org"}, {kCardWeb, "example.org"}});
}

// Single-letter labels decide a number's kind without a colon too; before
// anything but a value they stay words (initials).
TEST(CardClassifier, SingleLetterLabels) {
    const struct {
        std::string line;
        CardKind kind;
        std::string text;
    } cases[] = {
        {"T (896) 825-5091", kCardTelephone, "(896) 825-5091"},
        {"F +44 20 7946 0321", kCardFax, "+44 20 7946 0321"},
        {"M 0777 123456", kCardMobile, "0777 123456"},
        {"E jo@example.org", kCardEmail, "jo@example.org"},
        {"W www.example.org", kCardWeb, "www.example.org"},
        {"Cell 0777 123456", kCardMobile, "0777 123456"},
        {"M Smith Associates", kCardCompany, "M Smith Associates"},
        {"T Berg", kCardName, "T Berg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Check({c.line}, {{c.kind, c.text}});
    }
}

// The company is the line that spells the e-mail's domain, before a
// department typed company by one of its words.
// Numbers without labels take the kinds still missing in the order
// telephone, fax, mobile; a British mobile's form tells a mobile.
// A number's label read a letter off is still its label; a word a letter
// off two labels, or before no number, is not one.
TEST(CardClassifier, LabelsReadALetterOff) {
    Check({"Celi (829) 746-0252"}, {{kCardMobile, "(829) 746-0252"}});
    Check({"Phcne: +44 20 7946 0321"}, {{kCardTelephone, "+44 20 7946 0321"}});
    Check({"Pax (618) 095-3254"}, {{kCardFax, "(618) 095-3254"}});
    Check({"tei: (281) 949-1621"}, {{kCardTelephone, "(281) 949-1621"}});
    Check({"Celi phone"}, {{kCardUnknown, "Celi phone"}});
    // Beside a label a slash joins it to, as it serves both.
    Check({"Fone/Fex: (11) 3392-3817"}, {{kCardTelephone, "(11) 3392-3817"}, {kCardFax, "(11) 3392-3817"}}, {}, "por");
    Check({"Tel/Fex (618) 095-3254"}, {{kCardTelephone, "(618) 095-3254"}, {kCardFax, "(618) 095-3254"}});
}

// A printed label comes first; a bare number is what the numbering plan of
// the card's country says, a fixed line a telephone; where the plan cannot
// tell (North America) the kinds still missing go by place.
TEST(CardClassifier, NumbersByLabelAndNumberingPlan) {
    const struct {
        const char* language;
        std::vector<std::string> lines;
        std::vector<CardKind> kinds;
    } cases[] = {
        {"eng", {"+44 20 7946 0018", "+44 20 7946 0019"}, {kCardTelephone, kCardTelephone}},
        {"eng", {"(295) 328-5471", "(921) 974-4861", "(338) 186-2703"}, {kCardTelephone, kCardFax, kCardMobile}},
        // A North American number whose digits make a British mobile's.
        {"eng", {"(748) 957-5259", "(791) 939-4597", "(692) 851-0272"}, {kCardTelephone, kCardFax, kCardMobile}},
        // Another country's area code in the same plan: no United States number.
        {"eng", {"(914) 176-4061", "(868) 771-8450"}, {kCardTelephone, kCardFax}},
        {"eng", {"+44 20 7946 0018", "+44 7159 864945"}, {kCardTelephone, kCardMobile}},
        {"eng", {"07400 123456", "020 1234 5678"}, {kCardMobile, kCardTelephone}},
        {"eng", {"+44 (0) 7911 123456", "+44 (0) 20 7946 0018"}, {kCardMobile, kCardTelephone}},
        // A British landline whose code starts like an old Korean mobile's.
        {"eng", {"01609 196755", "+44 7936 968365"}, {kCardTelephone, kCardMobile}},
        {"eng", {"Fax: 020 1234 5678", "020 1111 2222"}, {kCardFax, kCardTelephone}},
        {"eng", {"Tel: 020 1234 5678", "Fax: 020 1234 5679", "Mob: 07911 123456", "07400 123456"},
         {kCardTelephone, kCardFax, kCardMobile, kCardMobile}},
        // The label before the plan: a Brazilian mobile's number labelled "Fone".
        {"por", {"Fone (11) 9 9374 0268", "Cel.: 11 3241-0322"}, {kCardTelephone, kCardMobile}},
        // Without their area code, by the first digits the plan gives mobiles.
        {"por", {"2294-9484", "9.9679-9468"}, {kCardTelephone, kCardMobile}},
        // Numbers no plan of the reader's dials, printed as one other country
        // prints its own, are that country's; North American numbers that
        // are no valid ones keep their kinds by place.
        {"eng", {"2294-9484", "9.9679-9468"}, {kCardTelephone, kCardMobile}},
        {"eng", {"11 2785-4545 / 2783-6958"}, {kCardTelephone, kCardTelephone}},
        // Nor does one grouped as no American number is, though its digits
        // dial one ("(412) 785-4545").
        {"eng", {"41 2785-4545 / 2783-6958"}, {kCardTelephone, kCardTelephone}},
        {"eng", {"(555) 123-4567", "(555) 123-4568", "(555) 012-3456"}, {kCardTelephone, kCardFax, kCardMobile}},
        // An English reader of a card whose host or postcode is Brazilian.
        {"eng", {"contato@loja.com.br", "(11) 9 9374 0268", "(11) 2642-5294"}, {kCardEmail, kCardMobile, kCardTelephone}},
        {"eng", {"Cep 01014-000 Centro Sao Paulo", "(11) 9 9374 0268"}, {kCardAddress, kCardMobile}},
        // Numbers a slash parts, each under the line's label or by its plan.
        {"eng", {"Tel: (11) 2747-8430 / 2746-6245"}, {kCardTelephone, kCardTelephone}},
        {"por", {"Fones 11 2082-2399 / 2646-6123"}, {kCardTelephone, kCardTelephone}},
        {"por", {"2294-9484 / 9.9679-9468"}, {kCardTelephone, kCardMobile}},
        // Brazilian mobiles as printed, a carrier's name as their label, and
        // one of the eight digits before the leading 9.
        {"por", {"11 9.8697-6934", "Nextel 9.4000-4561", "TIM 11 9.8697-6934"}, {kCardMobile, kCardMobile, kCardMobile}},
        {"eng", {"www.buffet.com.br", "(11) 9933-6564"}, {kCardWeb, kCardMobile}},
        {"por", {"(11) 2294-9484", "(11) 1933-6564"}, {kCardTelephone, kCardFax}},
        // Labels cut short with a stop, or joined by a slash.
        // A number under two labels a slash joins serves both.
        {"eng", {"Cel.: 11 99884-8929", "Tel/Fax 11 3241-0322"}, {kCardMobile, kCardTelephone, kCardFax}},
        {"eng", {"Mob. 020 1234 5678"}, {kCardMobile}},
        // An English reader of a card whose host is Brazilian reads its labels in Portuguese.
        {"eng", {"Fones 11 2082-2399", "contato@loja.com.br", "Nextel 9.4000-4561"},
         {kCardTelephone, kCardEmail, kCardMobile}},
        // A legal form or a number's label only Portuguese has: to an English
        // reader the card is in Portuguese, its numbers Brazil's.
        {"eng", {"Eletrônica Adachi Ltda.", "2294-9484", "9.9679-9468"}, {kCardCompany, kCardTelephone, kCardMobile}},
        {"eng", {"Nextel 9.4000-4561", "11 2785-4545 / 2783-6958"}, {kCardMobile, kCardTelephone, kCardTelephone}},
        // So does such a label glued to its number by its colon.
        {"eng", {"Pabx:(11) 2131-3400 ~ Fax: 2131-3418"}, {kCardTelephone, kCardFax}},
        // Nor are a digit or a few of a speck or a logo, labelled or not: they
        // take no kind a number after them lacks.
        {"eng", {"F 4", "1000", "(295) 328-5471", "(921) 974-4861"}, {kCardTitle, kCardTitle, kCardTelephone, kCardFax}},
        {"por", {"Fax: 27.", "2294-9484"}, {kCardTitle, kCardTelephone}},
        // Hours, a radio id and a postcode are no numbers.
        {"por", {"11:30 as 15:00", "ID. 35*65*43262", "03637-000 - (Penha)"}, {kCardUnknown, kCardUnknown, kCardAddress}},
        {"deu", {"030 1234567", "0171 1234567"}, {kCardTelephone, kCardMobile}},
        {"fra", {"06 12 34 56 78", "01 23 45 67 89"}, {kCardMobile, kCardTelephone}},
        {"kor", {"02-555-1234", "01698765432"}, {kCardTelephone, kCardMobile}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.kinds, KindsOf(c.lines, c.language)) << c.lines.front();
}

// What a card prints around its numbers and addresses is not theirs: a
// pictogram read as a letter or digit, the sentence's stop, the list's bars
// and dashes; an extension is. An e-mail at a big mail host read with a
// letter small print confuses is at that host.
TEST(CardClassifier, NumbersAndAddressesOfTheirOwn) {
    const struct {
        const char* language;
        std::vector<std::string> lines;
        std::vector<Expect> fields;
    } cases[] = {
        {"por", {"8 9.9679-9468.", "B (11) 2642-5294"}, {{kCardMobile, "9.9679-9468"}, {kCardTelephone, "(11) 2642-5294"}}},
        {"por", {"1m 11 9.8697-6934"}, {{kCardMobile, "11 9.8697-6934"}}},
        {"por", {"2294-9484 - 9.9679-9468-"}, {{kCardTelephone, "2294-9484"}, {kCardMobile, "9.9679-9468"}}},
        // Read in English, Brazil's plan prints the numbers once the pictogram is off.
        {"eng", {"2294-9484", "3 9.9679-9468."}, {{kCardTelephone, "2294-9484"}, {kCardMobile, "9.9679-9468"}}},
        // Nothing of a number comes before its country code's plus, whole in the plan or not.
        {"eng", {"1 +44 (0) 21 5747 1019", "Te); +44 (0) 21 5747 1018"}, {{kCardTelephone, "+44 (0) 21 5747 1019"}, {kCardFax, "+44 (0) 21 5747 1018"}}},
        // A digit before a whole number is no pictogram: "1 800" dials America's toll-free.
        {"eng", {"1 212 555 0100"}, {{kCardTelephone, "1 212 555 0100"}}},
        {"por", {"11 2785-4545 | 2783-6958 - ID 45*8*12146 | Valdeci"},
         {{kCardTelephone, "11 2785-4545"}, {kCardTelephone, "2783-6958"}, {kCardUnknown, "ID 45*8*12146"}, {kCardUnknown, "Valdeci"}}},
        // The bar read as a slash: in a line that listed a number it parts
        // alike; in an address it stays.
        {"eng", {"11 2785-4545 / 2783-6958 - ID 45*8*12146 / Valdeci"},
         {{kCardTelephone, "11 2785-4545"}, {kCardTelephone, "2783-6958"}, {kCardUnknown, "ID 45*8*12146"}, {kCardUnknown, "Valdeci"}}},
        {"por", {"Rua Pinhal, 283 / Sala 6 - Centro"}, {{kCardAddress, "Rua Pinhal, 283 / Sala 6 - Centro"}}},
        // A spaced dash parts a number from the address before it, the
        // pictogram between them read as a letter or lost; a postcode or a
        // floor after one stays.
        {"por", {"São Paulo, SP - (11) 2642-5294"}, {{kCardAddress, "São Paulo, SP"}, {kCardTelephone, "(11) 2642-5294"}}},
        {"por", {"São Paulo, SP - B (11) 2642-5294"}, {{kCardAddress, "São Paulo, SP"}, {kCardTelephone, "(11) 2642-5294"}}},
        {"por", {"Rua Boa Vista, 254 - 01013-001"}, {{kCardAddress, "Rua Boa Vista, 254 - 01013-001"}}},
        {"por", {"Rua Boa Vista, 254 - 2º andar"}, {{kCardAddress, "Rua Boa Vista, 254 - 2º andar"}}},
        // Two numbers side by side, each whole in the plan, are two fields; one number in groups is one.
        {"por", {"Fone: 2294-9484 99679-9468", "(11) 2642 5294"},
         {{kCardTelephone, "2294-9484"}, {kCardTelephone, "99679-9468"}, {kCardTelephone, "(11) 2642 5294"}}},
        {"por", {"2294-9484 99679-9468"}, {{kCardTelephone, "2294-9484"}, {kCardMobile, "99679-9468"}}},
        {"por", {"Tel: 11 3241-0322 - Ramal 240"}, {{kCardTelephone, "11 3241-0322 - Ramal 240"}}},
        {"por", {"Cep 01014-000 | Centro | Sao Paulo | SP"}, {{kCardAddress, "Cep 01014-000 | Centro | Sao Paulo | SP"}}},
        // A label glued to its number by a dash, a speck's mark after an area
        // code; a hyphen in no label stays.
        {"por", {"Tel-11, 3241-0322 Ramal 240", "Cel:-11. 99884-8929"}, {{kCardTelephone, "11 3241-0322 Ramal 240"}, {kCardMobile, "11 99884-8929"}}},
        {"por", {"Jd-12 Samara"}, {{kCardUnknown, "Jd-12 Samara"}}},
        // A country code's trunk zero read without its zero or as another
        // digit, its plus read as a digit before that zero.
        {"eng", {"tel: +44 (9) 20 9876 5432", "mob: +44 () 7911 123456", "fax: 444 (0) 20 6789 2345", "1 (0) 20 6789 2346"},
         {{kCardTelephone, "+44 (0) 20 9876 5432"}, {kCardMobile, "+44 (0) 7911 123456"}, {kCardFax, "+44 (0) 20 6789 2345"},
          {kCardUnknown, "1 (0) 20 6789 2346"}}},
        // A bracket holds one group: a space read within it is the reading's.
        {"por", {"Tel: (1 1) 2747-8430 / 2746-6245"}, {{kCardTelephone, "(11) 2747-8430"}, {kCardTelephone, "2746-6245"}}},
        // Two labels a slash joins: each number serves both, in the labels' order.
        {"por", {"Fone/Fax: (11) 3392-3817"}, {{kCardTelephone, "(11) 3392-3817"}, {kCardFax, "(11) 3392-3817"}}},
        {"eng", {"Fax/Tel: 020 1234 5678 / 020 1234 5679"},
         {{kCardFax, "020 1234 5678"}, {kCardTelephone, "020 1234 5678"}, {kCardFax, "020 1234 5679"}, {kCardTelephone, "020 1234 5679"}}},
        {"eng", {"Tel/Phone: 020 1234 5678"}, {{kCardTelephone, "020 1234 5678"}}},
        {"por", {"Tel./Fax: (11) 3392-3817"}, {{kCardTelephone, "(11) 3392-3817"}, {kCardFax, "(11) 3392-3817"}}},
        // A word no label the reader knows before a number whole in the plan
        // is its label; before more digits than a number has it names
        // something else; before a number of another plan it stays.
        {"por", {"WhatsApp (11) 99884-8929", "Recado: 11 3241-0322"}, {{kCardMobile, "(11) 99884-8929"}, {kCardTelephone, "11 3241-0322"}}},
        {"por", {"CNPJ 12.345.678/0001-90", "Tfn 08-123 456 78"}, {{kCardUnknown, "CNPJ 12.345.678/0001-90"}, {kCardTelephone, "Tfn 08-123 456 78"}}},
        // A postcode a digit short after its word read a letter off is no
        // number; a mobile after its label so read is, the word gone.
        {"por", {"Ce; 0137-000", "Ce; 9.9679-9468"}, {{kCardUnknown, "Ce; 0137-000"}, {kCardMobile, "9.9679-9468"}}},
        {"eng", {"Ce; 0137-000", "contato@loja.com.br"}, {{kCardUnknown, "Ce; 0137-000"}, {kCardEmail, "contato@loja.com.br"}}},
        // A host's stops read as colons or semicolons, a letter read after a country's code.
        {"por", {"loja;com:bra:", "loja:net:br", "11:30 as 15:00"}, {{kCardWeb, "loja.com.br"}, {kCardWeb, "loja.net.br"}, {kCardUnknown, "11:30 as 15:00"}}},
        {"por", {"E-mail: sonaocasa@bol.com.br.", "Ei facebook.com.br/sonaocasa"},
         {{kCardEmail, "sonaocasa@bol.com.br"}, {kCardWeb, "facebook.com.br/sonaocasa"}}},
        {"eng", {"ana@qmail.com", "brunau@r/.com", "jo@hotrnail.com", "jo@qmail.de"},
         {{kCardEmail, "ana@gmail.com"}, {kCardEmail, "brunau@r7.com"}, {kCardEmail, "jo@hotmail.com"}, {kCardEmail, "jo@qmail.de"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.front());
        Check(c.lines, c.fields, {}, c.language);
    }
}

// A label before an e-mail is no part of it, read as a word of its own a
// letter off, or glued on past a colon, a stop or a dash; a mailbox that
// spells a label, or begins with one, stays. A stop of a big mail host read
// as a dash or a colon is a stop, a gap within its name read as a stop is
// none; a host of its own keeps its dash.
TEST(CardClassifier, AnEMailWithoutItsLabel) {
    const struct {
        const char* language;
        const char* line;
        const char* email;
    } cases[] = {
        {"por", "= Emails li derfrio@terra -com.b r", "liderfrio@terra.com.br"},
        {"eng", "Emails li derfrio@terra -com.b r", "liderfrio@terra.com.br"},
        {"por", "SS eae -mail: liderfrio@terra.com.br", "liderfrio@terra.com.br"},
        {"por", "EseE-mail:liderfrio@terra.com.br", "liderfrio@terra.com.br"},
        {"por", "EseE-mail: liderfrio@terra.com.br", "liderfrio@terra.com.br"},
        {"eng", "osEmdil:ana@firm.com", "ana@firm.com"},
        {"eng", "WEEE-mail-ana@firm.com", "ana@firm.com"},
        {"deu", "SSS-Mail.anna@firma.de", "anna@firma.de"},
        {"eng", "mail.ana@firm.com", "mail.ana@firm.com"},
        {"eng", "email@firm.com", "email@firm.com"},
        {"eng", "emailsales@firm.com", "emailsales@firm.com"},
        {"por", "contato@my-shop.com.br", "contato@my-shop.com.br"},
        {"deu", "anna@t.online.de", "anna@t-online.de"},
        {"por", "sonaocasa@bol:com.br", "sonaocasa@bol.com.br"},
        {"por", "liderfrio@te.rra.com.br", "liderfrio@terra.com.br"},
        {"por", "liderfrio@terra.co.m.br", "liderfrio@terra.com.br"},
        {"por", "contato@mail.terra.com.br", "contato@mail.terra.com.br"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Check({c.line}, {{kCardEmail, c.email}}, {}, c.language);
    }
}

// Address lines by their shape, whatever the reader's language: postcodes
// and house numbers as each country writes them.
TEST(CardClassifier, AddressLinesOfManyCountries) {
    const struct {
        const char* country;
        const char* line;
        CardKind kind;
    } cases[] = {
        {"BR", "Rua Boa Vista, 254", kCardAddress},
        {"BR", "Cep 01014-000 | Centro | Sao Paulo | SP", kCardAddress},
        {"BR", "Av Amador Bueno da Veiga, 1.215", kCardAddress},
        {"FR", "75008 Paris", kCardAddress},
        {"DE", "10115 Berlin", kCardAddress},
        {"AT", "1010 Wien", kCardAddress},
        {"IT", "Via Roma, 12", kCardAddress},
        {"ES", "Calle Mayor, 5", kCardAddress},
        {"GB", "Oxford OX1 2JD", kCardAddress},
        {"US", "14820 NE 36th Street", kCardAddress},
        {"BR", "Rua Antonio Carneiro Leão, nº 36", kCardAddress},
        // The number sign ends the line: its number lost or on the next row.
        {"BR", "Rua Antonio Carneiro Leão, nº", kCardAddress},
        {"BR", "Av. Cangaíba,2341- Cangaíba", kCardAddress},
        {"BR", "(Av. Itaquera,, 2365", kCardAddress},
        {"CH", "CH-8001 Zürich", kCardAddress},
        {"PT", "1000-001 Lisboa", kCardAddress},
        {"PL", "00-950 Warszawa", kCardAddress},
        {"SE", "114 55 Stockholm", kCardAddress},
        {"NL", "1012 AB Amsterdam", kCardAddress},
        {"RU", "119019 Москва", kCardAddress},
        // A radio id before a name is no Russian postcode.
        {"BR", "ID 451234 Valdeci", kCardUnknown},
        // Not addresses: a comma before a year's or a count's digits is no street's.
        {"GB", "Sales Director", kCardTitle},
        {"GB", "Founded 1998, 24 offices", kCardUnknown},
    };
    for (const auto& c : cases) EXPECT_EQ(std::vector<CardKind>{c.kind}, KindsOf({c.line})) << c.country << ": " << c.line;
}

// A line as printed on a card: its text, its row (rows 30 apart, letters
// 20 high unless told), and where it starts along the row or, with a
// negative start, where its middle stands (a centred line).
struct Printed {
    std::string text;
    double row;
    int start = 10;
    int height = 20;
};

std::vector<Line> PrintedLines(const std::vector<Printed>& printed) {
    std::vector<Line> lines;
    for (const Printed& p : printed) {
        Line line = Lines({p.text}, {p.height}).front();
        const int width = line.box.right - line.box.left;
        const int start = p.start >= 0 ? p.start : -p.start - width / 2;
        const int top = static_cast<int>(p.row * 30);
        for (Word& w : line.words) w.box = {w.box.left - 10 + start, top, w.box.right - 10 + start, top + p.height};
        line.box = {start, top, start + width, top + p.height};
        line.across = top;
        line.along = start;
        lines.push_back(line);
    }
    // Lines come in the order they were found: down the card.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.across < b.across; });
    return lines;
}

// An address printed over several lines is one field, its lines in reading
// order: the rows under it set left, centred or right, the pieces of its
// row the recogniser read apart, a postcode's line and a landmark in
// brackets. A number, an e-mail or web address, a name in larger type,
// another column and whatever lies past a line of another kind are not
// part of it.
TEST(CardClassifier, AddressBlocksOfManyCountries) {
    const struct {
        const char* country;
        const char* language;
        std::vector<Printed> lines;
        std::vector<Expect> fields;
    } cases[] = {
        {"BR", "por", {{"Rua Boa Vista, 254", 0}, {"Cep 01014-000 | Centro | Sao Paulo | SP", 1}},
         {{kCardAddress, "Rua Boa Vista, 254 Cep 01014-000 | Centro | Sao Paulo | SP"}}},
        // Centred rows; "CEP" is no mobile's label read a letter off ("Cel").
        {"BR", "por", {{"RUA PADRE JOÃO, 331 - PENHA - SP", 0, -400}, {"CEP: 03637-000 - (PRÓX. AO SHOPPING)", 1.2, -400}},
         {{kCardAddress, "RUA PADRE JOÃO, 331 - PENHA - SP CEP: 03637-000 - (PRÓX. AO SHOPPING)"}}},
        {"BR", "por",
         {{"Rua Pinhal, 283 Cid. Patriarca", 0}, {"-CEP: 03564-040 São Paulo - SP.", 1},
          {"( Próximo ao Metrô Patriarca )", 2, 40}},
         {{kCardAddress, "Rua Pinhal, 283 Cid. Patriarca -CEP: 03564-040 São Paulo - SP. ( Próximo ao Metrô Patriarca )"}}},
        // One row read in three pieces, found right to left.
        {"BR", "por", {{"São Paulo - SP", 0.1, 560}, {"Jd. Fernandes -", 0.05, 380}, {"Av. Itaquera, 2365 -", 0, 150}},
         {{kCardAddress, "Av. Itaquera, 2365 - Jd. Fernandes - São Paulo - SP"}}},
        // Two pieces of a row that read one word twice, where they overlap.
        {"BR", "por", {{"Av. Cangaíba, 2341", 0}, {"São Pa", 1}, {"Paulo, SP", 1.05, 60}},
         {{kCardAddress, "Av. Cangaíba, 2341 São Paulo, SP"}}},
        // The district and city after the house number, the telephone after them;
        // the dash between the two is neither's.
        {"BR", "por", {{"Rua 15 de Novembro, 193", 0}, {"Centro - São Paulo - SP - Tel: 11 3241-0322", 1}},
         {{kCardAddress, "Rua 15 de Novembro, 193 Centro - São Paulo - SP"}, {kCardTelephone, "11 3241-0322"}}},
        // A street its words do not tell (read without its accent) over a
        // city and its state's code.
        {"BR", "por", {{"Praca da Se 100", 0}, {"Centro - Sao Paulo - SP", 1}},
         {{kCardAddress, "Praca da Se 100 Centro - Sao Paulo - SP"}}},
        {"BR", "por", {{"Barueri, SP", 0}}, {{kCardAddress, "Barueri, SP"}}},
        // A label names the address; the label is not part of it.
        {"BR", "por", {{"Endereço: Rua Boa Vista, 254", 0}, {"Centro - São Paulo - SP", 1}},
         {{kCardAddress, "Rua Boa Vista, 254 Centro - São Paulo - SP"}}},
        {"BR", "por", {{"TV - SOM - DVD", 0}}, {{kCardUnknown, "TV - SOM - DVD"}}},
        {"FR", "fra", {{"12 rue de la Paix", 0}, {"75002 Paris", 1}}, {{kCardAddress, "12 rue de la Paix 75002 Paris"}}},
        {"DE", "deu", {{"Leopoldstraße 12", 0}, {"PLZ 80802 München", 1}}, {{kCardAddress, "Leopoldstraße 12 PLZ 80802 München"}}},
        {"IT", "ita", {{"Via Roma, 12", 0}, {"20121 Milano (MI)", 1}}, {{kCardAddress, "Via Roma, 12 20121 Milano (MI)"}}},
        {"ES", "spa", {{"Calle Mayor, 5", 0}, {"C.P. 28013 Madrid", 1}}, {{kCardAddress, "Calle Mayor, 5 C.P. 28013 Madrid"}}},
        {"GB", "eng", {{"2 Kingdom Street", 0}, {"Paddington, London, W2 6BD", 1}},
         {{kCardAddress, "2 Kingdom Street Paddington, London, W2 6BD"}}},
        // Right-set rows.
        {"GB", "eng", {{"Oxford Science Park", 0, 300}, {"Oxford OX4 4GA", 1, 370}},
         {{kCardAddress, "Oxford Science Park Oxford OX4 4GA"}}},
        // Not joined: a number, an e-mail, and the line past it.
        {"BR", "por", {{"Av. Cangaíba, 2341", 0}, {"(11) 2642-5294", 1}, {"Segunda a Sábado", 2}},
         {{kCardAddress, "Av. Cangaíba, 2341"}, {kCardTelephone, "(11) 2642-5294"}, {kCardTitle, "Segunda a Sábado"}}},
        {"FR", "fra", {{"8 avenue Foch", 0}, {"contact@exemple.fr", 1}}, {{kCardAddress, "8 avenue Foch"}, {kCardEmail, "contact@exemple.fr"}}},
        // A pictogram read as a word before a web address.
        {"BR", "por", {{"Rua Cruzeiro, 406", 0}, {"Ei facebook.com.br/loja", 1}},
         {{kCardAddress, "Rua Cruzeiro, 406"}, {kCardWeb, "facebook.com.br/loja"}}},
        // A name in larger type under the address.
        {"DE", "deu", {{"Hauptstraße 5", 0}, {"Anna Berg", 1, 10, 34}}, {{kCardAddress, "Hauptstraße 5"}, {kCardName, "Anna Berg"}}},
        // Another column on the address's row.
        {"GB", "eng", {{"2 Kingdom Street", 0}, {"Senior Researcher", 0, 700}},
         {{kCardAddress, "2 Kingdom Street"}, {kCardTitle, "Senior Researcher"}}},
        // A rule of three rows between: too far below.
        {"GB", "eng", {{"2 Kingdom Street", 0}, {"cloud services", 3.5}}, {{kCardAddress, "2 Kingdom Street"}, {kCardTitle, "cloud services"}}},
        // "R." stands for "Rua" only with a number in the line; else it is an initial.
        {"BR", "por", {{"R. OLIVEIRA", 0, 10, 30}}, {{kCardName, "R. OLIVEIRA"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.country) + ": " + c.lines.front().text);
        const std::vector<CardField> fields = ClassifyCard(PrintedLines(c.lines), BuiltinKeywords(c.language));
        ASSERT_EQ(c.fields.size(), fields.size()) << fields.front().Text();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(c.fields[i].kind, fields[i].kind) << fields[i].Text();
            EXPECT_EQ(c.fields[i].text, fields[i].Text());
        }
    }
}

TEST(CardClassifier, SplitAddressesAreJoinedAndTyped) {
    Check({"j.bennett@westbrook com", "www westbrook com"},
          {{kCardEmail, "j.bennett@westbrook.com"}, {kCardWeb, "www.westbrook.com"}});
}

// An address's marks as printed, whatever the recogniser made of them: a
// dash read "=" or doubled, a comma doubled or read ";", a colon ending no
// label, a dash the next field on its line left at its end; a name printed
// twice reads as its surer reading, accents and all.
TEST(CardClassifier, AddressMarksAsPrinted) {
    const struct {
        const char* read;
        std::vector<int> confidence;  // per word; 90 where not given
        const char* printed;
        const char* language = "por";
    } cases[] = {
        {"Rua Boa Vista, 254 - Centro - São Paulo = SP", {}, "Rua Boa Vista, 254 - Centro - São Paulo - SP"},
        {"Rua Boa Vista, 254 - Centro - São Paulo=SP", {}, "Rua Boa Vista, 254 - Centro - São Paulo - SP"},
        {"Rua Boa Vista, 254 - Jd. Samara’= SP", {}, "Rua Boa Vista, 254 - Jd. Samara - SP"},
        // A dash glued to the name before it, a speck read as a quote
        // between them.
        {"Rua Carneiro Leão, nº 36 Jd. Samara'- SP", {}, "Rua Carneiro Leão, nº 36 Jd. Samara - SP"},
        {"Rua 15 de Novembro, 193 - 1º andar- Centro - CEP 01013-001", {}, "Rua 15 de Novembro, 193 - 1º andar - Centro - CEP 01013-001"},
        // ... or to a number before an ordinal: a floor is a part of its own.
        {"Rua 15 de Novembro, 193- 1º andar - Centro", {}, "Rua 15 de Novembro, 193 - 1º andar - Centro"},
        {"Rua 15 de Novembro, 193- 1° andar - Centro", {}, "Rua 15 de Novembro, 193 - 1º andar - Centro"},
        {"Av. Itaquera, 3006 Sala 6 - SP:", {}, "Av. Itaquera, 3006 Sala 6 - SP"},
        // Specks before the street word that opens the address.
        {"i Ay, Itaquera, 3006 Sala 6 Jardim Fernades - SP", {}, "Av. Itaquera, 3006 Sala 6 Jardim Fernades - SP"},
        {"oS Av. Itaquera, 2365 - Jd. Fernandes", {}, "Av. Itaquera, 2365 - Jd. Fernandes"},
        // A street word read with a capital drawn as its small letter is.
        {"AV. Itaquera, 2365 - Jd. Fernandes", {}, "Av. Itaquera, 2365 - Jd. Fernandes"},
        {"Rua 15 de Novembro, 193-- Centro", {}, "Rua 15 de Novembro, 193 - Centro"},
        {"Av. Itaquera,, 2365 Sala 6", {}, "Av. Itaquera, 2365 Sala 6"},
        {"Av. Itaquera, 3006 Antigo 2806; Sala 6", {}, "Av. Itaquera, 3006 Antigo 2806, Sala 6"},
        {"Av. Itaquera, 2365: Jd. Fernandes", {}, "Av. Itaquera, 2365 Jd. Fernandes"},
        {"Rua 15 de Novembro, 193 Centro - SP -", {}, "Rua 15 de Novembro, 193 Centro - SP"},
        {"Rua 15 de Novembro, 193 Centro - SP-", {}, "Rua 15 de Novembro, 193 Centro - SP"},
        {"Av. Cangaiba,2341- Cangaíba", {90, 80, 95}, "Av. Cangaíba,2341- Cangaíba"},
        {"Av. Cangaíba,2341- Cangaiba", {90, 95, 80}, "Av. Cangaíba,2341- Cangaíba"},
        {"Av. Cangaíba,2341- Cangaiba", {90, 80, 95}, "Av. Cangaiba,2341- Cangaiba"},
        {"Rua Paúlo, 12 - Paulo", {90, 60, 90, 90, 95}, "Rua Paulo, 12 - Paulo"},
        {"Rua Antonio Carneiro Leão, n° 36", {}, "Rua Antonio Carneiro Leão, nº 36"},
        {"Rua 15 de Novembro, 193 - 1° andar", {}, "Rua 15 de Novembro, 193 - 1º andar"},
        // A street or place word that begins a name, a speck joining them or
        // read for its stop.
        {"Av, Itaquera, 3006 Sala 6 Jardim-Fernades - SP", {}, "Av. Itaquera, 3006 Sala 6 Jardim Fernades - SP"},
        {"Rua Boa Vista, 254 - Jd.:Samara - SP", {}, "Rua Boa Vista, 254 - Jd. Samara - SP"},
        // ... or read with a letter drawn alike, its stop as read or as a comma.
        {"Ay. Itaquera, 3006 Sala 6 Jardim Fernades - SP", {}, "Av. Itaquera, 3006 Sala 6 Jardim Fernades - SP"},
        {"Ay, Itaquera, 3006 Sala 6 Jardim Fernades - SP", {}, "Av. Itaquera, 3006 Sala 6 Jardim Fernades - SP"},
        {"Bua Pinhal, 283 -CEP: 03564-040", {}, "Rua Pinhal, 283 -CEP: 03564-040"},
        // As printed already: a label's colon, a dash glued to a number, a
        // hyphened name, a time; short words one accent apart.
        {"Rua Pinhal, 283 -CEP: 03564-040", {}, "Rua Pinhal, 283 -CEP: 03564-040"},
        {"Av. Cangaíba,2341- Cangaíba", {}, "Av. Cangaíba,2341- Cangaíba"},
        {"Rua Boa Vista, 254 Centro-Sul 8:30", {}, "Rua Boa Vista, 254 Centro-Sul 8:30"},
        {"Rua da Sé, 12 - Se", {90, 90, 80, 90, 90, 95}, "Rua da Sé, 12 - Se"},
        // A house number before the street, a quote inside a name, a dash
        // before a word in small letters.
        {"3 Av. Foch, 75016 Paris", {}, "3 Av. Foch, 75016 Paris", "fra"},
        {"Rua Sant'Ana, 12 - Centro", {}, "Rua Sant'Ana, 12 - Centro"},
        {"Rua Boa Vista, 254 - Ein- und Ausfahrt", {}, "Rua Boa Vista, 254 - Ein- und Ausfahrt"},
        {"AV. PAULISTA, 1000 - SP", {}, "AV. PAULISTA, 1000 - SP"},
        // A word a letter off a street word with its stop, read without one:
        // a name ("Ay Itaquera").
        {"Ay Itaquera, 3006 - CEP 03564-040", {}, "Ay Itaquera, 3006 - CEP 03564-040"},
        // A street word ending its name: the dash and the comma are printed.
        {"221 Baker Street-London NW1 6XE", {}, "221 Baker Street-London NW1 6XE", "eng"},
        {"12 Main St, London NW1 6XE", {}, "12 Main St, London NW1 6XE", "eng"},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = Lines({c.read});
        for (std::size_t i = 0; i < c.confidence.size(); ++i) lines[0].words.at(i).confidence = c.confidence[i];
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords(c.language));
        ASSERT_EQ(1u, fields.size()) << c.read;
        EXPECT_EQ(kCardAddress, fields[0].kind) << c.read;
        EXPECT_EQ(c.printed, fields[0].Text()) << c.read;
    }
}

// An address line read twice, as dark on light and as light on dark (or a
// piece of it read again), gives one address: the surer or fuller reading,
// or the one that alone reads on to the state ending the city the surer
// one lost (a speck for the dash before it).
TEST(CardClassifier, AddressReadTwiceIsOneField) {
    constexpr const char* kWhole = "Av. Itaquera, 3006 Antigo 2806, Sala 6 - SP";
    constexpr const char* kCut = "Av. Itaquera, 3006 Antigo 2806, Sala 6 Jardim";
    const struct {
        const char* first;
        const char* again;
        int confidence;
        const char* kept;
    } cases[] = {
        {kWhole, "Av, Itaquera, 3006 Antigo 2806 Sala 6 = SP.", 70, kWhole},
        {kWhole, "Av. Itaquera, 3006 Antigo 2806, Sala 6 - SP", 95, kWhole},
        {kWhole, "Av. Itaquera, 3006 Antigo", 95, kWhole},
        {kCut, "Av, Itaquera, 3006 Antigo 2806; Sala 6 Jardim-Fernades * SP", 70,
         "Av. Itaquera, 3006 Antigo 2806, Sala 6 Jardim Fernades - SP"},
        {kCut, "Av, Itaquera, 3006 Antigo 2806; Sala 6 Jardim-Fernades SP", 70, kCut},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = Lines({c.first, c.again}, {}, 90);
        Line& again = lines[1];
        for (Word& w : again.words) {
            w.box.top = lines[0].box.top;
            w.box.bottom = lines[0].box.bottom;
            w.confidence = c.confidence;
        }
        again.box = Union(again.words.front().box, again.words.back().box);
        again.inverted = true;
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords("por"));
        ASSERT_EQ(1u, fields.size()) << c.again;
        EXPECT_EQ(kCardAddress, fields[0].kind);
        EXPECT_EQ(c.kept, fields[0].Text()) << c.again;
    }
}

// A mark after an address's last word stays as far as the other readings of
// its ink agree on it: a printed stop reads as one each time, a speck of
// the ground beside the print as one mark or another, or as none.
TEST(CardClassifier, AddressEndsInTheMarksItsReadingsAgreeOn) {
    const struct {
        const char* read;
        std::vector<const char*> others;
        const char* kept;
    } cases[] = {
        {"São Paulo - SP.", {"São Paulo - SP", "São Paulo - SP."}, "São Paulo - SP"},
        {"São Paulo - SP,", {"São Paulo - SP.", "São Paulo - SP_"}, "São Paulo - SP"},
        {"São Paulo - SP.,", {"São Paulo - ~SP.", "São Paulo - SP.."}, "São Paulo - SP."},
        {"São Paulo - SP.", {"São Paulo - SP."}, "São Paulo - SP."},
        // No other reading of the word there: as read.
        {"São Paulo - SP.", {"Rua Boa Vista, 254"}, "São Paulo - SP."},
    };
    for (const auto& c : cases) {
        const std::string read = std::string("Av. Itaquera, 2365 - ") + c.read;
        std::vector<Line> unkept;
        for (const char* other : c.others) unkept.push_back(Lines({std::string("Av. Itaquera, 2365 - ") + other}).front());
        // Each reading's last word over the same ink, however long it was read.
        for (Line& line : unkept) line.words.back().box = Lines({read}).front().words.back().box;
        const std::vector<CardField> fields = ClassifyCard(Lines({read}), BuiltinKeywords("por"), unkept);
        ASSERT_EQ(1u, fields.size()) << c.read;
        EXPECT_EQ(std::string("Av. Itaquera, 2365 - ") + c.kept, fields[0].Text()) << c.read;
    }
}

// A reader without a language's letters reads its accented words plain: on
// a card that shows the language's country their accents come back, cased
// as read. A reader of the language reads them as printed, plain or not.
// A listed word read with a digit for a letter, by any reader, is that word.
TEST(CardClassifier, AccentsReadPlainComeBack) {
    const struct {
        const char* language;
        const char* read;
        const char* printed;
        const char* othersOf3 = "";  // the recogniser's other choices for a "3"
    } cases[] = {
        {"eng", "RUA PADRE JOAO, 331 - SP CEP: 03637-000 - (PROX. AO SHOPPING)",
         "RUA PADRE JOÃO, 331 - SP CEP: 03637-000 - (PRÓX. AO SHOPPING)"},
        {"eng", "Cep 01014-000 | Centro | Sao Paulo | SP", "Cep 01014-000 | Centro | São Paulo | SP"},
        // A speck after the state read as a mark.
        {"eng", "Av. Itaquera, 2365 - Sao Paulo - SP_", "Av. Itaquera, 2365 - São Paulo - SP"},
        {"por", "Cep 01014-000 | Centro | Sao Paulo | SP", "Cep 01014-000 | Centro | Sao Paulo | SP"},
        // Endings the language never prints plain: a contraction ("ao") is no such word.
        {"eng", "Rua Carneiro Leao, 36 ao lado - Cep 01014-000", "Rua Carneiro Leão, 36 ao lado - Cep 01014-000"},
        {"eng", "RUA GUIMARAES ROSA, 12 - CEP 01014-000", "RUA GUIMARÃES ROSA, 12 - CEP 01014-000"},
        // Read with another accent, or a longer word: left.
        {"eng", "Cep 01014-000 | Centro | Sâo Paulo | SP", "Cep 01014-000 | Centro | Sâo Paulo | SP"},
        {"eng", "Cep 01014-000 | Saopaulo | SP", "Cep 01014-000 | Saopaulo | SP"},
        // No country of the language shown.
        {"eng", "Rua Boa Vista, 254 - Sao Paulo", "Rua Boa Vista, 254 - Sao Paulo"},
        // A listed word read with digits for its letters, by either reader.
        {"eng", "Cep 01014-000 | Centro | Sa0 Paulo | SP", "Cep 01014-000 | Centro | São Paulo | SP"},
        {"por", "CEP 01014-000 - CENTRO - SÃ0 PAULO - SP", "CEP 01014-000 - CENTRO - SÃO PAULO - SP"},
        // "S30" the recogniser weighed as "Sa0" too.
        {"eng", "Cep 01014-000 | Centro | S30 Paulo | SP", "Cep 01014-000 | Centro | São Paulo | SP", "a3"},
        {"eng", "Cep 01014-000 | Centro | S30 Paulo | SP", "Cep 01014-000 | Centro | S30 Paulo | SP"},
        {"por", "Cep 01014-000 | Sala B1 | S40 | SP", "Cep 01014-000 | Sala B1 | S40 | SP"},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = Lines({c.read});
        for (Word& w : lines[0].words) {
            if (w.text == "S30") w.others = {"", c.othersOf3, ""};
        }
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords(c.language));
        ASSERT_EQ(1u, fields.size()) << c.read;
        EXPECT_EQ(kCardAddress, fields[0].kind) << c.read;
        EXPECT_EQ(c.printed, fields[0].Text()) << c.language << ": " << c.read;
    }
}

// Numbers only one other country's plan prints show that country to a
// reader of another language: its street words and accents count.
TEST(CardClassifier, WordsOfTheCountryWhosePlanPrintsTheNumbers) {
    const struct {
        std::vector<std::string> lines;
        std::vector<Expect> fields;
    } cases[] = {
        {{"2294-9484", "9.9679-9468", "Av, Itaquera, 3006 Sala 6 Jardim-Fernades - SP"},
         {{kCardTelephone, "2294-9484"}, {kCardMobile, "9.9679-9468"}, {kCardAddress, "Av. Itaquera, 3006 Sala 6 Jardim Fernades - SP"}}},
        {{"(11) 2642-5294", "Rua Boa Vista, 254 - Sao Paulo"},
         {{kCardTelephone, "(11) 2642-5294"}, {kCardAddress, "Rua Boa Vista, 254 - São Paulo"}}},
        // An address ending in a state of one language's countries, the
        // number printed as several countries print theirs.
        {{"2294-9484", "Ay. Itaquera, 3006 Sala 6 Jardim-Fernades - SP"},
         {{kCardTelephone, "2294-9484"}, {kCardAddress, "Av. Itaquera, 3006 Sala 6 Jardim Fernades - SP"}}},
        // Numbers of the reader's own plan: nothing more.
        {{"(212) 555-0100", "12 Main St, London NW1 6XE"}, {{kCardTelephone, "(212) 555-0100"}, {kCardAddress, "12 Main St, London NW1 6XE"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        Check(c.lines, c.fields);
    }
    // An address whose state a landmark in brackets follows, on the row
    // under its house number.
    // Its dash read as "=".
    for (const char* city : {"Jd. Samara’- SP - (Travessa da Gamelinha)", "Jd. Samara’= SP - (Travessa da Gamelinha)"}) {
        const std::vector<CardField> fields = ClassifyCard(
            PrintedLines({{"2681-7485", 0, 600}, {"Rua Antonio Carneiro Leao, nº 36", 0}, {city, 1}}), BuiltinKeywords("eng"));
        ASSERT_EQ(2u, fields.size()) << city;
        EXPECT_EQ(kCardTelephone, fields[0].kind);
        EXPECT_EQ(kCardAddress, fields[1].kind);
        EXPECT_EQ("Rua Antonio Carneiro Leão, nº 36 Jd. Samara - SP - (Travessa da Gamelinha)", fields[1].Text()) << city;
    }
}

TEST(CardClassifier, BritishPostcodesAreMended) {
    const struct {
        const char* read;
        const char* mended;
    } cases[] = {
        {"Paddington, London, W2 68D", "Paddington, London, W2 6BD"},
        {"Paddington, London, \\N2 68D", "Paddington, London, W2 6BD"},
        {"Paddington, London, \\W2 68D", "Paddington, London, W2 6BD"},
        {"London \\/\\/1A 2AB", "London W1A 2AB"},
        {"Leeds LS1 SAB", "Leeds LS1 5AB"},
        {"Oxford OX1 2jD", "Oxford OX1 2JD"},
        {"Oxford OX1 2]D", "Oxford OX1 2JD"},
        {"Oxford OX1 2)D", "Oxford OX1 2JD"},
        {"London SW1A 1AA", "London SW1A 1AA"},
        // Not a postcode's shape: left as read.
        {"Suite 12 3rd", "Suite 12 3rd"},
        {"Denver, CO 80202", "Denver, CO 80202"},
        {"Flat B2 ABC", "Flat B2 ABC"},
        {"Unit \\N2 ABC", "Unit \\N2 ABC"},
    };
    for (const auto& c : cases) {
        const std::vector<CardField> fields = ClassifyCard(Lines({c.read}), BuiltinKeywords("eng"));
        ASSERT_EQ(1u, fields.size());
        EXPECT_EQ(c.mended, fields[0].Text()) << c.read;
    }
}

// After its postcode word a code read with letters for digits is read as
// digits where that gives a postcode's shape; a line that lost the code
// takes it from another reading of the line at its place.
TEST(CardClassifier, PostcodeLookAlikesAfterItsWord) {
    const struct {
        const char* read;
        const char* mended;
    } cases[] = {
        {"CEP OII37-000 - São Paulo - SP", "CEP 01137-000 - São Paulo - SP"},
        {"CEP: O4512-l20", "CEP: 04512-120"},
        {"CEP 0|B37-Z00, São Paulo", "CEP 01837-200, São Paulo"},
        // Mostly letters, not a postcode's shape, or no postcode word: left as read.
        {"CEP OIIOI-OOO", "CEP OIIOI-OOO"},
        {"CEP OII37-0000", "CEP OII37-0000"},
        {"Sala OII37-000 São Paulo - SP", "Sala OII37-000 São Paulo - SP"},
    };
    for (const auto& c : cases) {
        const std::vector<CardField> fields = ClassifyCard(Lines({c.read}), BuiltinKeywords("por"));
        ASSERT_EQ(1u, fields.size()) << c.read;
        EXPECT_EQ(c.mended, fields[0].Text()) << c.read;
    }
    const struct {
        Printed other;
        const char* address;
    } lost[] = {
        {{"Cep OII37-000 - São Paulo - SP", 1}, "Rua Cruzeiro, 406 - Barra Funda Cep 01137-000 - São Paulo - SP"},
        {{"Cep 01137-000 - São Paulo - SP", 1}, "Rua Cruzeiro, 406 - Barra Funda Cep 01137-000 - São Paulo - SP"},
        // A code of no postcode's shape, another line's reading, other words after it.
        {{"Cep 137-000 - São Paulo - SP", 1}, "Rua Cruzeiro, 406 - Barra Funda Cep - São Paulo - SP"},
        {{"Cep OII37-000 - São Paulo - SP", 4}, "Rua Cruzeiro, 406 - Barra Funda Cep - São Paulo - SP"},
        {{"Cep OII37-000 São Paulo - SP", 1}, "Rua Cruzeiro, 406 - Barra Funda Cep - São Paulo - SP"},
    };
    for (const auto& c : lost) {
        const std::vector<Printed> printed = {{"Rua Cruzeiro, 406 - Barra Funda", 0}, {"Cep - São Paulo - SP", 1}};
        const std::vector<CardField> fields = ClassifyCard(PrintedLines(printed), BuiltinKeywords("por"), PrintedLines({c.other}));
        ASSERT_EQ(1u, fields.size()) << c.other.text;
        EXPECT_EQ(kCardAddress, fields[0].kind);
        EXPECT_EQ(c.address, fields[0].Text()) << c.other.text;
    }
}

TEST(CardClassifier, CompanyNamedByTheDomain) {
    Check({"Dr. Ben Zorn", "RiSE group, Northwind Research", "zorn@northwind.com", "Northwind"},
          {{kCardName, "Dr. Ben Zorn"},
           {kCardTitle, "RiSE group, Northwind Research"},
           {kCardEmail, "zorn@northwind.com"},
           {kCardCompany, "Northwind"}});
    Check({"Ann Lee", "Northwind Group Ltd", "ann@northwind.com", "Northwind"},
          {{kCardName, "Ann Lee"},
           {kCardCompany, "Northwind Group Ltd"},
           {kCardEmail, "ann@northwind.com"},
           {kCardCompany, "Northwind"}});
    // A long domain read a letter off still names the company; a short one does not.
    Check({"Sales Director", "Northwind", "ann.lee@rorthwind.com"},
          {{kCardTitle, "Sales Director"}, {kCardCompany, "Northwind"}, {kCardEmail, "ann.lee@rorthwind.com"}});
    Check({"Sales Director", "Acme", "ann.lee@acne.com"},
          {{kCardTitle, "Sales Director"}, {kCardUnknown, "Acme"}, {kCardEmail, "ann.lee@acne.com"}});
}

// A logo's emblem read as a letter and a sign is not part of the wordmark,
// which then spells the domain; signs inside ordinary words stay.
TEST(CardClassifier, LogoEmblemReadAsSigns) {
    Check({"Dr. Ben Zorn", "RiSE group, Northwind Research", "zorn@northwind.com", "B® Northwind"},
          {{kCardName, "Dr. Ben Zorn"},
           {kCardTitle, "RiSE group, Northwind Research"},
           {kCardEmail, "zorn@northwind.com"},
           {kCardCompany, "Northwind"}});
    Check({"Northwind ©a"}, {{kCardUnknown, "Northwind"}});
    Check({"Northwind® Systems"}, {{kCardCompany, "Northwind® Systems"}});
    Check({"Nº 12 Queen Street"}, {{kCardAddress, "Nº 12 Queen Street"}});
}

// A ring beside a wordmark, read as a lone letter far wider than the
// wordmark's letters, is the emblem and no print: the logo is the company and
// the person's name is no longer outdone by it. A letter as wide as the
// print's (an article, a broad W on a slanted line) stays, on a card
// turned on its side too, where the line runs down the picture.
TEST(CardClassifier, LogoEmblemReadAsAWideLetter) {
    const struct {
        std::string lone;
        int width;  // along the line; "Contoso" 420 long: 60 a letter
        bool turned;
        std::string logo;
    } cases[] = {{"O", 210, false, "Contoso"}, {"O", 70, false, "O Contoso"}, {"W", 120, false, "W Contoso"},
                 {"O", 210, true, "Contoso"},  {"O", 70, true, "O Contoso"}};
    for (const auto& c : cases) {
        std::vector<Line> lines = Lines({"Dr. Avery Smith", c.lone + " Contoso", "2 Kingdom Street"}, {33, 70, 27});
        Word& lone = lines[1].words[0];
        Word& word = lines[1].words[1];
        lone.box.right = lone.box.left + c.width;
        word.box.left = lone.box.right + 10;
        word.box.right = word.box.left + 420;
        if (c.turned) {
            for (Word* w : {&lone, &word}) w->box = {w->box.top, w->box.left, w->box.bottom, w->box.right};
        }
        lines[1].box = Union(lone.box, word.box);
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords("eng"));
        const auto logo = std::find_if(fields.begin(), fields.end(),
                                       [](const CardField& f) { return f.Text().find("Contoso") != std::string::npos; });
        ASSERT_NE(fields.end(), logo) << c.lone << " " << c.width;
        EXPECT_EQ(c.logo, logo->Text());
        if (c.logo == "Contoso") {
            EXPECT_EQ(kCardCompany, logo->kind);
            EXPECT_EQ(kCardName, fields[0].kind);
        }
    }
}

// Without a company otherwise, the one short line of letters printed light on
// a dark plate is the company's logo, unless it names a trade or speaks a
// sentence; two such lines tell nothing.
TEST(CardClassifier, CompanyOnALogoPlate) {
    const struct {
        std::vector<std::string> texts;
        std::vector<bool> light;
        CardKind first;
    } cases[] = {
        {{"Bluestone", "Dr. Karen Carter", "Software Developer", "T (561) 723-3642"}, {true}, kCardCompany},
        {{"Bluestone", "Dr. Karen Carter", "Software Developer", "T (561) 723-3642"}, {false}, kCardUnknown},
        {{"Bluestone", "Dr. Karen Carter", "Quality first", "T (561) 723-3642"}, {true, false, true}, kCardUnknown},
        {{"Bluestone", "Dr. Karen Carter", "Bluestone Systems Ltd", "T (561) 723-3642"}, {true}, kCardUnknown},
        // A plate's line spelling nothing of the card's own host names another
        // firm or a trade; a big mail host is nobody's own.
        {{"Bluestone", "Dr. Karen Carter", "Software Developer", "www.northwind.com"}, {true}, kCardUnknown},
        {{"Bluestone", "Dr. Karen Carter", "Software Developer", "karen.carter@gmail.com"}, {true}, kCardCompany},
        // A trade's line ("Hydraulic repairs") on the plate names no firm.
        {{"Diregao Hidraulica", "Dr. Karen Carter", "Software Developer", "T (561) 723-3642"}, {true}, kCardTitle},
        {{"Hydraulic Repairs", "Dr. Karen Carter", "Software Developer", "T (561) 723-3642"}, {true}, kCardTitle},
        // Nor a sentence's, however short: a tagline.
        {{"Quality for Less", "Dr. Karen Carter", "Software Developer", "T (561) 723-3642"}, {true}, kCardTitle},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = Lines(c.texts, {24, 30});
        for (std::size_t i = 0; i < c.light.size(); ++i) lines[i].inverted = c.light[i];
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords("eng"));
        ASSERT_EQ(c.texts.size(), fields.size());
        EXPECT_EQ(c.first, fields[0].kind) << c.texts[2] << (c.light[0] ? ", light" : ", dark");
        EXPECT_EQ(kCardName, fields[1].kind);
    }
}

// The logo, in far the largest letters, is the company over a tagline typed
// so by company words alone; not over a legal form, a line that spells the
// logo's word out, or the domain's word, and not when it is no larger than
// the name. A logo is written in letters: large print read with commas,
// bars or brackets is an emblem or texture; a mark an emblem left before
// it is none of the logo's.
TEST(CardClassifier, LogoInLargestLetters) {
    const struct {
        std::vector<std::string> texts;  // logo or company line first, tagline second, name third
        std::vector<int> heights;
        CardKind logo, tagline;
        int logoConfidence = 90;
        const char* company = nullptr;  // the logo as the company, where not as read
    } cases[] = {
        {{"NORTHGATE", "IT Solutions", "John Smith", "Sales Manager", "T (561) 723-3642"}, {44, 14, 20}, kCardCompany,
         kCardTitle},
        {{"ACME", "Acme Technologies", "John Smith", "Sales Manager", "T (561) 723-3642"}, {44, 14, 20}, kCardUnknown,
         kCardCompany},
        {{"NORTHGATE", "Northgate Systems Ltd", "John Smith", "Sales Manager", "T (561) 723-3642"}, {44, 14, 20},
         kCardUnknown, kCardCompany},
        {{"NORTHGATE", "IT Solutions", "John Smith", "Sales Manager", "T (561) 723-3642"}, {24, 14, 22}, kCardUnknown,
         kCardCompany},
        // A legal form in type far smaller than the logo's: a dealer's line.
        {{"NORTHGATE", "Distributor of Acme Ltd", "John Smith", "Sales Manager", "T (561) 723-3642"}, {44, 14, 20},
         kCardCompany, kCardTitle},
        {{"NORTHGATE", "Distributor of Acme Ltd", "John Smith", "Sales Manager", "T (561) 723-3642"}, {40, 24, 20},
         kCardUnknown, kCardCompany},
        {{"NORTHGATE", "IT Solutions", "John Smith", "john@itsolutions.com", "T (561) 723-3642"}, {44, 14, 20},
         kCardUnknown, kCardCompany},
        {{"AT&T", "Sales Manager", "John Smith", "T (561) 723-3642"}, {44, 14, 20}, kCardCompany, kCardTitle},
        {{"QUOT |", "Sales Manager", "John Smith", "T (561) 723-3642"}, {44, 14, 20}, kCardUnknown, kCardTitle},
        {{"Paulo, SP", "Sales Manager", "John Smith", "T (561) 723-3642"}, {44, 14, 20}, kCardUnknown, kCardTitle},
        {{"-Contoso", "Sales Manager", "John Smith", "T (561) 723-3642"}, {44, 14, 20}, kCardCompany, kCardTitle, 90,
         "Contoso"},
        {{"“Blue Heron", "Sales Manager", "John Smith", "T (561) 723-3642"}, {44, 14, 20}, kCardCompany, kCardTitle,
         90, "Blue Heron"},
        {{"Blue Heron,", "Sales Manager", "John Smith", "T (561) 723-3642"}, {44, 14, 20}, kCardUnknown, kCardTitle},
        {{"Acme Inc.", "Sales Manager", "John Smith", "T (561) 723-3642"}, {44, 14, 20}, kCardCompany, kCardTitle},
        {{"(Guina)", "Sales Manager", "John Smith", "T (561) 723-3642"}, {44, 14, 20}, kCardUnknown, kCardTitle},
        {{"_ |", "Sales Manager", "John Smith", "T (561) 723-3642"}, {44, 14, 20}, kCardUnknown, kCardTitle},
        // A short word read unsurely is a logo only where it spells part of
        // the card's own host (of "LIDER FRIO" only "RIO" read).
        {{"RIO", "Distributor of Acme Ltd", "John Smith", "www.liderfriorefrigeracao.com.br"}, {44, 14, 20},
         kCardCompany, kCardTitle, 50},
        {{"RIO", "Distributor of Acme Ltd", "John Smith", "www.northwind.com"}, {44, 14, 20}, kCardTitle,
         kCardCompany, 50},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = Lines(c.texts, c.heights);
        for (Word& w : lines[0].words) w.confidence = c.logoConfidence;
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords("eng"));
        ASSERT_EQ(c.texts.size(), fields.size());
        EXPECT_EQ(c.logo, fields[0].kind) << c.texts[0] << " over " << c.texts[1];
        EXPECT_EQ(c.tagline, fields[1].kind) << c.texts[0] << " over " << c.texts[1];
        EXPECT_EQ(kCardName, fields[2].kind) << c.texts[2];
        if (c.logo == kCardCompany) {
            EXPECT_EQ(c.company ? c.company : c.texts[0], fields[0].Text());
        }
    }
}

// Where print in larger type than the logo's and longer went unread (no
// reading of it kept, two of its readings words of letters, none digits),
// the card's own logo is lost and the line in the largest type read is a
// lesser mark (a maker's logo in a row of brands): no company. One
// reading, print smaller or shorter, digits, specks, or other readings
// of a kept line leave the logo.
TEST(CardClassifier, NoLogoUnderLargerPrintUnread) {
    const struct {
        std::vector<std::string> readings;  // of one place
        int height;
        int start = 10;
        double row = 0;
        const char* company;
    } cases[] = {
        {{"EDER ES", "BOE ERTS,"}, 46, 10, 0, ""},
        {{"EDER ES", "EDER ES"}, 46, 10, 0, "BLUE"},
        {{"EDER ES", "BOE ERTS,"}, 36, 10, 0, "BLUE"},
        {{"EDER ES", "2747 8430"}, 46, 10, 0, "BLUE"},
        {{"e a", "o i"}, 46, 10, 0, "BLUE"},
        {{"ET", "EE"}, 46, 10, 0, "BLUE"},
        {{"BLUEBIRD", "BLUEBIRO"}, 46, 400, 2, "BLUE"},
    };
    for (const auto& c : cases) {
        const std::vector<Line> lines =
            PrintedLines({{"BLUE", 2, 400, 40}, {"José Carlos", 4}, {"2294-9484", 5}, {"Av. Itaquera, 3006 - SP", 6}});
        std::vector<Line> unkept;
        for (const std::string& r : c.readings) unkept.push_back(PrintedLines({{r, c.row, c.start, c.height}}).front());
        std::string company;
        for (const CardField& f : ClassifyCard(lines, BuiltinKeywords("por"), unkept)) {
            if (f.kind == kCardCompany) company = f.Text();
        }
        EXPECT_EQ(c.company, company) << c.readings[0] << " / " << c.readings[1] << " in type " << c.height;
    }
}

// A logo read sharing no three letters with the firm's name two of its
// addresses agree on (a host, a box's or a page's name) is a stray reading,
// no company; one address alone may be read off its print, or name a
// person, and tells nothing.
TEST(CardClassifier, LogoAgainstTheNameItsAddressesSpell) {
    const struct {
        const char* logo;
        std::vector<std::string> addresses;
        const char* company;
    } cases[] = {
        {"Quis", {"facebook.com.br/sonaocasaquemnaoquer", "sonaocasa@bol.com.br"}, ""},
        {"CASA", {"facebook.com.br/sonaocasaquemnaoquer", "sonaocasa@bol.com.br"}, "CASA"},
        {"Quis", {"sonaocasa@bol.com.br"}, "Quis"},
        {"Quis", {"facebook.com.br/sonaocasaquemnaoquer", "ana@bol.com.br"}, "Quis"},
        {"Quis", {"www.sonaocasa.com.br", "ana@sonaocasa.com.br"}, ""},
        {"WO", {"www.sonaocasa.com.br", "ana@sonaocasa.com.br"}, "WO"},
        {"Quis", {"www.sonaocasa.com.br"}, "Quis"},
    };
    for (const auto& c : cases) {
        std::vector<Printed> printed = {{c.logo, 1, 10, 60}, {"José Carlos", 4}, {"2294-9484", 5}};
        for (const std::string& a : c.addresses) printed.push_back({a, 6.0 + static_cast<double>(printed.size())});
        std::string company;
        for (const CardField& f : ClassifyCard(PrintedLines(printed), BuiltinKeywords("por"))) {
            if (f.kind == kCardCompany) company = f.Text();
        }
        EXPECT_EQ(c.company, company) << c.logo << " with " << c.addresses.front();
    }
}

// A person's name against a trade line: names join their parts with
// particles and their persons with "e", "&" or a slash, and hold no words of
// a sentence; a line whose every word ends as the language's trades and
// services do is other text, and one with such a word is a name only after
// the others, while one holding a word of goods or services is none; an initial before a name is no street; a wordmark in far the
// largest type over a name in ordinary type is the company.
TEST(CardClassifier, NamesAgainstTradeLines) {
    const struct {
        const char* language;
        std::vector<std::string> texts;
        std::vector<int> heights;
        std::vector<CardKind> kinds;
    } cases[] = {
        {"por", {"ESTÉTICA AUTOMOTIVA", "Guilherme e Esteves"}, {30, 20}, {kCardTitle, kCardName}},
        {"por", {"Direção Hidráulica", "Ana Paula Souza"}, {30, 20}, {kCardTitle, kCardName}},
        {"por", {"Mônica Souza", "Rua Boa Vista, 254"}, {30, 20}, {kCardName, kCardAddress}},
        {"por", {"Maria da Silva", "Ana Souza"}, {30, 20}, {kCardName, kCardUnknown}},
        {"por", {"Eliete / Ana Paula", "Pilhas e Baterias"}, {20, 20}, {kCardName, kCardUnknown}},
        {"por", {"R. OLIVEIRA", "Rua Boa Vista, 254"}, {20, 14}, {kCardName, kCardAddress}},
        {"por", {"R. Augusta, 120"}, {20}, {kCardAddress}},
        {"eng", {"Plumbing & Heating", "John E. Smith"}, {30, 20}, {kCardTitle, kCardName}},
        {"eng", {"and Anna Berg", "Anna Berg and"}, {20, 20}, {kCardUnknown, kCardUnknown}},
        {"por", {"ALUGUEL DE VESTIDOS PARA NOIVAS", "Maria da Silva"}, {24, 20}, {kCardTitle, kCardName}},
        {"por", {"ASSISTENCIA TECNICA EM GERAL", "PECAS"}, {25, 20}, {kCardTitle, kCardTitle}},
        // Words of goods and services, of any language the reader knows,
        // read with their accents or without; "à" joins a sentence's words.
        {"por", {"PEÇAS E ACESSÓRIOS NOVOS", "Ana Paula Souza"}, {30, 20}, {kCardTitle, kCardName}},
        {"eng", {"Oficina Mecanica Souza", "Ana Paula Souza"}, {30, 20}, {kCardTitle, kCardName}},
        {"eng", {"LANCHONETE", "Ana Souza"}, {30, 20}, {kCardTitle, kCardName}},
        {"eng", {"Genuine Parts Dealer", "John E. Smith"}, {30, 20}, {kCardTitle, kCardName}},
        {"por", {"Segunda à Sexta", "Ana Souza"}, {30, 20}, {kCardTitle, kCardName}},
        // Two days of the week, of any language, are opening hours; one may be a surname.
        {"eng", {"Segunda a Sabado", "Ana Souza"}, {30, 20}, {kCardTitle, kCardName}},
        {"fra", {"Lundi Vendredi", "Anne Berg"}, {30, 20}, {kCardTitle, kCardName}},
        {"por", {"Marcos Domingo", "Rua Boa Vista, 254"}, {30, 20}, {kCardName, kCardAddress}},
        // Goods named by a number's label; a person's name a label spells.
        {"por", {"Celular e Aparelho Telefônico", "Ana Souza"}, {30, 20}, {kCardTitle, kCardName}},
        {"por", {"PILHAS E BATERIAS PI TEL", "Eliete / Ana Paula"}, {30, 20}, {kCardTitle, kCardName}},
        {"por", {"Tim Maia", "Rua Boa Vista, 254"}, {30, 20}, {kCardName, kCardAddress}},
        // ... the label of another language than the card is read in, or a
        // long one read a letter off; a name a letter off a short one stays.
        {"eng", {"Celular e Aparelho Telefônico", "Eliete / Ana Paula"}, {30, 20}, {kCardTitle, kCardName}},
        {"por", {"Gelular e Aparelho Telefonico", "Eliete / Ana Paula"}, {30, 20}, {kCardTitle, kCardName}},
        {"por", {"Tom Maia Souza", "Rua Boa Vista, 254"}, {30, 20}, {kCardName, kCardAddress}},
        // A name whose capital was lost, before a place in smaller type.
        {"por", {"Capital de São Paulo", "quinaldo M. Righetti Jr.", "Escrevente"}, {11, 13, 11},
         {kCardUnknown, kCardName, kCardUnknown}},
        {"por", {"Capital de São Paulo", "quinaldo Righetti Jr.", "Escrevente"}, {11, 13, 11},
         {kCardName, kCardUnknown, kCardUnknown}},
        {"por", {"Manutenção de Impressoras", "Altair D'Auria Miranda"}, {24, 16}, {kCardUnknown, kCardName}},
        // In like type the initial tells the person's name; not in far smaller.
        {"por", {"Capital de São Paulo", "UE AS", "Aguinaldo M. Righetti Jr.", "Escrevente"}, {11, 13, 13, 11},
         {kCardUnknown, kCardUnknown, kCardName, kCardUnknown}},
        {"por", {"Anna Berg", "J. Berg", "Rua Boa Vista, 254"}, {30, 20, 14}, {kCardName, kCardUnknown, kCardAddress}},
        // The wordmark over the name; without another name, the tallest is it.
        {"por", {"AUTO SOCORRO", "R. OLIVEIRA", "Aceitamos os cartões", "Visa", "MasterCard", "Hipercard",
                 "Cel. 9.4000-4561", "11 9.8697-6934"},
         {64, 31, 15, 11, 13, 14, 28, 26},
         {kCardCompany, kCardName, kCardUnknown, kCardUnknown, kCardUnknown, kCardUnknown, kCardMobile, kCardMobile}},
        {"por", {"AUTO SOCORRO", "Aceitamos os cartões", "Cel. 9.4000-4561", "11 9.8697-6934"}, {64, 15, 28, 26},
         {kCardName, kCardUnknown, kCardMobile, kCardMobile}},
        // The body's type is its lines of words': numbers in larger type
        // and an emblem read as a line do not raise it.
        {"por", {"AUTO SOCORRO", "R. OLIVEIRA", "Aceitamos os cartões", "MasterCard", "CABAL", "Nextel 9.4000-4561",
                 "11 9.8697-6934", "ID. 35*65*43262", "O © = | o TE E | eloa"},
         {64, 31, 15, 11, 8, 28, 26, 28, 56},
         {kCardCompany, kCardName, kCardUnknown, kCardUnknown, kCardUnknown, kCardMobile, kCardMobile, kCardUnknown,
          kCardUnknown}},
        // An initial tells the person's name under a wordmark in type less
        // than twice as large; without one the wordmark stays the name.
        {"por", {"AUTO SOCORRO", "R. OLIVEIRA", "Aceitamos os cartões", "Visa", "Cel. 9.4000-4561"}, {56, 34, 15, 14, 16},
         {kCardCompany, kCardName, kCardUnknown, kCardUnknown, kCardMobile}},
        {"por", {"AUTO SOCORRO", "Ana Souza", "Aceitamos os cartões", "Visa", "Cel. 9.4000-4561"}, {56, 34, 15, 14, 16},
         {kCardName, kCardUnknown, kCardUnknown, kCardUnknown, kCardMobile}},
        // The other in the body's type: a title misread, not a name.
        {"eng", {"Oliver Mercer", "Financial Anatyst", "103 Mill Avenue", "T: (317) 247-3727"}, {32, 16, 16, 16},
         {kCardName, kCardUnknown, kCardAddress, kCardTelephone}},
    };
    for (const auto& c : cases) {
        std::vector<CardKind> kinds;
        for (const CardField& f : ClassifyCard(Lines(c.texts, c.heights), BuiltinKeywords(c.language))) {
            kinds.push_back(f.kind);
        }
        EXPECT_EQ(c.kinds, kinds) << c.texts[0] << " / " << c.texts[1];
    }
}

// Specks of a picture's texture, and a sentence's last line in its type,
// are other text, which no later pass takes for a name; a name under a
// sentence in other type, or set well below it, is the name.
TEST(CardClassifier, NoNameOfSpecksOrASentencesEnd) {
    const struct {
        std::vector<Printed> lines;
        int confidence;
        std::vector<CardKind> kinds;
    } cases[] = {
        {{{"tag", 0}, {"2294-9484", 2}}, 90, {kCardTitle, kCardTelephone}},
        {{{"TES uma", 0}, {"2294-9484", 2}}, 90, {kCardTitle, kCardTelephone}},
        {{{"WA SN", 0}, {"2294-9484", 2}}, 52, {kCardTitle, kCardTelephone}},
        {{{"WA SN", 0}, {"2294-9484", 2}}, 90, {kCardName, kCardTelephone}},
        {{{"Li Na", 0}, {"2294-9484", 2}}, 52, {kCardName, kCardTelephone}},
        {{{"ALUGUEL DE TRAJES PARA NOIVOS", 0, -300, 22}, {"PADRINHOS E NOIVINHOS", 1.2, -300, 23}}, 90,
         {kCardTitle, kCardTitle}},
        {{{"ALUGUEL DE TRAJES PARA NOIVOS", 0, -300, 22}, {"Maria e Ana Souza", 1.2, -300, 16}}, 90,
         {kCardTitle, kCardName}},
        {{{"ALUGUEL DE TRAJES PARA NOIVOS", 0, -300, 22}, {"Maria e Ana Souza", 3, -300, 22}}, 90,
         {kCardTitle, kCardName}},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = PrintedLines(c.lines);
        for (Line& line : lines) {
            for (Word& w : line.words) w.confidence = c.confidence;
        }
        std::vector<CardKind> kinds;
        for (const CardField& f : ClassifyCard(lines, BuiltinKeywords("por"))) kinds.push_back(f.kind);
        EXPECT_EQ(c.kinds, kinds) << c.lines[0].text << " / " << c.lines[1].text << " at " << c.confidence;
    }
}

// Letters the recogniser read far from surely, or a lone short word read
// unsurely, on a card whose print it read surely, are no company, logo or
// name: other text, which the engine's last rule does not name either. The
// same read surely, or on a card read unsurely throughout, stay print; and
// specks on a dark plate leave its print line untold, so two names in the
// logo's type still name the firm.
TEST(CardClassifier, LinesReadOffNoPrint) {
    struct Read {
        Printed printed;
        int confidence;
        bool inverted = false;
    };
    const Read phone = {{"2082-2399", 6, 10, 20}, 95};
    const Read street = {{"Rua Padre João, 331", 5, 10, 20}, 95};
    const Read trade = {{"Equipamentos para Som", 4, 10, 20}, 95};
    const struct {
        std::vector<Read> lines;
        std::vector<CardKind> kinds;
    } cases[] = {
        {{{{"Mee", 0, 10, 9}, 72}, street, phone}, {kCardTitle, kCardAddress, kCardTelephone}},
        {{{{"Mee", 0, 10, 9}, 90}, street, phone}, {kCardUnknown, kCardAddress, kCardTelephone}},
        {{{{"PENTE", 0, 10, 80}, 45}, street, phone}, {kCardTitle, kCardAddress, kCardTelephone}},
        {{{{"PENTE", 0, 10, 80}, 45}, {street.printed, 45}, {phone.printed, 45}},
         {kCardCompany, kCardAddress, kCardTelephone}},
        {{{{"Ana Souza", 0, 10, 30}, 45}, street, phone}, {kCardTitle, kCardAddress, kCardTelephone}},
        {{{{"Ana Souza", 0, 10, 30}, 80}, street, phone}, {kCardName, kCardAddress, kCardTelephone}},
        {{{{"GAR TEN", 0, 10, 60}, 45}, trade, street, phone}, {kCardTitle, kCardTitle, kCardAddress, kCardTelephone}},
        {{{{"GARTEN", 0, 10, 60}, 90}, trade, street, phone}, {kCardCompany, kCardTitle, kCardAddress, kCardTelephone}},
        {{{{"FLÁVIO E VALDEQUE", 0, 10, 47}, 90, true},
          {{"Consertos em Parachoque", 2, 10, 23}, 90, true},
          {{"eee", 3, 10, 5}, 57, true}, street, phone},
         {kCardCompany, kCardTitle, kCardTitle, kCardAddress, kCardTelephone}},
    };
    for (const auto& c : cases) {
        std::vector<Printed> printed;
        for (const Read& r : c.lines) printed.push_back(r.printed);
        std::vector<Line> lines = PrintedLines(printed);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            lines[i].inverted = c.lines[i].inverted;
            for (Word& w : lines[i].words) w.confidence = c.lines[i].confidence;
        }
        std::vector<CardKind> kinds;
        for (const CardField& f : ClassifyCard(lines, BuiltinKeywords("por"))) kinds.push_back(f.kind);
        EXPECT_EQ(c.kinds, kinds) << c.lines[0].printed.text << " at " << c.lines[0].confidence;
    }
}

// A line whose kept reading stopped short goes on with the words two of
// its other readings agree on after its own, at its place, where no other
// line holds them; a stop after a long last word ends the sentence.
TEST(CardClassifier, LineReadOnByItsOtherReadings) {
    const struct {
        std::vector<Printed> others;
        const char* line;
    } cases[] = {
        {{{"Escrevente Autorizado.", 3}, {"Escrevente Autorizado.", 3}}, "Escrevente Autorizado"},
        {{{"Sales Manager", 3}, {"Sales Manager", 3}}, "Escrevente"},
        {{{"Escrevente Autorizado.", 3}}, "Escrevente"},
        {{{"Escrevente Autorizado.", 3}, {"Escrevente Autorizada", 3}}, "Escrevente"},
        {{{"Escrevente 2106", 3}, {"Escrevente 2106", 3}}, "Escrevente"},
        {{{"Escrevente Autorizado.", 3, 80}, {"Escrevente Autorizado.", 3, 80}}, "Escrevente"},
        {{{"Escrevente Autorizado.", 4}, {"Escrevente Autorizado.", 4}}, "Escrevente"},
        {{{"Escrevente Autorizado", 3}, {"Escrevente Autorizado", 3}, {"Jr.", 3, 130}}, "Escrevente"},
        // Specks after the word read as one mark or another; a bracket
        // the line never opened.
        {{{"Escrevente Autorizado,_", 3}, {"Escrevente Autorizado..", 3}}, "Escrevente Autorizado"},
        {{{"Escrevente Autorizado),", 3}, {"Escrevente Autorizado)", 3}}, "Escrevente"},
    };
    for (const auto& c : cases) {
        std::vector<Printed> printed = {{"Aguinaldo Righetti", 0, 10, 26}, {"Escrevente", 3}};
        std::vector<Line> unkept = PrintedLines(c.others);
        // A line the card kept, under the reading that would go on over it.
        for (std::size_t i = 2; i < c.others.size(); ++i) printed.push_back(c.others[i]);
        if (unkept.size() > 2) unkept.resize(2);
        const std::vector<CardField> fields = ClassifyCard(PrintedLines(printed), BuiltinKeywords("por"), unkept);
        ASSERT_GE(fields.size(), 2u);
        EXPECT_EQ(c.line, fields[1].Text()) << c.others[0].text;
    }
}

// An address's landmark in brackets read on: its closing bracket with it,
// the specks after it as far as both readings read them.
TEST(CardClassifier, AddressReadOnToItsClosingBracket) {
    const struct {
        const char* first;
        const char* second;
        const char* address;
    } cases[] = {
        {"Gamelinha),_", "Gamelinha)._", "Jd. Samara - SP - (Travessa da Gamelinha)"},
        {"Gamelinha).", "Gamelinha)..", "Jd. Samara - SP - (Travessa da Gamelinha)"},
        {"Gamelinha)", "Gamelinha]", "Jd. Samara - SP - (Travessa da"},
    };
    const std::string kept = "Jd. Samara - SP - (Travessa da";
    for (const auto& c : cases) {
        const std::vector<Line> unkept = PrintedLines({{kept + " " + c.first, 0}, {kept + " " + c.second, 0}});
        const std::vector<CardField> fields = ClassifyCard(PrintedLines({{kept, 0}}), BuiltinKeywords("por"), unkept);
        ASSERT_EQ(1u, fields.size()) << c.first;
        EXPECT_EQ(kCardAddress, fields[0].kind);
        EXPECT_EQ(c.address, fields[0].Text()) << c.first;
    }
}

// A logo printed over two lines is one company, its lines in reading
// order; a line in other type, set apart, or not of a wordmark's letters
// is not part of it.
TEST(CardClassifier, LogoOverTwoLines) {
    const struct {
        Printed first;
        const char* company;
    } cases[] = {
        {{"Esteves", 0, 10, 42}, "Esteves EsthetiCar"},
        {{"Esteves", 0, 40, 44}, "Esteves EsthetiCar"},
        {{"Esteves", 0, 10, 28}, "EsthetiCar"},
        {{"Esteves", -2, 10, 42}, "EsthetiCar"},
        {{"Esteves,", 0, 10, 42}, "EsthetiCar"},
        {{"Esteves", 0, 400, 42}, "EsthetiCar"},
    };
    for (const auto& c : cases) {
        // A card of four lines, two of them the logo's, has the body's type
        // too.
        for (const bool number : {true, false}) {
            std::vector<Printed> printed = {c.first,
                                            {"EsthetiCar", 2, 10, 48},
                                            {"ESTÉTICA AUTOMOTIVA", 4, 10, 19},
                                            {"Guilherme e Esteves", 6, 10, 26}};
            if (number) printed.push_back({"Cel. 11 99884-8929", 8, 10, 18});
            std::string company;
            for (const CardField& f : ClassifyCard(PrintedLines(printed), BuiltinKeywords("por"))) {
                if (f.kind == kCardCompany) company = f.Text();
            }
            EXPECT_EQ(c.company, company) << c.first.text << " at " << c.first.row << ", " << c.first.start << ", "
                                          << c.first.height << (number ? "" : ", no number");
        }
    }
}

// One big letter opening both lines of a logo is read with neither: a word
// of the card that spells one of them after a capital gives it to both. Not
// a word spelling it otherwise, nor to lines begun with capitals, nor from
// a short word.
TEST(CardClassifier, LogoLinesShareTheirCapital) {
    const struct {
        const char* first;
        const char* second;
        const char* name;
        const char* company;
    } cases[] = {
        {"steves", "sthetiCar", "Guilherme e Esteves", "Esteves EsthetiCar"},
        {"steves", "sthetiCar", "Guilherme e Estevez", "steves sthetiCar"},
        {"Esteves", "sthetiCar", "Guilherme e Esteves", "Esteves sthetiCar"},
        {"oel", "rtland", "Ana Joel", "oel rtland"},
    };
    for (const auto& c : cases) {
        const std::vector<Line> lines = PrintedLines({{c.first, 0, 10, 42},
                                                      {c.second, 2, 10, 48},
                                                      {"ESTÉTICA AUTOMOTIVA", 4, 10, 19},
                                                      {c.name, 6, 10, 26},
                                                      {"Cel. 11 99884-8929", 8, 10, 18}});
        std::string company;
        for (const CardField& f : ClassifyCard(lines, BuiltinKeywords("por"))) {
            if (f.kind == kCardCompany) company = f.Text();
        }
        EXPECT_EQ(c.company, company) << c.first << " " << c.second << ", " << c.name;
    }
}

// A logo the recogniser read in pieces along its row is one company, in
// reading order: not a piece set far along the row, in other type, or one
// of other marks than a wordmark's.
TEST(CardClassifier, LogoInPiecesAlongItsRow) {
    const struct {
        Printed first, second;
        const char* company;
    } cases[] = {
        {{"AUTO", 0, 10, 64}, {"SOCORRO", 0.3, 90, 62}, "AUTO SOCORRO"},
        {{"AUTO", 0, 10, 62}, {"SOCORRO", 0.3, 70, 66}, "AUTO SOCORRO"},
        {{"AUTO", 0, 10, 64}, {"SOCORRO", 0.3, 300, 62}, "AUTO"},
        {{"AUTO", 0, 10, 64}, {"SOCORRO", 0.3, 90, 40}, "AUTO"},
        {{"AUTO", 0, 10, 64}, {"SOCORRO)", 0.3, 90, 62}, "AUTO"},
    };
    for (const auto& c : cases) {
        const std::vector<Line> lines = PrintedLines({c.first,
                                                      c.second,
                                                      {"R. OLIVEIRA", 3, 10, 31},
                                                      {"Aceitamos os cartões", 5, 10, 15},
                                                      {"Cel. 9.4000-4561", 7, 10, 28},
                                                      {"11 9.8697-6934", 8, 10, 26}});
        std::string company, name;
        for (const CardField& f : ClassifyCard(lines, BuiltinKeywords("por"))) {
            if (f.kind == kCardCompany) company = f.Text();
            if (f.kind == kCardName) name = f.Text();
        }
        EXPECT_EQ(c.company, company) << c.second.text << " at " << c.second.start << ", " << c.second.height;
        EXPECT_EQ("R. OLIVEIRA", name) << c.second.text << " at " << c.second.start << ", " << c.second.height;
    }
}

// The card's own host completes its company with a word read under or
// beside it in like type, as read: not a word spelling it a letter off, one
// far away or in far smaller type, nor after a mail host's box.
TEST(CardClassifier, CompanyCompletedByItsHost) {
    const struct {
        Printed second;
        const char* host;
        const char* company;
    } cases[] = {
        {{"Buffet eventos", 1.5, 10, 21}, "www.brunaubuffet.com.br", "Brunau Buffet"},
        {{"BUFFET", 0, 100, 30}, "www.brunaubuffet.com.br", "Brunau BUFFET"},
        {{"Buffet eventos", 1.5, 10, 21}, "www.brunau.com.br", "Brunau"},
        {{"Bufet eventos", 1.5, 10, 21}, "www.brunaubuffet.com.br", "Brunau"},
        {{"Buffet eventos", 6, 10, 21}, "www.brunaubuffet.com.br", "Brunau"},
        {{"Buffet eventos", 1.5, 10, 12}, "www.brunaubuffet.com.br", "Brunau"},
        {{"Buffet eventos", 1.5, 10, 21}, "brunaubuffet@gmail.com", "Brunau"},
    };
    for (const auto& c : cases) {
        const std::vector<Line> lines = PrintedLines(
            {{"Brunau", 0, 10, 30}, c.second, {"José Carlos", 4, 10, 15}, {"(11) 9933-6564", 5, 10, 16}, {c.host, 7, 10, 16}});
        std::string company;
        for (const CardField& f : ClassifyCard(lines, BuiltinKeywords("por"))) {
            if (f.kind == kCardCompany) company = f.Text();
        }
        EXPECT_EQ(c.company, company) << c.second.text << " at " << c.second.row << ", " << c.host;
    }
}

// A logo read a few letters off the card's own host word is that word,
// cased as read: a letter lost at a word's start a capital, one at its end
// as the letter before; read in two pieces one over the other, or only in a
// reading not kept. Not by a mail host's box, nor in ordinary type, nor
// pieces far apart, nor by a host read less surely than the logo.
TEST(CardClassifier, LogoMendedByTheHost) {
    const struct {
        std::vector<Printed> logo;
        std::vector<Printed> unkept;
        const char* host;
        const char* company;
        int logoSurety = 40;
    } cases[] = {
        {{{"a icrovid", 0, 10, 35}}, {}, "microvida@microvida.com.br", "Microvida"},
        {{{"Microvid:", 0, 10, 35}}, {}, "www.microvida.com.br", "Microvida"},
        {{{"ICROVID", 0, 10, 35}}, {}, "microvida@microvida,com.br", "MICROVIDA"},
        // Two letters beside each other the other way round are one letter off.
        {{{"Wicroviad", 0, 10, 35}}, {}, "microvida@microvida.com.br", "Microvida"},
        {{{"Wicroviadr", 0, 10, 35}}, {}, "microvida@microvida.com.br", ""},
        {{{"nos", 0, 10, 120}, {"desigh =A", 3, 10, 42}}, {}, "www.nogdesign.blogspot.com.br", "nog design"},
        {{}, {{"Exicrovidal", 0, 10, 35}}, "microvida@microvida.com.br", "Microvida"},
        {{{"a icrovid", 0, 10, 35}}, {}, "microvida@gmail.com", ""},
        {{{"a icrovid", 0, 10, 12}}, {}, "microvida@microvida.com.br", ""},
        {{{"nos", 0, 10, 120}, {"desigh =A", 7, 10, 42}}, {}, "www.nogdesign.blogspot.com.br", ""},
        {{}, {{"Exicrovidal", 0, 10, 35}}, "microvida@gmail.com", ""},
        {{{"CHEVROLESTE", 0, 10, 90}}, {}, "www.cevroleste.com.br", "CHEVROLESTE", 95},
        // The whole word with a letter glued on at an end is the plate's edge
        // read beside it, however surely; a word of its own beside it stays.
        {{{"Microvidak", 0, 10, 35}}, {}, "microvida@microvida.com.br", "Microvida", 95},
        {{{"-Microvidal", 0, 10, 35}}, {}, "microvida@microvida.com.br", "Microvida", 95},
        {{{"IMICROVIDA", 0, 10, 35}}, {}, "microvida@microvida.com.br", "MICROVIDA", 95},
        {{{"Microvida Ki", 0, 10, 35}}, {}, "microvida@microvida.com.br", "Microvida Ki", 95},
        // An accent is the print's where the logo was read surely, a speck's where not.
        {{}, {{"Exicrovidã", 0, 10, 35}}, "microvida@microvida.com.br", "Microvida"},
        {{{"Eletrônic", 0, 10, 35}}, {}, "www.eletronica.com.br", "Eletrônica", 80},
        {{{"Eletrônic", 0, 10, 35}}, {}, "www.eletronica.com.br", "Eletronica"},
        // Words the host spells on after them: only two words of a logo,
        // not a word and a speck's letters, read a quarter of their letters
        // off at most.
        {{{"EDER FRIO", 0, 10, 35}}, {}, "www.liderfriorefrigeracao.com.br", "LIDER FRIO"},
        {{{"Brunau Bh", 0, 10, 35}}, {}, "www.brunaubuffet.com.br", ""},
        // A mail host's box mends a logo of words, not of one word.
        {{{"LEDER FRIO", 0, 10, 35}}, {}, "liderfrio@terra.com.br", "LIDER FRIO"},
        {{}, {{"EDER FRIO", 0, 10, 35}}, "www.liderfriorefrigeracao.com.br", "LIDER FRIO"},
        {{{"EDERFRIO", 0, 10, 35}}, {}, "www.liderfriorefrigeracao.com.br", ""},
        {{{"EPER FRIO", 0, 10, 35}}, {}, "www.liderfriorefrigeracao.com.br", ""},
    };
    for (const auto& c : cases) {
        std::vector<Line> logo = PrintedLines(c.logo), unkept = PrintedLines(c.unkept);
        for (std::vector<Line>* lines : {&logo, &unkept}) {
            for (Line& line : *lines) {
                for (Word& w : line.words) w.confidence = c.logoSurety;
            }
        }
        std::vector<Line> lines = PrintedLines({{"Altair D'Auria Miranda", 10, 10, 16},
                                                {"Rua Cruzeiro, 406 - Barra Funda", 12, 10, 12},
                                                {"(11) 3392-3817", 13, 10, 12},
                                                {c.host, 14, 10, 12}});
        lines.insert(lines.begin(), logo.begin(), logo.end());
        std::string company;
        for (const CardField& f : ClassifyCard(lines, BuiltinKeywords("por"), unkept)) {
            if (f.kind == kCardCompany) company = f.Text();
        }
        EXPECT_EQ(c.company, company) << (c.logo.empty() ? c.unkept : c.logo).front().text << ", " << c.host;
    }
}

// Two persons' names in the card's largest type name their firm when no
// other line names a company; in ordinary type, or beside a company, they
// are the persons'. The card's type is that of its lines of words, the
// body's where as many lines are in the logo's.
TEST(CardClassifier, JoinedNamesAsTheFirm) {
    const struct {
        std::vector<std::string> texts;
        std::vector<int> heights;
        CardKind names;
    } cases[] = {
        {{"MECÂNICA, FUNILARIA E PINTURA", "FLÁVIO E VALDEQUE", "Pequenos Consertos em Parachoque",
          "Rua Antonio Carneiro Leão, 36", "2681-7485"},
         {47, 47, 23, 22, 20},
         kCardCompany},
        {{"MECÂNICA, FUNILARIA E PINTURA", "Flávio e Valdeque", "Pequenos Consertos em Parachoque",
          "Rua Antonio Carneiro Leão, 36", "2681-7485"},
         {22, 24, 23, 22, 20},
         kCardName},
        // A number in far larger type and specks of a picture are no lines of the card's type.
        {{"MECÂNICA, FUNILARIA E PINTURA", "FLÁVIO E VALDEQUE", "Pequenos Consertos em Parachoque",
          "Rua Antonio Carneiro Leão, 36", "2681-7485", "ES a"},
         {47, 47, 23, 22, 60, 62},
         kCardCompany},
        {{"Oficina Silva Ltda", "FLÁVIO E VALDEQUE", "Pequenos Consertos em Parachoque",
          "Rua Antonio Carneiro Leão, 36", "2681-7485"},
         {20, 47, 23, 22, 20},
         kCardName},
        {{"MECÂNICA, FUNILARIA E PINTURA", "FLÁVIO VALDEQUE", "Pequenos Consertos em Parachoque",
          "Rua Antonio Carneiro Leão, 36", "2681-7485"},
         {47, 47, 23, 22, 20},
         kCardName},
    };
    for (const auto& c : cases) {
        const std::vector<CardField> fields = ClassifyCard(Lines(c.texts, c.heights), BuiltinKeywords("por"));
        ASSERT_EQ(c.texts.size(), fields.size());
        EXPECT_EQ(c.names, fields[1].kind) << c.texts[1] << " at " << c.heights[1];
    }
}

// A line the domain begins, or that begins the domain, is the company,
// accents aside; on a mail or page host the box's or the page's name stands
// for the domain. A person's name so is the person's, unless it is the logo.
TEST(CardClassifier, CompanyBeginsOrIsBegunByTheDomain) {
    const struct {
        std::vector<std::string> texts;  // the line, a title, the address
        std::vector<int> heights;
        CardKind kind;
    } cases[] = {
        {{"Adachi Eletrônica, TV e Som", "Técnico", "contato@adachi.com.br"}, {}, kCardCompany},
        {{"Eletrônica Adachi", "Técnico", "www.eletronicaadachi.com.br"}, {}, kCardCompany},
        {{"LIDER FRIO", "Comércio", "www.liderfriorefrigeracao.com.br"}, {46, 20, 16}, kCardCompany},
        {{"Ann Leeds", "Designer", "ann@annleedsdesign.com"}, {}, kCardName},
        {{"Frio Refrigeração, Peças", "Comércio", "www.liderfriorefrigeracao.com.br"}, {}, kCardTitle},
        {{"Só não Casa Quem não Quer", "Aluguel", "facebook.com.br/sonaocasaquemnaoquer"}, {}, kCardCompany},
        {{"Di Mario", "Restaurante", "dimariorestaurante@gmail.com"}, {40, 16, 16}, kCardCompany},
        {{"Di Mario", "Restaurante", "dimario@gmail.com"}, {}, kCardName},
        {{"Di Mario", "Restaurante", "contato@dimario.com.br"}, {}, kCardCompany},
        {{"Gmail Comércio, Peças", "Restaurante", "dimario@gmail.com"}, {}, kCardTitle},
    };
    for (const auto& c : cases) {
        const std::vector<CardField> fields = ClassifyCard(Lines(c.texts, c.heights), BuiltinKeywords("por"));
        ASSERT_EQ(c.texts.size(), fields.size());
        EXPECT_EQ(c.kind, fields[0].kind) << c.texts[0] << " of " << c.texts[2];
    }
}

// The legal form ends a company's name: a speck read unsurely after it goes,
// a sure word or a longer one stays; its stop read doubled or as a comma is one.
// A small letter alone before its first word is a speck too; one within stays.
TEST(CardClassifier, CompanyEndsAtItsLegalForm) {
    const struct {
        const char* read;
        int confidenceAfter;  // of the words after the legal form
        const char* typed;
    } cases[] = {
        {"Eletrônica ADACHI Ltda. “a", 30, "Eletrônica ADACHI Ltda."},
        {"Eletrônica ADACHI Ltda. a “e", 30, "Eletrônica ADACHI Ltda."},
        {"Eletrônica ADACHI Ltda. SP", 92, "Eletrônica ADACHI Ltda. SP"},
        {"Eletrônica ADACHI Ltda. Brasil", 30, "Eletrônica ADACHI Ltda. Brasil"},
        {"Eletrônica ADACHI Ltda,", 30, "Eletrônica ADACHI Ltda."},
        {"ELETRÔNICA ADACHI LTDA.. “a", 30, "ELETRÔNICA ADACHI LTDA."},
        {"a Eletrônica ADACHI Ltda.", 30, "Eletrônica ADACHI Ltda."},
        {"Eletrônica e ADACHI Ltda.", 30, "Eletrônica e ADACHI Ltda."},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = Lines({c.read});
        for (std::size_t i = 3; i < lines[0].words.size(); ++i) lines[0].words[i].confidence = c.confidenceAfter;
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords("por"));
        ASSERT_EQ(1u, fields.size());
        EXPECT_EQ(kCardCompany, fields[0].kind) << c.read;
        EXPECT_EQ(c.typed, fields[0].Text()) << c.read;
    }
}

// A legal form names a firm beside its name, before or after it; a speck
// of a letter or two read beside a short form ("Sa i", "e Ltd") is none.
TEST(CardClassifier, LegalFormBesideAName) {
    const struct {
        const char* language;
        const char* line;
        bool firm;
    } cases[] = {
        {"por", "Acme SA", true},          {"por", "Distribuidor Brastemp ME", true}, {"eng", "HP Inc.", true},
        {"eng", "3M Co.", true},           {"rus", "ООО Ромашка", true},              {"kor", "(주)한빛", true},
        {"por", "Sa i", false},            {"por", "SA", false},                      {"eng", "e Ltd", false},
        {"eng", "Ltd Inc.", false},        {"deu", "Acme mbH", true},                 {"eng", "ACME LTD", true},
        {"por", "SHAS E BAMERVAS mE", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.firm, KindsOf({c.line}, c.language) == std::vector<CardKind>{kCardCompany}) << c.line;
}

// A company line whose kept reading began at its middle takes the words
// two other readings of its row agree on before it; one reading, readings
// that disagree, or specks tell nothing.
TEST(CardClassifier, CompanyReadBackByItsRowsReadings) {
    const struct {
        std::vector<std::string> before;  // each reading's words before the kept line's place
        const char* company;
    } cases[] = {
        {{"Eletrônica", "Eletrônica"}, "Eletrônica ADACHI Ltda."},
        {{"Eletrônica", "Eletrônica", "Fistrônica"}, "Eletrônica ADACHI Ltda."},
        {{"Eletrônica"}, "ADACHI Ltda."},
        {{"Eletrônica", "Fistrônica"}, "ADACHI Ltda."},
        {{"e", "e"}, "ADACHI Ltda."},
        // A speck read as a word before them or on the first letter.
        {{"7 Eletrônica", "aEletrônica"}, "Eletrônica ADACHI Ltda."},
        {{"4Eletronica", "qEletronica", "HEletro"}, "Eletronica ADACHI Ltda."},
        {{"4", "4"}, "ADACHI Ltda."},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = PrintedLines({{"ADACHI Ltda.", 1, 200, 30}, {"José Carlos", 3}, {"2294-9484", 4}});
        std::vector<Line> unkept;
        for (std::size_t r = 0; r < c.before.size(); ++r) {
            // Each reading reads the kept line's place its own way ("os", "AM").
            Line reading = PrintedLines({{c.before[r] + (r % 2 ? " AM" : " os"), 1, 60, 30}}).front();
            reading.words.back().box = lines[0].words.front().box;
            reading.words.back().confidence = 30 + static_cast<int>(r);
            unkept.push_back(reading);
        }
        std::string company;
        for (const CardField& f : ClassifyCard(lines, BuiltinKeywords("por"), unkept)) {
            if (f.kind == kCardCompany) company = f.Text();
        }
        EXPECT_EQ(c.company, company) << c.before.size() << " readings, the first " << c.before[0];
    }
}

// A capital read alone with a stop its row's other readings mostly read
// otherwise (without it, or as another mark) is a word of one letter, the
// stop a speck; an initial's stop most of them read stays.
TEST(CardClassifier, LoneLetterStopByItsRowsReadings) {
    const struct {
        std::vector<std::string> letter;  // each other reading's word for "E."
        const char* text;
    } cases[] = {
        {{"E", "E:", "E"}, "FLÁVIO E VALDEQUE"},
        {{"E.", "E.", "E"}, "FLÁVIO E. VALDEQUE"},
        {{"E", "E."}, "FLÁVIO E. VALDEQUE"},
        {{}, "FLÁVIO E. VALDEQUE"},
    };
    for (const auto& c : cases) {
        const std::vector<Line> lines = PrintedLines({{"FLÁVIO E. VALDEQUE", 1, 200, 30}, {"2294-9484", 4}});
        std::vector<Line> unkept{lines[0]};
        for (std::size_t r = 0; r < c.letter.size(); ++r) {
            Line reading = lines[0];
            reading.words[1].text = c.letter[r];
            reading.words[1].confidence = 40 + static_cast<int>(r);
            unkept.push_back(reading);
        }
        std::string text;
        for (const CardField& f : ClassifyCard(lines, BuiltinKeywords("por"), unkept)) {
            if (f.Text().find("VALDEQUE") != std::string::npos) text = f.Text();
        }
        EXPECT_EQ(c.text, text) << c.letter.size() << " other readings";
    }
}

// A company kept whole by a reader without its legal form's accents takes
// them as that language prints its words; the language's own reader, a
// legal form of a language without the word, or a word no listed one keep
// what they read.
TEST(CardClassifier, CompanyTakesItsLegalFormsAccents) {
    const struct {
        const char* language;
        const char* read;
        const char* typed;
    } cases[] = {
        {"eng", "Eletronica ADACHI Ltda.", "Eletrônica ADACHI Ltda."},
        {"eng", "Eletrénica ADACHI Ltda.", "Eletrônica ADACHI Ltda."},
        {"eng", "ELETRONICA ADACHI LTDA", "ELETRÔNICA ADACHI LTDA"},
        {"por", "Eletrénica ADACHI Ltda.", "Eletrénica ADACHI Ltda."},
        {"eng", "Eletronica ADACHI Ltd", "Eletronica ADACHI Ltd"},
        {"eng", "Eletrabica ADACHI Ltda.", "Eletrabica ADACHI Ltda."},
    };
    for (const auto& c : cases) {
        std::string company;
        for (const CardField& f : ClassifyCard(Lines({c.read, "Av. Itaquera, 3006 - SP"}), BuiltinKeywords(c.language))) {
            if (f.kind == kCardCompany) company = f.Text();
        }
        EXPECT_EQ(c.typed, company) << c.language << " " << c.read;
    }
}

// A company line no reading of which was kept, or only a piece of it: two
// readings end in one legal form and two read each word before it alike.
// Its words as most readings read them; read by a reader without the
// language's accents, as the language prints them. A legal form read once,
// a word no second reading confirms, or a kept line the readings do not
// hold give nothing.
TEST(CardClassifier, CompanyLineFromItsUnsureReadings) {
    const struct {
        const char* language;
        std::vector<std::string> readings;  // words at the company's word places, "_" for none
        const char* kept;                   // the kept reading of its place, if any
                                            // (the readings each surer than the one before)
        const char* company;
    } cases[] = {
        {"eng", {"_Eletrénica ADACHI Ltda.", "Electronica ADACHT Ltda. ! i", "abigrenica ADACHI: _"}, "",
         "Eletrônica ADACHI Ltda."},
        {"eng", {"Pletrénica ADACHI Ltda.", "cEletrénica ADACHI Ltda."}, "_ ADACHI", "Eletrônica ADACHI Ltda."},
        {"eng", {"ELETRONICA ADACHI LTDA", "ELETRONICA ADACHI LTDA"}, "", "ELETRÔNICA ADACHI LTDA"},
        // The reader of the language reads its accents itself.
        {"por", {"Eletrénica ADACHI Ltda.", "Eletrénica ADACHI Ltda."}, "", "Eletrénica ADACHI Ltda."},
        {"eng", {"Eletrénica ADACHI Ltda.", "Eletrénica ADACHI"}, "", ""},
        {"eng", {"Xyzzy ADACHI Ltda.", "Qwert ADACHI Ltda."}, "", ""},
        {"eng", {"Pletrénica ADACHI Ltda.", "cEletrénica ADACHI Ltda."}, "Assistência", ""},
        // Most readings over the surest.
        {"eng", {"Northwind Traders Ltd", "Northwind Traders Ltd.", "Northwind Tradens Ltd"}, "Northwind",
         "Northwind Traders Ltd"},
    };
    constexpr int kSlot = 130, kHigh = 30;
    auto reading = [&](const std::string& text, int confidence) {
        Line line;
        line.textHeight = kHigh;
        line.along = 10;
        std::istringstream words(text);
        std::string w;
        for (int slot = 0; words >> w; ++slot) {
            if (w == "_") continue;
            line.words.push_back({w, {10 + slot * kSlot, 0, 10 + slot * kSlot + kSlot - 20, kHigh}, confidence});
        }
        line.box = line.words.empty() ? Box{} : line.words.front().box;
        for (const Word& word : line.words) line.box = Union(line.box, word.box);
        return line;
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = PrintedLines({{"José Carlos", 3}, {"2294-9484", 4}, {"Av. Itaquera, 3006 - SP", 5}});
        if (*c.kept) lines.insert(lines.begin(), reading(c.kept, 56));
        std::vector<Line> unkept;
        for (const std::string& r : c.readings) unkept.push_back(reading(r, 20 + static_cast<int>(unkept.size())));
        std::string company;
        for (const CardField& f : ClassifyCard(lines, BuiltinKeywords(c.language), unkept)) {
            if (f.kind == kCardCompany) company = f.Text();
        }
        EXPECT_EQ(c.company, company) << c.readings[0] << " read in " << c.language;
    }
}

// A word a letter off one legal form beside another read as printed is that
// form ("S/C Ltda."), in capitals where read so; alone, or as near two
// forms, it stays as read.
TEST(CardClassifier, SecondLegalFormReadALetterOff) {
    const struct {
        const char* read;
        const char* typed;
    } cases[] = {
        {"CEASTEC SI/C LTDA.", "CEASTEC S/C LTDA."},
        {"Ceastec Sl/c Ltda.", "Ceastec S/C Ltda."},
        {"CEASTEC SI/C", "CEASTEC SI/C"},
        {"CEASTEC S/D LTDA.", "CEASTEC S/D LTDA."},
    };
    for (const auto& c : cases) {
        const std::vector<CardField> fields = ClassifyCard(Lines({c.read}), BuiltinKeywords("por"));
        ASSERT_EQ(1u, fields.size());
        EXPECT_EQ(c.typed, fields[0].Text()) << c.read;
    }
}

// A title's word read one letter off a title word is that word where the
// recogniser was unsure, and makes a line of unknown words a title; sure
// readings, and words near none or several, stay as read. A lone quote
// mark at a title's end goes.
TEST(CardClassifier, TitleWordsReadALetterOff) {
    constexpr int kSure = 95, kUnsure = 70;
    const struct {
        const char* read;
        int confidence;
        const char* typed;
    } cases[] = {
        {"Sates Director", kUnsure, "Sales Director"},
        {"SATES DIRECTOR", kUnsure, "SALES DIRECTOR"},
        {"Senior Consiltant", kUnsure, "Senior Consultant"},
        {"Sates Director", kSure, "Sates Director"},
        {"Senior Consultant", kUnsure, "Senior Consultant"},
        {"Lead Engineer", kUnsure, "Lead Engineer"},
        {"Chief Brewer", kUnsure, "Chief Brewer"},
        {"Financial Anatyst", kUnsure, "Financial Analyst"},
        // A quote mark at one end only is a speck; a pair is printed.
        {"\u201CSenior Researcher", kSure, "Senior Researcher"},
        {"Senior Researcher\u201D", kSure, "Senior Researcher"},
        {"\u201CSenior\u201D Researcher", kSure, "\u201CSenior\u201D Researcher"},
    };
    for (const auto& c : cases) {
        const std::vector<CardField> fields = ClassifyCard(Lines({c.read}, {}, c.confidence), BuiltinKeywords("eng"));
        ASSERT_EQ(1u, fields.size()) << c.read;
        EXPECT_EQ(kCardTitle, fields[0].kind) << c.read;
        EXPECT_EQ(c.typed, fields[0].Text()) << c.read << " at " << c.confidence;
    }
}

// Capitals read as "l" in the acronyms of titles and departments; names keep theirs.
TEST(CardClassifier, AcronymsOfTitles) {
    const struct {
        const char* read;
        CardKind kind;
        const char* typed;
    } cases[] = {
        {"Cloud & Al Department", kCardTitle, "Cloud & AI Department"},
        {"Senior Engineer Il", kCardTitle, "Senior Engineer II"},
        {"Head of Al (ML) Research", kCardTitle, "Head of AI (ML) Research"},
        {"Director, lT Sales", kCardTitle, "Director, IT Sales"},
        {"Al Bennett", kCardName, "Al Bennett"},
        {"Alba Systems", kCardCompany, "Alba Systems"},
    };
    for (const auto& c : cases) Check({c.read}, {{c.kind, c.typed}});
}

// The numbers of one card share their leading groups: a group read run
// together with the next is split after the group another number has in
// that place, only when the groups before it are the same and the two then
// group their digits alike. A "$" among digits is a 5, a leading "#" a plus.
TEST(CardClassifier, NumbersSetRightByTheirSiblings) {
    const struct {
        const char* phone;
        const char* fax;
        const char* phoneTyped;
    } cases[] = {
        {"tel: +44 (0) 209876 $432", "fax: +44 (0) 20 6789 2345", "+44 (0) 20 9876 5432"},
        {"tel: 030 1234567", "fax: 030 123 4567", "030 123 4567"},
        {"tel: +44 (0) 219876 5432", "fax: +44 (0) 20 6789 2345", "+44 (0) 219876 5432"},  // another area code
        {"tel: 030 1234567", "fax: 040 123 4567", "030 1234567"},                          // another city
        {"tel: 030 1234567", "fax: 030 123 456", "030 1234567"},                           // fewer digits
        {"tel: #44 20 5708 2914", "fax: +44 20 5708 2915", "+44 20 5708 2914"},
    };
    for (const auto& c : cases) {
        const std::string fax = std::string(c.fax).substr(5);
        Check({c.phone, c.fax}, {{kCardTelephone, c.phoneTyped}, {kCardFax, fax}});
    }
}

// An area code read unsure one digit off the one a sibling number shows
// surely, by digits blur confuses, is the sibling's; a sure reading, an
// unsure sibling, or digits not so confused stay as read.
TEST(CardClassifier, AreaCodesSetRightByTheirSiblings) {
    constexpr int kSure = 96, kUnsure = 65;
    const struct {
        const char* phone;
        int areaConfidence;
        const char* mobile;  // none: no sibling
        int siblingConfidence;
        const char* phoneTyped;
    } cases[] = {
        {"Tel: 41 3241-0322", kUnsure, nullptr, kSure, "41 3241-0322"},
        {"Tel: 41 3241-0322", kUnsure, "Cel: 11 99884-8929", kSure, "11 3241-0322"},
        {"Tel: 41 3241-0322", kSure, "Cel: 11 99884-8929", kSure, "41 3241-0322"},
        {"Tel: 41 3241-0322", kUnsure, "Cel: 11 99884-8929", kUnsure, "41 3241-0322"},
        {"Tel: 21 3241-0322", kUnsure, "Cel: 11 99884-8929", kSure, "21 3241-0322"},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = Lines(c.mobile ? std::vector<std::string>{c.phone, c.mobile} : std::vector<std::string>{c.phone}, {}, kSure);
        lines[0].words[1].confidence = c.areaConfidence;
        if (c.mobile) lines[1].words[1].confidence = c.siblingConfidence;
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords("por"));
        ASSERT_FALSE(fields.empty());
        EXPECT_EQ(kCardTelephone, fields[0].kind);
        EXPECT_EQ(c.phoneTyped, fields[0].Text()) << c.phone;
    }
}

// An area code read unsure that the state the address names does not have,
// a blurred digit off one code it has, is that code; a sure reading, a code
// of the state, one a blur gives no code of it, and a card naming no state
// or two stay as read.
TEST(CardClassifier, AreaCodesSetRightByTheAddressesState) {
    constexpr int kSure = 96, kUnsure = 50;
    const struct {
        std::vector<std::string> address;
        const char* phone;
        int areaConfidence;
        const char* phoneTyped;
    } cases[] = {
        {{"Rua Pinhal, 283 - CEP 03564-040 São Paulo - SP"}, "Pabx: (41) 2134-3400", kUnsure, "(11) 2134-3400"},
        {{"Rua Pinhal, 283 - CEP 03564-040 São Paulo ~SP."}, "Tel: 71 2134-3400", kUnsure, "11 2134-3400"},
        {{"Rua Pinhal, 283 - CEP 03564-040 São Paulo - SP"}, "Pabx: (41) 2134-3400", kSure, "(41) 2134-3400"},
        {{"Rua XV de Novembro, 100 - Curitiba - PR"}, "Tel: (41) 3222-1234", kUnsure, "(41) 3222-1234"},
        {{"Rua Pinhal, 283 - CEP 03564-040 São Paulo - SP"}, "Tel: (21) 2134-3400", kUnsure, "(21) 2134-3400"},
        {{}, "Pabx: (41) 2134-3400", kUnsure, "(41) 2134-3400"},
        {{"Rua Pinhal, 283 - São Paulo - SP", "Rua XV de Novembro, 100 - Curitiba - PR"}, "Tel: (41) 3222-1234", kUnsure,
         "(41) 3222-1234"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts = c.address;
        texts.push_back(c.phone);
        std::vector<Line> lines = Lines(texts, {}, kSure);
        lines.back().words[1].confidence = c.areaConfidence;
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords("por"));
        const auto phone = std::find_if(fields.begin(), fields.end(), [](const CardField& f) { return f.kind == kCardTelephone; });
        ASSERT_NE(fields.end(), phone) << c.phone;
        EXPECT_EQ(c.phoneTyped, phone->Text()) << c.phone;
    }
}

// The lines of one block differ in their last two digits: a digit before
// them read as one blur confuses with a sibling's is the sibling's where
// another reading of the card reads it so and none reads the sibling so.
// No such reading, readings both ways, two digits off, digits not so
// confused and area codes (theirs is the rule above) stay as read.
TEST(CardClassifier, NumbersOfASiblingsBlock) {
    const struct {
        const char* phone;
        const char* fax;
        std::vector<std::string> readings;
        const char* phoneTyped;
        const char* faxTyped;
    } cases[] = {
        {"Pabx: (11) 2134-3400", "Fax: 2131-3418", {"Pabx:(11) 2131-3400» Fax: 2131-3418"}, "(11) 2131-3400", "2131-3418"},
        {"Pabx: (11) 2131-3400", "Fax: 2134-3418", {"Fax: 2131-3418"}, "(11) 2131-3400", "2131-3418"},
        {"Pabx: (11) 2134-3400", "Fax: 2131-3418", {}, "(11) 2134-3400", "2131-3418"},
        {"Pabx: (11) 2134-3400", "Fax: 2131-3418", {"Pabx: (11) 2131-3400", "Fax: 2134-3418"}, "(11) 2134-3400", "2131-3418"},
        {"Pabx: (11) 2134-8400", "Fax: 2131-3418", {"Pabx: (11) 2131-8400"}, "(11) 2134-8400", "2131-3418"},
        {"Pabx: (11) 2135-3400", "Fax: 2131-3418", {"Pabx: (11) 2131-3400"}, "(11) 2135-3400", "2131-3418"},
        {"Pabx: (41) 2131-3400", "Fax: (11) 2131-3418", {"Pabx: (11) 2131-3400"}, "(41) 2131-3400", "(11) 2131-3418"},
        {"Tel: 11 2785-4545", "Fax: 11 2783-6958", {"Tel: 11 2783-4545"}, "11 2785-4545", "11 2783-6958"},
    };
    for (const auto& c : cases) {
        const std::vector<CardField> fields = ClassifyCard(Lines({c.phone, c.fax}), BuiltinKeywords("por"), Lines(c.readings));
        ASSERT_EQ(2u, fields.size()) << c.phone;
        EXPECT_EQ(c.phoneTyped, fields[0].Text()) << c.phone << " / " << c.fax;
        EXPECT_EQ(c.faxTyped, fields[1].Text()) << c.phone << " / " << c.fax;
    }
}

// The card's name and company set right small print the recogniser misread:
// an address that is not well-formed, or letters read as others where the
// recogniser was unsure. Every other reading is an address as printed:
// nicknames, initials, digits, hyphens, subdomains and other domains stay,
// sure or not.
TEST(CardClassifier, AddressesMendedByTheNameAndTheCompany) {
    constexpr int kSure = 92, kUnsure = 40;
    const struct {
        const char* read;
        int confidence;
        const char* typed;
    } cases[] = {
        // Addresses as printed.
        {"tom.whitfield@nordwind.com", kUnsure, "tom.whitfield@nordwind.com"},
        {"tom.whitfield@nordwind.com", kSure, "tom.whitfield@nordwind.com"},
        {"thom.whitfield@nordwind.com", kUnsure, "thom.whitfield@nordwind.com"},
        {"thomas.whitfield@nordwind.com", kUnsure, "thomas.whitfield@nordwind.com"},
        {"t.whitfield@nordwind.com", kUnsure, "t.whitfield@nordwind.com"},
        {"tw@nordwind.com", kUnsure, "tw@nordwind.com"},
        {"twhitfield@nordwind.com", kUnsure, "twhitfield@nordwind.com"},
        {"whitfield.tom@nordwind.com", kUnsure, "whitfield.tom@nordwind.com"},
        {"thomas.whitfield2@nordwind.com", kUnsure, "thomas.whitfield2@nordwind.com"},
        {"t-whitfield@nordwind.com", kUnsure, "t-whitfield@nordwind.com"},
        {"tom-whitfield@nordwind.com", kSure, "tom-whitfield@nordwind.com"},
        {"thomas_whitfield@nordwind.com", kUnsure, "thomas_whitfield@nordwind.com"},
        {"Thomas.Whitfield@nordwind.com", kUnsure, "Thomas.Whitfield@nordwind.com"},
        {"THOMAS.WHITFIELD@nordwind.com", kUnsure, "THOMAS.WHITFIELD@nordwind.com"},
        {"tom.whitfield@uk.nordwind.com", kUnsure, "tom.whitfield@uk.nordwind.com"},
        {"tom.whitfield@nordwind.co.uk", kUnsure, "tom.whitfield@nordwind.co.uk"},
        {"tom.whitfield@nordwinds.com", kUnsure, "tom.whitfield@nordwinds.com"},
        {"tom.whitfield@nordwind-systems.com", kUnsure, "tom.whitfield@nordwind-systems.com"},
        {"thomas.whitfield@nordwindco.uk", kSure, "thomas.whitfield@nordwindco.uk"},
        {"thomas.whitfie1d@nordwind.com", kSure, "thomas.whitfie1d@nordwind.com"},
        {"info@nordwind.com", kUnsure, "info@nordwind.com"},
        {"sales@nordwindsystems.com", kUnsure, "sales@nordwindsystems.com"},
        {"www.nordwinds.com", kUnsure, "www.nordwinds.com"},
        {"www.nordwind-systems.co.uk", kUnsure, "www.nordwind-systems.co.uk"},
        {"http://research.nordwind.com/~tom", kUnsure, "http://research.nordwind.com/~tom"},
        {"http://ww.nordwind.com/", kSure, "http://ww.nordwind.com/"},
        // Not well-formed, but its small letters are no form's: no letter of them is dropped.
        {"th.whitfield.@nordwind.com", kUnsure, "th.whitfield.@nordwind.com"},
        {"tom..whitfield@nordwind.com", kUnsure, "tom..whitfield@nordwind.com"},
        // Misreadings set right.
        {"thomas.whitfie1d@nordwind.com", kUnsure, "thomas.whitfield@nordwind.com"},
        {"t.whitfieid@nordwind.com", kUnsure, "t.whitfield@nordwind.com"},
        {"6.whitfield@nordwind.com", kUnsure, "t.whitfield@nordwind.com"},
        {"thornas.whitfield@nordwind.com", kUnsure, "thomas.whitfield@nordwind.com"},
        {"thomas.whitfield@nordvvind.com", kUnsure, "thomas.whitfield@nordwind.com"},
        {"thomas.whitfield@nordwindco.uk", kUnsure, "thomas.whitfield@nordwind.co.uk"},
        {"thomas..whitfield@nordwind.com", kSure, "thomas.whitfield@nordwind.com"},
        {".whitfield@nordwind.com", kSure, "t.whitfield@nordwind.com"},
        {"thomas.whitfieldG@nordwind.com", kUnsure, "thomas.whitfield@nordwind.com"},
        {"thomas.Whitfield@nordwind.com", kUnsure, "thomas.whitfield@nordwind.com"},
        {"thomas.whitfield@nordwind.Com", kSure, "thomas.whitfield@nordwind.com"},
        {"www.n0rdwind.com", kUnsure, "www.nordwind.com"},
        {"https://www.nordwind.Com/", kSure, "https://www.nordwind.com/"},
        {"https:/Avww.nordwind.com/", kSure, "https://www.nordwind.com/"},
        // One half read as the card's own: the other is set right at up to a third of its letters.
        {"thcmas.whltfie1d@nordwind.com", kUnsure, "thomas.whitfield@nordwind.com"},
        {"t.whitfield@n0rdw1ndsystenns.com", kUnsure, "t.whitfield@nordwindsystems.com"},
        {"thcmas.whltfie1d@nordwind.com", kSure, "thcmas.whltfie1d@nordwind.com"},
        {"thcmas.whltfie1d@example.com", kUnsure, "thcmas.whltfie1d@example.com"},
        {"info@n0rdw1ndsystenns.com", kUnsure, "info@n0rdw1ndsystenns.com"},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = Lines({"Dr. Thomas Whitfield", "Nordwind Systems Ltd", c.read}, {30, 20, 12});
        lines[2].words[0].confidence = c.confidence;
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords("eng"));
        ASSERT_EQ(3u, fields.size()) << c.read;
        EXPECT_EQ(c.typed, fields[2].Text()) << c.read << " at " << c.confidence;
    }
}

// A doubled letter of the name blurred into one is set right the same way.
TEST(CardClassifier, AddressesMendedWhereADoubledLetterBlurred) {
    for (const auto& [confidence, typed] : {std::pair{40, "simon.ellis@clearview.org"}, std::pair{92, "simon.elis@clearview.org"}}) {
        std::vector<Line> lines = Lines({"Simon Ellis", "Clearview Systems Ltd", "simon.elis@clearview.org"}, {30, 20, 12});
        lines[2].words[0].confidence = confidence;
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords("eng"));
        ASSERT_EQ(3u, fields.size());
        EXPECT_EQ(typed, fields[2].Text()) << confidence;
    }
}

// A card's e-mail and web address vouch for each other's host when one of
// them is the company's word with a usual ending: the other, read unsure, is
// set right by letters read as others, or a stop lost or read as a letter.
TEST(CardClassifier, AddressesMendedByTheirSibling) {
    const struct {
        const char* email;
        const char* web;
        int webConfidence;
        const char* emailTyped;
        const char* webTyped;
    } cases[] = {
        {"tom.whitfield@nordwind.co.uk", "www.ferdwimd.to.uk", 30, "tom.whitfield@nordwind.co.uk", "www.nordwind.co.uk"},
        {"tom.whitfield@nordwind.cam", "www.nordwind.com", 30, "tom.whitfield@nordwind.com", "www.nordwind.com"},
        // Read sure, a host is as printed.
        {"tom.whitfield@nordwind.co.uk", "www.ferdwimd.to.uk", 92, "tom.whitfield@nordwind.co.uk", "www.ferdwimd.to.uk"},
        // The company's second address, and a host of no company word.
        {"tom.whitfield@nordwind.com", "www.nordwind.org", 30, "tom.whitfield@nordwind.com", "www.nordwind.org"},
        {"tom.whitfield@nordwind.com", "www.example.com", 30, "tom.whitfield@nordwind.com", "www.example.com"},
        // Neither is the card's own: nothing is set right.
        {"tom.whitfield@nordwind.cam", "www.nordwind.cam", 30, "tom.whitfield@nordwind.cam", "www.nordwind.cam"},
        // A stop lost or read as a letter, under a country's ending too;
        // read sure, as printed.
        {"tom.whitfield@nordwind.com.br", "www.nordwindrcom.br", 30, "tom.whitfield@nordwind.com.br", "www.nordwind.com.br"},
        {"tom.whitfield@nordwind.com.br", "www.nordwindcom.br", 30, "tom.whitfield@nordwind.com.br", "www.nordwind.com.br"},
        {"tom.whitfield@nordwind.com.br", "www.nordwindrcom.br", 92, "tom.whitfield@nordwind.com.br", "www.nordwindrcom.br"},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = Lines({"Thomas Whitfield", "Nordwind Systems Ltd", c.email, c.web}, {30, 20, 12, 12});
        lines[2].words[0].confidence = 60;
        lines[3].words[0].confidence = c.webConfidence;
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords("eng"));
        ASSERT_EQ(4u, fields.size()) << c.web;
        EXPECT_EQ(c.emailTyped, fields[2].Text()) << c.email;
        EXPECT_EQ(c.webTyped, fields[3].Text()) << c.web;
    }
}

// An e-mail read wrong in both halves is the person's address only when it
// is not well-formed and lies near it; a well-formed one is an address as
// printed, and one whose host is the company's keeps its own name.
TEST(CardClassifier, EmailsReadWrongInBothHalves) {
    const struct {
        const char* read;
        const char* typed;
    } cases[] = {
        {"thems..whitfeld@enartwind.org", "thomas.whitfield@nordwind.org"},
        {"thems.whitfeld@enartwind.org", "thems.whitfeld@enartwind.org"},
        {"tom.whitfield@nordwind-systems.com", "tom.whitfield@nordwind-systems.com"},
        {"tom.w@nordwind.org", "tom.w@nordwind.org"},
        {"(tom.whitfield@nordwind-systems.com)", "(tom.whitfield@nordwind-systems.com)"},
        {"tom.WhitField@nordwind-systems.com", "tom.WhitField@nordwind-systems.com"},
        {"info@enartwind.org", "info@enartwind.org"},
    };
    for (const auto& c : cases) {
        const std::vector<CardField> fields = ClassifyCard(
            Lines({"Thomas Whitfield", "Nordwind Systems Ltd", c.read}, {30, 20, 12}, 30), BuiltinKeywords("eng"));
        ASSERT_EQ(3u, fields.size()) << c.read;
        EXPECT_EQ(c.typed, fields[2].Text()) << c.read;
    }
}

// A mailbox read unsure with a letter small print confuses is the word the
// card prints surely elsewhere; a sure reading, an unsure printed word, or
// letters not so confused leave it as read.
TEST(CardClassifier, MailboxesSetRightByTheCardsWords) {
    constexpr int kSure = 96, kUnsure = 47;
    const struct {
        const char* nickname;
        int nicknameConfidence;
        const char* email;
        int emailConfidence;
        const char* typed;
    } cases[] = {
        {"(Guina)", kSure, "quina@tabeliao.not.br", kUnsure, "guina@tabeliao.not.br"},
        {"Paulo", kSure, "pau1o@loja.com.br", kUnsure, "paulo@loja.com.br"},
        {"(Guina)", kSure, "quina@tabeliao.not.br", kSure, "quina@tabeliao.not.br"},
        {"(Guina)", kUnsure, "quina@tabeliao.not.br", kUnsure, "quina@tabeliao.not.br"},
        {"(Gina)", kSure, "tina@loja.com.br", kUnsure, "tina@loja.com.br"},
        {"Guina", kSure, "quinas@loja.com.br", kUnsure, "quinas@loja.com.br"},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = Lines({c.nickname, "Aguinaldo Righetti", c.email}, {}, kSure);
        lines[0].words[0].confidence = c.nicknameConfidence;
        lines[2].words[0].confidence = c.emailConfidence;
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords("por"));
        const auto email = std::find_if(fields.begin(), fields.end(), [](const CardField& f) { return f.kind == kCardEmail; });
        ASSERT_NE(fields.end(), email) << c.email;
        EXPECT_EQ(c.typed, email->Text()) << c.nickname << " " << c.email;
    }
}

// A name's shortened last word read without its stop takes the stop a
// surer reading of it reads; a less sure one, a reading elsewhere or a
// longer word leave it as read.
TEST(CardClassifier, NameStopsByTheirReadings) {
    const struct {
        const char* name;
        int lastConfidence;
        const char* other;  // another reading of the name's place
        int otherConfidence;
        int shift;  // of the other reading, in the words' heights
        const char* typed;
    } cases[] = {
        {"Aguinaldo M. Righetti Jr", 72, "Aquinaldo M. Righetti Jr.", 94, 0, "Aguinaldo M. Righetti Jr."},
        {"Aguinaldo M. Righetti Jr", 72, "Aquinaldo M. Righetti Jr.", 60, 0, "Aguinaldo M. Righetti Jr"},
        {"Aguinaldo M. Righetti Jr", 72, "Aquinaldo M. Righetti Jr.", 94, 3, "Aguinaldo M. Righetti Jr"},
        {"Aguinaldo Righetti", 72, "Aguinaldo Righetti.", 94, 0, "Aguinaldo Righetti"},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = Lines({"Cartório Notarial", c.name, "guina@tabeliao.not.br"}, {20, 26, 20}, 96);
        lines[1].words.back().confidence = c.lastConfidence;
        std::vector<Line> other = Lines({"Cartório Notarial", c.other}, {20, 26}, c.otherConfidence);
        for (Word& w : other[1].words) w.box.top += c.shift * 26, w.box.bottom += c.shift * 26;
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords("por"), {other[1]});
        const auto name = std::find_if(fields.begin(), fields.end(), [](const CardField& f) { return f.kind == kCardName; });
        ASSERT_NE(fields.end(), name) << c.name;
        EXPECT_EQ(c.typed, name->Text()) << c.other;
    }
}

// A name's word read unsure that holds, one letter small print confuses
// off, a word the card prints surely or its mailbox takes that letter; a
// sure reading, or a card printing no such word, leaves it as read.
TEST(CardClassifier, NameWordsSetRightByTheCardsWords) {
    constexpr int kSure = 96, kUnsure = 70;
    const struct {
        const char* nickname;
        const char* name;
        int nameConfidence;
        const char* email;
        const char* typed;
    } cases[] = {
        {"(Guina)", "Aquinaldo Righetti", kUnsure, "guina@tabeliao.not.br", "Aguinaldo Righetti"},
        {"Cartório", "Aquinaldo Righetti", kUnsure, "guina@tabeliao.not.br", "Aguinaldo Righetti"},
        {"(Guina)", "Aquinaldo Righetti", kSure, "guina@tabeliao.not.br", "Aquinaldo Righetti"},
        {"Cartório", "Pedro Aquino", kUnsure, "pedro@loja.com.br", "Pedro Aquino"},
    };
    for (const auto& c : cases) {
        std::vector<Line> lines = Lines({c.nickname, c.name, c.email}, {}, kSure);
        lines[1].words[0].confidence = c.nameConfidence;
        lines[1].words[1].confidence = c.nameConfidence;
        const std::vector<CardField> fields = ClassifyCard(lines, BuiltinKeywords("eng"));
        const auto name = std::find_if(fields.begin(), fields.end(), [](const CardField& f) { return f.kind == kCardName; });
        ASSERT_NE(fields.end(), name) << c.name;
        EXPECT_EQ(c.typed, name->Text()) << c.nickname << " " << c.name;
    }
}

// A card whose e-mail is at a host of its own and that shows no web address
// gets "www." and that host from an unsure reading within a quarter of its
// letters, specks before it aside, or from two readings of one line within a
// third; not from a big mail host's, a reading farther off, or beside a web
// address already read.
TEST(CardClassifier, WebAddressFromUnsureReadingsByTheEmailsHost) {
    const struct {
        std::vector<std::string> lines;
        std::vector<std::string> unsure;  // readings of one line
        const char* web;                  // none: no web field
    } cases[] = {
        {{"Altair Miranda", "altair@microvida.com.br"}, {"wwwimicnovidacon Br"}, "www.microvida.com.br"},
        {{"Altair Miranda", "altair@microvida.com.br"}, {".wwwimicnovidacon Br"}, "www.microvida.com.br"},
        {{"Altair Miranda", "altair@gmail.com"}, {"wwwigmail.com"}, nullptr},
        {{"Altair Miranda", "altair@microvida.com.br"}, {"wwwimicnoyidaycom Drs"}, nullptr},
        {{"Altair Miranda", "altair@microvida.com.br", "www.microvida.net"}, {"wwwimicnovidacon Br"}, "www.microvida.net"},
        // Six letters off: alone no, agreed with by another reading yes.
        {{"Altair Miranda", "altair@microvida.com.br"}, {"wwwwimicnovidarcom Bry"}, nullptr},
        {{"Altair Miranda", "altair@microvida.com.br"}, {"wwwwimicnovidarcom Bry", "wwiwimicroyvidarcom Bry"},
         "www.microvida.com.br"},
        {{"Altair Miranda", "altair@microvida.com.br"}, {"wwwimicnoyidaycom Drs", "wwwimicnoyidaycom Dry"}, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<Line> unkept;
        for (const std::string& r : c.unsure) unkept.push_back(Lines({r}, {}, 40).front());
        const std::vector<CardField> fields = ClassifyCard(Lines(c.lines), BuiltinKeywords("por"), unkept);
        std::vector<std::string> webs;
        for (const CardField& f : fields) {
            if (f.kind == kCardWeb) webs.push_back(f.Text());
        }
        EXPECT_EQ(c.web ? std::vector<std::string>{c.web} : std::vector<std::string>{}, webs)
            << c.lines[1] << " " << c.unsure.front();
    }
}

// Small print too blurred to keep gives an address only when it is near one
// made of the card's name and company (within a quarter of its letters, or
// a third where nothing came that near), and nearer to it than to any other.
TEST(CardClassifier, AddressesFromUnsureReadings) {
    const struct {
        const char* unsure;
        CardKind kind;  // kCardUnknown: no address given
        const char* address;
    } cases[] = {
        {"nnna moreaugbiuestone.co.gk", kCardEmail, "anna.moreau@bluestone.co.uk"},
        {"annn moreaugbiuestcne.ca.gh", kCardEmail, "anna.moreau@bluestone.co.uk"},  // within a third
        {"wvw biuestone org", kCardWeb, "www.bluestone.org"},
        {"https //wwe bluestone.cam/", kCardWeb, "https://www.bluestone.com/"},
        {"https //wwe bluestone.corn/", kCardUnknown, ""},  // "corn" as near "com" as "org"
        // As near the address under http as under https: the scheme read tells.
        {"https Uwew bluestone net)", kCardWeb, "https://www.bluestone.net/"},
        {"htp Uwew bluestone net)", kCardWeb, "http://www.bluestone.net/"},
        // A scheme and "www." read half wrong cost a few letters; read worse, they count whole.
        {"https jer biuertone net!", kCardWeb, "https://www.bluestone.net/"},
        {"Nips (wwe biuertone net!", kCardUnknown, ""},
        {"thems moreou@bluestone.co.uk", kCardUnknown, ""},  // the first name not read
        {"info@bluest0ne.com", kCardUnknown, ""},   // not the person's name: never made up
        {"Senior Consultant", kCardUnknown, ""},
        {"a.moreau@bluestone.ci", kCardUnknown, ""},  // as near .co as .de, .eu, ...
        {"anna.rnoreau@bluestone.org", kCardEmail, "anna.moreau@bluestone.org"},
        {"ann.moreau@bluestone.org", kCardUnknown, ""},  // well-formed: a letter less is no misreading
        // As near "a.moreau" as "amoreau" at one host: the usual form stands.
        {"aomoreau(hbiuestone.org", kCardEmail, "a.moreau@bluestone.org"},
    };
    const std::vector<Line> kept = Lines({"Dr. Anna Moreau", "Bluestone Systems Inc."}, {30, 20});
    for (const auto& c : cases) {
        std::vector<Line> unsure = Lines({c.unsure}, {}, 30);
        unsure[0].box.top += 200;  // below the kept lines
        unsure[0].box.bottom += 200;
        const std::vector<CardField> fields = ClassifyCard(kept, BuiltinKeywords("eng"), unsure);
        const bool given = fields.size() == 3;
        EXPECT_EQ(c.kind != kCardUnknown, given) << c.unsure;
        if (!given) continue;
        EXPECT_EQ(c.kind, fields[2].kind) << c.unsure;
        EXPECT_EQ(c.address, fields[2].Text()) << c.unsure;
    }
}

// A card's missing address may end as its other address is read, with a
// country's ending ("com.br"), beside the usual ones: a reading that ends so
// is far from those; a speck's ending ("tinta") is no country's.
TEST(CardClassifier, AddressFromUnsureReadingsWithTheCardsOwnEnding) {
    const struct {
        const char* email;
        const char* web;
    } cases[] = {
        {"anna.moreau@bluestone.com.br", "www.bluestone.com.br"},
        {"anna.moreau@bluestone.com", ""},
        {"anna.moreau@bluestone.tinta", ""},
    };
    for (const auto& c : cases) {
        const std::vector<Line> kept = Lines({"Dr. Anna Moreau", "Bluestone Systems Inc.", c.email}, {30, 20, 20});
        std::vector<Line> unsure = Lines({"wvw biuestone corn br"}, {}, 30);
        unsure[0].box.top += 200;
        unsure[0].box.bottom += 200;
        std::string web;
        for (const CardField& f : ClassifyCard(kept, BuiltinKeywords("eng"), unsure)) {
            if (f.kind == kCardWeb) web = f.Text();
        }
        EXPECT_EQ(c.web, web) << c.email;
    }
}

// The recogniser's other choices at the letters of an unsure reading count
// as read there: a reading too far from the address as it stands is near it
// with them, and choices of other letters change nothing.
TEST(CardClassifier, AddressesFromUnsureReadingsWithTheRecognisersOtherChoices) {
    const std::vector<Line> kept = Lines({"Dr. Anna Moreau", "Bluestone Systems Inc."}, {30, 20});
    for (const bool right : {false, true}) {
        std::vector<Line> unsure = Lines({"enne mcreeu@bivestene.erq"}, {}, 30);
        unsure[0].box.top += 200;
        unsure[0].box.bottom += 200;
        // Per byte of each word: where it was read wrong, the letter printed
        // (or another one) among the choices.
        auto choices = [&](const std::string& read, const std::string& printed) {
            std::vector<std::string> others(read.size());
            for (std::size_t i = 0; i < read.size(); ++i) {
                if (read[i] != printed[i]) others[i] = right ? std::string(1, printed[i]) : std::string("x");
            }
            return others;
        };
        unsure[0].words[0].others = choices("enne", "anna");
        unsure[0].words[1].others = choices("mcreeu@bivestene.erq", "moreau@bluestone.org");
        const std::vector<CardField> fields = ClassifyCard(kept, BuiltinKeywords("eng"), unsure);
        ASSERT_EQ(right ? 3u : 2u, fields.size()) << right;
        if (right) {
            EXPECT_EQ(kCardEmail, fields[2].kind);
            EXPECT_EQ("anna.moreau@bluestone.org", fields[2].Text());
        }
    }
}

// The field kept of the address's line (a word it was sure of) becomes the
// address; a line the card read well, or an address already read, stays.
TEST(CardClassifier, AddressFromUnsureReadingTakesItsLinesField) {
    std::vector<Line> kept = Lines({"Dr. Anna Moreau", "Bluestone Systems Inc.", "nnna", "Senior Consultant"}, {30, 20, 12, 12});
    std::vector<Line> unsure = Lines({"nnna moreaugbiuestone.co.gk"}, {}, 30);
    unsure[0].box.top = kept[2].box.top;
    unsure[0].box.bottom = kept[2].box.bottom + 6;  // reaching a little into the next line
    std::vector<CardField> fields = ClassifyCard(kept, BuiltinKeywords("eng"), unsure);
    ASSERT_EQ(4u, fields.size());
    EXPECT_EQ(kCardEmail, fields[2].kind);
    EXPECT_EQ("anna.moreau@bluestone.co.uk", fields[2].Text());
    EXPECT_EQ("Senior Consultant", fields[3].Text());

    kept = Lines({"Dr. Anna Moreau", "Bluestone Systems Inc.", "anna@bluestone.co.uk"}, {30, 20, 12});
    unsure[0].box.top = 200;
    unsure[0].box.bottom = 212;
    fields = ClassifyCard(kept, BuiltinKeywords("eng"), unsure);
    ASSERT_EQ(3u, fields.size());
    EXPECT_EQ("anna@bluestone.co.uk", fields[2].Text());

    // A web address kept of the line's surer words but not well-formed
    // gives way to the address its whole reading is near.
    kept = Lines({"Dr. Anna Moreau", "Bluestone Systems Inc.", "httpsCO.uk/"}, {30, 20, 12});
    unsure = Lines({"https Awww Bluestone. CO. uk/"}, {}, 10);
    unsure[0].box.top = kept[2].box.top;
    unsure[0].box.bottom = kept[2].box.bottom;
    fields = ClassifyCard(kept, BuiltinKeywords("eng"), unsure);
    ASSERT_EQ(3u, fields.size());
    EXPECT_EQ(kCardWeb, fields[2].kind);
    EXPECT_EQ("https://www.bluestone.co.uk/", fields[2].Text());
}

TEST(CardClassifier, StatesAreNotLegalForms) {
    Check({"148 Queen Avenue", "Denver, CO 80202"}, {{kCardAddress, "148 Queen Avenue"}, {kCardUnknown, "Denver, CO 80202"}});
    Check({"Smith & Co."}, {{kCardCompany, "Smith & Co."}});
}

// A capital I read as a small l: in a line of capitalised words, or before
// a consonant no word begins with after an l; not before a vowel, "h", "j",
// "l" or "y".
TEST(CardClassifier, CapitalIInTitleCaseLines) {
    Check({"lronbridge Partners LLP"}, {{kCardCompany, "Ironbridge Partners LLP"}});
    Check({"Head of lnnovation"}, {{kCardTitle, "Head of Innovation"}});
    Check({"Head of legal", "lronbridge"}, {{kCardTitle, "Head of legal"}, {kCardUnknown, "Ironbridge"}});
    Check({"Acme lnc."}, {{kCardCompany, "Acme Inc."}});
    Check({"Head of llama farms"}, {{kCardTitle, "Head of llama farms"}});
}

TEST(CardClassifier, NameIsTheTallestCapitalisedLine) {
    Check({"Anna Berg", "Jonas Berg", "Head of Sales"},
          {{kCardUnknown, "Anna Berg"}, {kCardName, "Jonas Berg"}, {kCardTitle, "Head of Sales"}}, {18, 26, 30});
    Check({"Anna Berg 2"}, {{kCardUnknown, "Anna Berg 2"}});
}

TEST(CardClassifier, LanguagesHaveTheirOwnWords) {
    Check({"Telefon: 089 123456", "Müller GmbH", "Leopoldstraße 12", "80802 München"},
          {{kCardTelephone, "089 123456"}, {kCardCompany, "Müller GmbH"}, {kCardAddress, "Leopoldstraße 12"},
           {kCardAddress, "80802 München"}},
          {}, "deu");
    Check({"Тел: +7 495 123 45 67", "ООО Ромашка"}, {{kCardTelephone, "+7 495 123 45 67"}, {kCardCompany, "ООО Ромашка"}},
          {}, "rus");
}

TEST(CardClassifier, KeywordFileRoundTrip) {
    const CardKeywords k = BuiltinKeywords("fra");
    const CardKeywords back = KeywordsFromText(KeywordsToText(k));
    EXPECT_EQ(k.telephone, back.telephone);
    EXPECT_EQ(k.companySuffixes, back.companySuffixes);
    EXPECT_EQ(k.streetWords, back.streetWords);
    EXPECT_EQ(k.tradeEndings, back.tradeEndings);
    EXPECT_EQ(k.postcodeWords, back.postcodeWords);
    const CardKeywords por = BuiltinKeywords("por");
    EXPECT_EQ(por.addressAccents, KeywordsFromText(KeywordsToText(por)).addressAccents);
}

TEST(CardClassifier, AtMostOneHundredFields) {
    std::vector<std::string> many(130, "word");
    EXPECT_EQ(kMaxCardFields, ClassifyCard(Lines(many), BuiltinKeywords("eng")).size());
}

}  // namespace

// Korean cards: labels with ASCII or full-width colons, the legal form glued
// to the company, place words of an address, titles and departments, a name
// of Hangul syllables, and a mobile told by its number alone.
TEST(CardClassifierKorean, TypesAKoreanCard) {
    Check({"김민준", "과장", "기술영업팀", "(주)푸른바다시스템", "전화: 02-555-1234", "팩스：02-555-1235",
           "H.P 010-1234-5678", "이메일: minjun.kim@purunbada.co.kr", "홈페이지 www.purunbada.co.kr",
           "주소: 서울시 강남구 테헤란로 123", "주식회사 한빛"},
          {{kCardName, "김민준"},
           {kCardTitle, "과장"},
           {kCardTitle, "기술영업팀"},
           {kCardCompany, "(주)푸른바다시스템"},
           {kCardTelephone, "02-555-1234"},
           {kCardFax, "02-555-1235"},
           {kCardMobile, "010-1234-5678"},
           {kCardEmail, "minjun.kim@purunbada.co.kr"},
           {kCardWeb, "www.purunbada.co.kr"},
           {kCardAddress, "서울시 강남구 테헤란로 123"},
           {kCardCompany, "주식회사 한빛"}},
          {40, 20, 20, 24, 18, 18, 18, 18, 18, 18, 18}, "kor");
    // Without labels a Korean mobile is told by its number.
    Check({"이서연", "02-555-1234", "010-9876-5432"},
          {{kCardName, "이서연"}, {kCardTelephone, "02-555-1234"}, {kCardMobile, "010-9876-5432"}}, {30, 18, 18}, "kor");
    Check({"이서연", "02-555-1234", "01698765432"},
          {{kCardName, "이서연"}, {kCardTelephone, "02-555-1234"}, {kCardMobile, "01698765432"}}, {30, 18, 18}, "kor");
}

// The recogniser reads Korean a syllable or two at a time: pieces without a
// blank between them are one word again, before labels and names are sought.
TEST(CardClassifierKorean, PiecesWithoutBlanksAreOneWord) {
    Line name;
    name.textHeight = 40;
    name.words = {{"김", {0, 0, 40, 40}, 90, true}, {"민준", {40, 0, 120, 40}, 90, false}};
    Line phone;
    phone.textHeight = 20;
    phone.words = {{"휴대", {0, 60, 40, 80}, 90, true}, {"폰:", {40, 60, 60, 80}, 90, false},
                   {"010-1234-5678", {70, 60, 200, 80}, 90, true}};
    phone.across = 60;
    const std::vector<CardField> fields = ClassifyCard({name, phone}, BuiltinKeywords("kor"));
    ASSERT_EQ(2u, fields.size());
    EXPECT_EQ(kCardName, fields[0].kind);
    EXPECT_EQ("김민준", fields[0].Text());
    EXPECT_EQ(kCardMobile, fields[1].kind);
    EXPECT_EQ("010-1234-5678", fields[1].Text());
}
