// The portfolio half of the security list: the user's portfolios in the market's individual
// database, the exchange-defined ones the host sends, and the free-float table.
#include "securities/CSecurityList.h"

#include "securities/SecurityMessages.h"
#include "core/ByteReader.h"
#include "core/UtilTime.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzAppLog.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "settings/KzPaths.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextStream>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// A function-local static, so the table is built on first use and shared by every list and by the
// static free-float methods; it stays until ClearFreeFloat empties it.
std::map<int32_t, double>& FreeFloatTable()
{
    static std::map<int32_t, double> table;
    return table;
}

// A portfolio name as the database keys it: up to 10 characters, trailing blanks removed.
QByteArray PortfolioKey(const QString& text)
{
    // Only the first 10 characters count, so "ABCDEFGHIJKL" and "ABCDEFGHIJ" name the same
    // portfolio; trailing blanks are chopped after the cut ("AB   " becomes "AB"), while leading
    // blanks stay.
    QByteArray name = text.left(10).toLatin1();
    while (name.endsWith(' '))
        name.chop(1);
    return name;
}

// Reads a fixed-width field that may have no terminating NUL: strnlen stops at the first NUL or at
// width, so a full 11-byte symbol field gives all 11 characters and nothing past it.
QString PfFixed(const char* text, std::size_t width) { return QString::fromLatin1(text, qsizetype(strnlen(text, width))); }

// Zero or negative times, and any the formatter rejects, give an empty string, so such dates show
// as blank cells.
QString PfDate(int32_t hostTime)
{
    char text[16] = {};
    if (hostTime <= 0 || !UtilTime::FormatHostDate(uint32_t(hostTime), text))
        return QString();
    return QString::fromLatin1(text);
}

// 0 and the first record when the portfolio exists.
int16_t FindPortfolio(const QByteArray& name, ldb_portf_info& first, int market)
{
    // The name goes into a zeroed 12-byte key, so names shorter than 10 characters are NUL-padded
    // and at most 10 bytes are copied whatever the caller passes.
    CKovaPlusDB* db = GetKovaPlusDB();
    char key[12] = {};
    std::memcpy(key, name.constData(), std::min<std::size_t>(10, std::size_t(name.size())));
    // first starts zeroed, so its type is never 'E' unless the store fills it in.
    first = ldb_portf_info{};
    // Without a database the result is -2; every caller treats any non-zero result as "no such
    // portfolio".
    return db ? db->PortfolioExists(key, &first, int16_t(market)) : int16_t(-2);
}

} // namespace

// --- Free float --------------------------------------------------------------------------------

QString CSecurityList::FreeFloatPath()
{
    // The log drive field is read up to 4 characters without relying on a terminator, from the
    // connection settings of configuration entry 1; the file sits in the database folder under
    // that drive's root.
    const QString drive = QString::fromLatin1(gApp.m_Config[1].m_ConnectionSettings.LogDrive,
                                              qsizetype(strnlen(gApp.m_Config[1].m_ConnectionSettings.LogDrive, 4)));
    return kz::Paths::join(kz::Paths::join(kz::Paths::driveRoot(drive), QString::fromLatin1(kz::Paths::kDbFolder)),
                           QStringLiteral("FreeFloat.txt"));
}

bool CSecurityList::LoadFreeFloat(const QString& path)
{
    // Loads only once: a table that already holds entries, or an empty path, returns false without
    // reading, so ClearFreeFloat must run before the file can be read again.
    if (!FreeFloatTable().empty() || path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.readLine(); // the heading
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Each line is split at its first and last '|': the token is the text before the first bar
        // and the factor the text after the last, so middle fields are ignored. Example:
        // "1234|ABC|0.45" gives token 1234 and factor 0.45. A line with no bar gives token 0, and
        // text that does not parse as a number converts to 0.
        const int first = line.indexOf(QLatin1Char('|')), last = line.lastIndexOf(QLatin1Char('|'));
        const int32_t token = first < 0 ? 0 : line.left(first).trimmed().toInt();
        const double factor = (last < 0 ? line : line.mid(last + 1)).trimmed().toDouble();
        // A token listed twice keeps the factor of its later line; an empty line stores factor 0
        // under token 0.
        FreeFloatTable()[token] = factor;
    }
    // True once the file opened, even when it held only the heading.
    return true;
}

