// The order window's value lists, each offering what the signed-on markets trade; apart because
// openings, resets and field rules all refill them.
#include "orderentry/COrderWindow.h"

#include "controls/CGEdit.h"
#include "controls/ControlSession.h"
#include "localdb/CKovaPlusDB.h"
#include "orderentry/OrderWindowMarkets.h"
#include "orderentry/TrimmedText.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"

#include <cstring>
#include <utility>
#include <vector>

using namespace kz::orderwindow;

namespace {

const char* const kBookWords[] = {"RL", "ST", "OL", "RD", "AU", "SL", "NT", "MT", "ALL"};

} // namespace

void COrderWindow::FillActionList()
{
    // ClearedList hands back the Action field's editor with its list emptied, or null when the
    // field is absent, in which case nothing is filled.
    CGEdit* e = ClearedList(Edit(fAction));
    if (!e)
        return;
    // Without init data the window counts as mode 5 with side 0, and side 0 adds no action words
    // to the list.
    const int mode = m_pInitData ? m_pInitData->nMode : 5;
    const int side = m_pInitData ? m_pInitData->nSide : 0;
    // In mode 6 the four lending actions and ALL are numbered 0 to 4 and ALL is selected. In any
    // other mode one pair is numbered 5 and 6: BORROW and RECALL for side 1 or 9, or LEND and
    // REPAY for side 2 or 10.
    if (mode == 6) {
        UINT id = 0;
        for (const char* w : {"BORROW", "RECALL", "LEND", "REPAY", "ALL"})
            e->AddListItem(QLatin1String(w), id++);
        SelectWord(fAction, QStringLiteral("ALL"));
    } else {
        if (side == 1 || side == 9) {
            e->AddListItem(QStringLiteral("BORROW"), 5);
            e->AddListItem(QStringLiteral("RECALL"), 6);
        } else if (side == 2 || side == 10) {
            e->AddListItem(QStringLiteral("LEND"), 5);
            e->AddListItem(QStringLiteral("REPAY"), 6);
        }
        // If the side's own word is not among the entries, the field's text is emptied rather than
        // left showing a word the list does not hold.
        if (!SelectWord(fAction, QLatin1String(SideWord(side))))
            e->clear();
    }
    e->SetListOption(1);
}

void COrderWindow::FillBookTypeList()
{
    CGEdit* e = ClearedList(Edit(fBook));
    if (!e)
        return;
    const bool quick = m_pInitData && m_pInitData->nMode == 6;
    // A stored order (open sub-code 1) takes the first path and returns early. Every other opening
    // builds the list from kBookWords, filtered by which markets are signed on.
    if (m_nOpenSubCode == 1 && m_pInitData) {
        // A stored order changes within its own book family only, judged by its own instrument.
        const QString book = TrimmedText(m_pInitData->szBook);
        // Below 51 is a capital-market instrument: RL, ST and SL may switch among themselves,
        // while RD, OL, AU and NT each offer only themselves. A lending instrument offers RL and
        // SL, and only when its book is one of them; otherwise the list stays empty.
        if (InstrumentType(TrimmedText(m_pInitData->szInstrument)) < 51) {
            if (IsOneOf(book, {"RL", "ST", "SL"})) {
                e->AddListItem(QStringLiteral("RL"), 0);
                e->AddListItem(QStringLiteral("ST"), 1);
                e->AddListItem(QStringLiteral("SL"), 2);
            } else if (book == QLatin1String("RD")) {
                e->AddListItem(book, 3);
            } else if (book == QLatin1String("OL")) {
                e->AddListItem(book, 4);
            } else if (book == QLatin1String("AU")) {
                e->AddListItem(book, 5);
            } else if (book == QLatin1String("NT")) {
                e->AddListItem(book, 6);
            }
        } else if (IsOneOf(book, {"RL", "SL"})) {
            e->AddListItem(QStringLiteral("RL"), 0);
            e->AddListItem(QStringLiteral("SL"), 2);
        }
        SelectWord(fBook, book);
        e->SetListOption(1);
        return;
    }
    const SignedOn state = SignedOnState();
    // This is false without init data, so no book is held back in that case.
    const bool lendingInstrument = m_pInitData && InstrumentType(TrimmedText(m_pInitData->szInstrument)) >= 51;
    std::vector<std::pair<QString, UINT>> heldBack;
    UINT position = 0;
    for (const char* w : kBookWords) {
        const QString word = QLatin1String(w);
        // The number is taken before any skip, so each word keeps its place in kBookWords as its
        // entry number: RL 0, ST 1, ..., MT 7, ALL 8.
        const UINT id = position++;
        if (word == QLatin1String("ALL") && !quick)
            continue;
        if (state == CapitalOnly && word == QLatin1String("MT"))
            continue;
        if (state == LendingOnly && (CapitalOnlyBook(word) || word == QLatin1String("MT")))
            continue;
        // With both markets signed on and a lending instrument, OL, RD and AU move to the end and
        // are renumbered from 9. Example outside a quick cancellation: RL 0, ST 1, SL 5, NT 6, MT
        // 7, then OL 9, RD 10, AU 11.
        if (state == Both && lendingInstrument && IsOneOf(word, {"OL", "RD", "AU"})) {
            heldBack.emplace_back(word, 0);
            continue;
        }
        e->AddListItem(word, id);
    }
    UINT next = 9;
    for (auto& held : heldBack)
        e->AddListItem(held.first, next++);
    // A quick cancellation selects ALL. Otherwise RL is selected, and ApplyBookRules runs only if
    // RL was in the list, so the dependent fields follow that book.
    if (quick) {
        SelectWord(fBook, QStringLiteral("ALL"));
    } else if (SelectWord(fBook, QStringLiteral("RL"))) {
        ApplyBookRules();
    }
    e->SetListOption(1);
}

