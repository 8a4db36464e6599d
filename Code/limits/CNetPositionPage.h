#pragma once
// The lending market's net position page: the positions list, the grand totals below it, the
// market, client type and client account boxes and a status line. Registered as window type 17
// while it exists, so the replies to the engine's price requests and the invitations reach it.
#include "limits/CLimitsPage.h"

#include <memory>
#include <vector>

class CNetPositionCM;
class QLabel;
class QListWidget;

class CNetPosPageCM : public CLimitsPage
{
    Q_OBJECT
public:
    enum {
        IDC_BUY_VALUE = 3, IDC_BUY_QTY = 4, IDC_SELL_QTY = 5, IDC_SELL_VALUE = 6, IDC_NET_VALUE = 7, IDC_MTOM = 8,
        IDC_CLIENT_TYPE = 11, IDC_MARKET = 14, IDC_LIST = 109, IDC_STATUS = 115, IDC_ACCOUNT = 1140
    };

    explicit CNetPosPageCM(QWidget* parent = nullptr);
    ~CNetPosPageCM() override;

    // Fills the account box and starts the engine.
    int OnInitDialog();
    CNetPositionCM& Engine() { return *m_pNetPosition; }
    QListWidget* List() const { return m_lstPositions; }
    QStringList Rows() const;
    // The column headings over the list, in their order.
    QStringList Headings() const;
    QWidget* HeadingsRow() const { return m_pHeadings; }
    // Lays the headings over the list's columns at the list's font.
    void PlaceHeadings();
    void ShowStatus(const QString& text) { SetStatus(text); }
    // Selects a client type ("ALL", "CLI", "PRO") as the user would.
    void SelectClientType(const QString& text);
    // Types into the account box as the user would.
    void TypeAccount(const QString& text);
    // Asks the sheet that holds the page to close.
    void EndSheet();

    struct Heading {
        int column; // first character of the field in a row
        int width;  // characters of the field
        const char* text;
    };
    static const Heading kHeadings[13];

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void OnCommand(int id) override;
    void OnHostReply(const uint8_t* message, std::size_t length) override;
    void OnInvitation() override;

private:
    void OnAccountEditUpdate(const QString& text);

    std::unique_ptr<CNetPositionCM> m_pNetPosition;
    QListWidget* m_lstPositions = nullptr;
    QWidget* m_pHeadings = nullptr;
    std::vector<QLabel*> m_Headings;
};
