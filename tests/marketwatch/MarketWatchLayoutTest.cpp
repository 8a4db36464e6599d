// The market watch frame's layout and grid lines kept in the user's settings (read back when the
// factory opens the window, written at a log-off that keeps the settings), and the state block a
// theme file stores for the window.
#include "marketwatch/CMarketWatch.h"
#include "config/themes/CTheme.h"
#include "controls/CGridCtrl.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/AppSettingsFields.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/CUtilSession.h"
#include "shell/MdiHost.h"
#include "settings/KzPaths.h"

#include "MarketWatchFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace kztest;

namespace {

class MarketWatchLayoutTest : public ::testing::Test {
protected:
    MarketWatchLayoutTest() : m_host(&m_area) {}

    void SetUp() override
    {
        gApp.ResetForTest();
        gApp.m_fXFactor = gApp.m_fYFactor = 1.0f;
        gApp.m_PaneList = QList<std::array<int, 2>>(5, std::array<int, 2>{0, -1});
        gApp.m_PaneNames = QStringList(5, QString());
        gApp.m_bRoutingHold = 0;
        gApp.m_MarketSession[0].m_bLoggedOn = 1;
        // The settings below are the capital market's: the watch reads those of the current market,
        // which the session keeps from whatever ran before.
        gApp.m_nCurrentMarket = 0;
        gApp.m_lCurrentUserId = 4321;
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        m_area.setGeometry(0, 0, 1000, 700);
        m_area.show();
        CMdiHost::Set(&m_host);
        RegisterMarketWatchView();
        for (const char* name : {kz::reg::kMWContainer, "MW0"})
            CAppRegistry(gApp).DeleteUserSettingValue(QString::fromLatin1(name));
    }
    void TearDown() override
    {
        for (QMdiSubWindow* w : m_area.subWindowList())
            if (auto* frame = dynamic_cast<CMDIChild*>(w))
                frame->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PumpAll();
        CMdiHost::Set(nullptr);
        gApp.RemoveRegisteredWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        SetKovaPlusDB(m_old);
        CMarketWatch::SetRowsLoaded(false);
        gApp.ResetForTest();
    }

    CMarketWatch* OpenInFrame()
    {
        auto* info = new TASK_CREATE_INFO;
        info->pViewClass = GetViewClass(WindowType::MarketWatch);
        info->nKind = WindowType::MarketWatch;
        info->cs.x = 10;
        info->cs.y = 10;
        info->cs.cx = 300;
        info->cs.cy = 200;
        info->cs.style = WS_CHILD | WS_VISIBLE;
        CMDIChild* frame = CAppFactory::CreateMDIChild(info);
        return frame ? dynamic_cast<CMarketWatch*>(frame->GetCurrentView()) : nullptr;
    }

    static QString Stored(const char* name)
    {
        QString value;
        CAppRegistry(gApp).ReadUserSettingValue(QString::fromLatin1(name), value);
        return value;
    }

    QMdiArea m_area;
    CSimpleMdiHost m_host;
    MarketWatchDb m_db;
    WatchRecorder m_handler;
    CKovaPlusDB* m_old = nullptr;
    kz::MessageBoxRecorder m_boxes;
};

} // namespace

