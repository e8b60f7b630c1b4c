// What the gallery tells the program that runs it: what comes after it, and
// the words of a recognition run over the marked pictures. The program's
// main frame implements it; the dialogs' tests use a double.
#pragma once

class CGalleryHost {
public:
    virtual ~CGalleryHost() = default;

    // What follows the gallery: GALLERY_NEXT_* (dialog_results.h).
    virtual void SetNextAction(int next) = 0;
    // A run works: the program knows it as its recognition (its key filter,
    // its shutdown); false at the run's every end.
    virtual void SetRecognitionRunning(bool running) = 0;
    // A run was started over at most one picture (single) or more.
    virtual void NoteRunStarted() = 0;
    virtual void SetSingleResult(bool single) = 0;
    // Index of the last picture of the run (0 when none is left).
    virtual void SetLastPicture(int index) = 0;
};
