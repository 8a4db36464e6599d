#include "tradewindow/CTradeWindow.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "core/WindowTypes.h"
#include "platform/KzKeys.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "tradewindow/CTrade.h"
#include "tradewindow/CTradeZORA.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLineY[3] = {5, 23, 46};
constexpr int kLineHeight = 14;

struct Place {
    int line;
    int left;
    int right;
};

// Base x positions (800 wide), scaled by the screen factor.
constexpr Place kFieldPlaces[CTradeWindow::FieldCount] = {
    {1, 262, 302}, {1, 418, 520},                                 // market, trade number
    {0, 10, 60}, {0, 62, 110}, {0, 112, 140}, {0, 142, 156}, {0, 158, 172},
    {0, 174, 236}, {0, 238, 330}, {0, 332, 356}, {0, 358, 440}, {0, 442, 500}, {0, 502, 524},
    {0, 442, 524}, {0, 526, 600}, {0, 602, 690}, {0, 692, 790},
    {1, 10, 60}, {1, 62, 142}, {1, 142, 158}, {1, 158, 602}, {1, 602, 692}, {1, 692, 790},
};
constexpr Place kStaticPlaces[CTradeWindow::StaticCount] = {
    {0, 300, 450}, {1, 200, 260}, {1, 306, 416}, {2, 1, 351}, {2, 351, 791}, {2, 1, 791}, {1, 1, 8},
};

QRect Scaled(const Place& p)
{
    const double f = gApp.m_fXFactor > 0 ? gApp.m_fXFactor : 1.0;
    return QRect(int(p.left * f), kLineY[p.line], int((p.right - p.left) * f), kLineHeight);
}

template <std::size_t N>
void PutText(char (&to)[N], const QString& text, std::size_t keep)
{
    std::memset(to, 0, N);
    const QByteArray bytes = text.toLatin1();
    const std::size_t limit = keep < N - 1 ? keep : N - 1;
    std::memcpy(to, bytes.constData(), std::min<std::size_t>(limit, std::size_t(bytes.size())));
}

template <std::size_t N>
QString TextOf(const char (&field)[N])
{
    return QString::fromLatin1(field, qsizetype(strnlen(field, N)));
}

} // namespace

CTradeWindow::CTradeWindow()
{
    SetWindowType(kWindowType);
    SetSlotCounts(FieldCount, 0, StaticCount);
    for (int i = 0; i < FieldCount; ++i) {
        const bool list = i == FMarket || i == FBook || i == FInstrument || i == FBorrowParticipant ||
                          i == FLendParticipant;
        const UINT kind = list ? CGEdit::KindList : (i == FTradeNumber || i == FQuantity ? CGEdit::KindDigits
                                                                                           : CGEdit::KindAlnum);
        CreateEdit(QString(), ES_UPPERCASE, Scaled(kFieldPlaces[i]), this, i, kind);
    }
    for (int i = 0; i < StaticCount; ++i)
        CreateStatic(QString(), 0, Scaled(kStaticPlaces[i]), this, 0, m_Colours.clrBuyText, m_Colours.clrBuyBack, i);
    ApplyColours();
    SetStatic(SMarketCaption, QStringLiteral("MARKET"), false);
    SetStatic(STradeNumberCaption, QStringLiteral("TRADE NUMBER"), false);
    SetStatic(SStatusLeft, QString(), true);
    SetStatic(SStatusRight, QString(), true);
    SetStatic(SMessage, QString(), true);
    SetStatic(SMarker, QString(), true);
    ShowField(FMarket, false);
    ShowField(FTradeNumber, false);
    EnableField(FBorrowOption2, false);
    EnableField(FLendOption2, false);
}

CTradeWindow::~CTradeWindow() = default;

// --- Controls -------------------------------------------------------------------------------------

QString CTradeWindow::FieldText(int field) const
{
    const auto* edit = qobject_cast<const QLineEdit*>(GetControl(field));
    return edit ? edit->text() : QString();
}

void CTradeWindow::SetFieldText(int field, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetControl(field)))
        edit->setText(text);
}

QString CTradeWindow::StaticText(int slot) const
{
    const CGStatic* s = GetStatic(slot);
    return s && !s->isHidden() ? s->text() : QString();
}

bool CTradeWindow::IsFieldEnabled(int field) const
{
    const QWidget* w = GetControl(field);
    return w && w->isEnabled();
}

