/*
 * Gives callers one `CCaptureSetup` object that passes every setting on to the camera, camcorder,
 * common, sound and GPS control singletons, with no state of its own. Each call fetches the
 * singleton through `GetInstance` and forwards the arguments unchanged.
 */
#include "controls_setup.h"

#include "camcorder_control.h"
#include "camera_control.h"
#include "common_control.h"
#include "gps_control.h"
#include "sound_control.h"

namespace {

class ControlsSetupImpl final : public CCaptureSetup {
public:
    void SetShotMode(int mode, int flag) override { CCameraControl::GetInstance()->SetShotMode(mode, flag); }
    void SetShotModeSize(int index, int value, int apply) override
    {
        CCameraControl::GetInstance()->SetShotModeSize(index, value, apply);
    }
    void SetCaptureOption(int quality, int apply) override
    {
        CCameraControl::GetInstance()->SetCaptureOption(quality, apply);
    }
    void SelectSizeMode(int mode) override { CCamcorderControl::GetInstance()->SelectSizeMode(mode); }
    void SetVideoSize(int selector, int value, int apply) override
    {
        CCamcorderControl::GetInstance()->SetVideoSize(selector, value, apply);
    }
    void SetStreamOption(DWORD quality) override { CCamcorderControl::GetInstance()->SetStreamOption(quality); }
    // Applies the six picture values in a fixed order (ISO, metering, contrast, saturation,
    // sharpness, WDR), each with a second argument of 0.
    void SetPictureSettings(const PictureSettings& settings) override
    {
        CCommonControl* common = CCommonControl::GetInstance();
        common->SetISO(settings.iso, 0);
        common->SetMetering(settings.metering, 0);
        common->SetContrast(settings.contrast, 0);
        common->SetSaturation(settings.saturation, 0);
        common->SetSharpness(settings.sharpness, 0);
        common->SetUseWDR(settings.wdr, 0);
    }
    void SetWidePreview(int wide) override { CCommonControl::GetInstance()->SetWidePreview(wide, 0); }
    void WriteSensorID(int value) override { CCommonControl::GetInstance()->WriteSensorID(value); }
    void SetShutterSound(int index) override { CSoundControl::GetInstance()->SetShutterIndex(index); }
    void OpenGPS() override { CGPSControl::GetInstance()->Init(); }
    void CloseGPS() override { CGPSControl::GetInstance()->Uninit(); }
};

}  // namespace

// The object is a function-local static. It is built on the first call, and every later call
// returns the same instance.
CCaptureSetup& ControlsSetup()
{
    static ControlsSetupImpl setup;
    return setup;
}
