// The program's pictures by resource id, kept once each in the image pack
// and turned for the display as it stood when each was loaded.
#pragma once

#include "ce_ref_count.h"
#include "plat/windows.h"
#include "rot_bitmap.h"

// A picture of the program by resource id from the image pack, which loads
// it once; id 0 is the blank screen. Null when it cannot be loaded.
CeRefPtr<CRotBitmap> CeLoadImage(UINT resourceId);
