// ocrtool: recognises a picture file through the engine library, the way the
// program's recognition run does.
//   ocrtool card IMAGE [--lang CODE...]   business card: typed fields with boxes
//   ocrtool doc IMAGE [--lang CODE...]    document text
//   ocrtool line IMAGE X Y W H            text of one region
// Codes 1 to 3 read Korean (code page 949), 4 to 6 Chinese (936, no cards).
// Options: --data DIR (engine database folder), --grey FILE (save the recognised picture).
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "EngineText.h"
#include "LumOCREngine.h"
#include "PictureFile.h"
#include "plat/picture_colour.h"
#include "recognition_heap.h"

namespace {

// The size the whole picture is fitted into, proportions kept, before recognition; the 320 x 240
// pair below is the smaller copy used to check the direction.
constexpr int kProgramWidth = 1280;
constexpr int kProgramHeight = 960;
constexpr int kDirectionWidth = 320;
constexpr int kDirectionHeight = 240;
// The card area of the fitted frame, given as left, top, right, bottom. Only card mode crops to
// it.
constexpr int kCardLeft = 40, kCardTop = 140, kCardRight = 1240, kCardBottom = 820;
// Work memory handed to the engine: 0x200000 bytes, that is 2 MiB.
constexpr std::int32_t kWorkBytes = 0x200000;

// Maps a card field type to the label printed in the first column; any type not listed prints as
// "engine".
const char* KindName(std::int32_t type) {
    switch (type) {
        case OCR_FIELD_NAME: return "name";
        case OCR_FIELD_COMPANY: return "company";
        case OCR_FIELD_ADDRESS: return "address";
        case OCR_FIELD_TELEPHONE: return "telephone";
        case OCR_FIELD_FAX: return "fax";
        case OCR_FIELD_MOBILE: return "mobile";
        case OCR_FIELD_WEB: return "web";
        case OCR_FIELD_EMAIL: return "e-mail";
        case OCR_FIELD_OTHER: return "other";
        default: return "engine";
    }
}

// Progress callback for the engine: it ignores its argument and returns 1 on every call.
std::int32_t Progress(std::int32_t) { return 1; }

int Usage(FILE* out = stderr) {
    std::fprintf(out,
                 "usage: ocrtool card IMAGE [--lang CODE...]\n"
                 "       ocrtool doc IMAGE [--lang CODE...]\n"
                 "       ocrtool line IMAGE X Y W H [--lang CODE...]\n"
                 "options: --data DIR  --grey FILE.pgm\n");
    // Exit status is 0 when help was asked for on stdout, and 2 for every usage error.
    return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    KeepRecognitionBuffersOnTheHeap();  // as the program does
    // Help is checked before the argument count, so "ocrtool --help" works with nothing after it.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Usage(stdout);
    if (argc < 3) return Usage();
    const std::string mode = argv[1];
    if (mode != "card" && mode != "doc" && mode != "line") return Usage();
    const std::string picturePath = argv[2];
    std::vector<OcrLanguageCode> codes;
    std::string data = LUM_ENGINE_DATA_DIR;
    std::string greyPath;
    std::vector<int> numbers;
    // Options are read from the fourth argument on. Bare numbers are taken only in line mode and
    // only up to four; any other unknown argument ends in usage.
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        // --lang takes each following argument up to the first that starts with '-'. atoi turns a
        // non-numeric code into 0.
        if (a == "--lang") {
            while (i + 1 < argc && argv[i + 1][0] != '-') codes.push_back(std::atoi(argv[++i]));
        } else if (a == "--data" && i + 1 < argc) {
            data = argv[++i];
            // A slash is appended so the folder can be used as a path prefix; an empty value stays
            // empty.
            if (!data.empty() && data.back() != '/') data.push_back('/');
        } else if (a == "--grey" && i + 1 < argc) {
            greyPath = argv[++i];
        } else if (mode == "line" && numbers.size() < 4) {
            numbers.push_back(std::atoi(a.c_str()));
        } else {
            return Usage();
        }
    }
    // Line mode needs exactly four numbers: X Y W H.
    if (mode == "line" && numbers.size() != 4) return Usage();
    // A default code is used when none was given, 7 for cards and 16 otherwise. The 0 pushed next
    // ends the list handed to the engine, so it must come after the default.
    if (codes.empty()) codes.push_back(mode == "card" ? 7 : 16);
    codes.push_back(0);

