// The market watch's keys and gestures beyond the typed row: the short descriptor that Esc in
// a row editor offers, the current security the watch publishes to the session (and the
// "MB&O" offer that follows it), the saves that numeric-pad * and a log-off with reason 5 ask
// of the file handler, the Apps key and a tab's right click opening the menu.
#include "marketwatch/CMarketWatch.h"
#include "marketwatch/CMwPriceRules.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "shell/UtilityUi.h"

#include "MarketWatchFixture.h"
#include "WatchSession.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace kztest;
using namespace mw;

namespace {

// The common database with short descriptors: ALPHAQ is security 11 in the normal market,
// BETAODD security 12 in the odd-lot market; both belong to the capital market's database.
class ShortDescriptorDb : public MarketWatchDb {
public:
    int16_t GetShortInfoShort(const char* description16, ldb_shortdescriptor_info* out, int16_t market) override
    {
        for (const ldb_shortdescriptor_info& d : descriptors)
            if (market == 0 && std::strncmp(d.description, description16, sizeof d.description) == 0) {
                *out = d;
                return 0;
            }
        return -2;
    }
    int16_t GetShortInfoTok(uint32_t token, ldb_shortdescriptor_info* out, int16_t market) override
    {
        for (const ldb_shortdescriptor_info& d : descriptors)
            if (market == 0 && u32(d.token) == token) {
                *out = d;
                return 0;
            }
        return -2;
    }
    void AddDescriptor(int32_t token, const char* text, int16_t type)
    {
        ldb_shortdescriptor_info d{};
        d.token = token;
        std::strncpy(d.description, text, sizeof d.description - 1);
        d.qualifier = type;
        descriptors.push_back(d);
    }
    std::vector<ldb_shortdescriptor_info> descriptors;
};

// The market watch file handler as the watch reaches it: the save requests it was sent.
class SaveRecorder : public KzWindow {
public:
    std::vector<MWSAVEHEADER> saves;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_OPEN_TASK) {
            // A row announcement: its block is the handler's to free.
            if (lParam)
                kz::GlobalFree(reinterpret_cast<HGLOBAL>(lParam));
            return 1;
        }
        if (message != WM_MW_SAVE_PORTFOLIO)
            return KzWindow::WindowProc(message, wParam, lParam);
        auto block = reinterpret_cast<HGLOBAL>(lParam);
        if (const void* bytes = kz::GlobalLock(block)) {
            MWSAVEHEADER h;
            std::memcpy(&h, bytes, sizeof h);
            saves.push_back(h);
            kz::GlobalUnlock(block);
        }
        kz::GlobalFree(block);
        return 1;
    }
};

// The session's list of short descriptors for the time of a test.
class SessionShortDescriptors {
public:
    explicit SessionShortDescriptors(QComboBox* list) : m_before(gApp.m_pShortDescList) { gApp.m_pShortDescList = list; }
    ~SessionShortDescriptors() { gApp.m_pShortDescList = m_before; }
    SessionShortDescriptors(const SessionShortDescriptors&) = delete;
    SessionShortDescriptors& operator=(const SessionShortDescriptors&) = delete;

private:
    QComboBox* m_before;
};

class MarketWatchKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kztest::StartWatchSession();
        m_old = GetKovaPlusDB();
        SetKovaPlusDB(&m_db);
        m_db.Add(11, "EQUITY", "ALPHA", "EQ");
        m_db.Add(12, "EQUITY", "BETA", "EQ");
        m_db.AddDescriptor(11, "ALPHAQ", 1);
        m_db.AddDescriptor(12, "BETAODD", 2);
        gApp.RegisterWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        m_files.CreateEndpoint();
        gApp.RegisterWindow(WindowType::MktWatchDBHandler, &m_files);
        m_blocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        m_watch.reset();
        PumpAll();
        gApp.RemoveRegisteredWindow(WindowType::MktWatchDBHandler, &m_files);
        gApp.RemoveRegisteredWindow(WindowType::MktWatchThrdHndlr, &m_handler);
        SetKovaPlusDB(m_old);
        CMarketWatch::SetRowsLoaded(false);
        EXPECT_EQ(kz::LiveBlockCount(), m_blocks);
    }
    CMarketWatch& Open()
    {
        m_watch = std::make_unique<CMarketWatch>();
        m_watch->CreateEndpoint();
        m_watch->resize(900, 400);
        m_watch->show();
        CMarketWatch::SetRowsLoaded(true);
        return *m_watch;
    }
    void Add(int row, const char* symbol, int type = 1)
    {
        MWSECURITYKEY k;
        std::strncpy(k.instrument, "EQUITY", sizeof k.instrument - 1);
        std::strncpy(k.symbol, symbol, sizeof k.symbol - 1);
        std::strncpy(k.series, "EQ", sizeof k.series - 1);
        ASSERT_EQ(m_watch->AddSecurity(k, row, type, 0, 0, 1, 0), 0);
        PumpAll();
    }
    // The user presses a key in the focused editor of the row edit.
    void PressInEditor(int column, Qt::Key key)
    {
        CGEdit* e = m_watch->Editor(column);
        ASSERT_NE(e, nullptr);
        e->setFocus();
        QTest::keyClick(e, key);
        QApplication::processEvents();
        PumpAll();
        QApplication::processEvents();
    }
    static std::string Published()
    {
        const char* s = reinterpret_cast<const char*>(gApp.m_SelectedSecurity);
        return std::string(s, strnlen(s, 2)) + "|" + std::string(s + 2, strnlen(s + 2, 7)) + "|" +
               std::string(s + 9, strnlen(s + 9, 11)) + "|" + std::string(s + 20, strnlen(s + 20, 3));
    }

    CKovaPlusDB* m_old = nullptr;
    ShortDescriptorDb m_db;
    WatchRecorder m_handler;
    SaveRecorder m_files;
    kz::MessageBoxRecorder m_boxes;
    long long m_blocks = 0;
    std::unique_ptr<CMarketWatch> m_watch;
};

} // namespace