bool CSecurityList::LookupFreeFloat(int32_t token, double& factor)
{
    auto it = FreeFloatTable().find(token);
    if (it == FreeFloatTable().end())
        return false;
    // On a miss the function returns before this line, so factor keeps whatever the caller put in
    // it.
    factor = it->second;
    return true;
}

void CSecurityList::ClearFreeFloat() { FreeFloatTable().clear(); }

// --- Buttons and the lock --------------------------------------------------------------------------

void CSecurityList::EnablePortfolioButtons(bool on)
{
    // All eight portfolio buttons switch together; LockExchangePortfolio may afterwards disable
    // the editing ones again.
    for (int id : {IDC_PF_REMOVE, IDC_PF_MOVE_ALL, IDC_PF_MOVE, IDC_PF_REMOVE_ALL, IDC_PF_SAVE, IDC_PF_DELETE, IDC_PF_PRINT, IDC_PF_TO_MW})
        m_Buttons[id]->setEnabled(on);
}

void CSecurityList::LockExchangePortfolio()
{
    ldb_portf_info first{};
    const QByteArray name = PortfolioKey(m_pPortfolioName->currentText());
    // Acts only when the combo's current name is a stored portfolio of type 'E'. To-market-watch
    // and print are left as they were, so an exchange-defined portfolio can be shown, sent and
    // printed but not edited, saved or deleted.
    if (name.isEmpty() || FindPortfolio(name, first, m_nMarket) != 0 || first.type != 'E')
        return;
    for (int id : {IDC_PF_REMOVE, IDC_PF_MOVE_ALL, IDC_PF_MOVE, IDC_PF_REMOVE_ALL, IDC_PF_SAVE, IDC_PF_DELETE})
        m_Buttons[id]->setEnabled(false);
}

// --- Showing portfolios ------------------------------------------------------------------------------

void CSecurityList::FillPortfolioCombo()
{
    // Emptied first, so without a database or on a failed read the combo stays empty.
    m_pPortfolioName->clear();
    CKovaPlusDB* db = GetKovaPlusDB();
    std::vector<std::string> names;
    if (!db || db->ReadMultiplePortfName(nullptr, names, int16_t(m_nMarket)) != 0)
        return;
    for (const std::string& n : names)
        m_pPortfolioName->addItem(QString::fromStdString(n));
    m_pPortfolioName->setCurrentIndex(names.empty() ? -1 : 0);
    // Looks for the portfolio to show: the first of type 'E', or in market 1 simply the first
    // stored one. A name whose lookup fails ends the search, leaving the first name selected and
    // the list unloaded.
    for (int i = 0; i < m_pPortfolioName->count(); ++i) {
        const QByteArray name = PortfolioKey(m_pPortfolioName->itemText(i));
        if (name.isEmpty())
            continue;
        ldb_portf_info first{};
        if (FindPortfolio(name, first, m_nMarket) != 0)
            return;
        if (first.type == 'E' || m_nMarket == 1) {
            m_pPortfolioName->setCurrentIndex(i);
            ShowPortfolio(QString::fromLatin1(name));
            if (first.type == 'E') {
                LockExchangePortfolio();
                // ShowPortfolio enabled all buttons and the lock disabled the editing ones; these
                // two are set on again explicitly.
                m_Buttons[IDC_PF_TO_MW]->setEnabled(true);
                m_Buttons[IDC_PF_PRINT]->setEnabled(true);
            }
            return;
        }
    }
}

