// Word rules the classifier applies before and after typing a line: what
// the recogniser makes of a logo's emblem, capitals it reads as "l", and
// the numbers of one card set right by one another.
#pragma once

#include <string>
#include <vector>

#include "CardClassifier.h"
#include "OcrLine.h"

namespace plat::ocr {

// A logo's emblem beside its wordmark comes out as a letter and a sign or
// two ("B®", "©a"), or as a lone letter far wider than the letters beside
// it ("O" of a ring): such a word at either end of a line of other words is
// taken off. A sign after a word ("Name®") stays: the word has letters.
void DropEmblemWords(std::vector<Word>& words);

// In a job title or a department, a word of two to four capitals one of
// which was read as a small "l" is an acronym ("Al" -> "AI", "Il" -> "II"):
// sans-serif print draws the two alike.
void CapitalIOfAcronyms(std::vector<Word>& words);

// A pictogram before an e-mail or web address (an envelope, a globe, a
// network's logo) reads as a letter or two ("Ei facebook.com.br/..."):
// such words before a line's one address are taken off.
void DropPictogramsBeforeAddress(std::vector<Word>& words);

// A host written alone whose stops small print read as colons or semicolons
// ("shop;com:br:") is a host: the marks between its runs of letters are
// stops again, and as a country's code after a generic second level ("com",
// "net", "org") has two letters, a third read after them goes.
void MendHostStops(std::vector<Word>& words);

// A label before an e-mail, a word of its own or glued on ("E-mail:",
// "Emails" with its colon read as a letter, "EseE-mail:name@"), is no part
// of the address: it goes with what was read before it, even when its
// colon is lost, and the address's pieces are one word again.
void TakeOffMailLabel(std::vector<Word>& words, const std::vector<std::string>& labels);

// An e-mail at one of the hosts most mail goes through, read with a letter
// small print confuses ("qmail.com", "r/.com", "hotrnail.com"), a stop
// read as a dash or a colon ("terra-com.br", "bol:com.br") or a gap within
// a name read as a stop ("te.rra.com.br"), is at that host.
void MendMailHosts(std::vector<CardField>& fields);

// An e-mail's mailbox the recogniser was unsure of, read with one letter
// small print confuses, is a word the card prints surely elsewhere (a
// nickname, a name): "quina@" beside "(Guina)" is "guina@".
void MendMailboxesByCardWords(std::vector<CardField>& fields);

// A name's word the recogniser was unsure of that holds, one letter small
// print confuses off, a word the card prints surely elsewhere or its
// mailbox (a nickname, a name), is read so: "Aquinaldo" beside "(Guina)"
// and "guina@" is "Aguinaldo".
void MendNameWordsByCardWords(std::vector<CardField>& fields);

// A name ending in a shortened word ("Jr", "Sr") read without its stop,
// which a surer reading of its line reads after it, takes the stop.
void NameStopsByReadings(std::vector<CardField>& fields, const std::vector<Line>& unkept);

// A card without a web address whose e-mail is at a host of its own (no big
// mail host) prints the web address "www." and that host more often than
// not: an unsure reading of a line, beginning as it does, within a quarter
// of its letters is that address, or within a third when another reading
// of the line is too.
void WebFromUnsureReadings(std::vector<CardField>& fields, const std::vector<Line>& unkept);

// A number, an e-mail or a web address ends in a letter, a digit, a slash
// or a bracket: a stop, comma or colon after it is the sentence's, a dash
// the list's.
void TrimTrailingStops(std::vector<CardField>& fields);

// Telephone, fax and mobile numbers: a "$" among digits is a 5; and as the
// numbers of one card share their leading groups (country, trunk, area
// code), a group run together with the next one that begins with the group
// another number has in that place, the groups before it alike, is split
// after it when the two then group their digits alike; an unsure area code
// a blurred digit off a sibling's sure one is the sibling's; and a number
// of a sibling's block of lines but for a blurred digit before the last two
// takes the sibling's digit where another of the readings (`unkept`) reads
// it so and none reads the sibling with its own ("2134-3400" beside
// "2131-3418"). A country code's trunk zero and plus, and an area code,
// without the marks blur gave them.
void MendNumbersBySiblings(std::vector<CardField>& fields, const std::vector<Line>& unkept);

// A number's area code read unsure, where the card's address names a state
// whose area codes do not hold it and hold one a blurred digit off, is that
// one ("(41) 2134-3400" beside "São Paulo - SP" is "(11) 2134-3400").
void AreaCodesByAddressState(std::vector<CardField>& fields, const CardKeywords& k);

}  // namespace plat::ocr