    std::string error;
    const ocrtool::Rgb picture = ocrtool::ReadPicture(picturePath, error);
    // Empty pixels mean the read failed, and error holds the reason.
    if (picture.px.empty()) {
        std::fprintf(stderr, "ocrtool: %s\n", error.c_str());
        return 1;
    }
    // The program recognises the picture fitted whole into 1280 x 960, its
    // proportions kept, with a 320 x 240 copy for the direction.
    const ocrtool::Rgb frame = ocrtool::FitInto(picture, kProgramWidth, kProgramHeight);
    ocrtool::Grey grey = ocrtool::ToProgramGrey(frame);
    ocrtool::Grey small = ocrtool::ToProgramGrey(ocrtool::Scale(frame, kDirectionWidth, kDirectionHeight));
    // A card's colour is offered beside its grey, as the program offers it.
    plat::PictureColour colour;
    // In card mode the grey is replaced by the cropped card, so the engine image and the --grey
    // file are the crop. The direction copy still comes from the whole frame.
    if (mode == "card") {
        const ocrtool::Rgb card = ocrtool::Crop(frame, kCardLeft, kCardTop, kCardRight, kCardBottom);
        grey = ocrtool::ToProgramGrey(card);
        colour = {card.width, card.height, ocrtool::ToRgb565(card)};
    }
    // The offer is made after the card branch, so it points at the grey actually recognised.
    const plat::PictureColourOffer offer(grey.px.data(), std::move(colour));
    if (!greyPath.empty()) ocrtool::WritePgm(greyPath, grey);

    // Zero-filled, it stays alive until main returns, after LumOCR_Finalize.
    std::vector<std::uint8_t> work(kWorkBytes, 0);
    const std::int32_t started = LumOCR_Initialize(work.data(), kWorkBytes, &Progress, codes.data(), data.c_str());
    // A failed start is only reported; recognition is still attempted.
    if (started != 0) std::fprintf(stderr, "ocrtool: the engine did not start (%d)\n", started);
    OcrImage image{grey.px.data(), grey.width, grey.height};
    OcrImage direction{small.px.data(), small.width, small.height};
    const UINT page = ocrtool::CodePageOf(codes);

    int status = 0;
    // Chinese cards are refused before any recognition call, but the engine is still finalised
    // below.
    if (mode == "card" && page == 936) {
        std::fprintf(stderr, "ocrtool: the Chinese engine reads no cards; read the card as a page with doc\n");
        status = 1;
    } else if (mode == "card") {
        LumOCR_CheckImageDirection(&direction, &image);
        // Every slot is marked NONE first, so the first slot the engine leaves untouched ends the
        // printing loop.
        std::vector<OcrCardField> fields(kOcrMaxCardFields);
        for (OcrCardField& f : fields) f.type = OCR_FIELD_NONE;
        const std::int32_t result = LumOCR_RecognizeBizCard(&image, fields.data());
        for (const OcrCardField& f : fields) {
            // Printing stops at the first empty slot; fields after a gap are never printed.
            if (f.type == OCR_FIELD_NONE) break;
            std::printf("%-9s\t%s\t%d,%d,%d,%d\n", KindName(f.type), ocrtool::ToUtf8(f.text, page).c_str(), f.rect.left,
                        f.rect.top, f.rect.right, f.rect.bottom);
        }
        status = result == 0 ? 0 : 1;
    } else {
        // Value-initialised, so the result starts empty.
        OcrTextResult text{};
        std::int32_t result = 0;
        if (mode == "doc") {
            LumOCR_CheckImageDirection(&direction, &image);
            result = LumOCR_RecognizeDocument(&image, &text);
        } else {
            // The region is built from X, Y, W, H as right = X + W and bottom = Y + H. For
            // example, 10 20 100 30 gives {10, 20, 110, 50}, in the coordinates of the uncropped
            // fitted frame.
            RECT region{numbers[0], numbers[1], numbers[0] + numbers[2], numbers[1] + numbers[3]};
            result = LumOCR_RecognizeLine(&image, &region, &text);
        }
        // No newline is added after the text.
        std::fputs(ocrtool::ToUtf8(text.text, page).c_str(), stdout);
        status = result == 0 ? 0 : 1;
    }
    // Reached on every path after LumOCR_Initialize, including the refused Chinese card.
    LumOCR_Finalize(0);
    return status;
}