void CSecurityList::ShowPortfolio(const QString& text)
{
    const QByteArray name = PortfolioKey(text);
    ldb_portf_info first{};
    // A name with no stored portfolio returns before the list is cleared, so the rows on screen
    // stay.
    if (FindPortfolio(name, first, m_nMarket) != 0)
        return;
    m_pPortfolio->setRowCount(0);
    EnablePortfolioButtons(true);
    if (first.type == 'E')
        LockExchangePortfolio();
    CKovaPlusDB* db = GetKovaPlusDB();
    char key[12] = {};
    std::memcpy(key, name.constData(), std::min<std::size_t>(10, std::size_t(name.size())));
    LdbList<ldb_security_info> securities;
    LdbList<ldb_portf_info> entries;
    // The store fills two parallel lists; the loop walks the shorter one, so a length mismatch
    // never indexes past either.
    if (db->GetMultipleSecByPorf(key, securities, key, entries, int16_t(m_nMarket)) == 0) {
        static const char* const letters[] = {"N", "O", "D"};
        for (std::size_t i = 0; i < securities.size() && i < entries.size(); ++i) {
            const ldb_security_info& s = *securities[i];
            // market_type is stored 1-based, and clamping keeps the letter index in range: stored
            // 2 gives "O" and type index 1, while 0 would give "N" and 7 "D".
            const int type = std::clamp<int>(entries[i]->market_type, 1, 3);
            const QString series = PfFixed(s.series, sizeof s.series);
            // A series of "XX" is shown as an empty cell.
            AppendRow(m_pPortfolio,
                      {QString::fromLatin1(letters[type - 1]), PfFixed(s.instrument_name, sizeof s.instrument_name),
                       PfFixed(s.symbol, sizeof s.symbol), series == QLatin1String("XX") ? QString() : series, PfDate(s.expiry_date)},
                      RowData{s.token, int16_t(type - 1)});
        }
    }
    // Once loaded, rows are ordered by column 2, the symbol.
    SortList(IDC_PORTFOLIO, 2);
}

void CSecurityList::OnPortfolioSelChange()
{
    // The list is cleared before ShowPortfolio refills it; when the name is not stored the list
    // stays empty and the buttons keep their previous state.
    m_pStatus->clear();
    m_pPortfolio->setRowCount(0);
    ldb_portf_info first{};
    const QByteArray name = PortfolioKey(m_pPortfolioName->currentText());
    if (FindPortfolio(name, first, m_nMarket) == 0) {
        EnablePortfolioButtons(true);
        if (first.type == 'E')
            LockExchangePortfolio();
    }
    ShowPortfolio(QString::fromLatin1(name));
}

void CSecurityList::OnPortfolioEditUpdate(const QString& text)
{
    m_pPortfolio->setRowCount(0);
    EnablePortfolioButtons(true);
    // The buttons are enabled even when the typed text matches no portfolio, so a new name can be
    // filled and saved. As soon as the text (cut to 10 characters) matches a stored portfolio, it
    // is shown, e.g. on typing the last letter of "ABC".
    const QByteArray name = PortfolioKey(text.left(19));
    ldb_portf_info first{};
    if (!name.isEmpty() && FindPortfolio(name, first, m_nMarket) == 0)
        ShowPortfolio(QString::fromLatin1(name));
}

// --- Filling the portfolio list ------------------------------------------------------------------------

bool CSecurityList::IsInPortfolioList(RowData data) const
{
    // A match needs both token and type index, so one security may be listed once per market type.
    for (const RowData& r : AllRows(IDC_PORTFOLIO))
        if (r.token == data.token && r.typeIndex == data.typeIndex)
            return true;
    return false;
}

void CSecurityList::MoveRows(const std::vector<int>& rows)
{
    // Rows already in the portfolio list are skipped. Each moved row also becomes the current
    // security, and its first five cells are copied as shown rather than rebuilt from the
    // database.
    for (int row : rows) {
        const RowData data = RowOf(IDC_SECURITIES, row);
        if (IsInPortfolioList(data))
            continue;
        PublishCurrentSecurity(&data);
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << (m_pSecurities->item(row, c) ? m_pSecurities->item(row, c)->text() : QString());
        AppendRow(m_pPortfolio, cells, data);
    }
}

void CSecurityList::OnMove()
{
    m_Buttons[IDC_PF_REMOVE_ALL]->setEnabled(true);
    std::vector<int> rows;
    // A row counts as selected when its column-0 item is selected.
    for (int r = 0; r < m_pSecurities->rowCount(); ++r)
        if (m_pSecurities->item(r, 0) && m_pSecurities->item(r, 0)->isSelected())
            rows.push_back(r);
    if (rows.empty()) {
        SetStatus(QStringLiteral("No Security has been selected"));
        return;
    }
    MoveRows(rows);
}

void CSecurityList::OnMoveAll()
{
    // The wait text is replaced either by the no-securities message or, after the move, by an
    // empty status.
    SetStatus(QStringLiteral("   Please Wait  ..."));
    if (m_pSecurities->rowCount() == 0) {
        SetStatus(QStringLiteral("No Securities to move"));
        return;
    }
    std::vector<int> rows;
    for (int r = 0; r < m_pSecurities->rowCount(); ++r)
        rows.push_back(r);
    MoveRows(rows);
    m_pSecurities->clearSelection();
    m_pStatus->clear();
}