void CTradeWindow::ShowField(int field, bool show)
{
    if (QWidget* w = GetControl(field))
        w->setVisible(show);
}

void CTradeWindow::EnableField(int field, bool enable)
{
    if (QWidget* w = GetControl(field))
        w->setEnabled(enable);
}

void CTradeWindow::SetStatic(int slot, const QString& text, bool show)
{
    if (CGStatic* s = GetStatic(slot)) {
        s->setText(text);
        s->setVisible(show);
    }
}

int CTradeWindow::Action() const
{
    return m_pInitData ? m_pInitData->nMode : 0;
}

// --- Messages -------------------------------------------------------------------------------------

void CTradeWindow::ApplyColours()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kz::controls::ToQColor(m_Colours.clrBuyBack));
    pal.setColor(QPalette::WindowText, kz::controls::ToQColor(m_Colours.clrBuyText));
    setPalette(pal);
    setAutoFillBackground(true);
    for (int i = 0; i < StaticCount; ++i)
        if (CGStatic* s = GetStatic(i))
            s->SetColours(i == SMessage ? m_Colours.clrErrorText : m_Colours.clrBuyText,
                          i == SMessage ? m_Colours.clrErrorBack : m_Colours.clrBuyBack);
    update();
}

LRESULT CTradeWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_OPEN_TASK: return OnOpenTask(wParam, lParam);
    case WM_DATA_BLOCK: return OnDataBlock(wParam, lParam);
    case WM_TRADE_ACTION: return OnTradeAction(int(wParam), long(lParam));
    case WM_APPLY_COLOURS: ApplyColours(); return 0;
    default: return CMDIChildView::WindowProc(message, wParam, lParam);
    }
}

LRESULT CTradeWindow::OnOpenTask(WPARAM wParam, LPARAM lParam)
{
    const int mode = int(wParam & 0xFFFF);
    if (!lParam)
        return CMDIChildView::InitTask(mode, lParam);
    m_strReply.clear();
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
        OpenTask(mode, data, size);
    });
    return 1;
}

void CTradeWindow::OpenTask(int mode, const unsigned char* data, std::size_t size)
{
    if (mode == 1 || mode == 2) {
        if (size < sizeof(ORDER_RECORD))
            return; // not a trade record
        m_pTradeRecord = std::make_unique<ORDER_RECORD>();
        std::memcpy(m_pTradeRecord.get(), data, sizeof(ORDER_RECORD));
        m_bTradeLoaded = 1;
        ShowTrade(mode == 1);
        return;
    }
    if (size < sizeof(ORDER_INIT_DATA))
        return;
    auto init = std::make_unique<ORDER_INIT_DATA>();
    std::memcpy(init.get(), data, sizeof(ORDER_INIT_DATA));
    // An open trade window keeps its action when the previous-trades window proposes a trade.
    if (m_pInitData && isVisible() && init->nSource == 16 && (m_pInitData->nMode == 1 || m_pInitData->nMode == 2))
        init->nMode = m_pInitData->nMode;
    m_pInitData = std::move(init);
    if (m_pInitData->nMode != 1 && m_pInitData->nMode != 2)
        return;
    m_bTradeLoaded = 0;
    OpenTradeNumberForm();
    if (m_pInitData->bSubmitAtOnce)
        LoadTrade();
}

void CTradeWindow::OpenTradeNumberForm()
{
    for (int i = FBorrowLabel; i < FieldCount; ++i)
        ShowField(i, false);
    SetStatic(SMarker, QString(), false);
    ShowField(FMarket, true);
    ShowField(FTradeNumber, true);
    EnableField(FMarket, true);
    EnableField(FTradeNumber, true);
    ClearEditList(FMarket);
    AddEditListItem(FMarket, QStringLiteral("ZORA"), 0);
    AddEditListItem(FMarket, QStringLiteral("CM"), 0);
    SetFieldText(FMarket, QStringLiteral("ZORA"));
    SetFieldText(FTradeNumber, m_pInitData->lTradeNumber == 0
                                   ? QStringLiteral("TRADE NUMBER")
                                   : QString::number(qulonglong(m_pInitData->lTradeNumber)));
    SetStatic(STitle, Action() == 1 ? QStringLiteral("Trade Modification") : QStringLiteral("Trade Cancellation"),
              true);
    SetStatic(SMarketCaption, QStringLiteral("MARKET"), true);
    SetStatic(STradeNumberCaption, QStringLiteral("TRADE NUMBER"), true);
    if (CMDIChild* frame = GetParentFrame())
        frame->SetTaskVisible(1);
    if (QWidget* w = GetControl(FTradeNumber))
        w->setFocus();
    m_nStage = 0;
    ShowStage();
    update();
}

