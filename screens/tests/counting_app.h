// The application object of the screens' tests: counts the program's ends
// and runs what a test asks for at each (the close deleting screens).
#pragma once

#include <functional>

#include "frame_application.h"

class CountingApp : public CFrameApplication {
public:
    void FillBlackClose() override { Close(); }
    void FillBlackClose2() override { Close(); }
    void ResetAutoOff(int) override {}
    void SaveNotifyOptions(BOOL) override {}
    void SaveActionMethod(BOOL) override {}
    void ShowBlackWnd() override {}
    void HideBlackWnd() override {}
    void LockMotionSensor(BOOL) override {}
    int closes = 0;
    std::function<void()> onClose;

private:
    void Close()
    {
        ++closes;
        if (onClose)
            onClose();
    }
};