void CSecurityList::OnRemove()
{
    bool any = false;
    // Rows are removed from the bottom up, so each removal leaves the indices of the rows still to
    // be checked unchanged.
    for (int r = m_pPortfolio->rowCount() - 1; r >= 0; --r)
        if (m_pPortfolio->item(r, 0) && m_pPortfolio->item(r, 0)->isSelected()) {
            m_pPortfolio->removeRow(r);
            any = true;
        }
    if (!any)
        SetStatus(QStringLiteral("No security has been selected"));
}

// Only the screen is cleared; the stored portfolio changes only when it is saved.
void CSecurityList::OnRemoveAll() { m_pPortfolio->setRowCount(0); }

// --- Saving and deleting -----------------------------------------------------------------------------

bool CSecurityList::SavePortfolioRecords(const QByteArray& name)
{
    // Replaces the stored portfolio with the list's rows: the old records are read and copied, the
    // old portfolio is deleted, and then each row is added as a 'U' record.
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return false;
    char key[12] = {};
    std::memcpy(key, name.constData(), std::min<std::size_t>(10, std::size_t(name.size())));
    // The previous records, kept to be put back when a write fails half way: a failed save
    // leaves the portfolio as it was.
    std::vector<ldb_portf_info> previous;
    std::vector<const ldb_portf_info*> stored;
    ldb_portf_info first{};
    const bool existed = db->PortfolioExists(key, &first, int16_t(m_nMarket)) == 0;
    if (existed) {
        const bool read = db->GetTotalPortfSecurities(key, stored, int16_t(m_nMarket)) == 0;
        // The store hands out records of its own making: they are copied, then given back.
        for (const ldb_portf_info* p : stored)
            if (p) {
                previous.push_back(*p);
                delete p;
            }
        stored.clear();
        // A failed read returns before anything is deleted, so the store is left as it was.
        if (!read)
            return false;
        if (db->DeleteLDBPortfRecord(key, int16_t(m_nMarket)) != 0)
            return false;
    }
    bool ok = true;
    // Each row stores its type index plus one: a row of type index 2 ("D") is written with
    // market_type 3, matching what ShowPortfolio reads back.
    for (const RowData& row : AllRows(IDC_PORTFOLIO)) {
        ldb_portf_info r{};
        std::memcpy(r.name, key, sizeof r.name);
        r.type = 'U';
        r.token = uint32_t(row.token);
        r.market_type = int16_t(row.typeIndex + 1);
        if (db->AddPortfRecord(&r, int16_t(m_nMarket)) != 0) {
            ok = false;
            break;
        }
    }
    if (ok)
        return true;
    // After a failed add, the partly written portfolio is deleted and the copied old records are
    // added back.
    db->DeleteLDBPortfRecord(key, int16_t(m_nMarket));
    for (const ldb_portf_info& r : previous)
        db->AddPortfRecord(&r, int16_t(m_nMarket));
    kz::WriteAppLog(QStringLiteral("Portfolio %1 could not be saved; the previous one is kept").arg(QString::fromLatin1(name)));
    return false;
}

void CSecurityList::OnSavePortfolio()
{
    // Checks run in this order: empty list or name, free-float factors for the three named
    // portfolios, name length, a clash with an exchange-defined name; only then is anything
    // written.
    const QByteArray name = PortfolioKey(m_pPortfolioName->currentText());
    if (m_pPortfolio->rowCount() == 0 || name.isEmpty()) {
        SetStatus(QStringLiteral("No Record has been selected"));
        return;
    }
    m_pStatus->clear();
    m_pPortfolio->setFocus(Qt::OtherFocusReason);
    // All rows are selected while saving; the selection is cleared only after a successful save.
    m_pPortfolio->selectAll();
    // For these three names every row's token must have a free-float factor; one missing token
    // stops the save with a message box before anything is written.
    if (name == "KESTA" || name == "JUNIOR" || name == "VRD100") {
        for (const RowData& row : AllRows(IDC_PORTFOLIO)) {
            double factor = 0;
            if (!LookupFreeFloat(row.token, factor)) {
                kz::MessageBox(QStringLiteral("Free float factor is not available for all/any of the constituents"));
                return;
            }
        }
    }
    // A one-character name such as "A" is refused; this is checked only after the free-float
    // check.
    if (name.size() < 2) {
        SetStatus(QStringLiteral("Invalid Portfolio Name. Should be more than One Character"));
        return;
    }
    ldb_portf_info first{};
    const bool exists = FindPortfolio(name, first, m_nMarket) == 0;
    // An exchange-defined name cannot be overwritten, while an existing user portfolio of the same
    // name is replaced.
    if (exists && first.type == 'E') {
        SetStatus(QStringLiteral("Portfolio already exists"));
        return;
    }
    if (!SavePortfolioRecords(name)) {
        SetStatus(QStringLiteral("Portfolio could not be saved"));
        return;
    }
    // Only a new name is added to the combo and made current; re-saving an existing name leaves
    // the combo unchanged.
    if (!exists) {
        m_pPortfolioName->addItem(QString::fromLatin1(name));
        m_pPortfolioName->setCurrentIndex(m_pPortfolioName->count() - 1);
    }
    SetStatus(QStringLiteral("Portfolio has been Saved"));
    m_pPortfolio->clearSelection();
}

