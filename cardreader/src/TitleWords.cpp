#include "CardPasses.h"

#include "CardText.h"

#include <algorithm>
#include <cctype>

namespace plat::ocr::card {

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
    }
}

}  // namespace plat::ocr::card
