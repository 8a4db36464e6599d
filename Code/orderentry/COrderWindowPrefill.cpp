// The order window's form filled before the trader types: from the opener's data, from a stored order,
// and the account fields by pro or client; apart because openings and field rules both call it.
#include "orderentry/COrderWindow.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "orderentry/OrderWindowMarkets.h"
#include "orderentry/TrimmedText.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "shell/CUtilSession.h"

#include <cstring>

using namespace kz::orderwindow;

namespace {

// Writes text into a fixed char field: the field is zeroed first and at most N-1 bytes are copied,
// so the last byte always stays a terminator. For N = 4 and "ABCDE" the field holds "ABC" and a
// zero, and a null text leaves the field all zeros.
template <std::size_t N>
void OpenPut(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    if (text)
        std::memcpy(field, text, strnlen(text, N - 1));
}

} // namespace

// --- From the opener's data --------------------------------------------------------------------

int COrderWindow::FillFormFromInitialData()
{
    // Returns 0 and fills nothing when there is no opening data or when CheckOpeningMarket refuses
    // it; a refusal has already shown its message box.
    if (!m_pInitData)
        return 0;
    if (!CheckOpeningMarket())
        return 0;
    const ORDER_INIT_DATA& d = *m_pInitData;
    // Mode 6 leaves the action, book, pro/client, participant and remarks as they are, while
    // instrument, contract fields, symbol, quantity and price are still filled.
    if (d.nMode != 6)
        SelectWord(fAction, QLatin1String(SideWord(d.nSide)));
    // An empty book becomes "RL", the same default CheckOpeningMarket judged, so the checked book
    // and the shown book agree.
    QString book = TrimmedText(d.szBook);
    if (book.isEmpty())
        book = QStringLiteral("RL");
    // Book rules are applied only when the book word was actually found and selected in the list.
    if (d.nMode != 6 && SelectWord(fBook, book))
        ApplyBookRules();
    QString instrument = TrimmedText(d.szInstrument);
    // Same default instrument as in CheckOpeningMarket: "EQUITY" when only the capital market is
    // signed on, otherwise "ZORINS".
    if (instrument.isEmpty())
        instrument = SignedOnState() == CapitalOnly ? QStringLiteral("EQUITY") : QStringLiteral("ZORINS");
    SelectWord(fInstrument, instrument);
    const int type = InstrumentType(instrument);
    int detailsMarket = 0;
    // Types at or above 51 are the ones CheckOpeningMarket refuses without the lending sign-on;
    // they show the contract fields and read the client defaults from slot 1.
    if (type >= 51) {
        SetContractFields(true);
        detailsMarket = 1;
        const QString expiry = TrimmedText(d.szExpiryDate);
        // An expiry of "-1" is the blank marker that CopyOrderToInitData writes, so it is not
        // copied into the form.
        if (!expiry.isEmpty() && expiry != QLatin1String("-1"))
            SetText(fExpiry, expiry);
        if (!TrimmedText(d.szSeries).isEmpty())
            SetText(fSeries, TrimmedText(d.szSeries));
    } else if (instrument == QLatin1String("INSTR")) {
        // The placeholder "INSTR" passes the market checks. Its contract fields follow the market
        // chosen in the market field, and an index other than 0 or 1 leaves them as they are. The
        // defaults slot comes from the opening data's market instead.
        SetText(fInstrument, instrument);
        const int market = CAppSession::GetMarketIndex(Text(fMarket));
        if (market == 0 || market == 1)
            SetContractFields(market == 1);
        detailsMarket = d.nMarket == 1 ? 1 : 0;
    } else {
        SetContractFields(false);
        if (!TrimmedText(d.szSeries).isEmpty())
            SetText(fSeries, TrimmedText(d.szSeries));
    }
    // Symbol, quantity and price overwrite the form only when the opening data has them, so empty
    // values keep what the form already shows.
    if (!TrimmedText(d.szSymbol).isEmpty())
        SetText(fSymbol, TrimmedText(d.szSymbol));
    if (!TrimmedText(d.szQuantity).isEmpty())
        SetText(fQuantity, TrimmedText(d.szQuantity));
    if (!TrimmedText(d.szPrice).isEmpty())
        SetText(fPrice, TrimmedText(d.szPrice));
    if (d.nMode != 6) {
        // The participant the trader asked the defaults to keep for this market, if any.
        const CLIENT_DETAIL& detail = g_ClientDetail[detailsMarket];
        const QString saved = detail.nField4 == 1 ? TrimmedText(detail.szField5) : QString();
        // With nProCli 2 and account "A1", CLI is selected, the account is filled, and the saved
        // participant is used, or else the one looked up for "A1". With nProCli 1 and a saved
        // participant, only the participant is set and PRO is not selected. With nothing saved and
        // nProCli 0, pro/client stays untouched.
        if (d.nProCli == 2) {
            SelectWord(fProCli, QStringLiteral("CLI"));
            SetClientAccountFields();
            if (!TrimmedText(d.szAccount).isEmpty()) {
                SetText(fAccount, TrimmedText(d.szAccount));
                const QString participant =
                    !saved.isEmpty() ? saved : LookupClientParticipant(TrimmedText(d.szAccount), detailsMarket);
                if (!participant.isEmpty())
                    SetText(fParticipant, participant);
            }
        } else if (!saved.isEmpty()) {
            SetText(fParticipant, saved);
        } else if (d.nProCli == 1) {
            SelectWord(fProCli, QStringLiteral("PRO"));
            SetProAccountFields();
        }
        // Empty remarks show the word "REMARKS".
        SetText(fRemarks, TrimmedText(d.szRemarks).isEmpty() ? QStringLiteral("REMARKS") : TrimmedText(d.szRemarks));
    }
    return 1;
}