// Esc in a row editor turns the row edit into one wide field for a short descriptor; Enter puts
// the descriptor's security into the row in the descriptor's market type; an unknown one is
// told and the field stays; Esc there gives the row back untouched.
TEST_F(MarketWatchKeysTest, EscInARowEditorTakesAShortDescriptorIntoTheRow)
{
    // The session's list holds the user's descriptors, as the logon loads them.
    QComboBox descriptors;
    descriptors.addItems({QStringLiteral("ALPHAQ"), QStringLiteral("BETAODD")});
    const SessionShortDescriptors list(&descriptors);
    CMarketWatch& w = Open();
    CGridCtrl& g = *w.GetGrid();
    g.SetCurrentRow(3, 1);
    w.OnMarketWatchKey();
    ASSERT_TRUE(g.IsEditingRow());
    PressInEditor(col::Symbol, Qt::Key_Escape);
    ASSERT_TRUE(w.IsShortDescriptorEdit());
    CGEdit* field = w.Editor(col::Symbol);
    EXPECT_TRUE(w.Editor(col::Mkt)->isHidden());
    EXPECT_TRUE(w.Editor(col::Instrument)->isHidden());
    EXPECT_TRUE(w.Editor(col::Series)->isHidden());
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->width(), 250);
    EXPECT_EQ(field->maxLength(), 15);
    EXPECT_EQ(field->x(), w.Editor(col::Instrument)->x()) << "laid over the instrument";
    EXPECT_EQ(field->text(), QStringLiteral("ALPHAQ")) << "an empty row starts with the list's first";
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Short Descriptor"));

    // Unknown: told, and the field waits for another descriptor.
    field->setText(QStringLiteral("NOSUCH"));
    PressInEditor(col::Symbol, Qt::Key_Return);
    ASSERT_EQ(m_boxes.texts().size(), 1u);
    EXPECT_EQ(m_boxes.texts()[0], QString::fromLatin1(CMarketWatch::kNoShortDescText));
    EXPECT_TRUE(w.IsShortDescriptorEdit());
    EXPECT_EQ(w.GetRowToken(3), 0u);

    field->setText(QStringLiteral("BETAODD"));
    PressInEditor(col::Symbol, Qt::Key_Return);
    EXPECT_FALSE(g.IsEditingRow());
    EXPECT_EQ(w.GetRowToken(3), 12u);
    EXPECT_EQ(w.GetRowType(3), 2) << "the descriptor's market type";
    EXPECT_EQ(g.GetCellText(3, col::Symbol), QStringLiteral("BETA"));
    EXPECT_EQ(g.GetCurrentRow(), 3);

    // On a filled row the field starts with the row's own descriptor; Esc leaves the row as it was.
    w.BeginShortDescriptorEdit(3);
    EXPECT_EQ(field->text(), QStringLiteral("BETAODD"));
    PressInEditor(col::Symbol, Qt::Key_Escape);
    EXPECT_FALSE(g.IsEditingRow());
    EXPECT_EQ(w.GetRowToken(3), 12u);

    // F4, from the short-descriptor field too, gives the row edit its usual editors again.
    w.BeginShortDescriptorEdit(3);
    ASSERT_TRUE(w.IsShortDescriptorEdit());
    w.OnMarketWatchKey();
    EXPECT_TRUE(g.IsEditingRow());
    EXPECT_FALSE(w.Editor(col::Mkt)->isHidden());
    EXPECT_EQ(field->maxLength(), 10);
    EXPECT_EQ(m_boxes.texts().size(), 1u);
}

