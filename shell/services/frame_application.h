// What the main frame asks of the application object: the two ways of ending
// the program, the auto-off countdown, the user's notification options and
// mouse action method saved at start and given back around dialogs, and the
// camera's shutter and focus ticks.
#pragma once

#include "plat/windows.h"
#include "utility.h"

class CFrameApplication : public CProgramCloser {
public:
    // FillBlackClose (from CProgramCloser) sends WM_CLOSE; this one posts it.
    virtual void FillBlackClose2() = 0;
    // Reloads the countdown from the auto-off mode (0 never, 1 to 3 minutes).
    virtual void ResetAutoOff(int mode) = 0;
    // TRUE: save the user's options and silence them; FALSE: give them back.
    virtual void SaveNotifyOptions(BOOL save) = 0;
    // FALSE: save the user's method and set the program's; TRUE: restore it.
    virtual void SaveActionMethod(BOOL restore) = 0;
    // The black full-screen window with the wait cursor, and back.
    virtual void ShowBlackWnd() = 0;
    virtual void HideBlackWnd() = 0;
    // Locks the motion sensor (TRUE) or gives the user's setting back.
    virtual void LockMotionSensor(BOOL lock) = 0;

    // Ticks the camera notes on the GUI thread: the shutter's start of a
    // shot (logged by the still capture) and the start of the last focus.
    void NoteShutterDown(DWORD tick) { m_dwShutterKeyTick = tick; }
    DWORD ShutterDownTick() const { return m_dwShutterKeyTick; }
    void NoteFocusStart(DWORD tick) { m_dwLastFocusTick = tick; }

protected:
    ~CFrameApplication() = default;

private:
    DWORD m_dwShutterKeyTick = 0;
    DWORD m_dwLastFocusTick = 0;
};
