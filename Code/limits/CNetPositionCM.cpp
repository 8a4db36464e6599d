/*
 * Builds the lending market's net position page. Compute reads the trades from the local database
 * and folds them into one entry per account and security. It then fills in each entry's last
 * traded price, either from the local market data or by asking the host. Rows whose price comes
 * from a host reply wait in m_Awaited, and m_TokenMap links each reply's token to the entries
 * waiting on it. When the last outstanding reply arrives, those rows are listed and the MtoM total
 * is shown.
 */
#include "limits/CNetPositionCM.h"
#include "core/HostTextRefusals.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"
#include "limits/CNetPositionPage.h"
#include "limits/LimitsWire.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/CRDMDB.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>

namespace {

// Rupees are divided by this to show lakhs, so 250000 rupees shows as 2.50.
constexpr double kNetPosLakh = 100000.0;

bool NetPosSameText(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// True only when the interactive network window is a credited window that reports TCP transport.
bool NetPosOverTcp()
{
    const TASK_INFO net = gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveZORA);
    auto* credited = dynamic_cast<ICreditedWindow*>(kz::FromHandle(net.hWnd));
    return credited && credited->UsesTcpTransport();
}

// Copies up to N-1 bytes and stops at the first NUL within fromSize, and always terminates the
// copy. For example, N = 11 and a 15-byte source with no NUL copy 10 bytes.
template <std::size_t N>
void NetPosCopy(char (&to)[N], const char* from, std::size_t fromSize)
{
    const std::size_t n = std::min(N - 1, strnlen(from, fromSize));
    std::memcpy(to, from, n);
    to[n] = '\0';
}

const char* NetPosKind(int16_t kind) { return kind == 1 ? "CLI" : kind == 2 ? "PRO" : ""; }

bool NetPosDatabaseOpen()
{
    // Stand-ins of the database in tests have no slots to ask; they count as open.
    auto* db = dynamic_cast<CRDMDB*>(gApp.m_pDB);
    // A null database counts as not open.
    return gApp.m_pDB && (!db || db->IsDatabaseOpen(CNetPositionCM::kMarket));
}

// Adds another trade row to an entry. An average is recomputed only for a side whose quantity is
// nonzero. Example: 100 bought for 10000, plus 50 bought for 6000, gives 150 for 16000 and an
// average of 106.67.
void MergeInto(CLINETPOS& e, const ldb_netpos_row& row)
{
    e.buyQty += row.bought_qty;
    e.sellQty += row.sold_qty;
    e.buyValue += row.bought_value;
    e.sellValue += row.sold_value;
    if (e.buyQty != 0)
        e.avgBuy = e.buyValue / e.buyQty;
    if (e.sellQty != 0)
        e.avgSell = e.sellValue / e.sellQty;
    e.netQty = e.buyQty - e.sellQty;
    e.netValue = e.sellValue - e.buyValue;
}

} // namespace

// This sets the starting save folder, which LoadSaveFolder may replace with the stored setting
// when Init runs.
CNetPositionCM::CNetPositionCM(CNetPosPageCM* page) : m_pPage(page)
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    folders.GetPath(m_strSaveFolder, kMarket, 3);
    ClearEntries();
}

CNetPositionCM::~CNetPositionCM()
{
    ClearEntries();
    m_PendingQueue.DeleteList();
}

// m_TokenMap and m_Awaited hold raw pointers into m_Entries, so all three are cleared together.
void CNetPositionCM::ClearEntries()
{
    m_Totals = NETPOS_GRAND_TOTALS{};
    m_TokenMap.clear();
    m_Awaited.clear();
    m_Entries.clear();
}

// Hands the requests held for send credit in m_PendingQueue to the utility's drain for this
// market.
void CNetPositionCM::OnInvitation()
{
    gApp.m_Utility.DrainPendingRequests(&m_PendingQueue, kMarket);
}

void CNetPositionCM::SetStatusText(const QString& text)
{
    if (m_pPage)
        m_pPage->ShowStatus(text);
}

