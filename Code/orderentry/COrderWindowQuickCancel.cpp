// The quick order cancellation's criteria form (market, book, instrument and pro/client lists, branch
// and user); apart because no other mode of the window has these fields.
#include "orderentry/COrderWindow.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "localdb/CKovaPlusDB.h"
#include "orderentry/OrderWindowMarkets.h"
#include "session/CAppSession.h"

#include <cstring>

using namespace kz::orderwindow;

int COrderWindow::PrepareQuickCancelForm()
{
    // The lists are filled before FillFormFromInitialData so its word selections can find their
    // entries; a refused opening closes the task and returns 0.
    ResetForm();
    EnableField(fAction, true);
    EnableField(fMarket, true);
    ShowField(fMarket, true);
    // The market comes from the opening data when there is any, else from the application's
    // current market.
    const int m = m_pInitData ? m_pInitData->nMarket : gApp.m_nCurrentMarket;
    if (CGEdit* e = Edit(fUser))
        e->setMaxLength(5);
    SetQuickCancelBranchUser(m);
    FillMarketList(m);
    FillQuickCancelBookList(m);
    FillInstrumentList(m);
    FillQuickCancelProCliList(m);
    if (!FillFormFromInitialData()) {
        CloseTask();
        return 0;
    }
    if (CGStatic* s = GetStatic(sQuickCaption)) {
        s->setText(QStringLiteral("Quick Order Cancellation"));
        s->setEnabled(true);
        s->show();
    }
    // After the fill, the action is enabled again and PRO is forced, whatever the opening data
    // chose.
    EnableField(fAction, true);
    SelectWord(fProCli, QStringLiteral("PRO"));
    SetQuickCancelProFields();
    // Hides every field from quantity through solicitor, plus participant, remarks and order
    // number, leaving only the criteria fields.
    for (int f = fQuantity; f <= fSolicitor; ++f)
        ShowField(f, false);
    for (int f : {fParticipant, fRemarks, fOrderNumber})
        ShowField(f, false);
    for (int s : {sModeCaption, sMarketCaption, sOrderCaption})
        if (CGStatic* st = GetStatic(s))
            st->hide();
    // Expiry stays editable as a criterion.
    EnableField(fExpiry, true);
    return 1;
}

void COrderWindow::SetQuickCancelBranchUser(int market)
{
    // Branch and user by the market's user type: a corporate manager types both, a branch
    // manager the user, a dealer neither. A market that is neither leaves the fields alone.
    if (market != 0 && market != 1)
        return;
    // Reached only for markets 0 and 1, so the session array is indexed within those two entries.
    const CMarketSession& session = gApp.m_MarketSession[market];
    ShowField(fBranch, true);
    ShowField(fUser, true);
    if (session.m_nUserType == 4) {
        SetText(fBranch, QStringLiteral("BRID"));
        SetText(fUser, QStringLiteral("USER"));
        EnableField(fBranch, true);
        EnableField(fUser, true);
    } else if (session.m_nUserType == 5) {
        SetText(fBranch, QString::number(session.m_nBranchId));
        SetText(fUser, QStringLiteral("USER"));
        EnableField(fBranch, false);
        EnableField(fUser, true);
    } else {
        SetText(fBranch, QString::number(session.m_nBranchId));
        SetText(fUser, QString::number(session.m_lUserId));
        EnableField(fBranch, false);
        EnableField(fUser, false);
    }
}

// Otherwise the market follows the form's book and instrument through FormMarket.
int COrderWindow::BranchUserMarket() const
{
    // A quick cancellation of every book and instrument of both markets names its market.
    if (SignedOnState() == Both && Text(fBook) == QLatin1String("ALL") && Text(fInstrument) == QLatin1String("INSTR"))
        return CAppSession::GetMarketIndex(Text(fMarket));
    return FormMarket();
}

void COrderWindow::SetBranchUserFields()
{
    SetQuickCancelBranchUser(BranchUserMarket());
}

void COrderWindow::FillQuickCancelBookList(int market)
{
    CGEdit* e = Edit(fBook);
    if (!e)
        return;
    // Ids run from 0 in list order, so "ALL" gets 7 for market 0 and 2 for market 1. Any other
    // market keeps the existing list but still gets the list option.
    if (market == 0 || market == 1) {
        e->ClearList();
        static const char* const kCapital[] = {"RL", "ST", "SL", "NT", "OL", "RD", "AU", "ALL"};
        static const char* const kLending[] = {"RL", "SL", "ALL"};
        UINT id = 0;
        if (market == 0)
            for (const char* w : kCapital)
                e->AddListItem(QLatin1String(w), id++);
        else
            for (const char* w : kLending)
                e->AddListItem(QLatin1String(w), id++);
        // The criteria start with every book of the market.
        SelectWord(fBook, QStringLiteral("ALL"));
    }
    e->SetListOption(1);
}