namespace {

// The instruments the signed-on markets and the book type offer, into the Instrument list (a
// quick cancellation adds "INSTR").
void AddOfferedInstruments(COrderWindow& w, CGEdit* e, const LdbList<ldb_instrument_info>& all, SignedOn state,
                           const QString& book)
{
    // n counts only the instruments actually added, so INSTR's entry number is that count; with
    // three offered it is 3. The other entries carry their instrument type as their number.
    UINT n = 0;
    for (const auto& rec : all) {
        if (!rec)
            continue;
        const int type = rec->instrument_id;
        bool offered = true;
        // Type 51 and above is lending, below is capital. With both markets signed on, MT asks for
        // strictly above 51, so type 51 itself is left out. Capital-only books ask for below 51,
        // and any other book offers every type.
        if (state == LendingOnly)
            offered = type >= 51;
        else if (state == CapitalOnly)
            offered = type < 51;
        else if (state == Both && book == QLatin1String("MT"))
            offered = type > 51;
        else if (state == Both && CapitalOnlyBook(book))
            offered = type < 51;
        // The name is read up to its zero or 7 characters and then trimmed; records with an empty
        // name are skipped.
        const QString name = QString::fromLatin1(rec->instrument_name, int(strnlen(rec->instrument_name, 7))).trimmed();
        if (offered && !name.isEmpty()) {
            e->AddListItem(name, UINT(type));
            ++n;
        }
    }
    if (w.InitData() && w.InitData()->nMode == 6)
        e->AddListItem(QStringLiteral("INSTR"), n);
}

// The price fields' width for the chosen market (9 or 10 characters), Remarks' 21.
void SetPriceLimits(COrderWindow& w, int priceLimit)
{
    // Price and Trigger get the same width, with the cached limit reset first and limit decimals
    // switched on.
    for (int f : {COrderWindow::fPrice, COrderWindow::fTrigger})
        if (CGEdit* p = w.Edit(f)) {
            p->ResetLimitCache();
            p->setMaxLength(priceLimit);
            p->EnableLimitDecimals(1);
        }
    if (CGEdit* r = w.Edit(COrderWindow::fRemarks))
        r->setMaxLength(21);
}

void SetSymbolLookup(COrderWindow& w, int market)
{
    // The Symbol field looks up symbols in the list of the given market, 0 for capital and 1 for
    // lending.
    if (CGEdit* sym = w.Edit(COrderWindow::fSymbol))
        sym->SetLookupSource(kz::controls::ControlSession::SymbolList(market));
}

} // namespace