TEST_F(MarketWatchLayoutTest, ContainerValuesParseOnlyWhenWhole)
{
    CMarketWatch::ContainerLayout l;
    ASSERT_TRUE(CMarketWatch::ParseContainerLayout(QString::fromLatin1(kz::reg::kDefaultMWContainer), l));
    EXPECT_EQ(l.frame, QRect(QPoint(1, 111), QSize(801, 456)));
    EXPECT_EQ(l.caption, 0);
    EXPECT_EQ(l.title, QStringLiteral(" "));
    EXPECT_EQ(l.tabs, 1);
    EXPECT_EQ(l.selectedTab, 0);
    EXPECT_EQ(CMarketWatch::FormatContainerLayout(l), QString::fromLatin1(kz::reg::kDefaultMWContainer));

    // A bar in the title leaves the fields after it where they are.
    ASSERT_TRUE(CMarketWatch::ParseContainerLayout(QStringLiteral("5,6,105,56|1|Mine|Yours|0|2|"), l));
    EXPECT_EQ(l.title, QStringLiteral("Mine|Yours"));
    EXPECT_EQ(l.caption, 1);
    EXPECT_EQ(l.tabs, 0);
    EXPECT_EQ(l.selectedTab, 2);
    l.title.clear();
    EXPECT_EQ(CMarketWatch::FormatContainerLayout(l), QStringLiteral("5,6,105,56|1| |0|2|"));

    for (const char* bad : {"", "1,111,802,567|0| |1|", "1,111,802|0| |1|0|", "1,111,x,567|0| |1|0|",
                            "802,111,1,567|0| |1|0|", "1,567,802,111|0| |1|0|"})
        EXPECT_FALSE(CMarketWatch::ParseContainerLayout(QString::fromLatin1(bad), l)) << bad;
}

// Before its first show the frame takes the watch's default placement: its size limits, its
// move, resize and order rules, a locked visible state, the tab strip, no caption, eight
// characters for a tab's name, and the title "Market Watch".
TEST_F(MarketWatchLayoutTest, TheFrameStartsFromTheWatchsDefaultPlacement)
{
    ScreenMetrics screen;
    screen.cxScreen = 1024;
    screen.cyScreen = 768;
    ScreenMetrics::Set(screen);
    struct Restore {
        ~Restore() { ScreenMetrics::Reset(); }
    } restore;
    CMarketWatch* w = OpenInFrame();
    ASSERT_NE(w, nullptr);
    CMDIChild* frame = w->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    const PLACEMENT_RECORD& p = frame->Placement();
    EXPECT_EQ(p.left, 1);
    EXPECT_EQ(p.top, 42) << "40 and the cascade of the first watch";
    EXPECT_EQ(p.nMinWidth, 150);
    EXPECT_EQ(p.nMinHeight, 150);
    EXPECT_EQ(p.nMaxWidth, 1024);
    EXPECT_EQ(p.nMaxHeight, 650);
    EXPECT_EQ(p.byMoveMode, 2);
    EXPECT_EQ(p.byResizeMode, 3);
    EXPECT_EQ(p.byOrderLevel, 15);
    EXPECT_EQ(p.byVisibleState, kStateOnLocked);
    EXPECT_EQ(p.byTabState, kStateOn);
    EXPECT_EQ(p.byCaptionState, kStateOff);
    EXPECT_EQ(p.dwDefaultValue, 1u);
    EXPECT_EQ(p.byTitleLimit, 8);
    EXPECT_EQ(QString::fromLatin1(CMarketWatch::kDefaultColumnLayout).split(QLatin1Char(',')).size(), 31);
}

