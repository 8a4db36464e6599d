// Small services of the session object that many windows use: market and book names, the
// logged-on count, the program's fonts, the rights records of restricted users, the vocabulary
// lists of the combo boxes and the order-entry account default. What needs widgets (the hidden
// lists, the toolbar, the return to the logon window) is the shell's (shell/SessionUi.h).
#include "session/CAppSession.h"

#include "session/CUtility.h"
#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "settings/UtilLog.h"

#include <QFont>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kMarketNames[] = {"CM", "ZORA"};
constexpr const char* kBookTypeNames[] = {"ALL", "NORMAL", "ODDLOT", "RETDEBT", "AUCTION"};

constexpr const char* kBooks[] = {"Regular Lot", "Special Terms", "Odd Lot", "Retail Debt", "Auction", "Negotiated", "Stop Loss"};
constexpr const char* kOptionTypes[] = {"CA", "PA", "CE", "PE", "ALL"};
constexpr const char* kMarketTypes[] = {"N", "O", "D", "A"};
constexpr const char* kRecallRepay[] = {"RECALL", "REPAY"};
constexpr const char* kOpenClose[] = {"O", "C", "A"};
constexpr const char* kCover[] = {"U", "V", "A"};
constexpr const char* kValidity[] = {"DAY", "IOC", "GTDT", "GTD", "GTC"};
constexpr const char* kOrderTerms[] = {"MF", "AON"};
constexpr const char* kAccountTypes[] = {"PRO", "CLI", "WHS", "ALL"};
constexpr const char* kDays[] = {"1", "7"};
constexpr const char* kBookCodes[] = {"RL", "ST", "OL", "RD", "AU", "SL", "NT", "MT", "ALL"};
constexpr const char* kLendingActions[] = {"BORROW", "RECALL", "LEND", "REPAY", "ALL"};

// Functions a restricted user may not open, per market.
constexpr int kRefusedCM[] = {17, 20, 21, 22, 23, 26, 29, 31, 34, 38, 39, 40, 41, 45, 51, 53, 55, 57};
constexpr int kRefusedZORA[] = {17, 20, 21, 22, 23, 26, 29, 34, 38, 40, 41, 46, 49, 51, 52, 53, 55, 57};

// The program's font table: height, width, weight, italic, pitch and family, face (none: the
// system's default face).
struct FontSpec {
    int height;
    int width;
    int weight;
    bool italic;
    int pitchAndFamily;
    const char* face;
};
constexpr FontSpec kFonts[15] = {
    {16, 0, 800, false, 16, "Times New Roman"}, {14, 0, 700, false, 32, nullptr},
    {12, 0, 500, false, 80, "Verdana"},         {12, 0, 500, false, 80, "Verdana"},
    {9, 0, 200, false, 16, "Times New Roman"},  {12, 0, 500, false, 80, "Verdana"},
    {13, 0, 400, false, 32, "MS Sans Serif"},   {36, 22, 500, false, 49, nullptr},
    {1, 0, 400, false, 49, "MS Sans Serif"},    {12, 0, 500, false, 80, "Verdana"},
    {40, 0, 800, false, 16, "Times New Roman"}, {20, 0, 800, false, 16, "Times New Roman"},
    {40, 0, 800, true, 16, "Times New Roman"},  {12, 0, 400, false, 49, "Arial"},
    {15, 7, 400, false, 33, nullptr},
};

// Weights on the 0..1000 scale of the font table mapped onto Qt's 1..1000 weights.
QFont::Weight QtWeight(int weight)
{
    return static_cast<QFont::Weight>(std::clamp(weight, 1, 1000));
}

QFont MakeFont(const FontSpec& spec)
{
    QFont font;
    if (spec.face)
        font.setFamily(QString::fromLatin1(spec.face));
    // Heights are cell heights in pixels. A height no one can read (the table's one-pixel entry)
    // keeps the desktop's own size instead: the text it draws is still meant to be read.
    constexpr int kLeastReadable = 8;
    const bool readable = spec.height >= kLeastReadable;
    if (readable)
        font.setPixelSize(spec.height);
    font.setWeight(QtWeight(spec.weight));
    font.setItalic(spec.italic);
    if ((spec.pitchAndFamily & 3) == 1)
        font.setFixedPitch(true);
    if (spec.width > 0 && readable)
        font.setStretch(std::clamp(spec.width * 200 / spec.height, 1, 4000));
    return font;
}

CKovaPlusDB* SessionDb()
{
    return gApp.m_pDB ? gApp.m_pDB : GetKovaPlusDB();
}

} // namespace

int CAppSession::GetMarketIndex(const QString& name)
{
    for (int m = 0; m < 2; ++m)
        if (name == QLatin1String(kMarketNames[m]))
            return m;
    return -1;
}

QString& CAppSession::GetMarketName(QString& out, int market)
{
    out = market == 0 || market == 1 ? QString::fromLatin1(kMarketNames[market]) : QString();
    return out;
}

int CAppSession::GetBookTypeIndex(const QString& name)
{
    for (int i = 0; i < 5; ++i)
        if (name == QLatin1String(kBookTypeNames[i]))
            return i;
    return -1;
}

QString& CAppSession::GetBookTypeName(QString& out, int index)
{
    out = index >= 0 && index < 5 ? QString::fromLatin1(kBookTypeNames[index]) : QString();
    return out;
}