// --- Loading --------------------------------------------------------------------------------------

void CTradeWindow::LoadTrade()
{
    m_pTrade.reset();
    // Only the lending market has trades to change.
    if (FieldText(FMarket).trimmed() != QLatin1String("ZORA"))
        return;
    m_pTrade = std::make_unique<CTradeZORA>();
    const u32 number = u32(std::strtoul(FieldText(FTradeNumber).toLatin1().constData(), nullptr, 10));
    ORDER_RECORD work{};
    work.nMode = i16(Action());
    if (m_pTrade->LoadTrade(number, &work) == 1) {
        gApp.m_Utility.PostBlockToWindow(static_cast<KzWindow*>(this), static_cast<u16>(WM_OPEN_TASK),
                                         u16(Action()), &work, i16(sizeof work));
        return;
    }
    std::string text;
    int field = -1;
    m_pTrade->GetErrorText(text, &field);
    if (Action() == 2)
        m_nStage = 2;
    ShowMessageLine(QString::fromStdString(text), field);
}

void CTradeWindow::ShowTrade(bool modification)
{
    ShowField(FMarket, false);
    ShowField(FTradeNumber, false);
    SetStatic(STitle, QString(), false);
    SetStatic(SMarketCaption, QStringLiteral("MARKET"), false);
    SetStatic(STradeNumberCaption, QStringLiteral("TRADE NUMBER"), false);
    ShowTradeRecord();
    for (int i = FBorrowLabel; i < FieldCount; ++i) {
        ShowField(i, true);
        EnableField(i, false);
    }
    SetStatic(SMarker, QString(), true);
    if (modification) {
        const int side = m_pTradeRecord->nSide;
        EnableField(FQuantity, true);
        EnableField(FBorrowParticipant, side == 1 || side == 3);
        EnableField(FLendParticipant, side == 2 || side == 3);
        if (auto* q = qobject_cast<QLineEdit*>(GetControl(FQuantity))) {
            q->selectAll();
            q->setFocus();
        }
    } else {
        setFocus();
    }
    m_nStage = 0;
    ShowStage();
    update();
}

void CTradeWindow::ShowTradeRecord()
{
    const ORDER_RECORD& r = *m_pTradeRecord;
    const bool borrow = r.nSide == 1 || r.nSide == 3;
    const bool lend = r.nSide == 2 || r.nSide == 3;
    SetFieldText(FBorrowLabel, QStringLiteral("BORROW"));
    SetFieldText(FLendLabel, QStringLiteral("LEND"));
    SetFieldText(FBorrowMember, TextOf(r.szFirstBrokerId));
    SetFieldText(FLendMember, TextOf(r.szSecondBrokerId));
    SetFieldText(FBook, QStringLiteral("RL"));
    for (int f : {FBorrowOption1, FBorrowOption2, FLendOption1, FLendOption2, FStrike, FOptionType})
        SetFieldText(f, QString());
    SetFieldText(FInstrument, TextOf(r.szInstrument));
    SetFieldText(FSymbol, TextOf(r.szSymbol));
    SetFieldText(FSeries, TextOf(r.szSeries));
    SetFieldText(FExpiry, TextOf(r.szExpiryDate));
    SetFieldText(FQuantity, TextOf(r.szQuantity));
    SetFieldText(FPrice, TextOf(r.szPrice));
    SetFieldText(FBorrowAccount, borrow ? TextOf(r.szAccount) : QString());
    SetFieldText(FLendAccount, lend ? TextOf(r.szCancelAccount) : QString());
    ClearEditList(FBorrowParticipant);
    ClearEditList(FLendParticipant);
    if (borrow) {
        AddEditListItem(FBorrowParticipant, TextOf(r.szFirstParticipant), 0);
        AddEditListItem(FBorrowParticipant, QStringLiteral("QRUX"), 0);
    }
    if (lend) {
        AddEditListItem(FLendParticipant, TextOf(r.szSecondParticipant), 0);
        AddEditListItem(FLendParticipant, QStringLiteral("QRUX"), 0);
    }
    SetFieldText(FBorrowParticipant, borrow ? TextOf(r.szFirstParticipant) : QString());
    SetFieldText(FLendParticipant, lend ? TextOf(r.szSecondParticipant) : QString());
}

