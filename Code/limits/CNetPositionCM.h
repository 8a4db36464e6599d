#pragma once
// The net position of the lending market: per account and security, what was bought and sold
// today, the averages, the net quantity and value and the net value at the last traded price,
// with grand totals. Computed on demand from the trades in the market's individual database;
// securities without a locally stored price are asked of the host (1000), through the send
// credit, and their rows follow once every reply is in. Also writes the positions to a text
// file and hands them to the print view.
#include "limits/CNetPosition.h"
#include "localdb/CKovaPlusDB.h"
#include "session/CUtilBlocks.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CNetPosPageCM;
struct ldb_order_info;

// One account's trades in one security.
struct CLINETPOS
{
    char symbol[11] = {};
    char series[3] = {};
    char account[11] = {};
    char settlement[11] = {}; // DDMMMYYYY
    int16_t kind = 0;         // 1 client, 2 proprietary
    double buyQty = 0, sellQty = 0, netQty = 0;
    double buyValue = 0, sellValue = 0; // rupees
    double avgBuy = 0, avgSell = 0;
    double netValue = 0;
    double mtom = 0;
    int32_t lastPrice = 0; // paise, 0 until known
};

// The grand totals with the net value at the last price (the database gives the other five).
struct NETPOS_GRAND_TOTALS
{
    double buyQty = 0, sellQty = 0, buyValue = 0, sellValue = 0, netValue = 0, mtom = 0;
};

class CNetPositionCM : public CNetPosition
{
public:
    static constexpr int kMarket = 1;
    static constexpr int16_t kInquiry = 1000, kInquiryReply = 1001;
    static constexpr int kRequestLength = 44;
    enum ClientType { All = 1, Client = 2, Pro = 4 };

    explicit CNetPositionCM(CNetPosPageCM* page);
    ~CNetPositionCM() override;

    void OnInvitation() override;
    void SetStatusText(const QString& text) override;
    void OnMarketInquiryReply(const uint8_t* message, std::size_t length) override;
    int Init() override;
    int OnHostReply(const uint8_t* message, std::size_t length) override;
    void ShowAwaitedRows() override;
    void OnClientTypeChange() override;
    void OnMarketChange() override;
    void Refresh() override;
    void Print() override;
    void Save() override;
    void Exit() override;
    void ApplyFonts() override;
    void FillClientTypes(int id) override;
    void FillMarkets(int id) override;
    void Compute() override;
    void ShowTotals() override;
    int SendLastPriceRequest(const char* symbol, const char* series, int16_t bookType) override;
    int32_t LookUpToken(const char* symbol, const char* series) override;
    void SaveAs() override;
    int LoadSaveFolder() override;
    int StoreSaveFolder() override;
    int SaveToFile(const QString& path) override;
    void PrintReport() override;

    const std::vector<std::unique_ptr<CLINETPOS>>& Entries() const { return m_Entries; }
    const NETPOS_GRAND_TOTALS& Totals() const { return m_Totals; }
    int PendingReplies() const { return m_nPendingReplies; }
    int HeldRequests() const { return m_PendingQueue.GetCount(); }
    int ClientType() const { return m_nClientType; }
    QString Account() const { return QString::fromLatin1(m_szAccount); }
    QString SaveFolder() const { return m_strSaveFolder; }
    bool InquiryOnly() const { return m_bInquiryOnly; }

    // The texts that the engine formats, for the page's list and the saved file.
    static QString FormatRow(const CLINETPOS& e);
    static QString SettlementText(int32_t hostSeconds);
    QStringList ReportLines() const;

private:
    void ClearEntries();
    // The entry of that account and security, compared without regard to case; null when none.
    static std::string PositionId(const ldb_netpos_row& row);
    void TakeRows(const LdbList<ldb_netpos_row>& rows);
    void ResolveLastPrices();
    void AddPositionRow(CLINETPOS* e);
    int32_t GetSecurityToken(const char* symbol, const char* series);
    bool LocalLastPrice(int32_t token, int32_t* price);
    void ClearTotalFields();
    QString ClientTypeText() const;
    void WriteSummary(QByteArray& out, int type);

    CPendingMsgQ m_PendingQueue;
    CNetPosPageCM* m_pPage;
    int16_t m_nPendingReplies = 0;
    int32_t m_nClientType = All;
    char m_szAccount[11] = {};
    int16_t m_nMarketType = 0;
    char m_szErrorText[50] = {};
    QString m_strSaveFolder;
    bool m_bInquiryOnly = false;
    std::vector<std::unique_ptr<CLINETPOS>> m_Entries;
    std::vector<CLINETPOS*> m_Awaited;
    std::multimap<int32_t, CLINETPOS*> m_TokenMap;
    NETPOS_GRAND_TOTALS m_Totals;
};
