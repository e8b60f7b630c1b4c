/*
 * Implements the scripted OCR engine. One process-wide State, guarded by a mutex, holds the
 * script, its cursor, the recorded calls, the progress callback and the answer Initialize gives.
 * Install resets that state and hands the kFake function table to SetOcrEngine. Each recognition
 * entry point takes the next Picture and reports its progress through the callback that Initialize
 * stored. It fills its outputs only if no report was answered 0, and records a Call either way.
 * CheckImageDirection reads the next picture's direction without taking it. Calls and CallNames
 * copy out under the lock, so tests can read while recognition runs.
 */
#include "fake_ocr_engine.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "ocr_engine_api.h"

namespace fake_engine {

namespace {

struct State {
    std::mutex lock;
    std::vector<Picture> script;
    std::size_t next = 0;
    std::vector<Call> calls;
    OcrProgressCallback progress = nullptr;
    std::int32_t initializeResult = 0;
};

State& S()
{
    // This function-local static is built on first use and shared by every entry point and test
    // helper.
    static State state;
    return state;
}

Call Named(const char* name)
{
    Call call;
    call.name = name;
    return call;
}

void Record(Call call)
{
    std::lock_guard lock(S().lock);
    S().calls.push_back(std::move(call));
}

// Past the end of the script the call gets an empty Picture. Its empty progress list means Report
// returns true, so document mode writes length 0 and card mode writes no field.
Picture NextPicture()
{
    std::lock_guard lock(S().lock);
    if (S().next >= S().script.size())
        return Picture{};
    return S().script[S().next++];
}

// Reports the script's progress; false when the run said stop.
bool Report(const Picture& picture, Call& call)
{
    // The callback is copied under the lock and called outside it. Because std::mutex is not
    // recursive, a callback or afterProgress that calls Calls() would otherwise deadlock.
    OcrProgressCallback progress = nullptr;
    {
        std::lock_guard lock(S().lock);
        progress = S().progress;
    }
    for (std::int32_t percent : picture.progress) {
        // With no callback, each report counts as answer 1 and the run continues.
        const std::int32_t answer = progress ? progress(percent) : 1;
        call.answers.push_back(answer);
        // afterProgress also runs for a report answered 0, before the stop. For progress {10, 50,
        // 90} answered 1 then 0, answers become {1, 0}, afterProgress sees 10 and 50, and Report
        // returns false.
        if (picture.afterProgress)
            picture.afterProgress(percent);
        if (answer == 0)
            return false;
    }
    return true;
}

void CopyPixels(const OcrImage* image, Call& call)
{
    call.width = image->width;
    call.height = image->height;
    // With null data or a non-positive size only the dimensions are recorded. The size_t cast
    // keeps width*height from overflowing int.
    if (image->data && image->width > 0 && image->height > 0)
        call.pixels.assign(image->data, image->data + static_cast<std::size_t>(image->width) * image->height);
}

std::int32_t Initialize(void* work, std::int32_t size, OcrProgressCallback progress, const OcrLanguageCode* languages,
                        const char* folder)
{
    Call call = Named("Initialize");
    call.workSize = size;
    const BYTE* bytes = static_cast<const BYTE*>(work);
    // A null buffer or a non-positive size records false without reading any byte.
    call.workZeroed = bytes && size > 0 && std::all_of(bytes, bytes + size, [](BYTE b) { return b == 0; });
    call.hasProgress = progress != nullptr;
    // Codes are copied up to and including the 0 terminator, at most 8 of them; a null list
    // records none.
    for (const OcrLanguageCode* code = languages; code && call.languages.size() < 8; ++code) {
        call.languages.push_back(*code);
        if (*code == 0)
            break;
    }
    call.folder = folder ? folder : "";
    {
        std::lock_guard lock(S().lock);
        // The callback is kept for later recognition calls, so Initialize has to come before them
        // for progress to reach the run.
        S().progress = progress;
    }
    Record(std::move(call));
    std::lock_guard lock(S().lock);
    return S().initializeResult;
}

// Reading script[next] without advancing next means the recognition call that follows gets the
// same picture. Past the end the answer is 1.
std::int32_t CheckImageDirection(OcrImage* small, OcrImage* full)
{
    Call call = Named("CheckImageDirection");
    if (small) {
        call.smallWidth = small->width;
        call.smallHeight = small->height;
        call.smallHasData = small->data != nullptr;
    }
    if (full) {
        call.width = full->width;
        call.height = full->height;
    }
    std::int32_t direction = 1;
    {
        std::lock_guard lock(S().lock);
        if (S().next < S().script.size())
            direction = S().script[S().next].direction;
    }
    Record(std::move(call));
    return direction;
}

std::int32_t RecognizeBizCard(OcrImage* image, OcrCardField* fields)
{
    Call call = Named("RecognizeBizCard");
    CopyPixels(image, call);
    const Picture picture = NextPicture();
    if (Report(picture, call)) {
        std::size_t i = 0;
        for (const Field& f : picture.fields) {
            // Writing stops while i + 1 is below kOcrMaxCardFields, so at most kOcrMaxCardFields -
            // 1 slots are written; a limit of 10 gives 9 fields.
            if (i + 1 >= static_cast<std::size_t>(kOcrMaxCardFields))
                break;
            OcrCardField& out = fields[i++];
            out.type = f.type;
            // The slot is zeroed first, so text shorter than the buffer ends in zeros. Longer text
            // is cut at the buffer size.
            std::memset(out.text, 0, sizeof(out.text));
            std::memcpy(out.text, f.text.data(), std::min(f.text.size(), sizeof(out.text)));
            out.rect = f.box;
        }
    }
    Record(std::move(call));
    return 0;
}

std::int32_t RecognizeDocument(OcrImage* image, OcrTextResult* result)
{
    Call call = Named("RecognizeDocument");
    CopyPixels(image, call);
    const Picture picture = NextPicture();
    if (Report(picture, call)) {
        std::memcpy(result->text, picture.text.data(), std::min(picture.text.size(), sizeof(result->text)));
        // INT_MIN means no length was scripted, so the text's own size is reported.
        result->length = picture.length == INT_MIN ? static_cast<std::int32_t>(picture.text.size()) : picture.length;
    }
    Record(std::move(call));
    // Recognition answers 0 even when the run was stopped; a stop shows only in the outputs left
    // unwritten and in the recorded answers.
    return 0;
}

std::int32_t Finalize(std::int32_t)
{
    Record(Named("Finalize"));
    return 0;
}

// Aggregate initialization is positional, so these pointers must follow the member order of
// OcrEngineApi.
constexpr OcrEngineApi kFake = {&Initialize, &CheckImageDirection, &RecognizeBizCard, &RecognizeDocument,
                                 &Finalize};

}  // namespace

void Install(std::vector<Picture> script)
{
    {
        std::lock_guard lock(S().lock);
        // The script, cursor, calls and callback are reset, but initializeResult is not, so
        // SetInitializeResult holds across Install.
        S().script = std::move(script);
        S().next = 0;
        S().calls.clear();
        S().progress = nullptr;
    }
    SetOcrEngine(&kFake);
}

void SetInitializeResult(std::int32_t result)
{
    std::lock_guard lock(S().lock);
    S().initializeResult = result;
}

void Uninstall() { SetOcrEngine(nullptr); }

std::vector<Call> Calls()
{
    std::lock_guard lock(S().lock);
    return S().calls;
}

// The names are taken from a copy made under the lock, so no lock is held while building the list.
std::vector<std::string> CallNames()
{
    std::vector<std::string> names;
    for (const Call& call : Calls())
        names.push_back(call.name);
    return names;
}

}  // namespace fake_engine
