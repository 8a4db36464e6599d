/*
 * Sets up the branch order value limit page on top of the shared limits page. A constant page kind
 * gives the base its reply codes, control ids, market masks, market helpers and print layout. The
 * class itself adds only its form, what it shows and what it sends. The constructor builds the
 * form and then opens on a market. ShowLimits copies the helper's last read branch record into the
 * form, and OnModify copies the new buy and sell limits back into the helper before SendModify.
 * Only market 1 shows, filters and sends limit values from the form; market 0 gets the branch id
 * and name only.
 */
#include "limits/CBranchLimits.h"

#include "core/WindowTypes.h"
#include "limits/CBranchLimitsHelperCM.h"
#include "limits/CBranchLimitsHelperZORA.h"
#include "limits/LimitsWire.h"
#include "session/CAppSession.h"
#include "shell/CUtilControlText.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

const int kBranchHiddenOnZORA[] = {1121, 1122, 1128, 1110, 1111, 1112, 1113, 1130, 1114, 1115, 1116, 1117};
// Of the class's named ids, this holds both market radios, the branch list and its Ok button, the
// buy and sell new-limit edits, both Unlimited controls, and Modify, Print and Exit.
const int kBranchLocked[] = {1096, 1097, 1099, 1135, 1102, 1106, 1103, 1107, 1110, 1114, 1111, 1115, 1, 1092, 2};
// Of the class's named ids, this holds the branch id and name, and the new, set and used values of
// both buy and sell.
const int kBranchCleared[] = {1100, 1101, 1102, 1104, 1105, 1106, 1108, 1109, 1110, 1112, 1113, 1114, 1116, 1117};

// The market fields are bit masks indexed by market number, so 1 << 1 selects market 1 alone, the
// market whose helper is CBranchLimitsHelperZORA.
const LimitsPageKind kBranchPage{
    .listReply = TC_BRANCH_LIMITS_LIST_RESPONSE, .queryReply = TC_BRANCH_LIMITS_QUERY_RESPONSE,
    .setReply = TC_BRANCH_LIMITS_SET_RESPONSE,
    .listId = CBranchLimits::IDC_BRANCH_LIST, .queryId = CBranchLimits::IDC_QUERY, .modifyId = CBranchLimits::IDC_MODIFY,
    .printId = CBranchLimits::IDC_PRINT, .uploadFileId = CBranchLimits::IDC_UPLOAD_FILE,
    .browseId = CBranchLimits::IDC_BROWSE, .uploadId = CBranchLimits::IDC_UPLOAD,
    .lockedIds = kBranchLocked, .clearedIds = kBranchCleared, .hiddenIds = kBranchHiddenOnZORA,
    .hiddenOnLendingMarketOnly = true,
    // Uploads run on the lending market only, at its interval.
    .uploadMarkets = 1 << 1,
    .uploadNeedsBulkChoice = true,
    .resultField = 4,
    .pacedMarkets = 1 << 1,
    .listTooLongText = "Branch list not read: more than 99 branches.",
    .printsOnLendingMarketOnly = true,
    .makeHelper = LimitsPageKind::MarketHelper<CBranchLimitsHelperCM, CBranchLimitsHelperZORA>,
    .print = {"BRANCH ORDER VALUE LIMIT", "Branch", {11, 21, 12}, CBranchLimits::IDC_BRANCH_ID, CBranchLimits::IDC_BRANCH_NAME},
};

} // namespace

CBranchLimits::CBranchLimits(QWidget* parent)
    : CLimitsPage(WindowType::BranchLimits, QStringLiteral("Branch Order Value Limit"), parent, kBranchPage)
{
    BuildForm();
    // The market: the lending market when its user is a corporate manager, else the capital
    // market; with both, the market logged on last.
    OpenOnChosenMarket();
}