// The instrument chosen again after the list was refilled, with the price widths and the symbol
// lookup of its market.
void COrderWindow::ApplyInstrumentChoice(int signedOn, const QString& previous, const QString& book)
{
    CGEdit* e = Edit(fInstrument);
    const SignedOn state = SignedOn(signedOn);
    switch (state) {
    case LendingOnly:
    case CapitalOnly:
        // With one market signed on, the previous instrument is chosen again. If it is gone and
        // the list has entries, CompleteFromList is called with an empty text instead. The width
        // is always 9.
        if (!SelectWord(fInstrument, previous) && e->CompletionList().size() > 0)
            e->CompleteFromList(QString(), 0, 0);
        SetPriceLimits(*this, 9);
        SetSymbolLookup(*this, state == LendingOnly ? 1 : 0);
        break;
    case Both:
        // An empty previous text comes from a first fill, so the opener's market decides. Market 0
        // gives EQUITY, width 9 and lookup 0; market 1 gives ZORINS with contract fields, width 10
        // and lookup 1. Any other market changes nothing.
        if (previous.isEmpty()) {
            if (m_pInitData && m_pInitData->nMarket == 0) {
                SelectWord(fInstrument, QStringLiteral("EQUITY"));
                SetContractFields(false);
                SetPriceLimits(*this, 9);
                SetSymbolLookup(*this, 0);
            } else if (m_pInitData && m_pInitData->nMarket == 1) {
                SelectWord(fInstrument, QStringLiteral("ZORINS"));
                SetContractFields(true);
                SetPriceLimits(*this, 10);
                SetSymbolLookup(*this, 1);
            }
        } else if (CapitalOnlyBook(book)) {
            // These books trade only in the capital market: a lending contract gives way.
            if (InstrumentType(previous) >= 51) {
                SelectWord(fInstrument, QStringLiteral("EQUITY"));
                SetContractFields(false);
                SetText(fSymbol, QStringLiteral("SYMBOL"));
            } else {
                SelectWord(fInstrument, previous);
            }
            SetPriceLimits(*this, 9);
            SetText(fPrice, QStringLiteral("ORD PRICE"));
            SetText(fTrigger, QStringLiteral("TRG PRICE"));
            SetSymbolLookup(*this, 0);
        } else {
            SelectWord(fInstrument, previous);
            SetPriceLimits(*this, 9);
            SetSymbolLookup(*this, InstrumentType(previous) >= 51 ? 1 : 0);
        }
        break;
    // With no market signed on, the selection, widths and lookup are left as they are.
    case Neither: break;
    }
}

// Returns 1 once the list is refilled, or 0 without the field or when no instruments were read.
// The previous text and the book are captured before ClearList because the choice is then made
// again from them.
int COrderWindow::RefillInstrumentList()
{
    CGEdit* e = Edit(fInstrument);
    if (!e)
        return 0;
    const QString previous = e->text();
    const QString book = Text(fBook);
    CKovaPlusDB* db = GetKovaPlusDB();
    LdbList<ldb_instrument_info> all;
    // The read answers -2 even after a full walk: the list itself tells whether it found any.
    if (db)
        db->GetAllInstruments(all);
    e->ClearList();
    // A missing database also leaves the list empty and takes this path.
    if (all.empty()) {
        kz::MessageBox(QStringLiteral("Error in Loading Data. Call Support!"));
        return 0;
    }
    const SignedOn state = SignedOnState();
    AddOfferedInstruments(*this, e, all, state, book);
    ApplyInstrumentChoice(state, previous, book);
    e->SetListOption(1);
    return 1;
}

void COrderWindow::FillValidityList()
{
    CGEdit* e = ClearedList(Edit(fValidity));
    if (!e)
        return;
    const QString book = Text(fBook);
    // The lending market's requests have no field for a good-till date or a number of days:
    // those validities are not offered, since such an order could not be sent.
    QStringList words{QStringLiteral("DAY")};
    // Worked out per book: NT gives DAY only; RL and RD give DAY, IOC; AU and MT give DAY, GTC; SL
    // gives DAY; OL and ST give all three. Entries are numbered by their position.
    if (book != QLatin1String("NT")) {
        if (book != QLatin1String("AU") && book != QLatin1String("SL") && book != QLatin1String("MT"))
            words << QStringLiteral("IOC");
        if (book != QLatin1String("RL") && book != QLatin1String("SL") && book != QLatin1String("RD"))
            words << QStringLiteral("GTC");
    }
    UINT id = 0;
    for (const QString& w : words)
        e->AddListItem(w, id++);
    SelectWord(fValidity, QStringLiteral("DAY"));
}

