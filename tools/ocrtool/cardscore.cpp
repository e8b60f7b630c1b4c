// cardscore: reads a corpus of card pictures through the engine library the
// way the program does (1280 x 960, its grey, the card frame) and scores the
// fields against the truth written beside each picture.
//   cardscore [--turn Q] [--languages CODE,...] [--time] [--verbose] FOLDER... | PICTURES=TRUTHS... | PICTURE=TRUTH...
// A folder gives every NAME.truth.txt with its NAME.pgm, .jpg or .png;
// PICTURES=TRUTHS takes the pictures of one folder and the truths of
// another (real photographs kept where nothing may be written beside them).
// Cards the corpus generator did not draw (card-SEED-INDEX-...) are real
// photographs, scored apart. truth/photos-br beside this file holds the
// truth of the real photographs in the test data's cards/photos-br:
//   cardscore $LUM_TESTDATA/cards/photos-br=tools/ocrtool/truth/photos-br
// Truth lines are key<TAB>value: name, company, title, e-mail, web, phone,
// fax, mobile, address; "light-on-dark" lists the keys printed light on dark.
// Each field is exact, near (edit distance 1 or 2), wrong (kind found, text
// farther off) or missing (no field of its kind). --turn Q turns each card
// by Q clockwise quarters first; --languages reads with the engine's
// language codes given (English, 7, when not; Portuguese is 11); --time also runs every card cold in a
// process of its own and the bare `tesseract` command on the same picture.
//   cardscore --one GREY.pgm   one recognition, fields to stdout (the cold run)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EngineText.h"
#include "LumOCREngine.h"
#include "OcrLine.h"
#include "PictureFile.h"
#include "plat/picture_colour.h"
#include "recognition_heap.h"

namespace {

constexpr int kProgramWidth = 1280;
constexpr int kProgramHeight = 960;
constexpr int kCardLeft = 40, kCardTop = 140, kCardRight = 1240, kCardBottom = 820;
constexpr std::int32_t kWorkBytes = 0x200000;

// The engine's work memory, taken as the program takes it: calloc leaves
// fresh pages the engine never writes unmapped, where a vector's zeros
// would map all two megabytes.
using WorkMemory = std::unique_ptr<void, decltype(&std::free)>;
WorkMemory NewWorkMemory() { return WorkMemory(std::calloc(kWorkBytes, 1), &std::free); }

struct Truth {
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<std::string> lightOnDark;
};

struct Sample {
    std::string picture, truth, name;
};

Truth ReadTruth(const std::string& path) {
    Truth t;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string key = line.substr(0, tab), value = line.substr(tab + 1);
        if (key == "light-on-dark") {
            std::istringstream keys(value);
            std::string k;
            while (std::getline(keys, k, ',')) t.lightOnDark.push_back(k);
        } else {
            t.fields.emplace_back(key, value);
        }
    }
    return t;
}

// Every NAME.truth.txt of the truth folder with its NAME picture in the picture folder.
std::vector<Sample> FolderSamples(const std::filesystem::path& pictures, const std::filesystem::path& truths) {
    std::vector<Sample> folder;
    for (const auto& entry : std::filesystem::directory_iterator(truths)) {
        const std::string file = entry.path().filename().string();
        const std::string suffix = ".truth.txt";
        if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        const std::string stem = file.substr(0, file.size() - suffix.size());
        for (const char* ext : {".pgm", ".jpg", ".png", ".ppm"}) {
            const auto picture = pictures / (stem + ext);
            if (std::filesystem::exists(picture)) {
                folder.push_back({picture.string(), entry.path().string(), stem});
                break;
            }
        }
    }
    std::sort(folder.begin(), folder.end(), [](const Sample& x, const Sample& y) { return x.name < y.name; });
    return folder;
}

std::vector<Sample> Samples(const std::vector<std::string>& args) {
    std::vector<Sample> out;
    for (const std::string& a : args) {
        const std::size_t eq = a.find('=');
        const std::string left = a.substr(0, eq);
        std::vector<Sample> some;
        if (eq == std::string::npos) {
            some = FolderSamples(a, a);
        } else if (std::filesystem::is_directory(left)) {
            some = FolderSamples(left, a.substr(eq + 1));
        } else {
            some.push_back({left, a.substr(eq + 1), std::filesystem::path(left).filename()});
        }
        out.insert(out.end(), some.begin(), some.end());
    }
    return out;
}