void CTradeWindow::ReadTradeForm()
{
    ORDER_RECORD& r = *m_pTradeRecord;
    PutText(r.szFirstBrokerId, FieldText(FBorrowMember), 5);
    PutText(r.szSecondBrokerId, FieldText(FLendMember), 5);
    PutText(r.szQuantity, FieldText(FQuantity), 9);
    PutText(r.szAccount, FieldText(FBorrowAccount), 10);
    PutText(r.szCancelAccount, FieldText(FLendAccount), 10);
    PutText(r.szFirstParticipant, FieldText(FBorrowParticipant), 12);
    PutText(r.szSecondParticipant, FieldText(FLendParticipant), 12);
}

// --- Submitting -----------------------------------------------------------------------------------

void CTradeWindow::Submit()
{
    if (Action() != 1 && Action() != 2)
        return;
    if (!m_bTradeLoaded) {
        LoadTrade();
        return;
    }
    if (!m_pTrade || !m_pTradeRecord)
        return;
    if (m_nStage == 4 || m_nStage == 5 || m_nStage == 6)
        return;
    if (Action() == 1)
        ValidateModification();
    else
        PrepareCancellation();
}

void CTradeWindow::ValidateModification()
{
    m_nStage = 1;
    ShowStage();
    for (int i = FBorrowLabel; i < FieldCount; ++i) {
        m_bWasEnabled[i] = IsFieldEnabled(i);
        EnableField(i, false);
    }
    setFocus();
    ReadTradeForm();
    m_pTradeRecord->nMode = 1;
    if (!m_pTrade->Validate(*m_pTradeRecord)) {
        m_nStage = 2;
        for (int i = FBorrowLabel; i < FieldCount; ++i)
            EnableField(i, m_bWasEnabled[i]);
        std::string text;
        int field = -1;
        m_pTrade->GetErrorText(text, &field);
        ShowMessageLine(QString::fromStdString(text), field);
        return;
    }
    m_nStage = 4;
    ShowStage();
}

void CTradeWindow::PrepareCancellation()
{
    m_nStage = 4;
    ShowStage();
    m_pTradeRecord->nMode = 2;
    m_pTrade->Validate(*m_pTradeRecord);
}

void CTradeWindow::SendTrade()
{
    if (m_nStage != 4 || !m_pTrade)
        return;
    m_nStage = 5;
    ShowStage();
    // A request that never left is not a completed trade: say so and keep the confirmation.
    if (m_pTrade->SendTrade() != 1) {
        m_nStage = 4;
        ShowStage();
        ShowMessageLine(QString::fromStdString(CTrade::ErrorText(61722)), -1);
        return;
    }
    m_nStage = 6;
    ShowStage();
}

void CTradeWindow::ReturnToEditing()
{
    for (int i = FBorrowLabel; i < FieldCount; ++i)
        EnableField(i, m_bWasEnabled[i]);
    if (QWidget* q = GetControl(FQuantity))
        q->setFocus();
    m_nStage = 3;
    ShowStage();
}

void CTradeWindow::OnKeyDown(const KzKeyDescription& key)
{
    if (key.nVirtKey == VK_CONTROL && key.bRightCtrl) {
        SendTrade();
        return;
    }
    if (key.nVirtKey == VK_ESCAPE) {
        if (m_nStage == 6)
            m_nStage = 0;
        CloseTask();
        return;
    }
    if (key.nVirtKey == VK_TAB && m_nStage == 4 && Action() == 1) {
        ReturnToEditing();
        return;
    }
    if (key.IsKeypadEnter()) {
        Submit();
        return;
    }
    if (m_nStage == 4 || m_nStage == 6)
        return; // waiting for the confirmation or for Esc
    CMDIChildView::OnKeyDown(key);
}

int CTradeWindow::OnTradeAction(int key, long tradeNumber)
{
    switch (key) {
    case 13: Submit(); break;
    case 27: CloseTask(); break;
    case 33: case 34: case 35: case 36: case 38: case 40:
        SetFieldText(FTradeNumber, QString::number(tradeNumber));
        if (auto* e = qobject_cast<QLineEdit*>(GetControl(FTradeNumber)))
            e->end(false);
        break;
    default:
        if (key >= '0' && key <= '9') {
            SetFieldText(FTradeNumber, QString(QChar(key)));
            if (auto* e = qobject_cast<QLineEdit*>(GetControl(FTradeNumber))) {
                e->setFocus();
                e->end(false);
            }
        }
        break;
    }
    return 0;
}