void CNetPositionCM::ApplyFonts()
{
    if (!m_pPage)
        return;
    // The rows are aligned with blanks, so the list and the totals need a fixed-pitch font.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // These ids are set only when the page has a widget for them; the list always gets the font.
    for (int id : {CNetPosPageCM::IDC_BUY_VALUE, CNetPosPageCM::IDC_BUY_QTY, CNetPosPageCM::IDC_SELL_QTY,
                   CNetPosPageCM::IDC_SELL_VALUE, CNetPosPageCM::IDC_NET_VALUE, CNetPosPageCM::IDC_MTOM})
        if (QWidget* w = m_pPage->Item(id))
            w->setFont(fixed);
    m_pPage->List()->setFont(fixed);
}

// Index 0 is "ALL", which matches m_nClientType = All set by Init.
void CNetPositionCM::FillClientTypes(int id)
{
    auto* box = qobject_cast<QComboBox*>(m_pPage->Item(id));
    box->clear();
    box->addItems({QStringLiteral("ALL"), QStringLiteral("CLI"), QStringLiteral("PRO")});
    box->setEnabled(true);
    box->setCurrentIndex(0);
}

// NORMAL is the only market, so m_nMarketType stays 0, which ResolveLastPrices maps to book type
// 1.
void CNetPositionCM::FillMarkets(int id)
{
    auto* box = qobject_cast<QComboBox*>(m_pPage->Item(id));
    box->clear();
    box->addItem(QStringLiteral("NORMAL"));
    box->setCurrentIndex(0);
    m_nMarketType = 0;
}

// The account box stays disabled until CLI is chosen. For a user type of 3 the page is set to
// inquiry only: the controls are disabled and m_bInquiryOnly makes the change, market and refresh
// handlers return at once, so Compute never runs.
int CNetPositionCM::Init()
{
    LoadSaveFolder();
    ApplyFonts();
    FillClientTypes(CNetPosPageCM::IDC_CLIENT_TYPE);
    m_nClientType = All;
    if (auto* account = qobject_cast<QComboBox*>(m_pPage->Item(CNetPosPageCM::IDC_ACCOUNT)))
        if (account->lineEdit())
            account->lineEdit()->setMaxLength(10);
    m_pPage->Enable(CNetPosPageCM::IDC_ACCOUNT, false);
    FillMarkets(CNetPosPageCM::IDC_MARKET);
    if (gApp.m_MarketSession[kMarket].m_nUserType == 3) {
        m_bInquiryOnly = true;
        for (int id : {CNetPosPageCM::IDC_CLIENT_TYPE, CNetPosPageCM::IDC_MARKET, CNetPosPageCM::IDC_ACCOUNT,
                       CNetPosPageCM::IDC_LIST})
            m_pPage->Enable(id, false);
        SetStatusText(QStringLiteral("This functionality is not available for inquiry user."));
        return 1;
    }
    Compute();
    return 1;
}

// Writes a blank to every id from IDC_BUY_VALUE through IDC_NET_VALUE, so it depends on those ids
// being numbered in one run.
void CNetPositionCM::ClearTotalFields()
{
    m_pPage->List()->clear();
    for (int id = CNetPosPageCM::IDC_BUY_VALUE; id <= CNetPosPageCM::IDC_NET_VALUE; ++id)
        m_pPage->SetText(id, QStringLiteral(" "));
}

QString CNetPositionCM::ClientTypeText() const { return m_pPage->Text(CNetPosPageCM::IDC_CLIENT_TYPE); }

void CNetPositionCM::OnClientTypeChange()
{
    if (m_bInquiryOnly)
        return;
    const QString type = ClientTypeText();
    auto* account = qobject_cast<QComboBox*>(m_pPage->Item(CNetPosPageCM::IDC_ACCOUNT));
    if (type == QLatin1String("CLI")) {
        account->setEnabled(true);
        account->setCurrentIndex(0);
        m_nClientType = Client;
    } else {
        account->setEnabled(false);
        account->setEditText(QString());
        m_nClientType = type == QLatin1String("PRO") ? Pro : All;
    }
    // Refresh copies the account again before computing, so this only clears a stale value.
    if (m_nClientType != Pro)
        m_szAccount[0] = '\0';
    ClearTotalFields();
    Refresh();
}

