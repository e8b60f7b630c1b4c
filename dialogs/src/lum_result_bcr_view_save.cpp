// The card view's Save, Save All, Retry and Exit, and the notices they show.
#include <algorithm>
#include <cstring>

#include "bcr_view_impl.h"
#include "dialog_messages.h"
#include "dialog_results.h"
#include "layout_manager.h"
#include "lum_image_item_list.h"
#include "plat/debug.h"
#include "plat/windows.h"
#include "poom_contact.h"
#include "result_controls.h"
#include "skin_draw.h"

using namespace bcr;

void CBcrViewDialog::ShowInfo(int kind)
{
    // The backdrop is whatever the last paint captured under the popup.
    m_info.SetUp(m_language, kind, m_popupBackground, m_hWnd);
    ::SetWindowPos(m_info.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ::InvalidateRect(m_info.m_hWnd, nullptr, FALSE);
    // The timer later closes the popup through WM_POPUP_DONE, and OnPopupDone finishes the save.
    SetTimer(TM_POPUP_CLOSE, kPopupCloseMs);
    plat::DebugLine(L"[LumOCR] card view notice %d", kind);
}

void CBcrViewDialog::OnSave()
{
    if (m_busy || m_count < 1)
        return;
    // m_busy blocks reentry while saving. The layout manager stays busy until the popup closes.
    m_busy = true;
    m_edit.StopScroll();
    SipShowIM(SIPF_OFF);
    CloseAlternatives();
    // The open field is stored first, so m_texts holds its text when the contact is saved.
    StoreAndCloseEditor();
    EnableSoftKeys(false);
    CLayoutManager::GetInstance()->SetBusy(TRUE);
    // Kind 0 makes OnPopupDone remove this card after a successful save.
    m_popupKind = 0;
    CPoomContact contact;
    m_saveFailed = FAILED(contact.SaveCurrentContact(m_hWnd, m_texts.data()));
    ShowInfo(m_saveFailed ? CInfoPopup::KIND_SAVE_FAILED : CInfoPopup::KIND_SAVED);
    m_busy = false;
}

void CBcrViewDialog::OnSaveAll()
{
    if (m_busy || m_count < 1)
        return;
    m_busy = true;
    SipShowIM(SIPF_OFF);
    CloseAlternatives();
    // The editor belongs to the card shown now: stored cards leave the view.
    StoreAndCloseEditor();
    EnableSoftKeys(false);
    m_popupKind = 1;
    CLayoutManager::GetInstance()->SetBusy(TRUE);
    std::vector<ResultItem*> cards;
    // Each card is passed as the address of its seven items.
    for (Slot& s : m_slots)
        cards.push_back(s.items.data());
    int stored = 0;
    CPoomContact contact;
    m_saveFailed = FAILED(contact.SaveAllContacts(m_hWnd, cards.data(), m_count, &stored));
    // Stored cards leave the view; a failure keeps the others.
    for (int i = 0; i < stored && m_count > 0; ++i) {
        m_current = 1;
        RemoveCurrentCard();
    }
    // m_current is held between 1 and the card count, and is 1 when no card is left.
    m_current = std::min(std::max(m_current, 1), std::max(m_count, 1));
    // m_busy stays set until OnPopupDone.
    ShowInfo(m_saveFailed ? CInfoPopup::KIND_SAVE_FAILED : CInfoPopup::KIND_SAVED_ALL);
}

void CBcrViewDialog::RemoveCurrentCard()
{
    if (m_current < 1 || m_current > m_count)
        return;
    // The picture stays on the device; only the list lets it go.
    LumImageItemList* list = &m_list;
    // The list record is found by name, because positions in the list can differ from card
    // numbers. A name that isn't found leaves the list unchanged.
    int position = list->FindByName(m_slots[static_cast<size_t>(m_current - 1)].name);
    if (position >= 0)
        list->RemoveAt(position, FALSE);
    m_slots.erase(m_slots.begin() + (m_current - 1));
    if (m_orientation) {
        // The flags after the removed card shift down one place, and the freed last entry is set
        // to 1. With 4 cards, removing card 2 copies flags[2..3] into flags[1..2].
        std::copy(m_orientation + m_current, m_orientation + m_count, m_orientation + (m_current - 1));
        m_orientation[m_count - 1] = 1;
    }
    --m_count;
    // m_current then points at the card that followed. If the last card was removed it points at
    // the new last card, or at 1 when none is left.
    if (m_current > m_count)
        m_current = std::max(m_count, 1);
}

void CBcrViewDialog::OnPopupDone()
{
    KillTimer(TM_POPUP_CLOSE);
    ::ShowWindow(m_info.m_hWnd, SW_HIDE);
    CLayoutManager::GetInstance()->SetBusy(FALSE);
    m_busy = false;
    const bool stored = !m_saveFailed;
    // After a successful Save All the view ends. A failed retry sets m_saveFailed, so it reaches
    // the else branch and reloads the view instead.
    if (stored && (m_popupKind == 1 || m_popupKind == 2)) {
        End(RESULT_VIEW_BACK);  // every card, or a retry's, was stored
    } else {
        if (stored && m_popupKind == 0)
            RemoveCurrentCard();
        if (m_count < 1) {
            End(RESULT_VIEW_BACK);
        } else {
            LoadCard();
            // With one card left, the arrows are hidden and the one-card bar replaces the paging
            // one.
            if (m_count == 1) {
                ::ShowWindow(GetDlgItem(IDC_BCR_LEFT), SW_HIDE);
                ::ShowWindow(GetDlgItem(IDC_BCR_RIGHT), SW_HIDE);
                SetMenuBar(IDM_BCR_ONE_CARD);
            }
            EnableSoftKeys(true);
            RepaintRows();
            ShowTitle();
        }
    }
    // Printed once the view has its card and soft keys again (a new bar when
    // one card is left): a tap from here on finds them.
    plat::DebugLine(L"[LumOCR] card view notice closed");
}

void CBcrViewDialog::OnRetry()
{
    // Retry is ignored while anything is busy or the question is already up.
    if (m_busy || CLayoutManager::GetInstance()->IsBusy() || ::IsWindowVisible(m_yesNo.m_hWnd))
        return;
    m_busy = true;
    CLayoutManager::GetInstance()->SetBusy(TRUE);
    CloseAlternatives();
    if (m_editField >= 0)
        OnEditorOK();
    if (m_count == 0) {
        End(RESULT_VIEW_BACK);
        return;
    }
    SipShowIM(SIPF_OFF);
    // One card and several cards get different prompts.
    m_yesNo.SetUp(m_language, m_count < 2 ? 248 : 249, m_popupBackground);
    ::SetWindowPos(m_yesNo.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // m_busy and the soft keys stay locked until OnYesNoDone.
    EnableSoftKeys(false);
}

void CBcrViewDialog::OnYesNoDone(bool yes)
{
    ::ShowWindow(m_yesNo.m_hWnd, SW_HIDE);
    CLayoutManager::GetInstance()->SetBusy(FALSE);
    EnableSoftKeys(true);
    m_busy = false;
    // Answering no returns without saving.
    if (!yes) {
        End(RESULT_VIEW_BACK);
        return;
    }
    CPoomContact contact;
    HRESULT hr;
    int stored = 0;
    if (m_count < 2) {
        // A single card is saved from the rows on screen. Several cards are saved from their
        // slots.
        hr = contact.SaveCurrentContact(m_hWnd, m_texts.data());
    } else {
        std::vector<ResultItem*> cards;
        for (Slot& s : m_slots)
            cards.push_back(s.items.data());
        hr = contact.SaveAllContacts(m_hWnd, cards.data(), m_count, &stored);
        for (int i = 0; i < stored && m_count > 0; ++i) {
            m_current = 1;
            RemoveCurrentCard();
        }
    }
    if (SUCCEEDED(hr)) {
        End(RESULT_VIEW_BACK);
        return;
    }
    // Nothing lost: the unstored cards stay and the user is told.
    m_busy = true;
    m_saveFailed = true;
    m_popupKind = 2;
    EnableSoftKeys(false);
    CLayoutManager::GetInstance()->SetBusy(TRUE);
    ShowInfo(CInfoPopup::KIND_SAVE_FAILED);
}

void CBcrViewDialog::OnExit()
{
    CloseAlternatives();
    // The editor is hidden without storing its text.
    if (m_editField >= 0)
        ShowEditor(false, m_editField, false);
    // Pending key and mouse messages are handled before ending, ahead of the exit result.
    CLayoutManager::PumpKeyMessages(FALSE, TRUE);
    CLayoutManager::PumpMouseMessages(FALSE, TRUE);
    End(RESULT_VIEW_EXIT);
}