// Without a short descriptor in the session there is nothing a short-descriptor field could
// offer or find: Esc in any of the row's editors gives the row back as it was, no editor stays
// over it, and the arrows move the cursor at once.
TEST_F(MarketWatchKeysTest, WithoutShortDescriptorsEscEndsTheRowEditAndTheArrowsMoveAtOnce)
{
    QComboBox none;
    for (QComboBox* session : {static_cast<QComboBox*>(nullptr), &none})
        for (int column : {col::Mkt, col::Instrument, col::Symbol, col::Series}) {
            SCOPED_TRACE(testing::Message() << (session ? "an empty list" : "no list") << ", column " << column);
            const SessionShortDescriptors list(session);
            CMarketWatch& w = Open();
            CGridCtrl& g = *w.GetGrid();
            Add(2, "ALPHA");
            g.SetCurrentRow(2, 1);
            w.OnMarketWatchKey();
            ASSERT_TRUE(g.IsEditingRow());
            PressInEditor(column, Qt::Key_Escape);
            EXPECT_FALSE(g.IsEditingRow());
            for (int c = col::Mkt; c <= col::SettlementDate; ++c)
                EXPECT_TRUE(w.Editor(c)->isHidden()) << "editor " << c << " left over the row";
            EXPECT_EQ(w.GetRowToken(2), 11u);
            EXPECT_EQ(g.GetCellText(2, col::Symbol), QStringLiteral("ALPHA"));
            EXPECT_EQ(g.window()->focusWidget(), &g) << "the keyboard is back on the grid";
            QTest::keyClick(&g, Qt::Key_Down);
            EXPECT_EQ(g.GetCurrentRow(), 3);
            EXPECT_TRUE(m_boxes.texts().empty());
        }
}

// The row's symbol and series take what a security's key holds, refused as typed with the row
// saying why; the short-descriptor field that the symbol's editor becomes takes a blank too.
TEST_F(MarketWatchKeysTest, TheRowsSymbolAndSeriesTakeOnlyWhatASecurityKeyHoldsAndTheRowSaysWhy)
{
    const auto type = [this](int column, const QString& text) {
        CGEdit* e = m_watch->Editor(column);
        e->setFocus();
        for (const QChar c : text) {
            const int key = c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &press);
        }
        QApplication::processEvents();
        PumpAll();
        QApplication::processEvents();
    };
    QComboBox descriptors;
    descriptors.addItems({QStringLiteral("ALPHAQ")});
    const SessionShortDescriptors list(&descriptors);
    CMarketWatch& w = Open();
    CGridCtrl& g = *w.GetGrid();
    g.SetCurrentRow(3, 1);
    w.OnMarketWatchKey();
    ASSERT_TRUE(g.IsEditingRow());
    w.Editor(col::Symbol)->clear();
    type(col::Symbol, QString::fromUtf8("AL\xE6\xBC\xA2"));
    EXPECT_EQ(w.Editor(col::Symbol)->text(), QStringLiteral("AL"));
    EXPECT_EQ(g.GetCellText(3, col::UpdateIndicator),
              QStringLiteral("The Symbol takes only letters A-Z, digits and keyboard signs"));
    w.Editor(col::Series)->clear();
    type(col::Series, QStringLiteral("E%"));
    EXPECT_EQ(w.Editor(col::Series)->text(), QStringLiteral("E"));
    EXPECT_EQ(g.GetCellText(3, col::UpdateIndicator), QStringLiteral("The Series takes only letters A-Z and digits"));

    PressInEditor(col::Symbol, Qt::Key_Escape);
    ASSERT_TRUE(w.IsShortDescriptorEdit());
    w.Editor(col::Symbol)->clear();
    type(col::Symbol, QString::fromUtf8("MY A\xD0\x94"));
    EXPECT_EQ(w.Editor(col::Symbol)->text().left(4), QStringLiteral("MY A"));
    EXPECT_EQ(g.GetCellText(3, col::UpdateIndicator),
              QStringLiteral("The Short Descriptor takes only letters A-Z, digits, blanks and keyboard signs"));
    PressInEditor(col::Symbol, Qt::Key_Escape);
}