void CNetPositionCM::OnMarketChange()
{
    if (m_bInquiryOnly)
        return;
    m_nMarketType = static_cast<int16_t>(qobject_cast<QComboBox*>(m_pPage->Item(CNetPosPageCM::IDC_MARKET))->currentIndex());
    ClearTotalFields();
    Refresh();
}

void CNetPositionCM::Refresh()
{
    if (m_bInquiryOnly)
        return;
    const QString type = ClientTypeText();
    if (type == QLatin1String("CLI")) {
        m_nClientType = Client;
        // The box is upper case; the database compares accounts without regard to case.
        const QByteArray account = m_pPage->Text(CNetPosPageCM::IDC_ACCOUNT).toUpper().toLatin1().left(10);
        NetPosCopy(m_szAccount, account.constData(), static_cast<std::size_t>(account.size()));
    } else if (type == QLatin1String("PRO")) {
        m_nClientType = Pro;
        const char* member = gApp.m_MarketSession[kMarket].m_szBrokerId;
        NetPosCopy(m_szAccount, member, sizeof gApp.m_MarketSession[kMarket].m_szBrokerId);
    } else {
        m_nClientType = All;
    }
    Compute();
}

// Every call starts from empty entries and zero pending replies. Replies still due from an earlier
// call find no waiting entry in m_TokenMap and change nothing.
void CNetPositionCM::Compute()
{
    m_nPendingReplies = 0;
    SetStatusText(QString());
    m_pPage->List()->clear();
    ClearEntries();

    ldb_client_key key{};
    key.marker = 2; // trade records
    if (m_nClientType == Client) {
        key.client_type = 1;
        // An empty account or the placeholder "ACCOUNT" leaves the key's account empty, which
        // selects every client account.
        if (m_szAccount[0] && !NetPosSameText(m_szAccount, "ACCOUNT"))
            NetPosCopy(key.account, m_szAccount, sizeof m_szAccount);
    } else if (m_nClientType == Pro) {
        key.client_type = 2;
        NetPosCopy(key.account, m_szAccount, sizeof m_szAccount);
    }

    LdbList<ldb_netpos_row> rows;
    double totals[5] = {};
    // Without a database the result is -2, and because NetPosDatabaseOpen is then false, that is
    // reported as a read error.
    const int16_t result = gApp.m_pDB ? gApp.m_pDB->GetClientWiseNetPosDetails(&key, rows, totals, kMarket) : -2;
    if (result == 8) {
        SetStatusText(QStringLiteral("Note: No Order/Trade information available, Database is empty."));
        m_pPage->List()->clear();
        return;
    }
    // The read ends with -2 at the end of the trades as well, so only a refused lock or a
    // database that is not open tells a failed read; neither may pass for a day without trades.
    if (result == -3 || (result < 0 && !NetPosDatabaseOpen())) {
        SetStatusText(QStringLiteral("Error in reading trades from the database."));
        m_pPage->List()->clear();
        return;
    }
    TakeRows(rows);
    if (m_Entries.empty()) {
        SetStatusText(QStringLiteral("No original or modified trades."));
        m_pPage->List()->clear();
        return;
    }
    // The database's totals arrive in the order buy quantity, sell quantity, buy value, sell
    // value, net value.
    m_Totals.buyQty = totals[0];
    m_Totals.sellQty = totals[1];
    m_Totals.buyValue = totals[2];
    m_Totals.sellValue = totals[3];
    m_Totals.netValue = totals[4];

    ResolveLastPrices();
    // When no request is outstanding, this shows the MtoM total at once. Otherwise the last host
    // reply calls ShowAwaitedRows.
    if (m_nPendingReplies == 0)
        ShowAwaitedRows();
    ShowTotals();
}

