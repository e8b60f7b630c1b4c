// The card reader's passes, in the order ClassifyCard runs them, and the
// records they hand on: a line's labelled segments, then the card's
// fields with the line each came from, typed and mended pass by pass.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "CardClassifier.h"
#include "OcrLine.h"

namespace plat::ocr::card {

// A run of a line's words and the label before it, if any.
struct Segment {
    std::optional<CardKind> label;
    // A second number kind a slash joins to the label ("Tel/Fax"): the
    // number serves both.
    std::optional<CardKind> alsoLabel;
    std::vector<Word> words;
};

// The card's fields so far, in reading order, and the line each came from.
struct CardReading {
    std::vector<CardField> fields;
    std::vector<const Line*> lineOf;

    bool Has(CardKind kind) const;
};

// Where a line lies in the squared picture: across the lines, and from
// where to where along them. The longer side of its box is its length, so
// a card turned a quarter measures the same.
struct Place {
    double across, start, end;
    double Middle() const { return (start + end) / 2; }
};

inline Place PlaceOf(const Line& line) {
    const double length = std::max(line.box.Width(), line.box.Height());
    return {line.across, line.along, line.along + length};
}

// Whether `b` lies where `a` does, as another reading of the same line:
// this close across and along, in `a`'s letter heights.
inline bool SamePlace(const Line& a, const Line& b) {
    constexpr double kSameLineAcross = 0.5;
    constexpr double kSameLineStart = 1.0;
    const double h = std::max(a.textHeight, 1);
    return std::fabs(a.across - b.across) < kSameLineAcross * h && std::fabs(a.along - b.along) < kSameLineStart * h;
}

// 0. The card read with the words of the countries its text shows too (a
// host's country ending, a postcode's shape, a country code): a Brazilian
// card's labels are Portuguese whatever languages the reader was given;
// and the words of a language only whose legal form or number label the
// card prints, its countries' plans after the reader's own; and, where
// none of the reader's plans prints the card's numbers, those of the one
// country that prints them all as its own; and the words of a language
// only whose countries have the state an address line ends in.
CardKeywords WithWordsOfShownCountries(const std::vector<Line>& lines, const CardKeywords& k);

// 0b. A company line the recogniser read unsurely, so that no reading of
// it was kept or only a piece ("ADACHI" of "Eletrônica ADACHI Ltda."): two
// of its readings end in one legal form and each word before it is read
// alike by two. Its words as most readings read them, or as the legal
// form's language prints them with accents a reader without them read
// otherwise ("Eletrénica"), each the base reading's own word read alike.
// A line kept with a legal form is taken, with the words before its first
// that two readings of its row agree on where it was kept from its middle
// ("ADACHI Ltda." of "Eletrônica ADACHI Ltda.").
std::vector<Line> CompanyLineFromReadings(const std::vector<Line>& lines, const std::vector<Line>& unkept,
                                          const CardKeywords& given);

// 0c. A company's words as its legal form's language prints them, where
// that language's accents are ones the reader lacks and read plain or as
// another vowel ("Eletronica ADACHI Ltda." for "Eletrônica ADACHI Ltda.").
void CompanyAccentsByLegalForm(std::vector<CardField>& fields, const CardKeywords& given);

// 1a. A line whose kept reading stopped short of its print ("Escrevente"
// of "Escrevente Autorizado."): two of its other readings, begun with its
// words at its place, agree on words of letters after them, which no other
// line holds; the last may close a bracket the line opened, and specks
// read after a word as stops count only as far as both read them. A stop
// after a long last word ends the sentence and goes. Done before 0, whose
// address lines show their country better whole.
std::vector<Line> LinesReadOn(const std::vector<Line>& lines, const std::vector<Line>& unkept);

// 1b. A capital letter read alone with a stop or a mark after it ("FLÁVIO
// E. VALDEQUE") that more of its line's other readings read without that
// mark, or with another, is a word of one letter ("E", "and"), not an
// initial: the mark was a speck, read one way or another. An initial's stop
// most readings read.
void LoneLetterStopsByReadings(std::vector<Line>& lines, const std::vector<Line>& unkept);

// 1. A line's words cut at its labels: "tel: 1 fax: 2" gives two labelled
// segments; numbers a slash parts are segments under the line's label.
std::vector<Segment> Segments(const Line& line, const CardKeywords& k);

// 2. Each segment a field, typed by its label or else by its own shape:
// addresses, numbers, company, address, title; kCardUnknown where none
// tells. At most kMaxCardFields.
CardReading TypeLines(const std::vector<Line>& lines, const CardKeywords& k);

// 3. Untyped lines right under an address belong to it; its marks set
// right, its street words apart from their names, its place words read
// with digits for letters spelt, and the accents of words (`readPlain`) a
// language prints with them that the reader's languages lack and the
// card's country shows; the marks after its last word as its other
// readings (`unkept`) agree on them.
void JoinAddressLines(CardReading& card, const CardKeywords& k, const std::vector<std::string>& readPlain,
                      const std::vector<Line>& unkept);

// 4. Bare numbers typed by the numbering plan of the card's country, the
// rest by the kinds still missing.
void TypeBareNumbers(CardReading& card, const CardKeywords& k);

// 5. A company line ends at its legal form: unsure specks after it go, its
// stop read doubled or as a comma is one ("Ltda,"); a word beside it a
// letter off one other legal form is that form ("SI/C LTDA." is "S/C LTDA.");
// a small letter alone before its capital first word goes.
void TrimAfterLegalForm(CardReading& card, const CardKeywords& k);

// 6. The company named by the e-mail or web address; true when a line so
// names it.
bool CompanyByDomain(CardReading& card, const CardKeywords& k);

// A host of the card's own e-mail and web addresses (not a mail or page
// host anyone may use): its letters, and how surely it was read, as its
// address's least sure word, or kSureHost where two addresses agree. With
// `boxes`, also the box's or page's name on a host anyone may use, which
// may be a person's (`personal`).
struct OwnHost {
    std::u32string letters;
    int surety = 0;
    bool personal = false;
};
inline constexpr int kSureHost = 100;
std::vector<OwnHost> OwnHosts(const std::vector<CardField>& fields, bool boxes = false);

// 6a. A logo read a few letters off the card's own host word is the
// company, spelt as the host and cased as read ("a icrovid" of microvida:
// "Microvida"), unless a line spells a host as it is (6 names the company
// then). Its reading holds most of the word in a run, with a speck's
// letters at most beside it, or spells it with a quarter of its letters off
// at most (two beside each other read the other way round one off); or, in two words or more, spells so the words the host begins
// with ("EDER FRIO" of liderfriorefrigeracao: "LIDER FRIO"). A mail
// box's or page's name mends a logo of two words or more so too ("LEDER
// FRIO" of liderfrio@terra.com.br). A logo read more surely than the host
// stays as read, unless it holds the whole word with a letter or two glued
// on at an end ("Microvidak": the plate's edge beside it). It may be
// read in two pieces one over the other (a big "nog" over "design"), or
// only by readings not kept (`unkept`, which must outlive `card`). Lines
// typed company by their words alone become titles.
// True when a logo was so mended.
bool LogoMendedByHost(CardReading& card, const CardKeywords& k, const std::vector<Line>& unkept);

// 7. Title words read a letter off set right; a line no word typed, so
// mended, is a title. A quote mark at one end of a title, none at the
// other, goes. Again after 9, for the lines the logo made titles.
void MendTitleWords(std::vector<CardField>& fields, const std::vector<std::string>& titleWords);

// A logo's letters are at least this much taller than the card's median line's.
inline constexpr double kLogoOverMedian = 1.6;
// Of as many lines in the logo's type as in the body's, the body's.
int MedianTextHeight(const CardReading& card);
// The type of the card's lines of words, other than these: numbers in far
// larger type and specks of a picture behind the print would raise it.
int BodyTextHeight(const CardReading& card, const std::vector<std::size_t>& apart);

// A person's name, Western or Korean and Chinese; two or three persons'
// names joined ("Guilherme e Esteves", "Smith & Jones").
bool NameShaped(const std::vector<Word>& words);
bool JoinsTwoNames(const std::vector<Word>& words);
// Short words a picture's texture or an emblem gave, none of which a
// person's name holds: one begun in a small letter, or one of two letters
// or more without a vowel read unsurely ("tag", "TES uma", "WA SN").
bool Specks(const std::vector<Word>& words);
// A line holding a word of a sentence ("para", "of", "em"): no person's
// name, and on a plate a tagline, not the firm's name.
bool HasSentenceWord(const std::vector<Word>& words);
// A line holding a word of goods or services ("Peças", "Restaurant") of the
// card's languages or any other the reader knows, with its accents or
// without: no person's name, nor a firm's on its own.
bool HoldsTradeWord(const std::vector<Word>& words, const CardKeywords& k);
// A line's letters read off no print: specks, or, on a card whose print
// reads surer, a line of words of letters only the recogniser read far from
// surely or a lone short word read unsurely (of an emblem's edge). No
// company, name or logo; other text, which no later pass names.
bool NoPrint(const CardReading& card, std::size_t i);

// 8. The name: the tallest line shaped as one (or as one whose capital was
// lost before a middle initial) and not as a trade, specks or a sentence's
// end, unless that is a wordmark in far the largest type; its index, or -1.
int NameByHeight(CardReading& card, const CardKeywords& k);

// 9. Unless the domain named the company: the logo, a short line of
// letters in far the largest type, is the company over lines typed so by
// company words only (a tagline) or by a legal form in type less than half
// the logo's (a dealer's line), which become titles; read however unsurely
// where it spells part of the card's own host ("RIO" of
// liderfriorefrigeracao). With no company line at all, also the one such
// line printed light on a dark plate and holding no sentence's word, unless
// the card's own host spells nothing of it. None where print larger and
// longer than the logo went unread: the card's own logo was lost; nor
// where the logo shares no three letters with the firm's name two of the
// card's addresses agree on ("Quis" by sonaocasa@ and /sonaocasaquemnaoquer).
void LogoAsCompany(CardReading& card, const CardKeywords& k, int name, bool byDomain, const std::vector<Line>& unkept);

// 10. With no company otherwise, two persons' names in the logo's type
// name their firm ("Smith & Jones").
void NamesAsFirm(CardReading& card, int name);

// 10b. A logo printed in pieces is one company: the pieces of its row in
// like type a word's space apart ("AUTO" | "SOCORRO"), then the one short
// line of letters in like type right above or under it, go with it in
// reading order ("Esteves" over "EsthetiCar"); two such lines begun small
// share the capital a word of the card spells before one of them ("steves"
// over "sthetiCar" by the holder's "Esteves"). Runs after the passes that
// hold a field's index.
void LogoInPieces(CardReading& card);

// 10c. The company completed by the card's own host: a word read beside or
// under it, in like type, that spells the rest of the host after the
// company's letters goes with it ("Brunau" and "Buffet" of brunaubuffet),
// as read; nothing that no line read.
void CompanyCompletedByHost(CardReading& card);

// 11. Lines whose every word ends as the language's words of a trade or a
// service do ("Direção Hidráulica"), sentences and their ends, goods a
// number's label names ("Celular e Aparelho Telefônico") and specks are no
// name: other text.
void TradeLinesAsTitles(CardReading& card, const CardKeywords& k);

}  // namespace plat::ocr::card
