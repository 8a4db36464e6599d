// The order window's field rules: what a chosen book, validity, terms, pro/client, market or instrument
// shows and prompts; apart because they run on the trader's choices, not at an opening.
#include "orderentry/COrderWindow.h"

#include "controls/CGEdit.h"
#include "controls/ControlSession.h"
#include "orderentry/OrderWindowMarkets.h"
#include "orderentry/TrimmedText.h"
#include "session/CAppSession.h"

using namespace kz::orderwindow;

// Only the seven known book codes go on; any other text, the empty one included, returns before
// the validity list or any field is touched.
void COrderWindow::ApplyBookRules()
{
    const QString book = Text(fBook);
    const bool st = book == QLatin1String("ST");
    // MT is handled exactly like SL here: it gets the trigger price and the MF/AON terms.
    const bool sl = book == QLatin1String("SL") || book == QLatin1String("MT");
    const bool nt = book == QLatin1String("NT");
    const bool au = book == QLatin1String("AU");
    const bool odd = book == QLatin1String("OL") || book == QLatin1String("RD");
    const bool rl = book == QLatin1String("RL");
    if (!(st || sl || nt || au || odd || rl))
        return;
    // A stored order being modified shows its own values where the book takes them.
    const ORDER_RECORD* stored = m_nOpenSubCode == 1 ? m_pStoredOrder.get() : nullptr;
    // The stored text is read only up to its buffer size, so an unterminated field still stops;
    // without a stored order the size is 0 and the prompt wins. For example, a stored disclosed
    // quantity of " 500 " shows "500", and a blank one shows "DISCLOSED".
    auto prefill = [&](int f, const char* storedText, std::size_t size, const char* prompt) {
        const QString own = stored ? QString::fromLatin1(storedText, int(strnlen(storedText, size))).trimmed() : QString();
        SetText(f, own.isEmpty() ? QLatin1String(prompt) : own);
        EnableField(f, true);
        ShowField(f, true);
    };
    // Blanks and disables the field; `shown` keeps a few disabled fields on screen (Disclosed for
    // OL and RD, Good-till-date, Min fill) while the rest are hidden.
    auto off = [&](int f, bool shown) {
        SetText(f, QString());
        EnableField(f, false);
        ShowField(f, shown);
    };
    FillValidityList();
    EnableField(fValidity, true);
    ShowField(fValidity, true);
    // The auction book has its own layout; ApplyAuctionBook fills the validity list again and
    // selects DAY itself.
    if (au) {
        ApplyAuctionBook();
        return;
    }
    // Only RL and ST take a disclosed quantity; OL and RD leave it shown but disabled, and every
    // other book hides it.
    if (rl || st)
        prefill(fDisclosed, stored ? stored->szDisclosedQty : "", stored ? sizeof stored->szDisclosedQty : 0, "DISCLOSED");
    else
        off(fDisclosed, odd);
    if (sl)
        prefill(fTrigger, stored ? stored->szTriggerPrice : "", stored ? sizeof stored->szTriggerPrice : 0, "TRG PRICE");
    else
        off(fTrigger, false);
    if (nt)
        prefill(fCounterParty, stored ? stored->szCounterPartyId : "", stored ? sizeof stored->szCounterPartyId : 0, "CPID");
    else
        off(fCounterParty, false);
    off(fSettlement, false);
    // Good-till-date stays visible but disabled here; ApplyValidityRules enables it only when GTDT
    // is chosen.
    off(fGoodTillDate, true);
    off(fDays, false);
    off(fAuctionNumber, false);
    // The terms list is rebuilt on every call, so moving from ST to NT does not leave MF and AON
    // selectable.
    if (CGEdit* e = Edit(fSpecialTerms)) {
        e->ClearList();
        if (st || sl) {
            e->AddListItem(QStringLiteral("MF"), 0);
            e->AddListItem(QStringLiteral("AON"), 1);
        }
    }
    // ST and SL start on MF; other books clear and disable the terms but keep the field visible.
    if (st || sl) {
        SelectWord(fSpecialTerms, QStringLiteral("MF"));
        EnableField(fSpecialTerms, true);
    } else {
        SetText(fSpecialTerms, QString());
        EnableField(fSpecialTerms, false);
    }
    ShowField(fSpecialTerms, true);
    off(fCompetitor, false);
    // Min fill is visible for every non-auction book but editable only for ST and SL.
    if (st || sl)
        prefill(fMinFill, stored ? stored->szMinFillQty : "", stored ? sizeof stored->szMinFillQty : 0, "MF QTY");
    else
        off(fMinFill, true);
    off(fSolicitor, false);
}