TEST_F(MarketWatchLayoutTest, FrameLayoutAndGridLinesComeBackAsSaved)
{
    // A screen wide enough for the default layout: the frame grows no wider than the screen.
    ScreenMetrics screen;
    screen.cxScreen = 1024;
    screen.cyScreen = 768;
    ScreenMetrics::Set(screen);
    struct Restore {
        ~Restore() { ScreenMetrics::Reset(); }
    } restore;
    CMarketWatch* w = OpenInFrame();
    ASSERT_NE(w, nullptr);
    CMDIChild* frame = w->GetParentFrame();
    ASSERT_NE(frame, nullptr);

    // An empty value: the default is written and applied. The main frame shows no menu here, so
    // the frame sits a menu's height above the stored rectangle.
    CAppRegistry(gApp).WriteUserSettingValue(QString::fromLatin1(kz::reg::kMWContainer), QString());
    ASSERT_EQ(w->LoadSettings(), 1);
    EXPECT_EQ(Stored(kz::reg::kMWContainer), QString::fromLatin1(kz::reg::kDefaultMWContainer));
    EXPECT_EQ(frame->GetWindowRect(), QRect(QPoint(1, 111 - ScreenMetrics::Get().cyMenu), QSize(801, 456)));
    EXPECT_FALSE(frame->HasCaption());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral(" "));
    EXPECT_TRUE(frame->AreTabsShown());
    EXPECT_TRUE(w->AreGridLinesShown());

    frame->MoveWindowScreen(QRect(QPoint(40, 60), QSize(500, 300)));
    frame->setWindowTitle(QStringLiteral("Morning"));
    frame->SetCaptionVisible(true);
    frame->HideTabs(FALSE);
    w->GetGrid()->SetGridLineColor(w->GetGrid()->GetBkColor(), 0);
    const QRect saved = frame->GetWindowRect();
    ASSERT_EQ(w->SaveSettings(0), 1);
    EXPECT_EQ(Stored(kz::reg::kMWContainer), QStringLiteral("%1,%2,%3,%4|1|Morning|0|0|")
                                                 .arg(saved.left())
                                                 .arg(saved.top() + ScreenMetrics::Get().cyMenu)
                                                 .arg(saved.left() + saved.width())
                                                 .arg(saved.top() + ScreenMetrics::Get().cyMenu + saved.height()));
    EXPECT_EQ(Stored("MW0"), QStringLiteral("0|"));

    frame->MoveWindowScreen(QRect(QPoint(200, 200), QSize(100, 100)));
    frame->setWindowTitle(QStringLiteral("other"));
    frame->ShowTabs();
    w->GetGrid()->SetGridLineColor(w->m_Colours[CMarketWatch::GridLine], 0);
    ASSERT_EQ(w->LoadSettings(), 1);
    EXPECT_EQ(frame->GetWindowRect(), saved);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Morning"));
    EXPECT_TRUE(frame->HasCaption());
    EXPECT_FALSE(frame->AreTabsShown());
    EXPECT_FALSE(w->AreGridLinesShown());
    EXPECT_TRUE(m_boxes.texts().empty());

    // A damaged value moves nothing.
    CAppRegistry(gApp).WriteUserSettingValue(QString::fromLatin1(kz::reg::kMWContainer), QStringLiteral("9,9|x|"));
    ASSERT_EQ(w->LoadSettings(), 1);
    EXPECT_EQ(frame->GetWindowRect(), saved);
}

TEST_F(MarketWatchLayoutTest, ANotRegisteredWindowLoadsNothingAndTheThemeBlockHoldsLinesLayoutAndKey)
{
    CMarketWatch loose;
    EXPECT_EQ(loose.LoadSettings(), 0);
    EXPECT_EQ(Stored(kz::reg::kMWContainer), QString());

    void* block = nullptr;
    const u16 size = loose.GetSettingsBlock(&block);
    ASSERT_NE(block, nullptr);
    QString layout;
    loose.GetGrid()->GetColumnLayout(layout);
    const QByteArray columns = layout.toLatin1();
    const QByteArray key = QStringLiteral("MW%1").arg(CMarketWatch::Count()).toLatin1();
    ASSERT_EQ(size, 4 + columns.size() + 1 + key.size() + 1);
    const char* bytes = static_cast<const char*>(block);
    int32_t lines = -1;
    std::memcpy(&lines, bytes, 4);
    EXPECT_EQ(lines, loose.AreGridLinesShown() ? 1 : 0);
    EXPECT_STREQ(bytes + 4, columns.constData());
    EXPECT_STREQ(bytes + 4 + columns.size() + 1, key.constData());
    std::free(block);
    EXPECT_EQ(loose.GetSettingsBlock(nullptr), 0);
}