// A row that is filled, or that the user makes current with the keys or the mouse, is the
// session's current security; the menu's "MB&O" and its command follow that security's market
// type, and an erased current row is published empty.
TEST_F(MarketWatchKeysTest, TheCurrentRowIsTheSessionsSecurityAndMarketByOrderFollowsIt)
{
    std::memset(gApp.m_SelectedSecurity, 0, sizeof gApp.m_SelectedSecurity);
    CMarketWatch& w = Open();
    CGridCtrl& g = *w.GetGrid();
    Add(0, "ALPHA", 1);
    EXPECT_EQ(Published(), "N|EQUITY|ALPHA|EQ");
    Add(1, "BETA", 2);
    EXPECT_EQ(Published(), "O|EQUITY|BETA|EQ");

    struct Gesture {
        const char* name;
        std::function<void()> act;
        const char* expected;
    };
    const auto key = [&](Qt::Key k) {
        g.setFocus();
        QTest::keyClick(&g, k);
        QApplication::processEvents();
        PumpAll();
    };
    const auto click = [&](int row) {
        const QRect cell = g.GetVisibleCellRect(row, col::Symbol, 0);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
        PumpAll();
    };
    const Gesture gestures[] = {
        {"the first row made current by program", [&] { g.SetCurrentRow(0, 1); PumpAll(); }, "N|EQUITY|ALPHA|EQ"},
        {"Down to the second row", [&] { key(Qt::Key_Down); }, "O|EQUITY|BETA|EQ"},
        {"Up back to the first row", [&] { key(Qt::Key_Up); }, "N|EQUITY|ALPHA|EQ"},
        {"a click on the second row", [&] { click(1); }, "O|EQUITY|BETA|EQ"},
        {"a click on an empty row", [&] { click(3); }, "|||"},
    };
    for (const Gesture& gesture : gestures) {
        gesture.act();
        EXPECT_EQ(Published(), gesture.expected) << gesture.name;
    }
    g.SetCurrentRow(1, 1);
    PumpAll();
    EXPECT_EQ(Published(), "O|EQUITY|BETA|EQ");

    // The menu of row 0 offers market by order: the session's security is the odd-lot one.
    w.SetMenuRow(0);
    std::unique_ptr<QMenu> menu(w.BuildContextMenu());
    QStringList items;
    for (QAction* a : menu->actions())
        if (a->menu())
            for (QAction* sub : a->menu()->actions())
                items << sub->text();
    EXPECT_TRUE(items.contains(QStringLiteral("MB&O")));

    // Erasing the current row publishes it as it now is: empty.
    w.SetMenuRow(1);
    w.OnMenuCommand(CMarketWatch::kCmdEraseRow);
    EXPECT_EQ(Published(), "|||");
    EXPECT_TRUE(CMarketWatch::PublishedMarketLetter().isNull());
}

// Numeric-pad * empties the row and stores that one place of the pane at once; a log-off with
// reason 5 makes the window's last save ask for the pane to be rebuilt from the watch file.
TEST_F(MarketWatchKeysTest, EmptiedRowIsStoredAtOnceAndReasonFiveResetsThePaneOnClose)
{
    CMarketWatch& w = Open();
    CGridCtrl& g = *w.GetGrid();
    Add(2, "ALPHA");
    Add(4, "BETA");
    m_files.saves.clear();
    g.SetCurrentRow(4, 1);
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_Asterisk, Qt::KeypadModifier);
    QApplication::processEvents();
    PumpAll();
    EXPECT_EQ(w.GetRowToken(4), 0u);
    ASSERT_EQ(m_files.saves.size(), 1u);
    EXPECT_EQ(m_files.saves[0].range.firstRow, 4);
    EXPECT_EQ(m_files.saves[0].range.lastRow, 4);
    EXPECT_EQ(m_files.saves[0].range.reset, 0);
    EXPECT_EQ(Published(), "|||");

    struct Case {
        int linkLost;
        int reset;
    };
    for (const Case c : {Case{0, 1}, Case{1, 0}}) {
        SCOPED_TRACE(c.linkLost);
        CMarketWatch& again = Open();
        gApp.m_bLinkLost = c.linkLost;
        EXPECT_EQ(again.OnSaveSettingsRequest(0, 5), 1);
        m_files.saves.clear();
        m_watch.reset();
        ASSERT_EQ(m_files.saves.size(), 1u);
        EXPECT_EQ(m_files.saves[0].range.reset, c.reset);
        EXPECT_EQ(m_files.saves[0].range.storeDetails, 1);
    }
    gApp.m_bLinkLost = 0;
}

// The Apps key opens the menu for the current row.
TEST_F(MarketWatchKeysTest, TheAppsKeyOpensTheMenuOfTheCurrentRow)
{
    CMarketWatch& w = Open();
    CGridCtrl& g = *w.GetGrid();
    Add(1, "BETA");
    g.SetCurrentRow(1, 1);
    QStringList shown;
    // The menu is read and closed as soon as it is up.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                shown << a->text();
            menu->close();
        }
    });
    // What Qt makes of the context key on the focused grid.
    g.setFocus();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5));
    QApplication::sendEvent(&g, &key);
    QApplication::processEvents();
    EXPECT_TRUE(shown.contains(QStringLiteral("&View Details for N EQUITY BETA EQ "))) << shown.join('|').toStdString();
}