void COrderWindow::ApplyAuctionBook()
{
    auto off = [&](int f) {
        SetText(f, QString());
        EnableField(f, false);
        ShowField(f, false);
    };
    auto on = [&](int f) {
        EnableField(f, true);
        ShowField(f, true);
    };
    // Unlike the other book rules, the auction layout takes a stored order's values only when the
    // window was opened with sub-code 2.
    const ORDER_RECORD* stored = m_nOpenSubCode == 2 ? m_pStoredOrder.get() : nullptr;
    FillValidityList();
    SelectWord(fValidity, QStringLiteral("DAY"));
    on(fValidity);
    for (int f : {fDisclosed, fTrigger, fCounterParty})
        off(f);
    // The settlement period is the stored order's own, else word 0 of the first market session's
    // system parameters.
    SetText(fSettlement, QString::number(stored ? int(stored->nSettlementPeriod) : int(gApp.m_MarketSession[0].m_wSystemParams[0])));
    on(fSettlement);
    off(fGoodTillDate);
    off(fDays);
    SetText(fAuctionNumber, QStringLiteral("AUC NO"));
    on(fAuctionNumber);
    // The prompt just set is replaced at once: the auction number from the opening data when its
    // source is 17, else "0".
    SetText(fAuctionNumber, m_pInitData && m_pInitData->nSource == 17 ? QString::number(m_pInitData->nAuctionNumber) : QStringLiteral("0"));
    if (CGEdit* e = Edit(fSpecialTerms))
        e->ClearList();
    off(fSpecialTerms);
    // The periods come from the market the order belongs to.
    const bool capital = LoggedOn(0), lending = LoggedOn(1);
    // With only one market logged on, that market is used; with neither, market stays -1 and both
    // periods show "00:00".
    int market = -1;
    if (lending && !capital) {
        market = 1;
    } else if (capital && !lending) {
        market = 0;
    } else if (capital && lending) {
        const QString book = Text(fBook);
        // An auction's competitor and solicitor periods are the lending market's, where its
        // book is.
        const bool capitalBook = book == QLatin1String("MT") || book == QLatin1String("OL") || book == QLatin1String("RD");
        // MT, OL and RD books, or an instrument type below 51, use market 0 even when both markets
        // are logged on.
        market = capitalBook || InstrumentType(Text(fInstrument)) < 51 ? 0 : 1;
    }
    // The parameter word is a count of minutes shown as HH:MM; for example, 90 gives "01:30" and 5
    // gives "00:05".
    auto period = [&](int word) {
        const int minutes = market >= 0 ? int(gApp.m_MarketSession[market].m_wSystemParams[word]) : 0;
        return QString::asprintf("%02d:%02d", minutes / 60, minutes % 60);
    };
    // A stored order keeps its own period texts as they were saved, not the market's current
    // parameters.
    SetText(fCompetitor, stored ? TrimmedText(stored->szCompetitorPeriod) : period(3));
    on(fCompetitor);
    off(fMinFill);
    SetText(fSolicitor, stored ? TrimmedText(stored->szSolicitorPeriod) : period(4));
    on(fSolicitor);
}

