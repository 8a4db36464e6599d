#include "limits/CBranchLimits.h"
#include "shell/ReportPrinting.h"

#include "core/WindowTypes.h"
#include "limits/CBranchLimitsHelperCM.h"
#include "limits/CBranchLimitsHelperZORA.h"
#include "limits/LimitsWire.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "shell/WindowServices.h"
#include "shell/CUtilControlText.h"

#include <QComboBox>
#include <QLineEdit>

#include <cstdlib>

namespace {

const int kBranchHiddenOnZORA[] = {1121, 1122, 1128, 1110, 1111, 1112, 1113, 1130, 1114, 1115, 1116, 1117};
const int kBranchLocked[] = {1096, 1097, 1099, 1135, 1102, 1106, 1103, 1107, 1110, 1114, 1111, 1115, 1, 1092, 2};

} // namespace

CBranchLimits::CBranchLimits(QWidget* parent)
    : CLimitsPage(WindowType::BranchLimits, QStringLiteral("Branch Order Value Limit"), parent)
{
    m_nQueryButton = IDC_QUERY;
    AddRadio(IDC_ZORA, QStringLiteral("ZORA"), 0, 0)->hide();
    AddRadio(IDC_CM, QStringLiteral("CM"), 0, 1)->hide();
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
    const struct { int label; const char* text; int first; int row; } rows[] = {
        {1127, "Buy Limit Value", 1102, 5}, {1129, "Sell Limit Value", 1106, 6},
        {1128, "Buy Limit Value", 1110, 8}, {1130, "Sell Limit Value", 1114, 9}};
    for (const auto& r : rows) {
        if (r.row == 8)
            AddLabel(1122, QStringLiteral("OPTIONS"), 7, 0);
        AddLabel(r.label, QString::fromLatin1(r.text), r.row, 0);
        AddEdit(r.first, r.row, 1);
        AddCheck(r.first + 1, QString(), r.row, 2);
        AddEdit(r.first + 2, r.row, 3, true);
        AddEdit(r.first + 3, r.row, 4, true);
    }
    AddLabel(0, QStringLiteral("File"), 10, 0);
    AddEdit(IDC_UPLOAD_FILE, 10, 1);
    AddButton(IDC_BROWSE, QStringLiteral("..."), 10, 2);
    AddButton(IDC_UPLOAD, QStringLiteral("Up&load"), 10, 3);
    AddButton(IDC_MODIFY, QStringLiteral("&Modify"), 11, 1);
    AddButton(IDC_PRINT, QStringLiteral("&Print"), 11, 2);
    AddButton(IDC_EXIT, QStringLiteral("E&xit"), 11, 3)->hide();
    for (int id : {1110, 1114})
        FilterDecimal(id, 7, 2);
    // The new limits of the rows in use are filtered on the lending market only.
    for (int id : {IDC_BUY_NEW, IDC_SELL_NEW})
        if (auto* edit = qobject_cast<QLineEdit*>(Item(id)))
            connect(edit, &QLineEdit::textEdited, this, [this, edit] {
                if (m_nMarket == 1)
                    CUtilControlText::CheckDecimalText(edit, 7, 2);
            });

    // The market: the lending market when its user is a corporate manager, else the capital
    // market; with both, the market logged on last.
    const CMarketSession* s = gApp.m_MarketSession;
    const bool zora = s[1].m_bLoggedOn && s[1].m_nUserType == 4;
    const bool cm = s[0].m_bLoggedOn && s[0].m_nUserType == 4;
    int market = 1;
    if (!zora)
        market = 0;
    if (!cm) {
        Enable(IDC_CM, false);
        market = 1;
    }
    if (zora && cm)
        market = gApp.m_nCurrentMarket == 0 ? 0 : 1;
    Register();
    Check(market == 0 ? IDC_CM : IDC_ZORA, true);
    OnMarket(market);
}

CBranchLimits::~CBranchLimits()
{
    FinishUpload(CLimitsUpload::kStopped);
    KillTimer(kUploadTimer);
}

bool CBranchLimits::IsUploadAllowed() const
{
    return m_nMarket == 1 && gApp.m_MarketSession[1].m_bBulkUploadSelected;
}

void CBranchLimits::EnableUpload(bool enable)
{
    for (int id : {IDC_UPLOAD_FILE, IDC_BROWSE, IDC_UPLOAD})
        Enable(id, enable);
}

void CBranchLimits::EnableUploadIfAllowed()
{
    if (IsUploadAllowed())
        EnableUpload(true);
}

