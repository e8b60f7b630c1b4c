/*
 * Holds the toolkit's shared helpers and its two base types. CeCtrlAttrib keeps five per-state
 * looks, each with an image id, a bitmap loaded on first use, an icon and a text colour. CeControl
 * holds up to CE_MAX_ATTRIBUTES of these attributes, one selected by index, plus its state, flags
 * and name. A state change goes from SetState to PostRedraw, which climbs the m_pParent chain
 * until a control without a parent posts or sends the draw event; it posts while the
 * screen-painting flag is set. Setters mark the control dirty.
 */
#include "ce_control.h"

#include <cstdarg>
#include <cwchar>
#include <new>

#include "draw_event.h"
#include "layout_manager.h"
#include "rot_bitmap.h"

namespace {

// Atomic because CeSetScreenPainting and CeIsScreenPainting may be called from different threads.
std::atomic<bool> g_painting{false};

}  // namespace

// Each new control takes the next value from this counter in its constructor.
std::atomic<int> CeControl::s_nextSerial{0};

void CeLogError(int line, LPCWSTR function, LPCWSTR source, LPCWSTR format, ...)
{
    // The output is three debug strings: the platform prefix, then the line, function and source
    // frame, then the formatted text. Each part is cut to its buffer size of 200 or 300
    // characters.
    WCHAR frame[200];
    std::swprintf(frame, 200, L"Error:%d-line(%ls||%ls)\r\n    -> ", line, function, source);
    WCHAR text[300];
    va_list args;
    va_start(args, format);
    if (std::vswprintf(text, 300, format, args) < 0)
        text[299] = 0;
    va_end(args);
    OutputDebugStringW(plat::kDebugLinePrefix);
    OutputDebugStringW(frame);
    OutputDebugStringW(text);
}

LPCWSTR CeGetString(UINT id)
{
    LPCWSTR text = CLayoutManager::GetInstance()->GetString(id);
    // An unknown id yields "" rather than null, so callers can copy the result without a check.
    return text ? text : L"";
}

void CeSetScreenPainting(bool painting) { g_painting.store(painting); }
bool CeIsScreenPainting() { return g_painting.load(); }

void CeCopyText(WCHAR (&out)[CE_NAME_CHARS], LPCWSTR text)
{
    // For example, "abc" fills out[0..2] and puts the terminator at out[3]. A 40-character text
    // keeps its first 29 characters, and null leaves out empty.
    int n = 0;
    if (text)
        for (; n < CE_NAME_CHARS - 1 && text[n]; ++n)
            out[n] = text[n];
    out[n] = 0;
}

// Looks.

void CeCtrlAttrib::SetImages(UINT normal, UINT focused, UINT pressed, UINT disabled)
{
    // A zero id leaves that state's entry untouched. A non-zero id resets the entry's status to 0
    // so the next Load tries the new image. Only the normal image is loaded at once.
    const UINT ids[4] = {normal, focused, pressed, disabled};
    for (int i = 0; i < 4; ++i) {
        if (!ids[i])
            continue;
        m_entries[i].imageId = ids[i];
        m_entries[i].status = 0;
        m_entries[i].image = static_cast<CRotBitmap*>(nullptr);
    }
    if (normal)
        Load(0);
}