// Returns 1 when the opening instrument and book fit the markets signed on; otherwise it shows one
// of two log-in messages and returns 0. Its defaults mirror those of FillFormFromInitialData, so
// both judge the same values.
int COrderWindow::CheckOpeningMarket()
{
    if (!m_pInitData)
        return 0;
    const SignedOn state = SignedOnState();
    QString instrument = TrimmedText(m_pInitData->szInstrument);
    if (instrument.isEmpty())
        instrument = state == CapitalOnly ? QStringLiteral("EQUITY") : QStringLiteral("ZORINS");
    const int type = InstrumentType(instrument);
    const bool placeholder = instrument == QLatin1String("INSTR");
    // Static, so each message text is built once per process.
    static const QString kLogIntoLending =
        QStringLiteral("Request Failed.     Please Log Into ZORA Market For this Enquiry.");
    static const QString kLogIntoCapital =
        QStringLiteral("Request Failed.     Please Log Into CM Market For this Enquiry.");
    auto refuse = [](const QString& text) {
        kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
        return 0;
    };
    // The placeholder "INSTR" skips both instrument checks, so only the book checks apply to it.
    if (state == CapitalOnly && !placeholder && type >= 51)
        return refuse(kLogIntoLending);
    if (state == LendingOnly && !placeholder && type < 51)
        return refuse(kLogIntoCapital);
    QString book = TrimmedText(m_pInitData->szBook);
    if (book.isEmpty())
        book = QStringLiteral("RL");
    // Book "MT" needs the lending sign-on, and books for which CapitalOnlyBook holds need the
    // capital sign-on.
    if (state == CapitalOnly && book == QLatin1String("MT"))
        return refuse(kLogIntoLending);
    if (state == LendingOnly && CapitalOnlyBook(book))
        return refuse(kLogIntoCapital);
    return 1;
}

// --- Account and participant -------------------------------------------------------------------

void COrderWindow::SetClientAccountFields()
{
    // Clears the account fields first; open sub-codes 1 and 2 with a stored order then take its
    // participant and account when they are non-empty.
    ResetAccountFields(*this, true, true);
    if ((m_nOpenSubCode == 1 || m_nOpenSubCode == 2) && m_pStoredOrder) {
        if (!TrimmedText(m_pStoredOrder->szParticipant).isEmpty())
            SetText(fParticipant, TrimmedText(m_pStoredOrder->szParticipant));
        if (!TrimmedText(m_pStoredOrder->szAccount).isEmpty())
            SetText(fAccount, TrimmedText(m_pStoredOrder->szAccount));
    }
    // The two members record what the form shows after filling, so they match the visible fields.
    m_strClientAccount = Text(fAccount);
    m_strClientParticipant = Text(fParticipant);
}