// A card the corpus generator drew: card-SEED-INDEX-{clean,photo}.
bool Generated(const std::string& name) {
    int seed = 0, index = 0, used = 0;
    return std::sscanf(name.c_str(), "card-%d-%d-%n", &seed, &index, &used) == 2 && used > 0;
}

ocrtool::Grey Turn(const ocrtool::Grey& g, int quarters) {
    ocrtool::Grey out = g;
    for (int q = 0; q < ((quarters % 4) + 4) % 4; ++q) {
        const ocrtool::Grey src = out;
        out.width = src.height;
        out.height = src.width;
        for (int y = 0; y < src.height; ++y) {
            for (int x = 0; x < src.width; ++x) {
                out.px[static_cast<std::size_t>(x) * out.width + (src.height - 1 - y)] = src.px[static_cast<std::size_t>(y) * src.width + x];
            }
        }
    }
    return out;
}

struct Prepared {
    ocrtool::Grey card, small;
    plat::PictureColour colour;  // of the card before its turn, as the program offers it
};

Prepared Prepare(const std::string& path, int quarters, std::string& error) {
    const ocrtool::Rgb picture = ocrtool::ReadPicture(path, error);
    if (picture.px.empty()) return {};
    const ocrtool::Rgb frame = ocrtool::FitInto(picture, kProgramWidth, kProgramHeight);
    Prepared p;
    const ocrtool::Rgb card = ocrtool::Crop(frame, kCardLeft, kCardTop, kCardRight, kCardBottom);
    p.card = Turn(ocrtool::ToProgramGrey(card), quarters);
    p.colour = {card.width, card.height, ocrtool::ToRgb565(card)};
    p.small = ocrtool::ToProgramGrey(ocrtool::Scale(frame, 320, 240));
    return p;
}

std::string KeyOf(std::int32_t type) {
    switch (type) {
        case OCR_FIELD_NAME: return "name";
        case OCR_FIELD_COMPANY: return "company";
        case OCR_FIELD_ADDRESS: return "address";
        case OCR_FIELD_TELEPHONE: return "phone";
        case OCR_FIELD_FAX: return "fax";
        case OCR_FIELD_MOBILE: return "mobile";
        case OCR_FIELD_WEB: return "web";
        case OCR_FIELD_EMAIL: return "e-mail";
        default: return "other";
    }
}

// The fields found, their texts as UTF-8 like the truth's.
std::vector<std::pair<std::string, std::string>> Recognise(Prepared& p, UINT codePage) {
    OcrImage image{p.card.px.data(), p.card.width, p.card.height};
    const plat::PictureColourOffer colour(image.data, p.colour);
    OcrImage direction{p.small.px.data(), p.small.width, p.small.height};
    LumOCR_CheckImageDirection(&direction, &image);
    std::vector<OcrCardField> fields(kOcrMaxCardFields);
    for (OcrCardField& f : fields) f.type = OCR_FIELD_NONE;
    LumOCR_RecognizeBizCard(&image, fields.data());
    std::vector<std::pair<std::string, std::string>> out;
    for (const OcrCardField& f : fields) {
        if (f.type == OCR_FIELD_NONE) break;
        out.emplace_back(KeyOf(f.type), ocrtool::ToUtf8(f.text, codePage));
    }
    return out;
}

std::string Squeeze(const std::string& s) {
    std::istringstream in(s);
    std::string w, out;
    while (in >> w) {
        if (!out.empty()) out.push_back(' ');
        out += w;
    }
    return out;
}

enum Grade { kExact, kNear, kWrong, kMissing };
constexpr const char* kGradeNames[] = {"exact", "near", "wrong", "missing"};

