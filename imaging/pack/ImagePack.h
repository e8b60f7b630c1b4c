// CeImagePack: the cache of the GUI's bitmaps by resource id, kept sorted by
// id. The pack keeps and finds the bitmaps; its caller makes them (turned for
// the display, and for id 0 the blank screen), so that the pack knows nothing
// of the screens. Elements stay owned by the pack; keep one with a CeRefPtr.
#pragma once

#include "CePtrList.h"

class CeImagePack : public CePtrList {
public:
    // Makes the bitmap of an id, its GetUserData the id; null when the
    // picture cannot be had.
    using Maker = CeRefPtr<CeRefCount> (*)(UINT id);

    static CeImagePack* GetInstance();
    // The application's termination: releases every bitmap.
    static void DeleteInstance();

    // The cached bitmap, made on first use; null when it cannot be made (and
    // then nothing is cached: a later request tries again).
    CeRefCount* GetImage(UINT id, Maker make);
    // Makes and inserts; an id already held gives the held element.
    CeRefCount* AddImage(UINT id, Maker make);
    // Releases the elements only the pack still references.
    void PurgeUnused();

private:
    CeImagePack() { sorted_ = true; }
    ~CeImagePack() override = default;
};