// What names one entry: the symbol, series and account as their fields keep them, in lower case.
std::string CNetPositionCM::PositionId(const ldb_netpos_row& row)
{
    // Each part is cut to the length that CLINETPOS keeps and ends with a NUL, so symbol "AB" with
    // series "C" differs from symbol "A" with series "BC".
    std::string id;
    const auto add = [&id](const char* text, std::size_t size, std::size_t kept) {
        const std::size_t n = std::min(kept, strnlen(text, size));
        for (std::size_t i = 0; i < n; ++i)
            id += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        id += '\0';
    };
    add(row.symbol, sizeof row.symbol, sizeof CLINETPOS::symbol - 1);
    add(row.series, sizeof row.series, sizeof CLINETPOS::series - 1);
    add(row.account, sizeof row.account, sizeof CLINETPOS::account - 1);
    return id;
}

// The first row of a name copies the row's own averages, net quantity and net value. Each later
// row is added through MergeInto, which recomputes them.
void CNetPositionCM::TakeRows(const LdbList<ldb_netpos_row>& rows)
{
    // Trades of one account in one security form one entry, whatever the case of the account,
    // symbol or series as each trade was booked: found by name, not by a walk of the entries.
    std::unordered_map<std::string, CLINETPOS*> entries;
    for (const auto& row : rows) {
        const std::string id = PositionId(*row);
        if (const auto same = entries.find(id); same != entries.end()) {
            MergeInto(*same->second, *row);
            continue;
        }
        auto e = std::make_unique<CLINETPOS>();
        NetPosCopy(e->symbol, row->symbol, sizeof row->symbol);
        NetPosCopy(e->series, row->series, sizeof row->series);
        NetPosCopy(e->account, row->account, sizeof row->account);
        NetPosCopy(e->settlement, row->expiry_text, sizeof row->expiry_text);
        e->kind = row->client_type;
        e->buyQty = row->bought_qty;
        e->sellQty = row->sold_qty;
        e->netQty = row->net_qty;
        e->buyValue = row->bought_value;
        e->sellValue = row->sold_value;
        e->avgBuy = row->avg_buy;
        e->avgSell = row->avg_sell;
        e->netValue = row->net_value;
        // Each map value points at the heap object owned by a unique_ptr, so it stays valid as
        // m_Entries grows.
        entries.emplace(id, e.get());
        m_Entries.push_back(std::move(e));
    }
}

// Returns -1 without a database or when the lookup fails. The caller treats any token of 0 or less
// as none.
int32_t CNetPositionCM::GetSecurityToken(const char* symbol, const char* series)
{
    if (!gApp.m_pDB)
        return -1;
    ldb_symbol_series_key key{};
    NetPosCopy(key.symbol, symbol, 11);
    NetPosCopy(key.series, series, 3);
    ldb_security_info info{};
    return gApp.m_pDB->GetCMSecurityInfo(key, &info) == 0 ? info.token : -1;
}

bool CNetPositionCM::LocalLastPrice(int32_t token, int32_t* price)
{
    if (!gApp.m_pDB)
        return false;
    ldb_market_key key{};
    key.token = token;
    key.book_type = 1;
    ldb_market_info info{};
    if (gApp.m_pDB->MktInfoExistingInLDB(key, &info) != 0)
        return false;
    *price = info.last_traded_price;
    return true;
}