// The closest field of the truth's kind; address lines are also taken joined.
Grade GradeOf(const std::string& key, const std::string& value,
              const std::vector<std::pair<std::string, std::string>>& found, std::string& best) {
    const std::string kind = key == "title" || key == "department" ? "other" : key;
    std::vector<std::string> candidates;
    std::string joined;
    for (const auto& [k, text] : found) {
        if (k != kind) continue;
        candidates.push_back(Squeeze(text));
        if (!joined.empty()) joined.push_back(' ');
        joined += candidates.back();
    }
    if (candidates.empty()) return kMissing;
    if (kind == "address") candidates.push_back(joined);
    int distance = 1 << 30;
    for (const std::string& c : candidates) {
        const int d = plat::ocr::EditDistance(c, Squeeze(value));
        if (d < distance) {
            distance = d;
            best = c;
        }
    }
    return distance == 0 ? kExact : distance <= 2 ? kNear : kWrong;
}

struct Tally {
    int counts[4] = {0, 0, 0, 0};
    int Total() const { return counts[0] + counts[1] + counts[2] + counts[3]; }
};

// One set of cards' fields by kind, by print and by card group.
struct Scores {
    int cards = 0;
    std::map<std::string, Tally> byKind, byGroup;
    Tally all;
};

void PrintTally(const std::string& label, const Tally& t) {
    const int total = t.Total();
    std::printf("%-22s %5d  exact %5.1f %%  near %3d  wrong %3d  missing %3d\n", label.c_str(), total,
                total ? 100.0 * t.counts[kExact] / total : 0.0, t.counts[kNear], t.counts[kWrong], t.counts[kMissing]);
}

double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int Usage(FILE* out = stderr) {
    std::fprintf(out, "usage: cardscore [--turn Q] [--languages CODE,...] [--time] [--verbose]\n"
                      "                 FOLDER... | PICTURES=TRUTHS... | PICTURE=TRUTH...\n"
                      "       cardscore --one GREY.pgm\n");
    return out == stdout ? 0 : 2;
}