void COrderWindow::FillProCliList()
{
    CGEdit* e = ClearedList(Edit(fProCli));
    if (!e)
        return;
    // PRO is 0 and CLI is 1; a quick cancellation adds ALL as 2. CLI is the default choice.
    e->AddListItem(QStringLiteral("PRO"), 0);
    e->AddListItem(QStringLiteral("CLI"), 1);
    if (m_pInitData && m_pInitData->nMode == 6)
        e->AddListItem(QStringLiteral("ALL"), 2);
    SelectWord(fProCli, QStringLiteral("CLI"));
    e->SetListOption(1);
}

void COrderWindow::FillOptionTypeList()
{
    CGEdit* e = Edit(fOptionType);
    if (!e)
        return;
    // With only the capital market signed on there are no option types: the list is emptied and
    // the field disabled.
    if (SignedOnState() == CapitalOnly) {
        e->ClearList();
        EnableField(fOptionType, false);
        return;
    }
    EnableField(fOptionType, true);
    const bool quick = m_pInitData && m_pInitData->nMode == 6;
    UINT id = 0;
    for (const char* w : {"CA", "PA", "CE", "PE"})
        e->AddListItem(QLatin1String(w), id++);
    // A quick cancellation adds OT as entry 4 and selects it; otherwise nothing is selected.
    if (quick) {
        e->AddListItem(QStringLiteral("OT"), 4);
        SelectWord(fOptionType, QStringLiteral("OT"));
    }
    e->SetListOption(1);
}

void COrderWindow::FillSettlementPeriodList()
{
    CGEdit* e = Edit(fSettlement);
    if (!e)
        return;
    ShowField(fSettlement, true);
    e->ClearList();
    const SignedOn state = SignedOnState();
    const int market = SignedOnMarket([this] {
        const QString book = Text(fBook);
        if (book == QLatin1String("MT"))
            return 1;
        // Auctions are a lending-market book here: only the odd-lot books take the capital
        // market's periods.
        if (IsOneOf(book, {"OL", "RD"}))
            return 0;
        return InstrumentType(Text(fInstrument)) >= 51 ? 1 : 0;
    });
    // When no market index comes back, m_nSettlementPeriods keeps whatever values it held before.
    if (market >= 0)
        for (int i = 0; i < 3; ++i)
            m_nSettlementPeriods[i] = gApp.m_MarketSession[market].m_wSystemParams[i];
    // With only the lending market signed on, the list stays empty and no period is selected.
    if (state != LendingOnly)
        for (UINT i = 0; i < 3; ++i)
            e->AddListItem(QString::number(m_nSettlementPeriods[i]), i);
    // The first entry whose word or entry number holds "1": the period numbered 1 when no period
    // is itself 1.
    for (const QString& entry : e->CompletionList())
        if (entry.contains(QLatin1Char('1'))) {
            // Only the word before the first line break is selected, not the entry number that
            // follows it.
            SelectWord(fSettlement, entry.section(QLatin1Char('\n'), 0, 0));
            break;
        }
    e->SetListOption(1);
}

void COrderWindow::FillParticipantList()
{
    CGEdit* e = Edit(fParticipant);
    if (!e)
        return;
    // An empty Participant field makes the picker return 1. Otherwise capital-only books return 0,
    // and any other book follows the instrument type.
    const int market = SignedOnMarket([this] {
        if (Text(fParticipant).isEmpty())
            return 1;
        if (CapitalOnlyBook(Text(fBook)))
            return 0;
        return InstrumentType(Text(fInstrument)) >= 51 ? 1 : 0;
    });
    if (market >= 0) {
        e->ClearList();
        // The signed-on member's broker id is entry 0 and is selected, ahead of NCIT and INST.
        const QString member = BrokerId(market);
        e->AddListItem(member, 0);
        e->AddListItem(QStringLiteral("NCIT"), 1);
        e->AddListItem(QStringLiteral("INST"), 2);
        SelectWord(fParticipant, member);
    }
    e->SetListOption(1);
    // A stored order keeps its participant: the field is shown but cannot be changed.
    if (m_nOpenSubCode == 1)
        EnableField(fParticipant, false);
}

void COrderWindow::FillMarketListForOrder()
{
    CGEdit* e = LoggedOnMarketList(*this);
    if (!e)
        return;
    // The market comes from the opener's data, or from the application's current market without
    // it. If its word is not in the list, the text is set directly.
    const QString name = MarketWord(m_pInitData ? m_pInitData->nMarket : gApp.m_nCurrentMarket);
    if (!SelectWord(fMarket, name))
        SetText(fMarket, name);
    e->SetListOption(1);
}