int COrderWindow::FormMarket() const
{
    // The lambda gives 0 for books "OL" and "RD" whatever the instrument, else 1 for types at or
    // above 51 and 0 below; SignedOnMarket turns that into the result.
    return SignedOnMarket([this] {
        // An auction order belongs to the lending market, whose member id it carries.
        if (IsOneOf(Text(fBook), {"OL", "RD"}))
            return 0;
        return InstrumentType(Text(fInstrument)) >= 51 ? 1 : 0;
    });
}

void COrderWindow::SetProAccountFields()
{
    // A negative market skips the broker id and participant setup, but the account is still
    // disabled and shown below.
    const int market = FormMarket();
    if (market >= 0) {
        // A pro order uses the market's broker id as both account and participant.
        SetText(fAccount, BrokerId(market));
        SetText(fParticipant, BrokerId(market));
        // With both markets a lending order's participant is the member itself.
        EnableField(fParticipant, !(SignedOnState() == Both && market == 1));
        ShowField(fParticipant, true);
        if (SignedOnState() == LendingOnly)
            SelectWord(fProCli, QStringLiteral("PRO"));
    }
    EnableField(fAccount, false);
    ShowField(fAccount, true);
    // Sub-code 1 locks the participant whatever the sign-on check above decided.
    if (m_nOpenSubCode == 1)
        EnableField(fParticipant, false);
    m_strClientAccount = Text(fAccount);
    m_strClientParticipant = Text(fParticipant);
}

void COrderWindow::ApplyOpeningAccount(const QString&)
{
    if (!m_pInitData)
        return;
    // A pro/client value of 0 is treated like 2, so an opening without one gets the client fields.
    if (m_pInitData->nProCli == 0 || m_pInitData->nProCli == 2) {
        SelectWord(fProCli, QStringLiteral("CLI"));
        SetClientAccountFields();
        const QString account = TrimmedText(m_pInitData->szAccount);
        if (!account.isEmpty()) {
            SetText(fAccount, account);
            // Any FormMarket result other than 0, a negative one included, looks up the
            // participant for slot 1.
            const QString participant = LookupClientParticipant(account, FormMarket() == 0 ? 0 : 1);
            if (!participant.isEmpty())
                SetText(fParticipant, participant);
        }
    } else {
        // Any other pro/client value fills the participant list, then sets the broker id fields.
        FillParticipantList();
        SetProAccountFields();
    }
}

// --- From a stored order -----------------------------------------------------------------------

void COrderWindow::CopyOrderToInitData(ORDER_RECORD* order)
{
    if (!order)
        return;
    // A new opening record is zeroed, so fields not copied below, such as nMarket, start at zero;
    // a reused record keeps its earlier nMarket, which ShowStoredTermsAndClient reads.
    if (!m_pInitData) {
        m_pInitData = std::make_unique<ORDER_INIT_DATA>();
        std::memset(m_pInitData.get(), 0, sizeof(ORDER_INIT_DATA));
    }
    ORDER_INIT_DATA& r = *m_pInitData;
    r.nSide = order->nSide;
    r.nMode = order->nMode;
    const char* book = "";
    // Maps order kind to book word. An unknown kind gives an empty book, which
    // FillFormFromInitialData shows as "RL"; kind 8, for example, becomes "RL".
    switch (order->nOrderKind) {
    case 1: book = "RL"; break;
    case 2: book = "ST"; break;
    case 3: book = "SL"; break;
    case 4: book = "NT"; break;
    case 5: book = "OL"; break;
    case 6: book = "RD"; break;
    case 7: book = "AU"; break;
    case 10: book = "MT"; break;
    default: break;
    }
    OpenPut(r.szBook, book);
    OpenPut(r.szInstrument, TrimmedText(order->szInstrument).toLatin1().constData());
    OpenPut(r.szSymbol, TrimmedText(order->szSymbol).toLatin1().constData());
    // Below type 51 the contract fields get the markers "-1", "-1" and "XX" instead of the stored
    // values; the series is copied in both cases.
    if (InstrumentType(TrimmedText(order->szInstrument)) < 51) {
        OpenPut(r.szSeries, TrimmedText(order->szSeries).toLatin1().constData());
        OpenPut(r.szExpiryDate, "-1");
        OpenPut(r.szStrikePrice, "-1");
        OpenPut(r.szOptionType, "XX");
    } else {
        OpenPut(r.szSeries, TrimmedText(order->szSeries).toLatin1().constData());
        OpenPut(r.szExpiryDate, TrimmedText(order->szExpiryDate).toLatin1().constData());
        OpenPut(r.szStrikePrice, TrimmedText(order->szStrikePrice).toLatin1().constData());
        OpenPut(r.szOptionType, TrimmedText(order->szOptionType).toLatin1().constData());
    }
    SetText(fInstrument, TrimmedText(order->szInstrument));
    OpenPut(r.szQuantity, TrimmedText(order->szQuantity).toLatin1().constData());
    // The stored price loses its leading blanks in the record itself.
    const QByteArray price = TrimmedText(order->szPrice).toLatin1();
    OpenPut(order->szPrice, price.constData());
    // The record and the opening data get the same trimmed price bytes. The QByteArray keeps those
    // bytes alive for both copies.
    OpenPut(r.szPrice, price.constData());
    r.nProCli = order->nProCli;
    OpenPut(r.szAccount, TrimmedText(order->szAccount).toLatin1().constData());
}