// Only consecutive entries with the same symbol and series reuse the token and price already
// found. A later entry of the same security looks them up again, but m_TokenMap keeps it from
// sending a second request.
void CNetPositionCM::ResolveLastPrices()
{
    const char* lastSymbol = nullptr;
    const char* lastSeries = nullptr;
    int32_t token = 0;
    int32_t price = 0;
    // A market type of 0 becomes book type 1, 1 becomes 2, and 2 becomes 3.
    const int16_t bookType = m_nMarketType == 1 ? 2 : m_nMarketType == 2 ? 3 : 1;
    for (const auto& owned : m_Entries) {
        CLINETPOS* e = owned.get();
        if (lastSymbol && NetPosSameText(e->symbol, lastSymbol) && NetPosSameText(e->series, lastSeries)) {
            if (price > 0) {
                e->lastPrice = price;
                AddPositionRow(e);
            } else if (token > 0) {
                m_TokenMap.emplace(token, e);
                m_Awaited.push_back(e);
            } else {
                // No token: no price can ever come, so the row shows its net value as MtoM.
                AddPositionRow(e);
            }
            continue;
        }
        // The price is reset before each new security, so the shortcut above never reuses a price
        // found for another security.
        price = 0;
        lastSymbol = e->symbol;
        lastSeries = e->series;
        token = GetSecurityToken(e->symbol, e->series);
        if (token <= 0) {
            AddPositionRow(e);
            continue;
        }
        if (LocalLastPrice(token, &price)) {
            e->lastPrice = price;
            AddPositionRow(e);
            continue;
        }
        if (m_TokenMap.find(token) == m_TokenMap.end()) {
            // If a send fails, the walk stops here. The entries not yet reached are neither listed
            // nor awaited.
            if (!SendLastPriceRequest(e->symbol, e->series, bookType)) {
                SetStatusText(QStringLiteral("Error in getting Last Trading Price from host "));
                return;
            }
            ++m_nPendingReplies;
        }
        m_TokenMap.emplace(token, e);
        m_Awaited.push_back(e);
    }
}

// The key is zero-initialised, so a series of up to 2 bytes copied without a terminator still ends
// in NUL.
int32_t CNetPositionCM::LookUpToken(const char* symbol, const char* series)
{
    if (!gApp.m_pDB)
        return -1;
    ldb_symbol_series_key key{};
    NetPosCopy(key.symbol, symbol, 10);
    std::memcpy(key.series, series, strnlen(series, 2));
    int32_t token = -1;
    return gApp.m_pDB->GetTokenNo(key, &token) == 0 ? token : -1;
}

// The first two characters of the symbol, padded with blanks, go into the request header; "A"
// becomes "A ". The token goes at byte 38 and the book type at byte 42.
int CNetPositionCM::SendLastPriceRequest(const char* symbol, const char* series, int16_t bookType)
{
    char alpha[3] = {' ', ' ', '\0'};
    for (int i = 0; i < 2 && symbol[i]; ++i)
        alpha[i] = symbol[i];
    std::vector<uint8_t> request = LimitsWire::MakeRequest(kInquiry, kRequestLength, alpha);
    hostmsg::ByteWriter(request.data(), request.size()).I32(38, LookUpToken(symbol, series)).I16(42, bookType);
    // Over TCP the request waits for send credit; a held request counts as sent.
    if (NetPosOverTcp()
        && !gApp.m_Utility.QueueOrAllowRequest(request.data(), &m_PendingQueue, kRequestLength, kMarket, 1))
        return 1;
    return LimitsWire::Post(kMarket, request) ? 1 : 0;
}

// Replies shorter than a header are ignored. A reply with error 0 is read as a price reply.
// Otherwise the text at byte 50, up to 49 bytes, is kept in m_szErrorText, and the status shows it
// only through its last '.'. For example, "Bad token. Retry" shows "Bad token.", and text without
// a dot shows nothing.
int CNetPositionCM::OnHostReply(const uint8_t* message, std::size_t length)
{
    if (!message || length < std::size_t(hostmsg::kHeaderSize))
        return 1;
    if (LimitsWire::ErrorOf(message, length) == 0) {
        OnMarketInquiryReply(message, length);
        return 1;
    }
    std::memset(m_szErrorText, 0, sizeof m_szErrorText);
    SetStatusText(QString());
    constexpr std::size_t kAt = 50, kWidth = 49;
    std::string text = hosttext::ReplyText(message, length, kAt, kWidth, "net position reply error text");
    std::memcpy(m_szErrorText, text.data(), std::min(text.size(), kWidth));
    const std::size_t dot = text.rfind('.');
    text = dot == std::string::npos ? std::string() : text.substr(0, dot + 1);
    SetStatusText(QString::fromLatin1(text.c_str()));
    return 1;
}

