// The session's services that work on widgets: the hidden symbol and short-description lists,
// the toolbar height, the screen factors and the return to the logon window. The session object
// itself links no GUI, so these live with the frame.
#include "shell/SessionUi.h"

#include "session/CAppSession.h"
#include "shell/FrameAccess.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/MdiHost.h"
#include "shell/CUtilWindows.h"
#include "shell/resources/Accelerators.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "controls/ControlSession.h"
#include "core/CommandIds.h"
#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QStyle>
#include <QToolBar>

#include <cstdint>
#include <cstring>

namespace sessionui {
namespace {

constexpr int kSymbolListId = 222;
constexpr int kSearchTokenLimit = 150001;

QPointer<QComboBox> g_madeSymbolList;
QPointer<QComboBox> g_madeSymbolList2;
QPointer<QComboBox> g_madeShortDescList;

// The symbol lists last filled from the security table, and the database's change mark taken
// before it was read: while the mark stands, the lists hold what the table holds, and a refill
// would put the same symbols back.
struct FilledLists
{
    QPointer<QComboBox> first, second;
    CKovaPlusDB* db = nullptr;
    std::uint64_t mark = 0;
};
FilledLists g_filled;

CKovaPlusDB* SessionDb()
{
    return gApp.m_pDB ? gApp.m_pDB : GetKovaPlusDB();
}

FrameAccess* MainFrame()
{
    return FrameAccess::Of(gApp.m_pMainFrame);
}

// Deletes the hidden list this file made before (one already destroyed with its parent is only
// forgotten) and makes a new, empty one under the main frame.
QComboBox* RecreateList(QComboBox*& member, QPointer<QComboBox>& made, const char* name)
{
    if (member && made.data() == member)
        delete member;
    member = nullptr;
    auto* list = new QComboBox(dynamic_cast<QWidget*>(gApp.m_pMainFrame));
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::InsertAlphabetically);
    list->setGeometry(0, 0, 12, 12);
    list->setObjectName(QString::fromLatin1(name));
    list->setProperty("controlId", kSymbolListId);
    list->hide();
    member = list;
    made = list;
    return list;
}

// The map sorts its symbols by their bytes, which for Latin-1 text is the list's own
// case-sensitive order: the symbols go into the model in one insertion, already in place, instead
// of one insertion (and one signal) a symbol and a sort of the whole model afterwards.
void FillList(QComboBox* list, const LdbTextMap& symbols)
{
    QStringList items;
    items.reserve(qsizetype(symbols.size()));
    for (const auto& entry : symbols)
        items.append(QString::fromLatin1(entry.first.data(), qsizetype(entry.first.size())));
    list->clear();
    list->addItems(items);
}

// The list this file made and still owns, or a new one in its place.
QComboBox* ListToRefill(QComboBox*& member, QPointer<QComboBox>& made, const char* name)
{
    if (member && made.data() == member)
        return member;
    return RecreateList(member, made, name);
}

// One walk of the security table into both symbol lists and the date fields' expiry list;
// false, with the lists left as they are, when the table holds no security or cannot be read.
bool FillSymbolLists(QComboBox* first, QComboBox* second)
{
    LdbTextMap firstMap;
    LdbTextMap secondMap;
    CKovaPlusDB* db = SessionDb();
    g_filled = FilledLists{};
    std::uint64_t mark = 0;
    const bool marked = db && db->SecurityChangeMark(mark);
    if (!db || db->PrepareSearchData(firstMap, secondMap, kSearchTokenLimit) != 0)
        return false;
    FillList(first, firstMap);
    FillList(second, secondMap);
    if (marked)
        g_filled = FilledLists{first, second, db, mark};
    // The date fields step through the session's expiry list.
    std::vector<QDate>& expiries = kz::controls::ControlSession::ExpiryDates();
    expiries.clear();
    for (const ExpiryDate& d : db->ExpiryDates())
        expiries.emplace_back(d.year, d.month, d.day);
    return true;
}

} // namespace

void InitScreenFactors()
{
    // No screen exists while the static session is built, so the factors start here.
    int caption = 0;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    gApp.InitScreenFactors(caption);
}

int GetToolbarHeight()
{
    CMdiHost* host = CMdiHost::Get();
    return host ? host->GetToolbarHeight() : 0;
}