// Special terms, client, participant, account and validity of a stored order; a modification
// keeps the client fields (and the lending market's action) as they are.
void COrderWindow::ShowStoredTermsAndClient(const ORDER_RECORD& order, bool modification)
{
    // Special terms 1 and 2 show as "AON" and "MF"; any other value leaves the field as it is.
    if (order.nSpecialTerms == 1 || order.nSpecialTerms == 2) {
        ShowField(fSpecialTerms, true);
        EnableField(fSpecialTerms, true);
        SelectWord(fSpecialTerms, QLatin1String(order.nSpecialTerms == 1 ? "AON" : "MF"));
        // The terms shape their fields as when the trader chose them.
        Validate(fSpecialTerms);
    }
    // The pro/client setters run first because they write account and participant. The stored
    // values below then overwrite those fields when non-empty; when empty, the setters' values
    // stay.
    if (order.nProCli == 1) {
        SelectWord(fProCli, QStringLiteral("PRO"));
        SetProAccountFields();
    } else if (order.nProCli == 2) {
        SelectWord(fProCli, QStringLiteral("CLI"));
        SetClientAccountFields();
    }
    if (modification) {
        for (int f : {fProCli, fParticipant, fAccount})
            EnableField(f, false);
        // Reads m_pInitData without a check; ShowStoredOrder creates it through
        // CopyOrderToInitData before calling here.
        if (m_pInitData->nMarket == 1)
            EnableField(fAction, false);
    }
    if (!TrimmedText(order.szParticipant).isEmpty())
        SetText(fParticipant, TrimmedText(order.szParticipant));
    if (!TrimmedText(order.szAccount).isEmpty())
        SetText(fAccount, TrimmedText(order.szAccount));
    // Index 0 is unused, so the stored validity indexes the table directly: 1 is "DAY" and 5 is
    // "GTD". Values outside 1 to 5 leave the validity field and its rules untouched.
    static const char* const kValidity[] = {"", "DAY", "IOC", "GTC", "GTDT", "GTD"};
    if (order.nValidity >= 1 && order.nValidity <= 5) {
        SelectWord(fValidity, QLatin1String(kValidity[order.nValidity]));
        ApplyValidityRules();
    }
}

// The stored order's counter party, quantities, prices, dates and auction fields.
void COrderWindow::ShowStoredOptionalFields(const ORDER_RECORD& order)
{
    SetText(fCounterParty, TrimmedText(order.szCounterPartyId));
    const int kind = order.nOrderKind;
    // Kinds 3, 10, 6, 7 and 4 map to books SL, MT, RD, AU and NT in CopyOrderToInitData. Their
    // disclosed quantity is hidden, though a stored value is still written below.
    if (kind == 3 || kind == 10 || kind == 6 || kind == 7 || kind == 4)
        ShowField(fDisclosed, false);
    if (!TrimmedText(order.szDisclosedQty).isEmpty())
        SetText(fDisclosed, TrimmedText(order.szDisclosedQty));
    // Unlike the disclosed quantity, these fields are overwritten even with empty text, clearing
    // what the form had.
    SetText(fMinFill, TrimmedText(order.szMinFillQty));
    SetText(fTrigger, TrimmedText(order.szTriggerPrice));
    SetText(fDays, TrimmedText(order.szDays));
    SetText(fGoodTillDate, TrimmedText(order.szGoodTillDate));
    SetText(fAuctionNumber, TrimmedText(order.szAuctionNumber));
    SetText(fSettlement, QString::number(order.nSettlementPeriod));
    SetText(fCompetitor, TrimmedText(order.szCompetitorPeriod));
    SetText(fSolicitor, TrimmedText(order.szSolicitorPeriod));
}