void CeCtrlAttrib::SetIcons(UINT a, UINT b, UINT c, UINT d)
{
    const UINT ids[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        if (ids[i])
            m_entries[i].icon = CeLoadImage(ids[i]);
}

void CeCtrlAttrib::SetTextColors(COLORREF c0, COLORREF c1, COLORREF c2, COLORREF c3)
{
    m_entries[0].textColour = c0;
    m_entries[1].textColour = c1;
    m_entries[2].textColour = c2;
    m_entries[3].textColour = c3;
}

bool CeCtrlAttrib::Load(int state)
{
    Entry& e = m_entries[state];
    // status caches the outcome: 1 returns true and -1 returns false, with no new load attempt.
    if (e.status != 0)
        return e.status == 1;
    if (!e.imageId) {
        e.status = -1;
        return false;
    }
    e.image = CeLoadImage(e.imageId);
    if (!e.image) {
        e.status = -1;  // tried once; later requests fall back without retrying
        return false;
    }
    e.status = 1;
    // The attribute's size only grows, to the largest image loaded so far. For example, loading
    // 40x20 and then 30x25 gives 40x25.
    SIZE size = e.image->GetSize();
    if (size.cx > m_nWidth)
        m_nWidth = size.cx;
    if (size.cy > m_nHeight)
        m_nHeight = size.cy;
    return true;
}

CeRefPtr<CRotBitmap> CeCtrlAttrib::GetImage(int state)
{
    if (state < 0 || state > 4)
        return CeRefPtr<CRotBitmap>();
    if (Load(state))
        return m_entries[state].image;
    // A state with no usable image borrows state 0's image; state 0 has nothing to fall back to.
    if (state != 0 && Load(0))
        return m_entries[0].image;
    return CeRefPtr<CRotBitmap>();
}

const CeCtrlAttrib::Entry* CeCtrlAttrib::GetEntry(int state)
{
    if (state < 0 || state > 4)
        return &m_entries[0];
    if (Load(state))
        return &m_entries[state];
    return &m_entries[0];
}

// Controls.

CeControl::CeControl() : m_nSerial(s_nextSerial++) {}

CeControl::~CeControl()
{
    // The control owns m_hFont and deletes it. The cache and the attribute slots are released by
    // clearing their references.
    if (m_hFont)
        DeleteObject(m_hFont);
    m_spCache = static_cast<CRotBitmap*>(nullptr);
    for (auto& slot : m_spCtrlAttrib)
        slot = static_cast<CeCtrlAttrib*>(nullptr);
}

void CeControl::SetStateBit(BOOL show)
{
    if (show)
        m_dwFlags |= CE_VISIBLE;
    else
        m_dwFlags &= ~CE_VISIBLE;
}

void CeControl::Draw(CDrawContext*) {}

void CeControl::SetState(int state, CeControl* sender)
{
    const int old = m_nState;
    m_nState = state;
    // Only a real change redraws. The sender defaults to this control, so a parent can tell that
    // the request came from below.
    if (old != state)
        PostRedraw(sender ? sender : this, state);
}

void CeControl::PostRedraw(CeControl* sender, int state)
{
    // A child hands the request to its parent unless that parent sent it, which stops the request
    // from bouncing back down. Only the top control reaches the draw event.
    if (m_pParent) {
        if (m_pParent != sender)
            m_pParent->PostRedraw(this, state);
        return;
    }
    // The draw gate drops the request while closing and logs a blocked one.
    if (CeIsScreenPainting())
        CDrawEvent::PostMessage(L"\\Utility.h", 96);
    else
        CDrawEvent::SendMessage(L"\\Utility.h", 96);
}

void CeControl::SetAttribute(int index)
{
    // Dirty is set even for an index out of range; such an index keeps the current selection.
    m_bDirty = true;
    if (index >= 0 && index < m_nAttribCount)
        m_nAttribIndex = index;
}

void CeControl::SetTextColors(COLORREF c0, COLORREF c1, COLORREF c2, COLORREF c3)
{
    for (int i = 0; i < m_nAttribCount; ++i)
        if (m_spCtrlAttrib[i])
            m_spCtrlAttrib[i]->SetTextColors(c0, c1, c2, c3);
    m_bDirty = true;
}

BOOL CeControl::AddAttribute(CeCtrlAttrib* attribute)
{
    // At most CE_MAX_ATTRIBUTES - 1 (19) attributes are accepted, and a null attribute is refused.
    if (!attribute || m_nAttribCount >= CE_MAX_ATTRIBUTES - 1)
        return FALSE;
    m_spCtrlAttrib[m_nAttribCount++] = attribute;
    m_bDirty = true;
    return TRUE;
}

CeCtrlAttrib* CeControl::CurrentAttribute() const
{
    // The bound is the array size, not m_nAttribCount, so an index past the added attributes gives
    // a null slot.
    if (m_nAttribIndex < 0 || m_nAttribIndex >= CE_MAX_ATTRIBUTES)
        return nullptr;
    return m_spCtrlAttrib[m_nAttribIndex].get();
}

void CeControl::SetName(LPCWSTR name) { CeCopyText(m_szName, name); }

// Id 0 empties the name; an unknown id empties it too, because CeGetString then returns "".
void CeControl::SetNameId(UINT id) { CeCopyText(m_szName, id ? CeGetString(id) : nullptr); }