// The shell's side: a market watch opened by the factory takes back the layout the last log-off
// saved, and a log-off that keeps the settings stores the layout as the frame then stands.
TEST_F(MarketWatchLayoutTest, OpeningRestoresAndLogOffSavesTheFrameLayout)
{
    RecordingWindow fileHandler("market watch file handler");
    gApp.RegisterWindow(WindowType::MktWatchDBHandler, &fileHandler);
    CAppRegistry(gApp).WriteUserSettingValue(QString::fromLatin1(kz::reg::kMWContainer),
                                             QStringLiteral("40,160,540,460|1|Morning|0|0|"));
    CAppRegistry(gApp).WriteUserSettingValue(QStringLiteral("MW0"), QStringLiteral("0|"));

    CMDIChild* frame = CAppFactory().CreateMarketWatchWindow(TRUE);
    ASSERT_NE(frame, nullptr);
    auto* w = dynamic_cast<CMarketWatch*>(frame->GetCurrentView());
    ASSERT_NE(w, nullptr);
    const int cyMenu = ScreenMetrics::Get().cyMenu;
    EXPECT_EQ(frame->GetWindowRect(), QRect(QPoint(40, 160 - cyMenu), QSize(500, 300)));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Morning"));
    EXPECT_TRUE(frame->HasCaption());
    EXPECT_FALSE(frame->AreTabsShown());
    EXPECT_FALSE(w->AreGridLinesShown());

    frame->MoveWindowScreen(QRect(QPoint(70, 90), QSize(400, 250)));
    frame->setWindowTitle(QStringLiteral("Evening"));
    const QRect moved = frame->GetWindowRect();
    const QString expected = QStringLiteral("%1,%2,%3,%4|1|Evening|0|0|")
                                 .arg(moved.left())
                                 .arg(moved.top() + cyMenu)
                                 .arg(moved.left() + moved.width())
                                 .arg(moved.top() + cyMenu + moved.height());

    // Modes 3 and 5 keep nothing of the session.
    for (const int mode : {3, 5}) {
        CUtilSession().SaveTradeSettings(0, mode);
        EXPECT_EQ(Stored(kz::reg::kMWContainer), QStringLiteral("40,160,540,460|1|Morning|0|0|")) << mode;
    }
    CUtilSession().SaveTradeSettings(0, 6);
    EXPECT_EQ(Stored(kz::reg::kMWContainer), expected);
    EXPECT_EQ(Stored("MW0"), QStringLiteral("0|"));
    EXPECT_TRUE(m_boxes.texts().empty());
    gApp.RemoveRegisteredWindow(WindowType::MktWatchDBHandler, &fileHandler);
}

// A theme puts grid lines and column widths back from the block another window gave; null means
// the defaults, and a block whose layout text does not end inside it changes nothing.
TEST_F(MarketWatchLayoutTest, ThemeStateTakesLinesAndColumnsBackAndNullRestoresTheDefaults)
{
    CMarketWatch source;
    source.GetGrid()->SetColumnWidth(3, 123, 1);
    source.GetGrid()->SetGridLineColor(source.GetGrid()->GetBkColor(), 0);
    ASSERT_FALSE(source.AreGridLinesShown());
    void* raw = nullptr;
    const u16 size = source.GetSettingsBlock(&raw);
    std::unique_ptr<void, decltype(&std::free)> block(raw, &std::free);
    ASSERT_NE(block, nullptr);

    CMarketWatch target;
    const int defaultWidth = target.GetGrid()->GetColumnWidth(3);
    ASSERT_NE(defaultWidth, 123);
    ASSERT_TRUE(target.AreGridLinesShown());
    EXPECT_TRUE(target.ApplyThemeState(block.get(), size));
    EXPECT_FALSE(target.AreGridLinesShown());
    EXPECT_EQ(target.GetGrid()->GetColumnWidth(3), 123);

    // Cut inside the layout text: refused whole.
    std::vector<char> cut(static_cast<const char*>(block.get()), static_cast<const char*>(block.get()) + 8);
    target.GetGrid()->SetGridLineColor(target.m_Colours[CMarketWatch::GridLine], 0);
    EXPECT_FALSE(target.ApplyThemeState(cut.data(), cut.size()));
    EXPECT_FALSE(target.ApplyThemeState(cut.data(), 3));
    EXPECT_TRUE(target.AreGridLinesShown());
    EXPECT_EQ(target.GetGrid()->GetColumnWidth(3), 123);

    target.GetGrid()->SetGridLineColor(target.GetGrid()->GetBkColor(), 0);
    EXPECT_TRUE(target.ApplyThemeState(nullptr, 0));
    EXPECT_TRUE(target.AreGridLinesShown());
    EXPECT_EQ(target.GetGrid()->GetColumnWidth(3), defaultWidth);
}