void COrderWindow::FillMarketList(int market)
{
    CGEdit* e = LoggedOnMarketList(*this);
    if (!e)
        return;
    // There are three cases. A name already in the list is just selected. A missing name is added
    // with id 0 and then selected. An empty name calls CompleteFromList with empty text.
    const QString name = MarketWord(market);
    // A market that is not logged on is still named, so the criteria say whose orders they mean.
    if (!name.isEmpty() && !SelectWord(fMarket, name)) {
        e->AddListItem(name, 0);
        SelectWord(fMarket, name);
    } else if (name.isEmpty()) {
        e->CompleteFromList(QString(), 0, 0);
    }
    e->SetListOption(1);
}

void COrderWindow::FillInstrumentList(int market)
{
    CGEdit* e = Edit(fInstrument);
    if (!e)
        return;
    // Without a database, the list holds only the appended "ZORINS" for market 1, or nothing for
    // other markets.
    CKovaPlusDB* db = GetKovaPlusDB();
    LdbList<ldb_instrument_info> all;
    if (db)
        db->GetAllInstruments(all);
    e->ClearList();
    UINT read = 0;
    for (const auto& rec : all) {
        if (!rec)
            continue;
        // Counts every non-null record whatever its type; the count becomes the id of the appended
        // "ZORINS".
        ++read;
        const int type = rec->instrument_id;
        // Market 0 lists types below 51 and market 1 types at or above 51. Names are read up to 7
        // bytes and trimmed, and empty names are skipped.
        if ((market == 0 && type < 51) || (market == 1 && type >= 51)) {
            const QString name = QString::fromLatin1(rec->instrument_name, int(strnlen(rec->instrument_name, 7))).trimmed();
            if (!name.isEmpty() && !(market == 1 && name == QLatin1String("ZORINS")))
                e->AddListItem(name, 0);
        }
    }
    if (market == 0) {
        SelectWord(fInstrument, QStringLiteral("EQUITY"));
    } else if (market == 1) {
        // "ZORINS" is kept out of the database entries and appended once with the count as id, so
        // 12 non-null records give it id 12.
        e->AddListItem(QStringLiteral("ZORINS"), read);
        SelectWord(fInstrument, QStringLiteral("ZORINS"));
    }
    e->SetListOption(1);
}

void COrderWindow::FillQuickCancelProCliList(int market)
{
    CGEdit* e = Edit(fProCli);
    // PRO is selected as soon as it is added, then CLI and ALL follow with ids 1 and 2; the
    // account field is disabled and shown for any market.
    if (e && (market == 0 || market == 1)) {
        e->ClearList();
        e->AddListItem(QStringLiteral("PRO"), 0);
        SelectWord(fProCli, QStringLiteral("PRO"));
        e->AddListItem(QStringLiteral("CLI"), 1);
        e->AddListItem(QStringLiteral("ALL"), 2);
    }
    if (e)
        e->SetListOption(1);
    EnableField(fAccount, false);
    ShowField(fAccount, true);
}

int COrderWindow::ApplyQuickCancelMarket()
{
    // Market and instrument are read before any selection below changes them.
    const QString market = Text(fMarket);
    const QString instrument = Text(fInstrument);
    const int type = InstrumentType(instrument);
    auto userLimit = [this] {
        if (CGEdit* e = Edit(fUser))
            e->setMaxLength(5);
    };
    // A single-market sign-on forces the market word. With both markets, the chosen market decides
    // the contract fields, and lending with a type at or above 51 or "INSTR" also selects option
    // type "OT". Neither changes nothing, and the result is always 1.
    switch (SignedOnState()) {
    case LendingOnly:
        SelectWord(fMarket, QStringLiteral("ZORA"));
        userLimit();
        break;
    case CapitalOnly:
        SelectWord(fMarket, QStringLiteral("CM"));
        userLimit();
        break;
    case Both:
        if (market == QLatin1String("CM")) {
            SetContractFields(false);
            userLimit();
        } else if (market == QLatin1String("ZORA")) {
            if (type >= 51 || instrument == QLatin1String("INSTR")) {
                SetContractFields(true);
                SelectWord(fOptionType, QStringLiteral("OT"));
            }
            userLimit();
        }
        break;
    case Neither: break;
    }
    return 1;
}

void COrderWindow::SetQuickCancelClientFields()
{
    ResetAccountFields(*this, true, false);
}

void COrderWindow::SetQuickCancelProFields()
{
    ResetAccountFields(*this, false, false);
}