void CNetPositionCM::OnMarketInquiryReply(const uint8_t* message, std::size_t length)
{
    // Only a price reply whose own length agrees with what arrived is read. The questions go to
    // the lending market, whose reply keeps its traded quantity in 4 bytes, so the last traded
    // price sits at 50 (the capital market's wider quantity would put it at 54).
    constexpr std::size_t kLastPriceAt = 50;
    constexpr std::size_t kMinLength = kLastPriceAt + 4;
    if (!LimitsWire::Is(message, length, kInquiryReply, kMinLength))
        return;
    // The length stated in the header must cover the price and must not exceed the bytes that
    // actually arrived.
    const int16_t stated = hostmsg::GetMessageLength(message);
    if (stated < static_cast<int16_t>(kMinLength) || static_cast<std::size_t>(stated) > length)
        return;
    hostmsg::ByteReader in(message, length);
    const int32_t token = in.I32(38);
    const int32_t price = in.I32(kLastPriceAt);
    auto [first, last] = m_TokenMap.equal_range(token);
    // A reply nobody waits for (late, or a repeat) changes nothing and lists nothing twice.
    if (first == last)
        return;
    for (auto it = first; it != last; ++it)
        it->second->lastPrice = price;
    m_TokenMap.erase(first, last);
    // Only the reply that brings the count to zero lists the awaited rows.
    if (m_nPendingReplies > 0 && --m_nPendingReplies == 0)
        ShowAwaitedRows();
}

// The rows appear in the order they were awaited, and the MtoM total is written only after all of
// them have been added.
void CNetPositionCM::ShowAwaitedRows()
{
    for (CLINETPOS* e : m_Awaited)
        AddPositionRow(e);
    m_Awaited.clear();
    m_pPage->SetText(CNetPosPageCM::IDC_MTOM, QString::asprintf("%7.2f", m_Totals.mtom / kNetPosLakh));
}

QString CNetPositionCM::FormatRow(const CLINETPOS& e)
{
    // Values are shown in lakhs, while quantities and average prices are shown as they are.
    return QString::asprintf("%-7s %-10s %-10s %-2s %-10s %6.2f %7.0f %8.2f %8.2f %7.0f %6.2f %7.0f %7.2f %7.2f",
                             NetPosKind(e.kind), e.account, e.symbol, e.series, e.settlement, e.buyValue / kNetPosLakh,
                             e.buyQty, e.avgBuy, e.avgSell, e.sellQty, e.sellValue / kNetPosLakh, e.netQty,
                             e.netValue / kNetPosLakh, e.mtom / kNetPosLakh);
}

void CNetPositionCM::AddPositionRow(CLINETPOS* e)
{
    // lastPrice is in paise. Example: 10550 paise, a net quantity of 100 and a net value of -11000
    // give 105.5 × 100 - 11000 = -450. An entry without a price shows its net value as its MtoM.
    e->mtom = (e->lastPrice / 100.0) * e->netQty + e->netValue;
    m_pPage->List()->addItem(FormatRow(*e));
    m_Totals.mtom += e->mtom;
}

// These totals come from the database, while the MtoM field is set by ShowAwaitedRows.
void CNetPositionCM::ShowTotals()
{
    m_pPage->SetText(CNetPosPageCM::IDC_BUY_VALUE, QString::asprintf("%7.2f", m_Totals.buyValue / kNetPosLakh));
    m_pPage->SetText(CNetPosPageCM::IDC_BUY_QTY, QString::asprintf("%7.0f", m_Totals.buyQty));
    m_pPage->SetText(CNetPosPageCM::IDC_SELL_QTY, QString::asprintf("%7.0f", m_Totals.sellQty));
    m_pPage->SetText(CNetPosPageCM::IDC_SELL_VALUE, QString::asprintf("%7.2f", m_Totals.sellValue / kNetPosLakh));
    m_pPage->SetText(CNetPosPageCM::IDC_NET_VALUE, QString::asprintf("%7.2f", m_Totals.netValue / kNetPosLakh));
}

// Held requests are dropped here, so none of them are sent after the sheet ends.
void CNetPositionCM::Exit()
{
    StoreSaveFolder();
    m_PendingQueue.DeleteList();
    if (m_pPage)
        m_pPage->EndSheet();
}
