#pragma once
// Helpers the order window's sources share: which markets are signed on, and the form's words and
// lists for them; private to the library.
#include "controls/CGEdit.h"
#include "orderentry/COrderWindow.h"
#include "orderentry/TrimmedText.h"
#include "session/CAppSession.h"

#include <initializer_list>

namespace kz::orderwindow {

inline bool LoggedOn(int market)
{
    return market >= 0 && market < 2 && gApp.m_MarketSession[market].m_bLoggedOn;
}

inline QString BrokerId(int market)
{
    if (market < 0 || market > 1)
        return {};
    return TrimmedText(gApp.m_MarketSession[market].m_szBrokerId);
}

// Which markets the user is signed on to.
enum SignedOn { Neither, CapitalOnly, LendingOnly, Both };

inline SignedOn SignedOnState()
{
    const bool capital = LoggedOn(0), lending = LoggedOn(1);
    if (capital && lending)
        return Both;
    if (capital)
        return CapitalOnly;
    if (lending)
        return LendingOnly;
    return Neither;
}

inline bool IsOneOf(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (text == QLatin1String(w))
            return true;
    return false;
}

// Books that only the capital market trades. Auctions run in both markets here: the lending
// market's auction requests carry book 7 and its auction numbers are checked by its order object.
inline bool CapitalOnlyBook(const QString& book)
{
    return IsOneOf(book, {"OL", "RD", "ST", "NT"});
}

inline const char* SideWord(int side)
{
    switch (side) {
    case 1: return "BORROW";
    case 2: return "LEND";
    case 9: return "RECALL";
    case 10: return "REPAY";
    default: return "";
    }
}

// The field's list emptied for a refill; null when the form has no such field.
inline CGEdit* ClearedList(CGEdit* e)
{
    if (e)
        e->ClearList();
    return e;
}

// A market's word in the Market field; empty for a number that names no market.
inline QString MarketWord(int market)
{
    return market == 0 ? QStringLiteral("CM") : market == 1 ? QStringLiteral("ZORA") : QString();
}

// The market whose values a list offers: the one signed on, or when both are, the one `whenBoth`
// picks; -1 when neither is.
template <class Pick>
int SignedOnMarket(Pick whenBoth)
{
    switch (SignedOnState()) {
    case LendingOnly: return 1;
    case CapitalOnly: return 0;
    case Both: return whenBoth();
    case Neither: break;
    }
    return -1;
}

// Account with its prompt, taking input or not, and Participant, both taking input and shown or
// neither.
inline void ResetAccountFields(COrderWindow& w, bool accountInput, bool participant)
{
    w.ResetField(COrderWindow::fAccount, QStringLiteral("ACCOUNT"), accountInput, true);
    w.EnableField(COrderWindow::fParticipant, participant);
    w.ShowField(COrderWindow::fParticipant, participant);
}

// The Market field with its list refilled with the markets logged on; null without the field.
inline CGEdit* LoggedOnMarketList(const COrderWindow& w)
{
    CGEdit* e = ClearedList(w.Edit(COrderWindow::fMarket));
    if (!e)
        return nullptr;
    for (int market : {0, 1})
        if (LoggedOn(market))
            e->AddListItem(MarketWord(market), UINT(market));
    return e;
}

} // namespace kz::orderwindow