void CBranchLimits::OnMarket(int market)
{
    EnableUploadIfAllowed();
    if (market == 0)
        m_pHelper = std::make_unique<CBranchLimitsHelperCM>();
    else
        m_pHelper = std::make_unique<CBranchLimitsHelperZORA>();
    m_nMarket = market;
    SelectMarket();
    if (!m_upload.Running())
        SetText(IDC_UPLOAD_FILE, QString());
}

void CBranchLimits::SelectMarket()
{
    ClearFields(true);
    if (m_nMarket == 1)
        for (int id : kBranchHiddenOnZORA)
            Show(id, false);
    EnableUpload(false);
    m_pHelper->SendBranchListRequest();
    SetStatus(LimitsWire::SendingText());
    for (int id : {IDC_QUERY, IDC_MODIFY, IDC_PRINT})
        Enable(id, false);
}

void CBranchLimits::ClearFields(bool emptyList)
{
    if (emptyList)
        if (auto* list = qobject_cast<QComboBox*>(Item(IDC_BRANCH_LIST)))
            list->clear();
    for (int id : {1100, 1101, 1102, 1104, 1105, 1106, 1108, 1109, 1110, 1112, 1113, 1114, 1116, 1117})
        SetText(id, QString());
    for (int id : {1103, 1107, 1111, 1115})
        Check(id, false);
    for (int id : {1102, 1106, 1110, 1114})
        Enable(id, true);
}

void CBranchLimits::OnCommand(int id)
{
    switch (id) {
    case IDC_CM: OnMarket(0); break;
    case IDC_ZORA: OnMarket(1); break;
    case IDC_QUERY: OnQuery(); break;
    case IDC_MODIFY: OnModify(); break;
    case IDC_BRANCH_LIST:
        Enable(IDC_MODIFY, false);
        Enable(IDC_PRINT, false);
        ClearFields(false);
        break;
    case IDC_BUY_UNLIMITED: OnUnlimited(IDC_BUY_UNLIMITED, IDC_BUY_NEW); break;
    case IDC_SELL_UNLIMITED: OnUnlimited(IDC_SELL_UNLIMITED, IDC_SELL_NEW); break;
    case IDC_PRINT: OnPrint(); break;
    case IDC_UPLOAD: OnUpload(); break;
    case IDC_BROWSE: {
        const QString path = kz::ChooseOpenFile(
            this, QString(), QString(), QStringLiteral("Comma Separated Values (*.csv);;Plain Text (*.txt)"));
        if (!path.isEmpty())
            SetText(IDC_UPLOAD_FILE, path);
        break;
    }
    default: break;
    }
}

void CBranchLimits::OnUnlimited(int box, int edit)
{
    if (IsChecked(box)) {
        SetText(edit, QString());
        Enable(edit, false);
    } else {
        Enable(edit, true);
        if (QWidget* w = Item(edit))
            w->setFocus();
    }
}

void CBranchLimits::OnQuery()
{
    EnableUpload(false);
    m_pHelper->SendLimitsQuery(static_cast<uint16_t>(std::atoi(Text(IDC_BRANCH_LIST).toLatin1().constData())));
    SetStatus(LimitsWire::SendingText());
}

void CBranchLimits::OnModify()
{
    if (m_nMarket == 1) {
        EnableUpload(false);
        auto newLimit = [this](int box, int edit, int shown) {
            if (IsChecked(box))
                return LimitsWire::kUnlimited;
            if (!Text(edit).isEmpty())
                return std::atof(Text(edit).toLatin1().constData()) * LimitsWire::kPerLakh;
            return LimitsWire::FromShownSetLimit(Text(shown));
        };
        m_pHelper->m_dLimits[0] = newLimit(IDC_BUY_UNLIMITED, IDC_BUY_NEW, IDC_BUY_SET);
        m_pHelper->m_dLimits[2] = newLimit(IDC_SELL_UNLIMITED, IDC_SELL_NEW, IDC_SELL_SET);
    }
    m_pHelper->SendLimitsSet();
    m_nPendingRequest = 1;
    SetStatus(LimitsWire::SendingText());
    Enable(IDC_MODIFY, false);
    Enable(IDC_PRINT, true);
}

