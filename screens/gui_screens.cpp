/*
 * Maps the settings' active GUI status to that screen's singleton, so callers can reach whichever
 * screen is showing without knowing its type.
 */
#include "gui_screens.h"

#include "settings.h"

CBaseGUI* GetActiveGUI()
{
    switch (CSettings::GetInstance()->GetActiveGUIStatus()) {
    case GUI_STATUS_SETTING: return CPreviewSettingGUI::GetInstance();
    case GUI_STATUS_CAMERA: return CPreviewCameraGUI::GetInstance();
    case GUI_STATUS_CAMCORDER: return CPreviewCamcorderGUI::GetInstance();
    case GUI_STATUS_REVIEW_SINGLE: return CReviewSingleGUI::GetInstance();
    case GUI_STATUS_REVIEW_MOVIE: return CReviewMovieGUI::GetInstance();
    // This case matches only when both thumbnail bits are set together; either bit alone falls to
    // the default and returns null.
    case GUI_STATUS_THUMBNAIL_FROM_CAMERA | GUI_STATUS_THUMBNAIL: return CThumbnailGUI::GetInstance();
    case GUI_STATUS_VIEWER: return CViewerGUI::GetInstance();
    case GUI_STATUS_REVIEW_MULTI: return CReviewMultiCapturedGUI::GetInstance();
    default: return nullptr;
    }
}
