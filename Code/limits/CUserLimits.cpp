/*
 * Sets up the user order value limit page: a table of settings handed to CLimitsPage, the form's
 * layout, the checks a modify must pass, and how the helper's limits are shown. The constructor
 * builds the form before opening on the chosen market. OnModify reads the new buy and sell limits
 * and checks each through Refused against the helper's used and branch limits. Only when both pass
 * does it store them in the helper and call SendModify. ShowLimits fills the form from the
 * helper's fields and its eight-value limit array.
 */
#include "limits/CUserLimits.h"

#include "core/WindowTypes.h"
#include "limits/CUserLimitsHelperCM.h"
#include "limits/CUserLimitsHelperZORA.h"
#include "limits/LimitsWire.h"
#include "session/CAppSession.h"

#include <QAbstractButton>

namespace {

// Handed to CLimitsPage as the page's hidden, locked and cleared control ids.
const int kUserHidden[] = {1025, 1122, 1136, 1110, 1111, 1112, 1113, 1040, 1048, 1052, 1114, 1115, 1116, 1117, 1050, 1051};
const int kUserLocked[] = {1096, 1097, 1000, 1010, 1102, 1106, 1103, 1107, 1110, 1114, 1111, 1115, 1011, 1092};
const int kUserCleared[] = {1095, 1007, 1003, 1102, 1104, 1105, 1106, 1108, 1109, 1004, 1005, 1027,
                            1029, 1110, 1112, 1113, 1040, 1048, 1114, 1116, 1117, 1050, 1051};

// The page's settings: the reply codes it takes, its control ids, the print layout, and
// makeHelper, which is given both the CM and the ZORA helper types.
const LimitsPageKind kUserPage{
    .listReply = TC_USER_LIST_RESPONSE, .queryReply = TC_USER_LIMITS_QUERY_RESPONSE,
    .setReply = TC_USER_LIMITS_SET_RESPONSE,
    // The quantity limit set reply answers the quantity limits window; it says nothing here.
    .foreignReply = TC_SUOQL_BULK_RESPONSE,
    .listId = CUserLimits::IDC_USER_LIST, .queryId = CUserLimits::IDC_QUERY, .modifyId = CUserLimits::IDC_MODIFY,
    .printId = CUserLimits::IDC_PRINT, .uploadFileId = CUserLimits::IDC_UPLOAD_FILE,
    .browseId = CUserLimits::IDC_BROWSE, .uploadId = CUserLimits::IDC_UPLOAD,
    .lockedIds = kUserLocked, .clearedIds = kUserCleared, .hiddenIds = kUserHidden,
    .uploadNeedsBulkChoice = true,
    .uploadLinesNameUser = true,
    .resultField = 5,
    // The capital market paces its lines by its own interval; the lending market goes on at once.
    .pacedMarkets = 1 << 0,
    .listTooLongText = "User list not read: more than 999 users.",
    .sortedList = true,
    .branchManagersToo = true,
    .makeHelper = LimitsPageKind::MarketHelper<CUserLimitsHelperCM, CUserLimitsHelperZORA>,
    .print = {"USER ORDER VALUE LIMIT", "User", {9, 19, 17}, CUserLimits::IDC_USER_ID, CUserLimits::IDC_USER_NAME},
};

} // namespace

CUserLimits::CUserLimits(QWidget* parent)
    : CLimitsPage(WindowType::UserLimits, QStringLiteral("User Order Value Limit"), parent, kUserPage)
{
    // The form is built before OpenOnChosenMarket, so the controls are in place when the market
    // opens.
    BuildForm();
    OpenOnChosenMarket();
}