// Closing a pane changes the layout the current theme describes: it is written as the user's own
// theme under the current name marked " (Modified)" (once), which becomes current and the default.
TEST_F(MarketWatchLayoutTest, ClosingAPaneSavesTheLayoutAsTheUsersModifiedTheme)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("drive/KovaZoraData-DSK/Theme")));
    ASSERT_TRUE(kz::Paths::setDriveRoot(u'Q', dir.filePath(QStringLiteral("drive"))));
    SetRecordField(gApp.m_Config[0].m_ConnectionSettings.LogDrive, QStringLiteral("Q"));
    gApp.m_nCurrentMarket = 0;
    gApp.m_MarketSession[0].m_lUserId = 4321;
    gApp.m_strCurrentTheme = QStringLiteral("KovaZora Standard");

    CMarketWatch* w = OpenInFrame();
    ASSERT_NE(w, nullptr);
    w->GetParentFrame()->ShowTabs();
    ASSERT_TRUE(w->AddTab(TRUE));
    ASSERT_EQ(gApp.GetTaskCount(WindowType::MarketWatch), 2);
    const QString file = kz::Paths::join(CTheme().GetUserThemeFolder(), CTheme().GetUserThemeFileName(0, 0));
    ASSERT_FALSE(QFile::exists(file));

    // "Close" of the second pane in the first window's menu.
    EXPECT_EQ(w->OnPaneCommand(CMarketWatch::kPaneCommandBase + 5 + 1), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(gApp.GetTaskCount(WindowType::MarketWatch), 1);
    EXPECT_EQ(gApp.GetTaskInfo(WindowType::MarketWatch, 0).pWnd, w) << "the second pane went, not the first";
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(gApp.m_strCurrentTheme, QStringLiteral("KovaZora Standard (Modified)"));
    EXPECT_NE(gApp.m_dwCurrentThemeChecksum, 0u);
    QString stored;
    CAppRegistry(gApp).GetDefaultTheme(stored, 0);
    EXPECT_EQ(stored, QStringLiteral("KovaZora Standard (Modified)"));

    // A second change keeps a single mark.
    ASSERT_TRUE(w->AddTab(TRUE));
    EXPECT_EQ(w->OnPaneCommand(CMarketWatch::kPaneCommandBase + 5 + 1), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(gApp.GetTaskCount(WindowType::MarketWatch), 1);
    EXPECT_EQ(gApp.m_strCurrentTheme, QStringLiteral("KovaZora Standard (Modified)"));
    kz::Paths::setDriveRoot(u'Q', QString());
}

// Frame places are screen positions. Where the main frame's title, menu and toolbar take more
// height than the place assumed, the frame would start above the MDI client, its column
// headings cut off under the toolbar: the whole heading row stays inside the client instead.
TEST_F(MarketWatchLayoutTest, ColumnHeadingsStayWholeInsideTheClientWhereverTheFrameIsPlaced)
{
    RecordingWindow fileHandler("market watch file handler");
    gApp.RegisterWindow(WindowType::MktWatchDBHandler, &fileHandler);
    // The client starts 150 pixels down the screen, below a tall menu and toolbar.
    m_area.move(0, 150);
    QApplication::processEvents();

    struct Placer {
        const char* name;
        std::function<void(CMDIChild*)> place;
    } placers[] = {
        {"the stored default layout",
         [](CMDIChild* f) {
             CAppRegistry(gApp).WriteUserSettingValue(QString::fromLatin1(kz::reg::kMWContainer), QString());
             auto* w = dynamic_cast<CMarketWatch*>(f->GetCurrentView());
             ASSERT_EQ(w->LoadSettings(), 1);
         }},
        {"the frame's default place", [](CMDIChild* f) { f->RestorePlacement(nullptr, 0); }},
        {"a move above the client",
         [](CMDIChild* f) {
             const QPoint top = f->parentWidget()->mapToGlobal(QPoint(0, 0));
             f->MoveWindowScreen(QRect(top + QPoint(5, -40), QSize(500, 300)));
         }},
    };
    CMDIChild* frame = CAppFactory().CreateMarketWatchWindow(TRUE);
    ASSERT_NE(frame, nullptr);
    auto* w = dynamic_cast<CMarketWatch*>(frame->GetCurrentView());
    ASSERT_NE(w, nullptr);
    QWidget* client = frame->parentWidget();
    ASSERT_NE(client, nullptr);
    for (const Placer& p : placers) {
        p.place(frame);
        const QRect asked = frame->geometry();
        ASSERT_LT(asked.top(), 0) << p.name << ": the case needs a place above the client";
        PumpAll();
        QApplication::processEvents();

        const QHeaderView* header = w->GetGrid()->GetHeaderCtrl();
        ASSERT_NE(header, nullptr);
        ASSERT_TRUE(header->isVisible());
        const QRect shown(header->mapToGlobal(QPoint(0, 0)), header->size());
        const QRect visible(client->mapToGlobal(QPoint(0, 0)), client->size());
        EXPECT_GT(shown.height(), 0) << p.name;
        EXPECT_GE(shown.top(), visible.top()) << p.name;
        EXPECT_LE(shown.bottom(), visible.bottom()) << p.name;
        EXPECT_EQ(frame->geometry().top(), 0) << p.name;
        EXPECT_EQ(frame->geometry().bottom(), asked.bottom()) << p.name << ": the bottom stays";
    }
    // A frame placed inside the client stays where it was put.
    frame->MoveWindowScreen(QRect(client->mapToGlobal(QPoint(7, 30)), QSize(500, 300)));
    const QRect inside = frame->geometry();
    PumpAll();
    QApplication::processEvents();
    EXPECT_EQ(frame->geometry(), inside);
    gApp.RemoveRegisteredWindow(WindowType::MktWatchDBHandler, &fileHandler);
}

// A new pane shows the default settings block: grid lines and the columns its layout names (the
// block carries pairs for columns 17 to 30, which this grid does not have); so does a pane added
// as a tab, and a theme without a record for the window puts the block back. A pane that has a
// layout of its own stored keeps it, whatever the frame's default placement sets.
TEST_F(MarketWatchLayoutTest, ANewPaneShowsTheDefaultBlocksColumnsAndAStoredLayoutStays)
{
    // The block's pairs, each column at least as wide as "Set Columns to Default" makes it (the
    // block's 23-pixel price columns would show no price whole), and as its heading needs at the
    // grid's font.
    const std::string blockPairs =
        "0:20,1:60,2:110,3:35,4:85,5:41,6:60,7:70,8:70,9:60,10:70,11:80,12:55,13:60,14:52,15:70,16:65";
    const auto widened = [](const std::string& layout, const CGridCtrl* grid) {
        QStringList pairs;
        for (const QString& pair : QString::fromStdString(layout).split(QLatin1Char(','))) {
            const int column = pair.section(QLatin1Char(':'), 0, 0).toInt();
            const int width = std::max(pair.section(QLatin1Char(':'), 1).toInt(), grid->HeadingFitWidth(column));
            pairs << QStringLiteral("%1:%2").arg(column).arg(width);
        }
        return pairs.join(QLatin1Char(',')).toStdString();
    };
    CAppRegistry registry(gApp);
    const auto store = [&registry](const QString& layout, const QString& lines) {
        for (int pane = 1; pane <= 5; ++pane) {
            registry.WriteSettingValue(QString::asprintf(kz::reg::kMWColSettingsUserFmt, pane), layout, 0);
            registry.WriteSettingValue(QString::asprintf(kz::reg::kMWGridSettingsFmt, pane), lines, 0);
        }
    };
    const auto columns = [](CMarketWatch* w) {
        QString layout;
        w->GetGrid()->GetColumnLayout(layout);
        return layout.toStdString();
    };
    store(QString(), QString());

    CMarketWatch* w = OpenInFrame();
    ASSERT_NE(w, nullptr);
    const std::string blockColumns = widened(blockPairs, w->GetGrid());
    ASSERT_NE(blockColumns, blockPairs) << "the grid's font needs wider headings than the block's";
    EXPECT_EQ(columns(w), blockColumns);
    // Every heading shows whole.
    const QHeaderView* header = w->GetGrid()->GetHeaderCtrl();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int c = 0; c < w->GetGrid()->GetColumnCount(); ++c)
        EXPECT_GE(header->sectionSize(c) - 2 * margin,
                  QFontMetrics(header->font()).horizontalAdvance(w->GetGrid()->GetColumnHeading(c)))
            << w->GetGrid()->GetColumnHeading(c).toStdString();
    EXPECT_TRUE(w->AreGridLinesShown());
    EXPECT_EQ(w->LayoutKey(), QStringLiteral("MW1"));

    // "New Market Watch": the pane in the new tab starts alike.
    w->GetParentFrame()->ShowTabs();
    EXPECT_EQ(w->OnMenuCommand(CMarketWatch::kCmdNewWatch), 1);
    ASSERT_EQ(gApp.GetTaskCount(WindowType::MarketWatch), 2);
    auto* added = dynamic_cast<CMarketWatch*>(gApp.GetTaskInfo(WindowType::MarketWatch, 1).pWnd);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(columns(added), blockColumns);
    EXPECT_TRUE(m_boxes.texts().empty());

    // Moved and resized columns, lines hidden: a theme with nothing for the window resets them.
    w->GetGrid()->MoveColumn(2, 0);
    w->GetGrid()->SetColumnWidth(3, 123, 1);
    w->GetGrid()->SetGridLineColor(w->GetGrid()->GetBkColor(), 0);
    ASSERT_NE(columns(w), blockColumns);
    EXPECT_TRUE(w->ApplyThemeState(nullptr, 0));
    EXPECT_EQ(columns(w), blockColumns);
    EXPECT_TRUE(w->AreGridLinesShown());
    // "Set Columns to Default" keeps its own widths.
    EXPECT_EQ(w->OnMenuCommand(CMarketWatch::kCmdDefaultColumns), 1);
    EXPECT_EQ(w->GetGrid()->GetColumnWidth(2), 110);

    for (QMdiSubWindow* sub : m_area.subWindowList())
        if (auto* frame = dynamic_cast<CMDIChild*>(sub))
            frame->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PumpAll();
    ASSERT_EQ(gApp.GetTaskCount(WindowType::MarketWatch), 0);

    // A layout of the pane's own, stored at its close: the reopened pane shows it, even a column
    // the user made narrower than its heading.
    const std::string own =
        "2:90,0:20,1:56,3:123,4:71,5:41,6:26,7:23,8:23,9:40,10:59,11:61,12:55,13:60,14:39,15:70,16:23";
    store(QString::fromStdString(own), QStringLiteral("0"));
    CMarketWatch* reopened = OpenInFrame();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(columns(reopened), own);
    EXPECT_FALSE(reopened->AreGridLinesShown());
    store(QString(), QString());
}
