// The card view's field editor and alternatives list.
#include <algorithm>
#include <cstring>

#include "bcr_view_impl.h"
#include "dialog_messages.h"
#include "dialog_results.h"
#include "layout_manager.h"
#include "plat/debug.h"
#include "plat/windows.h"
#include "poom_contact.h"
#include "result_controls.h"
#include "skin_draw.h"

using namespace bcr;

void CBcrViewDialog::OnEditor(int category)
{
    // Only fields 0 to 6 exist.
    if (category < 0 || category >= 7)
        return;
    CloseAlternatives();
    // A field already open is committed first, so switching fields stores the previous text.
    if (m_editField >= 0)
        OnEditorOK();
    m_editField = category;
    ShowEditor(true, category, true);
    SipShowIM(SIPF_ON);
    plat::DebugLine(L"[LumOCR] card view editor %d", category);
}

void CBcrViewDialog::ShowEditor(bool show, int category, bool withText)
{
    HWND edit = GetDlgItem(IDC_BCR_EDIT);
    if (show) {
        if (withText)
            ::SetWindowTextW(edit, TextOf(m_texts[static_cast<size_t>(category)].text).c_str());
        // Fields 1 to 6 take caption strings 107 to 112 (field 3 gives 109). Field 0 takes 106.
        // Without a language instance the caption is empty.
        UINT caption = category >= 1 && category <= 6 ? static_cast<UINT>(106 + category) : 106u;
        WCHAR text[128] = L"";
        if (m_language)
            ::LoadStringW(m_language, caption, text, 128);
        ::SetWindowTextW(GetDlgItem(IDC_BCR_EDITOR_CAPTION), text);
        const RECT& box = m_texts[static_cast<size_t>(category)].box;
        m_picture.Free();
        // A crop of the card picture is shown only when the field has a nonempty box. Without
        // orientation flags, 1 is passed.
        if (!IsRectEmpty(box) && m_current >= 1 && m_current <= m_count) {
            std::wstring path = m_folder + m_slots[static_cast<size_t>(m_current - 1)].name;
            m_picture.Load(path.c_str(), box, m_orientation ? m_orientation[m_current - 1] : 1);
        }
    } else {
        m_edit.StopScroll();
        m_picture.Free();
        // Hiding is what closes the editor: m_editField is set back to -1 here.
        m_editField = -1;
    }
    // The layout is updated for both showing and hiding.
    UpdateLayout();
}

int CBcrViewDialog::StoreAndCloseEditor()
{
    const int field = m_editField;
    // Returns -1 when no editor is open.
    if (field < 0)
        return -1;
    WCHAR text[kResultTextChars] = L"";
    ::GetWindowTextW(GetDlgItem(IDC_BCR_EDIT), text, kResultTextChars);  // at most 255 characters
    // The text goes into the row, then StoreCard copies it into the card's slot, before the editor
    // is hidden.
    CopyText(m_texts[static_cast<size_t>(field)].text, text);
    StoreCard();
    ShowEditor(false, field, false);
    return field;
}

void CBcrViewDialog::OnEditorOK()
{
    const int field = StoreAndCloseEditor();
    if (field < 0)
        return;
    // This scrolls back to the edited row. Field 4 with a portrait pitch of 43 gives 172.
    ScrollTo(field * m_pitch);
    SipShowIM(SIPF_OFF);
}

void CBcrViewDialog::SelectField(int step)
{
    if (m_editField < 0)
        return;
    // Fields wrap around. Field 0 with step -1 gives (0 - 1 + 7) % 7 = 6, and field 6 with step +1
    // gives 0.
    int next = (m_editField + step + 7) % 7;
    ScrollTo(next * m_pitch);
    // Sending the command synchronously makes OnEditor commit the current field before it opens
    // the next one.
    SendMessage(WM_COMMAND, CMD_BCR_EDIT, next);
}

void CBcrViewDialog::CloseAlternatives()
{
    if (m_dropDown.ListShown()) {
        m_dropDown.Close();
        RepaintRows();
    }
    // Focus always moves to the scrollbar, even when no list was open, which takes it off the edit
    // box.
    if (HWND bar = GetDlgItem(IDC_BCR_SCROLLBAR))
        ::SetFocus(bar);
}

void CBcrViewDialog::OnCombobox(int category)
{
    if (category < 0 || category >= 7)
        return;
    if (m_editField >= 0)
        OnEditorOK();
    HWND list = m_dropDown.ListWindow();
    if (m_dropDown.ListShown()) {
        CloseAlternatives();
        if (m_comboField == category)
            return;  // a second tap closes it
    }
    m_comboField = category;
    m_dropDown.ClearRows();
    m_dropDown.AddRow(TextOf(m_texts[static_cast<size_t>(category)].text));
    const ResultSubItem& alt = m_alternatives[static_cast<size_t>(category)];
    // The rows are the current text plus at most two alternatives, since count is held to 0 to 2.
    for (int i = 0; i < std::clamp(alt.count, 0, 2); ++i)
        m_dropDown.AddRow(TextOf(alt.candidates[i].text));
    int rows = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    RECT entry = Entry(kListEntry);
    int height = rows * (entry.bottom - entry.top);
    RECT field = m_rowText[static_cast<size_t>(category)];
    if (IsRectEmpty(field))
        field = RowEntry(kTextEntry, category);
    int top;
    // The list goes below the field if it fits, otherwise above it if it stays under the title.
    // Otherwise, in landscape, the view first scrolls the field into a new place.
    if (field.bottom + height <= UsableHeight()) {
        top = field.bottom;
    } else if (field.top - height >= Entry(kTitleEntry).bottom) {
        top = field.top - height;
    } else {
        if (!Portrait()) {
            // Fields up to 4 scroll to category * pitch + 3, and later ones to (category - 2) *
            // pitch - 3. Field 5 in landscape gives 3 * 49 - 3 = 144.
            int position = category <= 4 ? category * m_pitch + 3 : (category - 2) * m_pitch - 3;
            ScrollTo(position);
            field = RowEntry(kTextEntry, category);
        }
        // If the list still can't go below, it sits above the field, but never above the top edge.
        top = field.bottom + height <= UsableHeight() ? field.bottom : std::max<LONG>(0, field.top - height);
    }
    RECT button = Entry(kDropDownEntry);
    ::SetWindowPos(m_dropDown, HWND_TOP, button.left, field.top - 4, button.right - button.left,
                   button.bottom - button.top, SWP_HIDEWINDOW | SWP_NOACTIVATE);
    ::SetWindowPos(list, HWND_TOP, entry.left, top, entry.right - entry.left, height, SWP_NOACTIVATE);
    m_dropDown.Open();
}

void CBcrViewDialog::OnAlternativeChosen(int row)
{
    // Row 0 is the current text, so only rows 1 and 2 are alternatives.
    if (m_comboField >= 0 && (row == 1 || row == 2)) {
        ResultText& current = m_texts[static_cast<size_t>(m_comboField)];
        ResultText& other = m_alternatives[static_cast<size_t>(m_comboField)].candidates[row - 1];
        // Swapping keeps the old text as an alternative, so choosing it again brings it back.
        // StoreCard saves the result into the slot.
        std::swap(current, other);
        StoreCard();
    }
    CloseAlternatives();
    // This repaints even when CloseAlternatives did not, so the swapped text shows.
    RepaintRows();
}
