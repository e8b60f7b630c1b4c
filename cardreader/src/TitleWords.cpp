#include "CardPasses.h"

#include "CardText.h"

#include <algorithm>
#include <cctype>

namespace plat::ocr::card {

namespace {

// A quote mark opening or closing a title with no mark of the pair after
// or before it is a speck beside the print ("“Senior Researcher").
void QuoteAloneGoes(std::vector<Word>& words) {
    if (words.empty()) return;
    static constexpr std::u32string_view kOpening = U"\u201C\u2018\u201E\u00AB\"'", kClosing = U"\u201D\u2019\u201C\u00BB\"'";
    const std::u32string first = Decode(words.front().text), last = Decode(words.back().text), all = Decode(Join(words));
    const bool opens = first.size() > 1 && kOpening.find(first.front()) != std::u32string_view::npos;
    const bool closes = last.size() > 1 && kClosing.find(last.back()) != std::u32string_view::npos;
    if (opens == closes) return;
    // Its pair within the title: "“Senior” Researcher".
    const std::u32string_view inner = std::u32string_view(all).substr(1, all.size() - 2);
    if (inner.find_first_of(opens ? kClosing : kOpening) != std::u32string_view::npos) return;
    if (opens) words.front().text = EncodeUtf8(first.substr(1));
    else words.back().text = EncodeUtf8(last.substr(0, last.size() - 1));
}

}  // namespace

// A title word of five letters or more read one letter off ("Sates
// Director", "Consiltant") is that word, where the recogniser was unsure of
// it and no other title word is as near: titles are made of few words. A
// line no word typed, so mended ("Financial Anatyst"), is a title.
void MendTitleWords(std::vector<CardField>& fields, const std::vector<std::string>& titleWords) {
    constexpr int kSureWord = 90;
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    auto upper = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    auto lettersOnly = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
    };
    for (CardField& f : fields) {
        if (f.kind != kCardTitle && f.kind != kCardUnknown) continue;
        for (Word& w : f.words) {
            if (w.confidence >= kSureWord || w.text.size() < 5 || !lettersOnly(w.text)) continue;
            const std::string read = lower(w.text);
            std::vector<std::string> near;  // the lists of several languages may share a word
            bool known = false;
            for (const std::string& title : titleWords) {
                const int off = LettersOff(lower(title), read);
                known = known || off == 0;
                if (off == 1 && std::find(near.begin(), near.end(), title) == near.end()) near.push_back(title);
            }
            if (known || near.size() != 1) continue;
            // In capitals where it was read so.
            const bool capitals = std::none_of(w.text.begin(), w.text.end(),
                                               [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; });
            w.text = capitals ? upper(near.front()) : near.front();
            f.kind = kCardTitle;
        }
        if (f.kind == kCardTitle) QuoteAloneGoes(f.words);
    }
}

}  // namespace plat::ocr::card