void CBranchLimits::ShowBranchLimits()
{
    const CBranchLimitsHelper& h = *m_pHelper;
    SetText(IDC_BRANCH_ID, QString::number(h.m_nBranchId));
    SetText(IDC_BRANCH_NAME, QString::fromLatin1(h.m_szBranchName).trimmed());
    if (m_nMarket == 1) {
        SetText(IDC_BUY_SET, LimitsWire::FormatSetLimit(h.m_dLimits[0]));
        SetText(IDC_BUY_USED, LimitsWire::FormatUsedLimit(h.m_dLimits[1]));
        SetText(IDC_SELL_SET, LimitsWire::FormatSetLimit(h.m_dLimits[2]));
        SetText(IDC_SELL_USED, LimitsWire::FormatUsedLimit(h.m_dLimits[3]));
        const struct { int box, edit; double set; } rows[] = {
            {IDC_BUY_UNLIMITED, IDC_BUY_NEW, h.m_dLimits[0]}, {IDC_SELL_UNLIMITED, IDC_SELL_NEW, h.m_dLimits[2]}};
        for (const auto& r : rows) {
            const bool unlimited = r.set == LimitsWire::kUnlimited;
            Check(r.box, unlimited);
            SetText(r.edit, QString());
            Enable(r.edit, !unlimited);
        }
    }
    Enable(IDC_MODIFY, true);
    Enable(IDC_PRINT, true);
}

void CBranchLimits::OnHostReply(const uint8_t* message, std::size_t length)
{
    // The routing brings the replies of both markets' interactive windows; only the selected
    // market's are this page's.
    if (ReplyMarket() != m_nMarket)
        return;
    if (m_upload.Running()) {
        OnUploadReply(message, length);
        return;
    }
    const int16_t code = LimitsWire::CodeOf(message, length);
    // A set reply counts only as the answer to this page's own Modify.
    if (code == CBranchLimitsHelper::kSetReply && m_nPendingRequest != 1)
        return;
    if (LimitsWire::ErrorOf(message, length) != 0) {
        m_pHelper->LoadErrorText(message, length);
        SetStatus(m_pHelper->m_strErrorText);
        if (code == CBranchLimitsHelper::kSetReply) {
            m_nPendingRequest = 0;
            Enable(IDC_MODIFY, true);
        }
    } else if (code == CBranchLimitsHelper::kListReply) {
        std::vector<uint32_t> branches;
        if (m_pHelper->ParseBranchList(message, length, branches)) {
            auto* list = qobject_cast<QComboBox*>(Item(IDC_BRANCH_LIST));
            for (uint32_t b : branches) {
                const QString text = QString::number(b);
                if (list->findText(text, Qt::MatchExactly) < 0)
                    list->addItem(text);
            }
            list->setFocus();
            list->setCurrentIndex(list->count() > 0 ? 0 : -1);
            SetStatus(QString());
            Enable(IDC_QUERY, true);
        } else {
            SetStatus(QStringLiteral("Branch list not read: more than 99 branches."));
        }
    } else if (code == CBranchLimitsHelper::kQueryReply || code == CBranchLimitsHelper::kSetReply) {
        if (m_pHelper->ParseLimitsReply(message, length)) {
            ShowBranchLimits();
            if (code == CBranchLimitsHelper::kSetReply) {
                m_nPendingRequest = 0;
                SetStatus(LimitsWire::ModifiedText());
            } else {
                SetStatus(QString());
            }
        }
    }
    EnableUploadIfAllowed();
}

// --- Upload ----------------------------------------------------------------------------------

void CBranchLimits::OnUpload()
{
    if (!IsUploadAllowed()) {
        SetStatus(CLimitsUpload::StatusText(CLimitsUpload::kNotAllowed));
        EnableUpload(false);
        return;
    }
    if (m_upload.Running()) {
        FinishUpload(CLimitsUpload::kStopped);
        return;
    }
    const QString path = Text(IDC_UPLOAD_FILE);
    if (path.isEmpty()) {
        SetStatus(CLimitsUpload::StatusText(CLimitsUpload::kNoFileName));
        return;
    }
    SetStatus(CLimitsUpload::StatusText(CLimitsUpload::kLoading) + ' ' + CLimitsUpload::StatusText(CLimitsUpload::kPleaseWait));
    int failure = 0;
    if (!m_upload.Load(path, &failure)) {
        SetStatus(CLimitsUpload::StatusText(failure));
        if (failure == CLimitsUpload::kWrongExtension)
            Item(IDC_UPLOAD_FILE)->setFocus();
        return;
    }
    m_savedEnable.clear();
    for (int id : kBranchLocked) {
        m_savedEnable.emplace_back(id, IsEnabled(id));
        Enable(id, false);
    }
    Enable(IDC_UPLOAD_FILE, false);
    Enable(IDC_BROWSE, false);
    SetText(IDC_UPLOAD, QStringLiteral("Stop"));
    PostMessage(WM_LIMITS_TIMER);
}