void COrderWindow::ShowStoredOrder(ORDER_RECORD* order, bool modification)
{
    if (!order)
        return;
    // Hides the market and order number fields and three captions before the stored order is laid
    // out.
    for (int f : {fMarket, fOrderNumber})
        ShowField(f, false);
    for (int s : {sModeCaption, sMarketCaption, sOrderCaption})
        if (CGStatic* st = GetStatic(s))
            st->hide();
    // The order of steps matters: the opening record is built from the order, the form is reset,
    // and then the form is filled from that record. The fill's 0 after a refusal is not checked,
    // so the rest still runs.
    CopyOrderToInitData(order);
    ResetForm();
    FillFormFromInitialData();
    RestoreStandardLayout();
    if (modification) {
        if (CGEdit* e = Edit(fPrice))
            e->SetDecimalDigits(6, 2);
        if (CGEdit* e = Edit(fTrigger))
            e->SetDecimalDigits(6, 2);
    }
    // Account and participant are written again from the order, replacing whatever the fill and
    // its lookups put there.
    SetText(fAccount, TrimmedText(order->szAccount));
    SetText(fRemarks, QString());
    ShowField(fRemarks, false);
    SetText(fParticipant, TrimmedText(order->szParticipant));
    if (modification) {
        // Open/Close and Cover/Uncover select the stored order's flag characters from their
        // lists. Nothing fills those lists in this market (the reset empties them), so nothing
        // is selected and both fields stay empty and hidden.
        const struct { int field; char flag; } flags[] = {{fOpenClose, order->szFlagChars[1]},
                                                          {fCoverUncover, order->szFlagChars[2]}};
        // Only printable, non-blank characters are tried, so a blank or control flag selects
        // nothing.
        for (const auto& f : flags)
            if (f.flag > ' ' && f.flag < 127)
                SelectWord(f.field, QString(QLatin1Char(f.flag)));
    }
    ShowStoredTermsAndClient(*order, modification);
    ShowStoredOptionalFields(*order);
    // A modification locks only the fields from instrument through option type, leaving the others
    // editable; otherwise every field from 0 up to remarks is locked.
    if (modification) {
        for (int f = fInstrument; f <= fOptionType; ++f)
            EnableField(f, false);
    } else {
        for (int f = 0; f <= fRemarks; ++f)
            EnableField(f, false);
    }
    SetState(Entry);
    update();
}

void COrderWindow::ShowAuctionDetails()
{
    if (!m_pStoredOrder)
        return;
    // Works on the stored order in place, so the instrument written back into it below matches
    // what the form shows.
    ORDER_RECORD& r = *m_pStoredOrder;
    // The auction's security is one of the market the order is entered in: the form keeps its
    // lending instrument (a capital-market instrument here would refuse every auction order).
    QString instrument = Text(fInstrument);
    if (InstrumentType(instrument) < 51)
        instrument = QStringLiteral("EQUITY");
    const QByteArray name = instrument.toLatin1();
    OpenPut(r.szInstrument, name.constData());
    SetText(fInstrument, instrument);
    SetText(fSymbol, TrimmedText(r.szSymbol));
    SetText(fSeries, TrimmedText(r.szSeries));
    SetText(fPrice, TrimmedText(r.szPrice));
    SetText(fRemarks, QStringLiteral("REMARKS"));
    // Locks the auction's identifying fields; after they are filled, focus goes to the quantity.
    for (int f : {fBook, fInstrument, fSymbol, fSeries, fAuctionNumber, fSettlement, fCompetitor, fSolicitor})
        EnableField(f, false);
    SetText(fAuctionNumber, TrimmedText(r.szAuctionNumber));
    SetText(fSettlement, QString::number(r.nSettlementPeriod));
    SetText(fCompetitor, TrimmedText(r.szCompetitorPeriod));
    SetText(fSolicitor, TrimmedText(r.szSolicitorPeriod));
    if (CGEdit* e = Edit(fQuantity))
        e->setFocus();
}