void COrderWindow::ApplyValidityRules()
{
    // Runs after a validity change; the disclosed quantity and the two date fields depend on it.
    const QString v = Text(fValidity);
    const bool gtdt = v == QLatin1String("GTDT");
    const bool gtd = v == QLatin1String("GTD");
    const bool au = Text(fBook) == QLatin1String("AU");
    const bool aon = Text(fSpecialTerms) == QLatin1String("AON");
    // An immediate order discloses nothing: its disclosed quantity goes back to the prompt.
    if (v == QLatin1String("IOC")) {
        if (IsFieldVisible(fDisclosed)) {
            SetText(fDisclosed, QStringLiteral("DISCLOSED"));
            ShowField(fDisclosed, false);
        }
    } else if (!IsFieldVisible(fDisclosed) && !aon && !au) {
        ShowField(fDisclosed, true);
    }
    // The auction book's date and auction fields are set by ApplyAuctionBook, so nothing below
    // applies to it.
    if (au)
        return;
    const ORDER_RECORD* stored = m_nOpenSubCode == 1 ? m_pStoredOrder.get() : nullptr;
    // A date field takes input for its own validity and shows the stored order's value or its
    // prompt then, else nothing.
    auto dateField = [this](int field, bool show, bool input, const QString& text) {
        ShowField(field, show);
        EnableField(field, input);
        SetText(field, input ? text : QString());
    };
    // GTDT makes Good-till-date visible and editable; GTD hides it and shows an editable Days
    // instead. Any other validity (DAY, IOC) leaves Good-till-date visible, blank and disabled,
    // and Days hidden.
    dateField(fGoodTillDate, !gtd, gtdt,
              stored && stored->szGoodTillDate[0] ? TrimmedText(stored->szGoodTillDate) : QStringLiteral("DDMMMYYYY"));
    // A stored value is used only when its first byte is set; otherwise the field gets its prompt.
    dateField(fDays, gtd, gtd, stored && stored->szDays[0] ? TrimmedText(stored->szDays) : QStringLiteral("DAYS"));
    // Every non-auction book clears and hides the auction number, whatever the validity.
    ShowField(fAuctionNumber, false);
    EnableField(fAuctionNumber, false);
    SetText(fAuctionNumber, QString());
}

void COrderWindow::Validate(UINT controlId)
{
    // Mode 6 is the quick cancellation form, whose fields follow their own rules in several cases
    // below.
    const bool quick = m_pInitData && m_pInitData->nMode == 6;
    switch (int(controlId)) {
    case fBook:
        // In quick cancellation a change of book has no follow-up rules.
        if (quick)
            break;
        ApplyBookRules();
        // Another book may trade in another market: instruments, validities and accounts follow.
        RefillInstrumentList();
        FillValidityList();
        // A stored order being modified (sub-code 1) keeps its pro/client choice and account.
        if (m_nOpenSubCode != 1) {
            FillProCliList();
            ApplyOpeningAccount(Text(fBook));
        }
        // Remarks are cleared and hidden on every book change; ApplyInstrumentRules shows them
        // again for an instrument of type 51 to 1000.
        SetText(fRemarks, QString());
        ShowField(fRemarks, false);
        break;
    case fInstrument: ApplyInstrumentRules(); break;
    case fValidity: ApplyValidityRules(); break;
    case fSpecialTerms:
        // MF makes Min fill editable, with the stored value or its prompt. It hides Solicitor, and
        // brings Disclosed back unless the validity is IOC, the same rule ApplyValidityRules
        // keeps.
        if (Text(fSpecialTerms) == QLatin1String("MF")) {
            const ORDER_RECORD* stored = m_nOpenSubCode == 1 ? m_pStoredOrder.get() : nullptr;
            const QString own = stored ? TrimmedText(stored->szMinFillQty) : QString();
            SetText(fMinFill, own.isEmpty() ? QStringLiteral("MF QTY") : own);
            EnableField(fMinFill, true);
            ShowField(fMinFill, true);
            SetText(fSolicitor, QString());
            EnableField(fSolicitor, false);
            ShowField(fSolicitor, false);
            if (Text(fValidity) != QLatin1String("IOC") && !IsFieldVisible(fDisclosed))
                ShowField(fDisclosed, true);
        } else if (Text(fSpecialTerms) == QLatin1String("AON")) {
            // AON keeps Min fill visible but blank and disabled, and hides both Solicitor and
            // Disclosed.
            SetText(fMinFill, QString());
            EnableField(fMinFill, false);
            ShowField(fMinFill, true);
            SetText(fSolicitor, QString());
            EnableField(fSolicitor, false);
            ShowField(fSolicitor, false);
            ShowField(fDisclosed, false);
        }
        break;
    case fProCli: {
        const QString proCli = Text(fProCli);
        // WHS is treated like CLI; ALL has an effect only in quick cancellation, and any other
        // text changes nothing.
        if (proCli == QLatin1String("PRO"))
            quick ? SetQuickCancelProFields() : SetProAccountFields();
        else if (proCli == QLatin1String("CLI") || proCli == QLatin1String("WHS"))
            quick ? SetQuickCancelClientFields() : SetClientAccountFields();
        else if (proCli == QLatin1String("ALL") && quick)
            SetQuickCancelProFields();
        break;
    }
    case fMarket: {
        const int market = CAppSession::GetMarketIndex(Text(fMarket));
        // The chosen market index is kept in the opening data, so later steps such as
        // SettleParticipant read it from there.
        if (m_pInitData)
            m_pInitData->nMarket = static_cast<i16>(market);
        // Quick cancellation rebuilds its instrument, branch/user, book and pro/client lists for
        // the new market, in this order, and resets the symbol.
        if (quick) {
            FillInstrumentList(market);
            SetBranchUserFields();
            ApplyQuickCancelMarket();
            SetQuickCancelBranchUser(market);
            FillQuickCancelBookList(market);
            FillQuickCancelProCliList(market);
            SetText(fSymbol, QStringLiteral("SYMBOL"));
        }
        break;
    }
    default: break;
    }
}