void CBranchLimits::BuildForm()
{
    AddMarketRadios();
    AddLabel(1131, QStringLiteral("Branch Id"), 1, 0);
    AddCombo(IDC_BRANCH_LIST, 1, 1);
    AddButton(IDC_QUERY, QStringLiteral("&Ok"), 1, 2);
    AddLabel(1133, QStringLiteral("Branch Id"), 2, 0);
    AddEdit(IDC_BRANCH_ID, 2, 1, true);
    AddLabel(1134, QStringLiteral("Branch Name"), 2, 2);
    AddEdit(IDC_BRANCH_NAME, 2, 3, true);
    AddLabel(1123, QStringLiteral("New Limit Value\n(Rs.in Lakhs )"), 3, 1);
    AddLabel(1124, QStringLiteral("Unlimited"), 3, 2);
    AddLabel(1125, QStringLiteral("Set Limit \n Value\n(Rs. in Lakhs )"), 3, 3);
    AddLabel(1126, QStringLiteral("Used Limit \n Value\n(Rs.in Lakhs )"), 3, 4);
    AddLabel(1121, QStringLiteral("FUTURES"), 4, 0);
    AddLimitRows({{1127, "Buy Limit Value", 5}, {1129, "Sell Limit Value", 6}, {1128, "Buy Limit Value", 8},
                  {1130, "Sell Limit Value", 9}});
    AddUploadRow(10);
    AddButton(IDC_MODIFY, QStringLiteral("&Modify"), 11, 1);
    AddButton(IDC_PRINT, QStringLiteral("&Print"), 11, 2);
    // Exit is created and hidden at once, so it never shows on this page.
    AddButton(IDC_EXIT, QStringLiteral("E&xit"), 11, 3)->hide();
    for (int id : {1110, 1114})
        FilterDecimal(id, 7, 2);
    // The new limits of the rows in use are filtered on the lending market only.
    for (int id : {IDC_BUY_NEW, IDC_SELL_NEW})
        if (auto* edit = qobject_cast<QLineEdit*>(Item(id)))
            connect(edit, &QLineEdit::textEdited, this, [this, edit] {
                // The market is tested at each edit, not when the handler is connected, so
                // switching to market 0 later stops the check without reconnecting.
                if (m_nMarket == 1)
                    CUtilControlText::CheckDecimalText(edit, 7, 2);
            });
}

void CBranchLimits::OnModify()
{
    // The capital market sends the limits back as they were read.
    if (m_nMarket == 1) {
        // Indices 0 and 2 are the buy and sell set limits, each derived by NewLimit from its
        // Unlimited, new and set controls; the used values at 1 and 3 go back exactly as they were
        // read.
        Helper()->m_dLimits[0] = NewLimit(IDC_BUY_UNLIMITED, IDC_BUY_NEW, IDC_BUY_SET);
        Helper()->m_dLimits[2] = NewLimit(IDC_SELL_UNLIMITED, IDC_SELL_NEW, IDC_SELL_SET);
    }
    SendModify();
}

void CBranchLimits::ShowLimits()
{
    // Reads the helper as the last query reply filled it; the name is a fixed 26-byte field,
    // turned into text and stripped of its padding blanks.
    const CBranchLimitsHelper& h = *Helper();
    SetText(IDC_BRANCH_ID, QString::number(h.m_nBranchId));
    SetText(IDC_BRANCH_NAME, QString::fromLatin1(h.m_szBranchName).trimmed());
    // On market 0 only the id and name are written here; the limit fields are not touched.
    if (m_nMarket != 1)
        return;
    SetText(IDC_BUY_SET, LimitsWire::FormatSetLimit(h.m_dLimits[0]));
    SetText(IDC_BUY_USED, LimitsWire::FormatUsedLimit(h.m_dLimits[1]));
    SetText(IDC_SELL_SET, LimitsWire::FormatSetLimit(h.m_dLimits[2]));
    SetText(IDC_SELL_USED, LimitsWire::FormatUsedLimit(h.m_dLimits[3]));
    // ShowUnlimited is given the set values, so the Unlimited control and the new-limit edit
    // reflect the limit the host holds.
    ShowUnlimited(IDC_BUY_UNLIMITED, IDC_BUY_NEW, h.m_dLimits[0]);
    ShowUnlimited(IDC_SELL_UNLIMITED, IDC_SELL_NEW, h.m_dLimits[2]);
}