std::span<const char* const> CAppSession::GetVocabulary(Vocabulary list)
{
    switch (list) {
    case Vocabulary::Books: return kBooks;
    case Vocabulary::OptionTypes: return kOptionTypes;
    case Vocabulary::MarketTypes: return kMarketTypes;
    case Vocabulary::RecallRepay: return kRecallRepay;
    case Vocabulary::OpenClose: return kOpenClose;
    case Vocabulary::Cover: return kCover;
    case Vocabulary::Validity: return kValidity;
    case Vocabulary::OrderTerms: return kOrderTerms;
    case Vocabulary::AccountTypes: return kAccountTypes;
    case Vocabulary::Days: return kDays;
    case Vocabulary::BookCodes: return kBookCodes;
    case Vocabulary::LendingActions: return kLendingActions;
    }
    return {};
}

int CAppSession::GetLoggedOnMarketCount() const
{
    int count = 0;
    for (const CMarketSession& m : m_MarketSession)
        if (m.m_bLoggedOn)
            ++count;
    return count;
}

void CAppSession::CreateFonts()
{
    for (int i = 0; i < 16; ++i) {
        if (m_Fonts[i])
            continue;
        // Entry 15 is an object without a font of its own: it reads as the default font.
        m_Fonts[i] = i < 15 ? new QFont(MakeFont(kFonts[i])) : new QFont();
    }
}

void CAppSession::DeleteFonts()
{
    for (QFont*& font : m_Fonts) {
        delete font;
        font = nullptr;
    }
    delete m_pDefaultFont;
    m_pDefaultFont = nullptr;
}

QFont* CAppSession::GetFont(int index)
{
    if (index < 0 || index >= 16)
        return nullptr;
    CreateFonts();
    return m_Fonts[index];
}

void CAppSession::CreateDefaultFont()
{
    const FontSpec spec{m_nFontSize > 0 ? m_nFontSize : 15, 0, 500, false, 80, nullptr};
    auto* font = new QFont(MakeFont(spec));
    font->setFamily(m_strFontName.isEmpty() ? QStringLiteral("Verdana") : m_strFontName);
    delete m_pDefaultFont;
    m_pDefaultFont = font;
}

void CAppSession::InitRightsRecord(int market)
{
    if (market != 0 && market != 1)
        return;
    u32(&row)[3] = m_Rights[market];
    row[0] = row[1] = row[2] = 0;
    const std::span<const int> refused = market == 0 ? std::span<const int>(kRefusedCM) : std::span<const int>(kRefusedZORA);
    for (int function : refused) {
        const int word = GetRoutingTableIndex(function);
        row[word] |= GetRoutingMask(function);
    }
}

void CAppSession::SetAccountDefault(BOOL checkClientMaster, const QString& text, int market)
{
    if (market != 0 && market != 1)
        return;
    ldb_ord_ent_def& record = m_OrderEntryDefaults[market];
    // A proprietary default (pro/cli 1) names no client account.
    if (record.pro_cli == 1)
        return;
    const std::size_t accountLength = strnlen(record.account, 10);
    bool match = false;
    CKovaPlusDB* db = SessionDb();
    if (checkClientMaster) {
        char key[17] = {};
        std::memcpy(key, record.account, accountLength);
        std::memcpy(key + 11, m_MarketSession[market].m_szBrokerId,
                    strnlen(m_MarketSession[market].m_szBrokerId, sizeof m_MarketSession[market].m_szBrokerId));
        // Only "the client exists" keeps the account; a database error counts as an unknown client.
        match = !db || db->IsClientAccNoInDB(key) != -5;
    } else {
        match = QString::fromLatin1(record.account, static_cast<qsizetype>(accountLength)) == text;
    }
    if (!match)
        return;
    std::memset(record.account, 0, sizeof record.account);
    std::memcpy(record.account, "ACCOUNT", 7);
    if (db && db->AddOrdEntDef(record, static_cast<int16_t>(market)) != 0)
        UtilLog::WriteAppLog(QStringLiteral("Order entry defaults of market %1 not stored").arg(market));
}

void CAppSession::StoreUniqueSeqNo()
{
    // 1 is the value before any logon read the counter: nothing of it to keep.
    if (m_lUniqueSeqNoCM == 1)
        return;
    CKovaPlusDB* db = SessionDb();
    // One beyond the value held: whether the order path hands out the value or its successor,
    // the next session starts past every number already used.
    if (!db || db->StoreUniqueSeqNo(m_lUniqueSeqNoCM + 1, 0) != 0)
        UtilLog::WriteAppLog(QStringLiteral("Order sequence number %1 of market CM not stored").arg(m_lUniqueSeqNoCM));
    m_lUniqueSeqNoCM = 1;
}

void CAppSession::ClearPwdDigestIfUnused()
{
    for (const CMarketSession& m : m_MarketSession)
        for (u8 byte : m.m_byPwdDigest)
            if (byte != 0)
                return;
    m_bPwdDigestValid = 0;
}

void CAppSession::AddStandardFrame(QWidget* frame)
{
    if (!frame)
        return;
    std::lock_guard lk(m_RegistryMutex);
    if (!m_StandardFrames.contains(frame))
        m_StandardFrames.prepend(frame);
}

void CAppSession::ClearStandardFrames()
{
    std::lock_guard lk(m_RegistryMutex);
    m_StandardFrames.clear();
}

QList<QWidget*> CAppSession::StandardFrames() const
{
    std::lock_guard lk(m_RegistryMutex);
    return m_StandardFrames;
}