void COrderWindow::SetContractFields(bool lending)
{
    // A lending contract takes a series and an expiry prompt and disables the option type; the
    // strike is left as it is.
    if (lending) {
        SetText(fSeries, QStringLiteral("SE"));
        EnableField(fSeries, true);
        ShowField(fSeries, true);
        SetText(fExpiry, QStringLiteral("DDMMMYYYY"));
        EnableField(fExpiry, true);
        ShowField(fExpiry, true);
        EnableField(fOptionType, false);
    } else {
        SetText(fSeries, QStringLiteral("SE"));
        EnableField(fSeries, true);
        ShowField(fSeries, true);
        SetText(fExpiry, QString());
        EnableField(fExpiry, false);
        ShowField(fExpiry, false);
        for (int f : {fStrike, fOptionType}) {
            SetText(f, QString());
            EnableField(f, false);
        }
    }
}

void COrderWindow::ApplyInstrumentRules()
{
    const bool quick = m_pInitData && m_pInitData->nMode == 6;
    const QString instrument = Text(fInstrument);
    const int type = InstrumentType(instrument);
    int lookupMarket = -1;
    // Types 51 to 1000 count as lending instruments: they show Remarks (outside quick
    // cancellation) and look up symbols in market 1. Any other type, an unknown one included,
    // counts as market 0.
    if (type >= 51 && type <= 1000) {
        if (Text(fRemarks).isEmpty())
            SetText(fRemarks, QStringLiteral("REMARKS"));
        if (!quick)
            ShowField(fRemarks, true);
        SetContractFields(true);
        lookupMarket = 1;
    } else if (instrument == QLatin1String("INSTR")) {
        // The placeholder follows the market named in the Market field.
        const int market = CAppSession::GetMarketIndex(Text(fMarket));
        // A market field naming neither market leaves the contract fields alone, and lookupMarket
        // stays -1 so no field limits change.
        if (market == 0 || market == 1)
            SetContractFields(market == 1);
    } else {
        if (!quick) {
            SetText(fRemarks, QString());
            ShowField(fRemarks, false);
        }
        SetContractFields(false);
        lookupMarket = 0;
    }
    if (lookupMarket >= 0) {
        // Price and Trigger get the same length and decimal settings for either market; their
        // cached limits are reset first.
        for (int f : {fPrice, fTrigger})
            if (CGEdit* e = Edit(f)) {
                e->ResetLimitCache();
                e->setMaxLength(9);
                e->EnableLimitDecimals(1);
                e->SetDecimalDigits(6, 2);
            }
        if (CGEdit* e = Edit(fRemarks))
            e->setMaxLength(21);
        // The symbol completes from the securities of the instrument's market.
        if (CGEdit* e = Edit(fSymbol))
            e->SetLookupSource(kz::controls::ControlSession::SymbolList(lookupMarket));
    }
    // A new instrument starts a new contract: what was typed for the last one goes.
    SetText(fSymbol, QStringLiteral("SYMBOL"));
    // Outside quick cancellation the quantity and price go back to their prompts and the validity
    // list is rebuilt for the new instrument.
    if (!quick) {
        FillValidityList();
        SetText(fQuantity, QStringLiteral("ORD QTY"));
        SetText(fPrice, QStringLiteral("ORD PRICE"));
    } else {
        ApplyQuickCancelMarket();
    }
}