void LoadShortDescCombo()
{
    if (!gApp.m_pShortDescList)
        RecreateList(gApp.m_pShortDescList, g_madeShortDescList, "ShortDescList");
    QComboBox* list = gApp.m_pShortDescList;
    list->clear();
    if (gApp.GetLoggedOnMarketCount() == 0)
        return;
    CKovaPlusDB* db = SessionDb();
    if (!db)
        return;
    for (int market = 0; market < 2; ++market) {
        if (gApp.m_MarketSession[market].m_bLoggedOn != 1)
            continue;
        LdbList<ldb_shortdescriptor_info> records;
        if (db->GetAllShortDesc(records, static_cast<int16_t>(market)) != 0)
            continue;
        for (const auto& record : records)
            if (record)
                list->addItem(QString::fromLatin1(record->description,
                                                  static_cast<qsizetype>(strnlen(record->description, sizeof record->description))));
    }
    // One list, both markets' descriptions sorted together.
    list->model()->sort(0);
}

void ReturnToLogon()
{
    const TASK_INFO logon = gApp.GetTaskInfo(WindowType::Logon, 0);
    auto* view = dynamic_cast<CMDIChildView*>(logon.pWnd);
    CMDIChild* logonFrame = view ? view->GetParentFrame() : nullptr;
    // With one market logged on the logon window comes back for the other market; with both
    // there is nothing left to log on to. Whatever stops it, the user is told why.
    FrameAccess* frame = MainFrame();
    const char* refusal = nullptr;
    if (gApp.m_bMsgDownloadInProgress)
        refusal = CAppSession::kBackToLogonDownload;
    else if (!view || !kz::IsWindow(logon.hWnd))
        refusal = CAppSession::kBackToLogonNoWindow;
    else if (logonFrame && logonFrame->isVisible())
        refusal = CAppSession::kBackToLogonShown;
    else if (gApp.GetLoggedOnMarketCount() > 1)
        refusal = CAppSession::kBackToLogonBothMarkets;
    if (refusal) {
        if (frame)
            frame->ShowStatusText(QString::fromLatin1(refusal));
        return;
    }
    if (frame && gApp.m_bMenuShown) {
        // The menu comes back with the next logon: the flag stays as the user had it.
        const i32 shown = gApp.m_bMenuShown;
        frame->ShowMainMenu(false);
        gApp.m_bMenuShown = shown;
    }
    view->setEnabled(true);
    gApp.m_bLogonWaiting = 1;
    gApp.m_bLogonWindowActive = 1;
    CUtilWindows().ShowLogonWindow();
    // The full message window makes way for the logon window and comes back after the logon.
    if (auto* full = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::FullMessageWindow, 0).pWnd)) {
        CMDIChild* fullFrame = full->GetParentFrame();
        if (fullFrame && fullFrame->isVisible()) {
            fullFrame->hide();
            gApp.m_bFullMsgParked = 1;
        }
    }
    if (!frame)
        return;
    frame->SetAcceleratorTable(kAccelTableLogon);
    if (frame->IsToolbarShown()) {
        gApp.m_bToolbarWasShown = 1;
        frame->PostCommand(ID_VIEW_TOOLBAR);
    } else {
        gApp.m_bToolbarWasShown = 0;
    }
}

int CheckSecurityTable()
{
    if (!gApp.m_ThreadDBOpen[0])
        return 0;
    QComboBox* first = RecreateList(gApp.m_pSymbolList, g_madeSymbolList, "SymbolList");
    QComboBox* second = RecreateList(gApp.m_pSymbolList2, g_madeSymbolList2, "SymbolList2");
    kz::controls::ControlSession::SetSymbolList(0, first);
    kz::controls::ControlSession::SetSymbolList(1, second);

    const int result = FillSymbolLists(first, second) ? 1 : 0;
    if (!result)
        kz::MessageBox(QStringLiteral("No Security in LDB. Please Upload"), QStringLiteral("KOVAZORA"), MB_OK);

    RecreateList(gApp.m_pShortDescList, g_madeShortDescList, "ShortDescList");
    LoadShortDescCombo();
    return result;
}

int RefreshSymbolLists()
{
    if (!gApp.m_ThreadDBOpen[0])
        return 0;
    // Refilled in place: a security dialog open for the other market keeps its lookup source.
    QComboBox* first = ListToRefill(gApp.m_pSymbolList, g_madeSymbolList, "SymbolList");
    QComboBox* second = ListToRefill(gApp.m_pSymbolList2, g_madeSymbolList2, "SymbolList2");
    kz::controls::ControlSession::SetSymbolList(0, first);
    kz::controls::ControlSession::SetSymbolList(1, second);
    // A logon whose update changed no security finds the lists as its check filled them.
    std::uint64_t mark = 0;
    if (g_filled.db && g_filled.db == SessionDb() && g_filled.first == first && g_filled.second == second &&
        g_filled.db->SecurityChangeMark(mark) && mark == g_filled.mark)
        return 1;
    return FillSymbolLists(first, second) ? 1 : 0;
}

} // namespace sessionui