void CUserLimits::BuildForm()
{
    AddMarketRadios();
    AddLabel(1015, QStringLiteral("User Id"), 1, 0);
    AddCombo(IDC_USER_LIST, 1, 1);
    AddButton(IDC_QUERY, QStringLiteral("&OK"), 1, 2);
    AddLabel(1021, QStringLiteral("User Id"), 2, 0);
    AddEdit(IDC_USER_ID, 2, 1, true);
    AddLabel(1022, QStringLiteral("User Name"), 2, 2);
    AddEdit(IDC_USER_NAME, 2, 3, true);
    AddLabel(1018, QStringLiteral("Branch Id"), 2, 4);
    AddEdit(IDC_BRANCH, 2, 5, true);
    AddLabel(1017, QStringLiteral("New Limit Value\n(Rs.in Lakhs)"), 3, 1);
    AddLabel(1016, QStringLiteral("Unlimited"), 3, 2);
    AddLabel(1023, QStringLiteral("Set Limit \n Value\n(Rs.in Lakhs)"), 3, 3);
    AddLabel(1024, QStringLiteral("Used Limit \n Value\n(Rs.in Lakhs)"), 3, 4);
    AddLabel(1019, QStringLiteral("Branch Set Limit           \n(Rs.in Lakhs)"), 3, 5);
    AddLabel(1020, QStringLiteral("Branch Used Limit\n(Rs.in Lakhs)"), 3, 6);
    AddLabel(1025, QStringLiteral("FUTURES"), 4, 0);
    AddLimitRows({{1137, "Buy Limit", 5}, {1026, "Sell Limit", 6}, {1136, "Buy Limit", 8}, {1052, "Sell Limit", 9}});
    // The branch's set and used limits beside each row.
    const struct { int set, used, row; } branch[] = {{1004, 1005, 5}, {1027, 1029, 6}, {1040, 1048, 8}, {1050, 1051, 9}};
    // Each limit row gets the branch's set and used edits in columns 5 and 6.
    for (const auto& b : branch) {
        AddEdit(b.set, b.row, 5, true);
        AddEdit(b.used, b.row, 6, true);
    }
    AddUploadRow(10);
    AddButton(IDC_MODIFY, QStringLiteral("&Modify"), 11, 1);
    AddButton(IDC_PRINT, QStringLiteral("&Print"), 11, 2);
    FilterDecimal(IDC_BUY_NEW, 7, 2);
    FilterDecimal(IDC_SELL_NEW, 7, 2);
}

// True, with the matching text shown and focus moved to the edit, when the new limit is below the
// used amount (unless it is unlimited) or above the branch's set limit (unless the branch is
// unlimited). An unlimited new limit under a branch set above kUnlimited also counts as above. The
// below-used check comes first; e.g. new 5 and used 7 gives belowUsed, and new 10 under a branch
// set of 8 gives aboveBranch.
bool CUserLimits::Refused(double newLimit, double used, double branchSet, const char* belowUsed,
                          const char* aboveBranch, int edit)
{
    const char* text = nullptr;
    if (used > newLimit && newLimit != LimitsWire::kUnlimited)
        text = belowUsed;
    else if ((newLimit > branchSet && branchSet != LimitsWire::kUnlimited)
             || (newLimit == LimitsWire::kUnlimited && branchSet > LimitsWire::kUnlimited))
        text = aboveBranch;
    if (!text)
        return false;
    SetStatus(QString::fromLatin1(text));
    if (QWidget* w = Item(edit))
        w->setFocus();
    return true;
}

void CUserLimits::OnModify()
{
    // A new user limit below what the user has already used, or above the branch's set limit
    // (an unlimited user under a limited branch included), is refused before anything is sent.
    double* l = Helper()->m_dLimits;
    const double buy = NewLimit(IDC_BUY_UNLIMITED, IDC_BUY_NEW, IDC_BUY_SET);
    // Indexes follow ShowLimits' order: 0 is the branch buy set and 3 the user buy used; sell uses
    // 4 and 7.
    if (Refused(buy, l[3], l[0], "Buy User Limit should not be less than used Buy limit",
                "Buy User Limit should not exceed Buy branch limit", IDC_BUY_NEW))
        return;
    const double sell = NewLimit(IDC_SELL_UNLIMITED, IDC_SELL_NEW, IDC_SELL_SET);
    if (Refused(sell, l[7], l[4], "Sell User Limit should not be less than used Sell Limit",
                "Sell User Limit Should not exceed Sell Branch Limit", IDC_SELL_NEW))
        return;
    // The helper is changed only after both checks pass, so a refused sell leaves the buy limit as
    // it was too.
    l[2] = buy;
    l[6] = sell;
    SendModify();
}

void CUserLimits::ShowLimits()
{
    const CUserLimitsHelper& h = *Helper();
    SetText(IDC_BRANCH, QString::number(h.m_nBranchId));
    SetText(IDC_USER_NAME, QString::fromLatin1(h.m_szUserName).trimmed());
    SetText(IDC_USER_ID, QString::number(h.m_lUserId));
    const int shown[8] = {IDC_BRANCH_BUY_SET, IDC_BRANCH_BUY_USED, IDC_BUY_SET, IDC_BUY_USED,
                          IDC_BRANCH_SELL_SET, IDC_BRANCH_SELL_USED, IDC_SELL_SET, IDC_SELL_USED};
    // Even indexes are set limits and odd ones used limits, each formatted by its own LimitsWire
    // function.
    for (int i = 0; i < 8; ++i)
        SetText(shown[i], i % 2 == 0 ? LimitsWire::FormatSetLimit(h.m_dLimits[i]) : LimitsWire::FormatUsedLimit(h.m_dLimits[i]));
    // The unlimited boxes follow the user's own set limits at indexes 2 and 6.
    ShowUnlimited(IDC_BUY_UNLIMITED, IDC_BUY_NEW, h.m_dLimits[2]);
    ShowUnlimited(IDC_SELL_UNLIMITED, IDC_SELL_NEW, h.m_dLimits[6]);
}
