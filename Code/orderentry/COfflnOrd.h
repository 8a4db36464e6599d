#pragma once
// The offline order entry sheet ("Offline Order Entry"): the list page and the entry page, one
// shown at a time; only the sheet's own operations switch between them. One sheet exists at a
// time. Its window in worker thread 2 (COfflnOrdWnd, window kind 26) receives the host's replies,
// the order initiator's initial data and close requests and hands them to the sheet.
#include "hostmsg/OrderTradeTypes.h"
#include "orderentry/COTInitiator.h"
#include "core/ORDER_INIT_DATA.h"
#include "platform/KzTypes.h"

#include <QDialog>

#include <memory>
#include <vector>

class QPushButton;
class QStackedWidget;
class COfflnEdit;
class COfflnOrdHelperZORA;
class COfflnOrdList;
class COfflnOrdWnd;

class COfflnOrd : public QDialog {
public:
    // The helper is made by the list page unless one is given (tests give their own).
    explicit COfflnOrd(QWidget* parent = nullptr, std::unique_ptr<COfflnOrdHelperZORA> helper = {});
    ~COfflnOrd() override;

    // Page switching, called by the pages.
    void ShowEntryPage(const ORDER_RECORD* order, int item, int market);
    void ShowListPage();
    void ReturnOrder(ORDER_RECORD order, int item);

    // Messages of the sheet's window: a routed host message, initial data, a close request.
    void OnHostReply(const std::vector<u8>& message);
    void OnOpenTask(const ORDER_INIT_DATA& data);
    // Ends a send run, lets the sheet's window go and destroys the sheet (close box, Exit,
    // Esc on the list page, the order initiator).
    void CloseSheet();

    bool IsEntryPageActive() const;
    COfflnOrdList& ListPage() { return *m_pList; }
    COfflnEdit& EntryPage() { return *m_pEdit; }
    // The window in worker thread 2 that forwards to this sheet (null in tests without one).
    void SetWindow(COfflnOrdWnd* window);

    // The Offline Order Entry command (Shift+F9).
    static void OnOfflineOrderEntry();
    // The one sheet, or null.
    static COfflnOrd* Current();
    // What the order initiator asks of the sheet: is its basket being sent; close the open one;
    // hand it an initial-order record (false when there is no sheet window to take it).
    static bool IsSending();
    static void CloseCurrent();
    static bool PostInitData(const ORDER_INIT_DATA& data);
    // The window creation of worker thread 2 and the command.
    static void Install();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void MakeDefault();

    QStackedWidget* m_pPages = nullptr;
    COfflnOrdList* m_pList = nullptr;
    COfflnEdit* m_pEdit = nullptr;
    QPushButton* m_pDefault = nullptr;  // 1001
    COfflnOrdWnd* m_pWnd = nullptr;
    HWND m_hWnd = nullptr;
    bool m_bClosing = false;
};