void CBranchLimits::OnLimitsTimer()
{
    if (!m_upload.Running())
        return;
    switch (m_upload.Take()) {
    case CLimitsUpload::Step::Finished:
        FinishUpload(CLimitsUpload::kFinished);
        return;
    case CLimitsUpload::Step::Empty:
        AdvanceUpload();
        return;
    case CLimitsUpload::Step::Line:
        break;
    }
    LIMITS_UPLOAD_RECORD record;
    const int error =
        LimitsUploadChecks::CheckBranchLine(m_upload.Fields(), LimitsWire::OwnMemberId(m_nMarket), record);
    if (error) {
        m_upload.CountFailed();
        m_upload.RecordResult(4, error);
        SetStatus(m_upload.RecordedText());
        AdvanceUpload();
        return;
    }
    m_pHelper->SendUploadRecord(record);
    m_nPendingRequest = 2;
    SetStatus(m_upload.SentText());
}

void CBranchLimits::OnUploadReply(const uint8_t* message, std::size_t length)
{
    // Only the answer to the line in work moves the upload on; any other message the routing
    // brings meanwhile is not that answer.
    if (m_nPendingRequest != 2 || LimitsWire::CodeOf(message, length) != CBranchLimitsHelper::kSetReply)
        return;
    m_nPendingRequest = 0;
    const int error = LimitsWire::ErrorOf(message, length);
    if (error)
        m_upload.CountFailed();
    m_upload.RecordResult(4, error);
    SetStatus(m_upload.RecordedText());
    if (error == LimitsWire::kBulkUpdateNotAllowed) {
        FinishUpload(CLimitsUpload::kStopped);
        return;
    }
    AdvanceUpload();
}

void CBranchLimits::AdvanceUpload()
{
    m_upload.Advance();
    if (!SetTimer(kUploadTimer, gApp.m_MarketSession[1].m_wLimitsValue))
        FinishUpload(CLimitsUpload::kTimerFailed);
}

void CBranchLimits::OnTimer(UINT_PTR id)
{
    if (id != kUploadTimer)
        return;
    KillTimer(kUploadTimer);
    PostMessage(WM_LIMITS_TIMER);
}

void CBranchLimits::FinishUpload(int status)
{
    if (!m_upload.Running())
        return;
    KillTimer(kUploadTimer);
    SetStatus(CLimitsUpload::StatusText(CLimitsUpload::kWriting) + ' ' + CLimitsUpload::StatusText(CLimitsUpload::kPleaseWait));
    const QString text = m_upload.Finish(status);
    m_nPendingRequest = 0;
    for (const auto& [id, enabled] : m_savedEnable)
        Enable(id, enabled);
    m_savedEnable.clear();
    Enable(IDC_UPLOAD_FILE, true);
    Enable(IDC_BROWSE, true);
    SetText(IDC_UPLOAD, QStringLiteral("Upload"));
    SetStatus(text);
}

// --- Print -----------------------------------------------------------------------------------

QStringList CBranchLimits::PrintLines() const
{
    const QString dashes(90, '-');
    QStringList lines{QStringLiteral("BRANCH ORDER VALUE LIMIT"), QStringLiteral("End of Report"), QString(), dashes};
    lines << QStringLiteral("Branch Id") + QString(2, ' ') + QStringLiteral("Branch Name") + QString(10, ' ')
                 + QStringLiteral("Buy_Set_Lmt  Sell_Set_Lmt  Buy_Used_Lmt  Sell_Used_Lmt  ");
    lines << dashes;
    lines << LimitsWire::PrintColumn(Text(IDC_BRANCH_ID), 11) + LimitsWire::PrintColumn(Text(IDC_BRANCH_NAME), 21) + LimitsWire::PrintColumn(Text(IDC_BUY_SET), 13, true)
                 + LimitsWire::PrintColumn(Text(IDC_SELL_SET), 14, true) + LimitsWire::PrintColumn(Text(IDC_BUY_USED), 14) + LimitsWire::PrintColumn(Text(IDC_SELL_USED), 12);
    lines << dashes << QStringLiteral("UL  -->   Unlimited");
    return lines;
}

void CBranchLimits::OnPrint()
{
    if (m_nMarket != 1)
        return;
    m_printed = PrintLines();
    reportprint::Print(m_printed);
}