void CSecurityList::OnDeletePortfolio()
{
    const QByteArray name = PortfolioKey(m_pPortfolioName->currentText());
    ldb_portf_info first{};
    // A name that is not stored clears the list and is reported.
    if (name.isEmpty() || FindPortfolio(name, first, m_nMarket) != 0) {
        SetStatus(QStringLiteral("This Portfolio does not exist"));
        m_pPortfolio->setRowCount(0);
        return;
    }
    if (first.type == 'E') {
        SetStatus(QStringLiteral("Cannot delete exchange defined portfolio"));
        return;
    }
    // Nothing is deleted unless the user answers Yes.
    if (kz::MessageBox(QStringLiteral("Are You Sure!"), QStringLiteral("Warning"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    char key[12] = {};
    std::memcpy(key, name.constData(), std::min<std::size_t>(10, std::size_t(name.size())));
    GetKovaPlusDB()->DeleteLDBPortfRecord(key, int16_t(m_nMarket));
    // The combo entry removed is the current one, which is the name just deleted.
    m_pPortfolioName->removeItem(m_pPortfolioName->currentIndex());
    if (m_pPortfolioName->count() == 0)
        m_pPortfolioName->setEditText(QString());
    SetStatus(QStringLiteral("Portfolio has been deleted"));
    // All eight buttons stay disabled until another portfolio is shown or a name is typed.
    for (int id : {IDC_PF_REMOVE, IDC_PF_MOVE_ALL, IDC_PF_MOVE, IDC_PF_REMOVE_ALL, IDC_PF_SAVE, IDC_PF_DELETE, IDC_PF_PRINT, IDC_PF_TO_MW})
        m_Buttons[id]->setEnabled(false);
    m_pPortfolioName->setFocus(Qt::OtherFocusReason);
    m_pPortfolio->setRowCount(0);
}

void CSecurityList::OnPortfolioToMarketWatch()
{
    m_pStatus->clear();
    // The post's result is ignored, so with no visible market watch nothing happens.
    PostToFirstVisibleMarketWatch(WM_ADD_LISTED_SECURITIES);
}

// --- Exchange-defined portfolios ---------------------------------------------------------------------

bool CSecurityList::RequestExchangePortfolios()
{
    // Only one request at a time: while a reply is awaited, a second call returns false without
    // sending.
    if (m_bDownloading)
        return false;
    uint32_t newest = 0;
    // The newest stored update time of market 1 goes into the request; without a database, or when
    // it cannot be read, 0 is sent.
    if (CKovaPlusDB* db = GetKovaPlusDB(); !db || db->GetPortfUpdateTime(&newest, 1) != 0)
        newest = 0;
    const QByteArray request = SecurityMessages::PortfolioRequest(newest);
    const TASK_INFO net = gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveZORA);
    // A request that never left would keep the dialog waiting for ever.
    if (!net.hWnd || !gApp.m_Utility.PostBlockToWindow(net.hWnd, static_cast<u16>(WM_HOST_REQUEST), 0, request.constData(),
                                                       static_cast<i16>(request.size())))
        return false;
    // The flag is set only after the post succeeded; only ApplyPortfolioReply clears it.
    m_bDownloading = true;
    SetStatus(QStringLiteral("Sending message to Host "));
    return true;
}

void CSecurityList::ApplyPortfolioReply(const uint8_t* data, std::size_t size)
{
    // Blocks shorter than the host header, or with another transaction code, are ignored and the
    // download flag stays set.
    if (size < std::size_t(hostmsg::kHeaderSize) || hostmsg::GetTransactionCode(data) != TC_PORTFOLIO_RESPONSE)
        return;
    PortfolioReply reply;
    // A reply that fails to parse returns before the flag is cleared, so no new request can be
    // sent until a reply that parses arrives.
    if (!SecurityMessages::ReadPortfolio(data, size, reply)) {
        kz::WriteAppLog(QStringLiteral("Portfolio reply of %1 bytes dropped: its entry count does not fit").arg(size));
        return;
    }
    if (reply.error != 0) {
        SetStatus(QStringLiteral("%1 - Error Code %2").arg(QStringLiteral("Could Not Download Exchange defined portfolios")).arg(reply.error));
    } else {
        SetStatus(QStringLiteral("Downloading  Exchange defined portfolios"));
        if (CKovaPlusDB* db = GetKovaPlusDB())
            db->OnPortfResponce(int32_t(reply.entries.size()), data + 42, 20 * reply.entries.size(), 1);
    }
    // A finished download, good or bad, ends the wait and shows the portfolios as they now are.
    m_bDownloading = false;
    FillPortfolioCombo();
}

int CSecurityList::OnWatchRowsBlock(std::size_t count, HGLOBAL block)
{
    // The block stays the sender's: it is read, never freed here. The count is the sender's
    // word; the block's own size bounds what is read.
    const auto* bytes = static_cast<const uint8_t*>(kz::GlobalLock(block));
    // A block that cannot be locked gives 0 and adds no rows.
    if (!bytes)
        return 0;
    const std::size_t size = kz::GlobalSize(block);
    // Example: a count of 5 with a 204-byte block reads only 3 entries, since 204 / 68 is 3.
    count = std::min(count, size / kPortfolioEntrySize);
    const auto text = [](const uint8_t* p, std::size_t width) { return PfFixed(reinterpret_cast<const char*>(p), width); };
    std::vector<WatchRow> rows;
    for (std::size_t i = 0; i < count; ++i) {
        // Each entry holds the token at 0, the letter at 4 (2 bytes), the instrument at 6 (7), the
        // symbol at 13 (11), the series at 24 (4), the date as an integer at 28 and the name at 42
        // (26); bytes 32 to 41 are not read.
        const uint8_t* at = bytes + kPortfolioEntrySize * i;
        hostmsg::ByteReader in(at, kPortfolioEntrySize);
        WatchRow r;
        r.token = in.I32(0);
        r.letter = text(at + 4, 2);
        r.instrument = text(at + 6, 7);
        r.symbol = text(at + 13, 11);
        r.series = text(at + 24, 4);
        r.settlementDate = PfDate(in.I32(28));
        r.name = text(at + 42, 26);
        rows.push_back(r);
    }
    // The block is unlocked before the rows are added, so it is not held locked while the lists
    // change.
    kz::GlobalUnlock(block);
    AddWatchRows(rows);
    return 1;
}

LRESULT CSecurityList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK:
        // Every data block is consumed and handed to ApplyPortfolioReply, which ignores any that
        // is not a portfolio response.
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) { ApplyPortfolioReply(data, size); });
        return 1;
    case WM_OPEN_TASK: return 0;
    // A close request goes through OnExit, the same path as the Exit button.
    case WM_CLOSE: OnExit(); return 0;
    case WM_COMMAND:
        // The market watch's F4 while the list is open: the list's own "Set To MW".
        if (LOWORD(wParam) == IDC_SET_TO_MW) {
            OnSecuritiesToMarketWatch();
            return 1;
        }
        return KzWindow::WindowProc(message, wParam, lParam);
    // A wParam of 1 asks for every row of the portfolio list, any other value for the selected
    // rows of the result list; the block handle is returned as the message result.
    case WM_SECURITY_LIST_ITEMS: return reinterpret_cast<LRESULT>(ItemsBlock(wParam == 1));
    // The entry count arrives in wParam and the block handle in lParam; the result is 0 when the
    // block cannot be locked, otherwise 1.
    case WM_SECURITY_LIST_PORTFOLIO: return OnWatchRowsBlock(std::size_t(wParam), reinterpret_cast<HGLOBAL>(lParam));
    default: return KzWindow::WindowProc(message, wParam, lParam);
    }
}
