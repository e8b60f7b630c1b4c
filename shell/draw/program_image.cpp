#include "program_image.h"

#include "ImagePack.h"
#include "ImageUtil.h"
#include "system.h"

namespace {

// The image pack's bitmaps: a resource turned for the display as it stands,
// or for id 0 the blank screen, one colour at the screen's size of this moment.
CeRefPtr<CeRefCount> MakePackBitmap(UINT id)
{
    CeRefPtr<CRotBitmap> element;
    CRotBitmap::CreateInstance(element, true);
    if (!element)
        return {};
    if (id == 0) {
        CSystem* system = CSystem::GetInstance();
        HBITMAP blank = CImageUtil::CreateDIB(system->ScreenWidth(), system->ScreenHeight(), 16, nullptr, TRUE);
        if (!blank || !element->Attach(blank, TRUE) || !element->Handle())
            return {};
        BITMAP bm{};
        GetObjectW(element->Handle(), sizeof bm, &bm);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, element->Handle());
        HBRUSH brush = CreateSolidBrush(0x0000FFFF);
        RECT all{0, 0, bm.bmWidth, bm.bmHeight};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        SelectObject(dc, old);
        DeleteDC(dc);
    } else if (!element->LoadBitmap(id)) {
        return {};
    }
    element->SetUserData(id);
    return CeRefPtr<CeRefCount>(element.get());
}

}  // namespace

CeRefPtr<CRotBitmap> CeLoadImage(UINT resourceId)
{
    // The pack keeps each picture once, turned for the orientation it was loaded at.
    CeRefCount* image = CeImagePack::GetInstance()->GetImage(resourceId, MakePackBitmap);
    return CeRefPtr<CRotBitmap>(static_cast<CRotBitmap*>(image));
}