void CTradeWindow::CloseTask()
{
    CMDIChildView::CloseTask();
}

void CTradeWindow::GetDefaultPlacement()
{
    // The frame keeps its default place and is shown whenever a trade is handed over: the
    // base's placement would lock it hidden, and no trade could be seen or sent.
}

int CTradeWindow::GetWindowId()
{
    return 22000 + gApp.GetTaskCount(kWindowType);
}

// --- Status line and replies ----------------------------------------------------------------------

void CTradeWindow::ShowStage()
{
    const int action = Action();
    QString left, right;
    if (m_nStage == 2) {
        SetStatic(SMessage, QString(), false);
        return;
    }
    if (!m_bTradeLoaded && (m_nStage == 0 || m_nStage == 3)) {
        right = QStringLiteral("Press Enter to Get Trade Details.");
    } else {
        switch (m_nStage) {
        case 0:
            left = action == 1 ? QStringLiteral("TRADE MODIFICATION") : QStringLiteral("TRADE CANCELLATION");
            right = QStringLiteral("Press Enter to Validate.");
            break;
        case 1: left = QStringLiteral("Validating..."); break;
        case 3:
            left = QStringLiteral("Editing...");
            right = QStringLiteral("Press Enter to Validate.");
            break;
        case 4:
            left = action == 1 ? QStringLiteral("TRADE MODIFICATION") : QStringLiteral("TRADE CANCELLATION");
            right = QStringLiteral("Press Confirm to Confirm.");
            break;
        case 5: left = QStringLiteral("Sending to Host..."); break;
        case 6:
            left = QStringLiteral("Trade Complete...");
            if (action == 1)
                right = m_strReply;
            break;
        default: break;
        }
    }
    SetStatic(SStatusLeft, left, true);
    SetStatic(SStatusRight, right, true);
    SetStatic(SMessage, QString(), false);
}

void CTradeWindow::ShowMessageLine(const QString& text, int errorField)
{
    SetStatic(SStatusLeft, StaticText(SStatusLeft), false);
    SetStatic(SStatusRight, StaticText(SStatusRight), false);
    SetStatic(SMessage, text, true);
    if (errorField == -1)
        return;
    const int field = FocusErrorField(errorField);
    if (auto* e = qobject_cast<QLineEdit*>(GetControl(field)); e && e->isEnabled() && e->isVisible()) {
        e->setFocus();
        e->selectAll();
    }
}

int CTradeWindow::FocusErrorField(int errorField)
{
    switch (errorField) {
    case 80: case 82: return FBorrowParticipant;
    case 81: case 83: return FLendParticipant;
    case 89: case 90: case 91: case 92: case 93: return FTradeNumber;
    default: return FQuantity;
    }
}

LRESULT CTradeWindow::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* data, std::size_t size) {
        // Replies that arrive while the window is hidden are not for anything it shows.
        if (isVisible())
            HandleReply(data, size);
    });
    return 1;
}

void CTradeWindow::HandleReply(const unsigned char* data, std::size_t size)
{
    if (!m_pTrade)
        return;
    ORDER_RECORD record{};
    record.nMode = i16(Action());
    int code = 0;
    std::string text;
    const int result = m_pTrade->HandleReply(OTHostMessage{data, size}, &record, &code, text);
    if (result == 1) {
        switch (code) {
        case 5439: case 5441: case 5446: case 5561: case 5566: case 5570:
            m_strReply = QString::fromStdString(text);
            ShowStage();
            return;
        case 1701:
            gApp.m_Utility.PostBlockToWindow(static_cast<KzWindow*>(this), static_cast<u16>(WM_OPEN_TASK),
                                             u16(Action() == 2 ? 2 : 1), &record, i16(sizeof record));
            return;
        default: return;
        }
    }
    if (!text.empty())
        ShowMessageLine(QString::fromStdString(text), 0);
}

void InstallTradeWindow()
{
    RegisterViewClass(CTradeWindow::kWindowType, "CTradeWindow",
                      [] { return static_cast<CMDIChildView*>(new CTradeWindow); });
}