// The cold run: start, recognise one prepared grey card, finish.
int One(const std::string& path) {
    std::string error;
    Prepared p;
    // A grey card (the timed runs write one) is its grey levels, scaled before
    // they take the program's grey as its colour would be.
    if (const ocrtool::Grey grey = ocrtool::ReadGreyPgm(path, error); !grey.px.empty()) {
        p.card = ocrtool::ToProgramGrey(grey);
        p.small = ocrtool::ToProgramGrey(ocrtool::Scale(grey, 320, 240));
    } else {
        const ocrtool::Rgb rgb = ocrtool::ReadPicture(path, error);
        if (rgb.px.empty()) return 1;
        p.card = ocrtool::ToProgramGrey(rgb);
        p.small = ocrtool::ToProgramGrey(ocrtool::Scale(rgb, 320, 240));
    }
    const WorkMemory work = NewWorkMemory();
    const OcrLanguageCode codes[] = {7, 0};
    LumOCR_Initialize(work.get(), kWorkBytes, nullptr, codes, LUM_ENGINE_DATA_DIR);
    for (const auto& [key, text] : Recognise(p, ocrtool::CodePageOf({7}))) std::printf("%s\t%s\n", key.c_str(), text.c_str());
    LumOCR_Finalize(0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    KeepRecognitionBuffersOnTheHeap();  // as the program does
    int quarters = 0;
    bool timing = false, verbose = false;
    std::vector<OcrLanguageCode> codes;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return Usage(stdout);
        if (a == "--one" && i + 1 < argc) return One(argv[i + 1]);
        if (a == "--turn" && i + 1 < argc) quarters = std::atoi(argv[++i]);
        else if (a == "--languages" && i + 1 < argc) {
            std::istringstream list(argv[++i]);
            std::string code;
            while (std::getline(list, code, ',')) codes.push_back(std::atoi(code.c_str()));
        }
        else if (a == "--time") timing = true;
        else if (a == "--verbose") verbose = true;
        else if (!a.empty() && a[0] == '-') return Usage();
        else args.push_back(a);
    }
    const std::vector<Sample> samples = Samples(args);
    if (samples.empty()) return Usage();

    const WorkMemory work = NewWorkMemory();
    if (codes.empty()) codes.push_back(7);
    const UINT codePage = ocrtool::CodePageOf(codes);
    codes.push_back(0);
    if (LumOCR_Initialize(work.get(), kWorkBytes, nullptr, codes.data(), LUM_ENGINE_DATA_DIR) != 0) {
        std::fprintf(stderr, "cardscore: the engine did not start\n");
        return 1;
    }
    Scores drawn, real;
    std::vector<double> warmTimes, warmCpu;
    double warm = 0, oursCold = 0, oursCpu = 0, peerCold = 0, peerCpu = 0;
    const std::string scratch = (std::filesystem::temp_directory_path() / "cardscore-card.pgm").string();
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    for (const Sample& s : samples) {
        std::string error;
        Prepared p = Prepare(s.picture, quarters, error);
        if (p.card.px.empty()) {
            std::fprintf(stderr, "cardscore: %s\n", error.c_str());
            continue;
        }
        const Truth truth = ReadTruth(s.truth);
        const double cpuStart = CpuSeconds(RUSAGE_SELF);
        const auto start = std::chrono::steady_clock::now();
        const auto found = Recognise(p, codePage);
        warmCpu.push_back(CpuSeconds(RUSAGE_SELF) - cpuStart);
        warmTimes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        warm += warmTimes.back();
        if (verbose) {
            for (const auto& [key, text] : found) std::printf("%s\t  found %-8s [%s]\n", s.name.c_str(), key.c_str(), text.c_str());
        }
        Scores& scores = Generated(s.name) ? drawn : real;
        ++scores.cards;
        const std::string group = s.name.find("-clean") != std::string::npos ? "clean" : "photographed";
        for (const auto& [key, value] : truth.fields) {
            std::string best;
            const Grade g = GradeOf(key, value, found, best);
            const bool light = std::find(truth.lightOnDark.begin(), truth.lightOnDark.end(), key) != truth.lightOnDark.end();
            ++scores.byKind[key].counts[g];
            ++scores.byGroup[group].counts[g];
            ++scores.byGroup[light ? "light on dark" : "dark on light"].counts[g];
            ++scores.all.counts[g];
            if (verbose && g != kExact) {
                std::printf("%s\t%-8s %-7s want [%s] got [%s]\n", s.name.c_str(), key.c_str(), kGradeNames[g],
                            value.c_str(), best.c_str());
            }
        }
        if (timing) {
            ocrtool::WritePgm(scratch, p.card);
            const std::string ours = "'" + self + "' --one '" + scratch + "' >/dev/null 2>&1";
            const std::string peer = "tesseract '" + scratch + "' - >/dev/null 2>&1";
            for (int k = 0; k < 2; ++k) {
                const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
                const auto t0 = std::chrono::steady_clock::now();
                const int rc = std::system((k == 0 ? ours : peer).c_str());
                const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                const double cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu0;
                if (rc != 0) std::fprintf(stderr, "cardscore: a timed run failed on %s\n", s.name.c_str());
                (k == 0 ? oursCold : peerCold) += wall;
                (k == 0 ? oursCpu : peerCpu) += cpu;
            }
        }
    }
    LumOCR_Finalize(0);
    if (timing) std::remove(scratch.c_str());

    const double n = static_cast<double>(samples.size());
    std::printf("cards %zu, turned %d quarter(s)\n", samples.size(), quarters);
    for (const Scores* scores : {&drawn, &real}) {
        if (scores->cards == 0) continue;
        if (scores == &real) std::printf("real photographs: %d cards\n", real.cards);
        for (const auto& [key, t] : scores->byKind) PrintTally(key, t);
        for (const auto& [key, t] : scores->byGroup) PrintTally(key, t);
        PrintTally("all fields", scores->all);
    }
    // The median too: the first card loads the models, and a loaded machine
    // stalls a few others.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("time per card: warm %.0f ms (median %.0f ms, CPU median %.0f ms)", 1000 * warm / n,
                1000 * median(warmTimes), 1000 * median(warmCpu));
    if (timing) {
        std::printf("; cold ours %.0f ms (CPU %.0f ms), tesseract command %.0f ms (CPU %.0f ms), ratio %.2f",
                    1000 * oursCold / n, 1000 * oursCpu / n, 1000 * peerCold / n, 1000 * peerCpu / n, oursCold / peerCold);
    }
    std::printf("\n");
    return 0;
}
