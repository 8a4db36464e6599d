// The appearance page of the System Configuration sheet as a logged-on trader uses it: opened
// over market watches and message windows, picking colours, schemes and themes, applying and
// cancelling.
#include "config/CColorConfig.h"
#include "config/CSysConfiguration.h"
#include "config/colours/CColorScheme.h"
#include "config/themes/CTheme.h"
#include "config/themes/CThemeFile.h"
#include "core/ColourRecords.h"
#include "core/WindowTypes.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/SessionCoreView.h"
#include "settings/CAppRegistry.h"
#include "settings/KzPaths.h"
#include "settings/KzSettings.h"
#include "shell/CMDIChildView.h"
#include "support/FakeServices.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A task window with a colour block, registered as the real windows are; it counts the colour
// messages it handles.
class ColourView : public CMDIChildView, public IColourWindow {
public:
    ColourView(int kind, int watch) : m_nWatch(watch)
    {
        SetWindowType(kind);
        CreateEndpoint();
        gApp.RegisterWindow(kind, this);
        show();
    }
    void* ColourBlock() override { return m_Block; }
    int ColourWatchNumber() const override { return m_nWatch; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APPLY_COLOURS)
            ++m_nApplied;
        return CMDIChildView::WindowProc(message, wParam, lParam);
    }
    // i must lie in 0..10 to stay within the 44-byte block.
    COLORREF Colour(int i) const
    {
        COLORREF c;
        std::memcpy(&c, m_Block + 4 * i, 4);
        return c;
    }
    // Slot i gets base + i, so Fill(0x200) puts 0x200 in slot 0 and 0x201 in slot 1.
    void Fill(COLORREF base)
    {
        for (int i = 0; i < 11; ++i) {
            const COLORREF c = base + COLORREF(i);
            std::memcpy(m_Block + 4 * i, &c, 4);
        }
    }
    int m_nApplied = 0;

private:
    unsigned char m_Block[44] = {};
    int m_nWatch;
};

// The page's colour and theme name questions, answered by the test.
class ScriptedConfigDialogs final : public kz::ConfigDialogs {
public:
    // Each question returns false when the test has set no function for it.
    bool ChooseColour(COLORREF initial, COLORREF& chosen) override { return colour && colour(initial, chosen); }
    bool AskThemeName(QString& name) override { return themeName && themeName(name); }
    std::function<bool(COLORREF initial, COLORREF& chosen)> colour;
    std::function<bool(QString& name)> themeName;

private:
    kz::Installed<kz::ConfigDialogs> m_Installed{this};
};

class AppearancePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        kz::Settings::setStorageFolder(m_root.filePath("settings"));
        ASSERT_TRUE(QDir(m_root.path()).mkpath("drive/KovaZoraData-DSK/Colour"));
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'D', m_root.filePath("drive")));
        gApp.ResetForTest();
        for (int m = 0; m < 2; ++m) {
            gApp.m_Config[m].m_ConnectionSettings = CONNECTION_SETTINGS{};
            SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
            gApp.m_MarketUser[m] = MarketUserKey{42, 0, 0};
            // Both markets share user 42, and only market 0 is marked logged on.
            gApp.m_MarketSession[m].m_lUserId = 42;
        }
        gApp.m_MarketSession[0].m_bLoggedOn = 1;
        gApp.m_nCurrentMarket = 0;
        gApp.m_nFirstLogonMarket = 0;
        gApp.m_bLogonRequested = 0;
        InstallSessionCoreView();
        gApp.m_strColorScheme = QStringLiteral("Mine");
        gApp.m_strCurrentTheme.clear();
        // The scripted colour dialog counts its calls and answers m_crAnswer; when cancelling, it
        // returns false and leaves the initial colour.
        m_dialogs.colour = [this](COLORREF initial, COLORREF& chosen) {
            ++m_nDialogs;
            chosen = m_bCancelColour ? initial : m_crAnswer;
            return !m_bCancelColour;
        };
        // Two market watches (numbers 1 and 2) and two message windows.
        m_watch[0] = View(WindowType::MarketWatch, 1);
        m_watch[1] = View(WindowType::MarketWatch, 2);
        m_msg[0] = View(WindowType::MessageWindow, -1);
        m_msg[1] = View(WindowType::MessageWindow, -1);
        // Registration order gives watch numbers 1 and 2 places 0 and 1, and the message windows
        // places 0 and 1 of their own kind.
        m_watch[0]->Fill(0x100);
        m_watch[1]->Fill(0x200);
        m_msg[0]->Fill(0x300);
        m_msg[1]->Fill(0x400);
        // The current scheme on disk holds what the windows show.
        WriteScheme(QStringLiteral("Mine"), 0x100, 0x200, 0x300);
    }
    void TearDown() override
    {
        // The sheet is destroyed first, before the views it lists are destroyed and before gApp is
        // reset.
        m_sheet.reset();
        m_views.clear();
        gApp.ResetForTest();
        kz::Settings::setStorageFolder(QString());
        kz::Paths::setDriveRoot(u'D', QString());
    }

    ColourView* View(int kind, int watch)
    {
        m_views.push_back(std::make_unique<ColourView>(kind, watch));
        return m_views.back().get();
    }
    QString Folder() const { return m_root.filePath("drive/KovaZoraData-DSK/Colour"); }
    QString File(const QString& name) const { return Folder() + u'/' + name + QStringLiteral(".ncf"); }
    static void Put(QByteArray& out, u32 v)
    {
        char b[4];
        qToLittleEndian<u32>(v, b);
        out.append(b, 4);
    }
    static void Record(QByteArray& out, u32 kind, u32 index, int colours, COLORREF base)
    {
        Put(out, kind);
        Put(out, index);
        for (int i = 0; i < colours; ++i)
            Put(out, base + u32(i));
    }
    void WriteBytes(const QString& path, const QByteArray& bytes)
    {
        // The parent folder is made first, so files can go into folders SetUp did not make, such
        // as the theme folders.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    void WriteScheme(const QString& name, COLORREF watch1, COLORREF watch2, COLORREF messages)
    {
        QByteArray b;
        // Market watch records are keyed by watch number (1 and 2) and hold 11 colours. Message
        // window records are keyed by place (0 and 1) and hold 3 colours, the second based 0x100
        // higher, so Mine's bases 0x300 and 0x400 match the message windows.
        Record(b, 7, 1, 11, watch1);
        Record(b, 7, 2, 11, watch2);
        Record(b, 4, 0, 3, messages);
        Record(b, 4, 1, 3, messages + 0x100);
        WriteBytes(File(name), b);
    }
    static QByteArray ReadBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The colours of the record (kind, index) in a scheme file, empty when there is none.
    static std::vector<u32> RecordIn(const QByteArray& file, u32 kind, u32 index)
    {
        qsizetype at = 0;
        // The walk stops once fewer than 8 bytes remain for a head.
        while (at + 8 <= file.size()) {
            const u32 k = qFromLittleEndian<u32>(file.constData() + at);
            const u32 i = qFromLittleEndian<u32>(file.constData() + at + 4);
            const qsizetype n = ColourRecordBytes(int(k));
            if (k == kind && i == index) {
                std::vector<u32> out;
                // Only whole words that lie inside both the record and the file are read, so a
                // cut-short file gives a shorter list.
                for (qsizetype p = 0; p + 4 <= n && at + 8 + p + 4 <= file.size(); p += 4)
                    out.push_back(qFromLittleEndian<u32>(file.constData() + at + 8 + p));
                return out;
            }
            // The next head lies n bytes past this head, so the walk relies on ColourRecordBytes
            // giving the length each kind is written with; if kind 7 takes 44 bytes, record (7, 2)
            // is found at 8 + 44 = 52.
            at += 8 + n;
        }
        return {};
    }

    // The sheet shown on its first page, then the appearance page shown by its tab, as a person
    // opens it from the menu and goes to it.
    CColorConfig* ShowSheetThenThePage()
    {
        // The page is aimed at the second market watch, registry place 1, and the sheet opens on
        // page 0.
        gApp.m_nColorPageType = WindowType::MarketWatch;
        gApp.m_nColorPageIndex = 1;
        gApp.m_nSysConfigPage = 0;
        m_sheet = std::make_unique<CSysConfiguration>(QStringLiteral("System Configuration"), nullptr, 0);
        m_sheet->show();
        // Events are processed after show so the sheet is laid out before the colour page is shown
        // for the first time.
        QCoreApplication::processEvents();
        auto* page = qobject_cast<CColorConfig*>(m_sheet->ColorPage());
        // A null page is returned as is, and callers assert on it.
        if (page)
            m_sheet->Tabs()->setCurrentWidget(page);
        QCoreApplication::processEvents();
        return page;
    }
    // Empty when a list shows its choice whole, else the choice and the room it has.
    static std::string ChoiceCut(QComboBox* box)
    {
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        // The style's edit field rectangle is the room the text has inside the box, which is less
        // than the box's whole width.
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
        const int need = box->fontMetrics().horizontalAdvance(box->currentText());
        if (field.width() >= need)
            return {};
        // The message carries both widths, so a failing EXPECT_EQ shows by how much the text is
        // cut.
        return "\"" + box->currentText().toStdString() + "\" needs " + std::to_string(need) + ", has " + std::to_string(field.width());
    }

    // Opens the sheet the way a window's context menu does.
    CColorConfig* OpenSheet(int kind, int index)
    {
        gApp.m_nColorPageType = kind;
        gApp.m_nColorPageIndex = index;
        // Page 2 is expected to make the colour page current at construction; the sheet is never
        // shown here.
        gApp.m_nSysConfigPage = 2;
        m_sheet = std::make_unique<CSysConfiguration>(QStringLiteral("System Configuration"), nullptr, 0);
        auto* page = qobject_cast<CColorConfig*>(m_sheet->ColorPage());
        // These are EXPECT checks because gtest's ASSERT macros can only return from void
        // functions; callers assert on the page themselves.
        EXPECT_NE(page, nullptr);
        EXPECT_EQ(m_sheet->Tabs()->currentWidget(), page);
        return page;
    }
    static void Choose(QComboBox* box, const QString& text)
    {
        const int at = box->findText(text);
        // findText matches exactly and with case by default; a missing entry stops the helper.
        ASSERT_GE(at, 0) << text.toStdString();
        // Qt's setCurrentIndex does not emit activated, which Qt sends only for a user's choice,
        // so the signal is emitted by hand to run the page's handler.
        box->setCurrentIndex(at);
        emit box->activated(at);
    }
    static void ChooseData(QComboBox* box, int data)
    {
        const int at = box->findData(data);
        ASSERT_GE(at, 0);
        box->setCurrentIndex(at);
        emit box->activated(at);
    }
    static QStringList Items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    static QString StoredScheme()
    {
        const QString before = gApp.m_strColorScheme;
        // ReadColorScheme writes the stored name into gApp.m_strColorScheme, so the current name
        // is saved first and put back afterwards.
        CAppRegistry(gApp).ReadColorScheme(0);
        const QString stored = gApp.m_strColorScheme;
        gApp.m_strColorScheme = before;
        return stored;
    }

    QTemporaryDir m_root;
    std::vector<std::unique_ptr<ColourView>> m_views;
    ColourView* m_watch[2] = {};
    ColourView* m_msg[2] = {};
    std::unique_ptr<CSysConfiguration> m_sheet;
    COLORREF m_crAnswer = KzRgb(30, 144, 255);
    bool m_bCancelColour = false;
    // Counts the colour dialogs opened, as counted by the scripted answer.
    int m_nDialogs = 0;
    ScriptedConfigDialogs m_dialogs;
};

TEST_F(AppearancePage, OpensOnTheCallingWindowWithItsColours)
{
    CColorConfig* page = OpenSheet(WindowType::MarketWatch, 1);
    ASSERT_NE(page, nullptr);
    // Four entries: the two watches and the two message windows.
    EXPECT_EQ(page->WindowList()->count(), 4) << Items(page->WindowList()).join('|').toStdString();
    // The entry's data holds the kind in its low 16 bits and the registry place above them: 7 + (1
    // << 16) = 65543 is market watch place 1.
    EXPECT_EQ(page->WindowList()->currentData().toInt(), 7 + (1 << 16));
    EXPECT_TRUE(page->ColourButton()->isEnabled());
    ASSERT_EQ(page->ItemList()->count(), 10);
    EXPECT_EQ(page->ItemList()->itemText(9), QStringLiteral("Grid Lines"));
    // The first item shows slot 0 of the second watch, 0x200, and ForeGround shows 0x201, the next
    // slot, as both Fill and Mine's file hold.
    EXPECT_EQ(page->Swatch(), 0x200u);
    Choose(page->ItemList(), QStringLiteral("ForeGround"));
    EXPECT_EQ(page->Swatch(), 0x201u);
    EXPECT_EQ(m_nDialogs, 0) << "choosing an item only shows its colour";
}

// The sheet opens on its first page; the appearance page fills its lists when it is first shown,
// after the sheet was laid out. Each list still shows its choice whole.
TEST_F(AppearancePage, EachListShowsItsChoiceWholeWhenThePageIsShownAfterTheSheet)
{
    CColorConfig* page = ShowSheetThenThePage();
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->ItemList()->currentText().isEmpty());
    // All four lists are checked, and each is named by its object name when a check fails.
    for (QComboBox* box : {page->ThemeList(), page->SchemeList(), page->WindowList(), page->ItemList()})
        EXPECT_EQ(ChoiceCut(box), "") << box->objectName().toStdString();
    m_sheet->hide();
}

TEST_F(AppearancePage, AWindowNoLongerOpenSelectsNothingAndTheButtonDoesNothing)
{
    // No window sits at market watch place 4, so nothing is selected, though the item list is
    // still filled.
    CColorConfig* page = OpenSheet(WindowType::MarketWatch, 4);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->WindowList()->currentIndex(), -1);
    EXPECT_EQ(page->ItemList()->count(), 10);
    page->ColourButton()->click();
    EXPECT_EQ(m_nDialogs, 0);
    EXPECT_FALSE(page->Scheme()->Modified());
}

TEST_F(AppearancePage, ApplyWritesTheSchemeRepaintsTheWindowAndStoresTheName)
{
    CColorConfig* page = OpenSheet(WindowType::MarketWatch, 1);
    ASSERT_NE(page, nullptr);
    page->ColourButton()->click();
    EXPECT_EQ(m_nDialogs, 1);
    EXPECT_EQ(page->Swatch(), m_crAnswer);
    EXPECT_EQ(m_watch[1]->Colour(0), 0x200u) << "the window keeps its colours until Apply";
    page->ColourButton()->click(); // second change of the same window
    // The second click answers the same colour, and the window stays a single pending entry.
    EXPECT_EQ(page->Scheme()->Pending(7).count, 1u);
    ASSERT_TRUE(m_sheet->ApplyButton()->isEnabled());
    m_sheet->ApplyButton()->click();
    // Messages are pumped so the colour message reaches the window before its colours and its
    // count are read.
    kz::PumpMessages();

    EXPECT_EQ(m_watch[1]->Colour(0), m_crAnswer);
    EXPECT_GE(m_watch[1]->m_nApplied, 1);
    EXPECT_EQ(m_watch[0]->m_nApplied, 0) << "only the changed window is told";
    EXPECT_EQ(m_watch[0]->Colour(0), 0x100u);
    const QByteArray file = ReadBytes(File(QStringLiteral("Mine")));
    // Watch number 2's record (7, 2) holds the new first colour, while the rest of its colours and
    // watch 1's record stay unchanged.
    const std::vector<u32> rec = RecordIn(file, 7, 2);
    ASSERT_EQ(rec.size(), 11u);
    EXPECT_EQ(rec[0], m_crAnswer);
    EXPECT_EQ(rec[1], 0x201u);
    EXPECT_EQ(RecordIn(file, 7, 1).at(0), 0x100u);
    EXPECT_EQ(StoredScheme(), QStringLiteral("Mine"));
    EXPECT_FALSE(m_sheet->ApplyButton()->isEnabled());
    // KZ_APPEARANCE_SHOT names a PNG file to keep the picture of the sheet on this page.
    if (const QString path = qEnvironmentVariable("KZ_APPEARANCE_SHOT"); !path.isEmpty()) {
        m_sheet->resize(560, 440);
        m_sheet->show();
        EXPECT_TRUE(m_sheet->grab().save(path, "PNG"));
    }
}

TEST_F(AppearancePage, ApplyWithNothingChangedStillStoresTheSchemeAndWritesNoFile)
{
    CColorConfig* page = OpenSheet(WindowType::MessageWindow, 0);
    ASSERT_NE(page, nullptr);
    const QByteArray before = ReadBytes(File(QStringLiteral("Mine")));
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(StoredScheme(), QStringLiteral("Mine"));
    EXPECT_EQ(ReadBytes(File(QStringLiteral("Mine"))), before);
}

TEST_F(AppearancePage, SameColourOrCancelledDialogChangesNothing)
{
    CColorConfig* page = OpenSheet(WindowType::MarketWatch, 0);
    ASSERT_NE(page, nullptr);
    // 0x100 is slot 0 of watch place 0, so this answer equals the shown colour; the second click
    // then cancels.
    m_crAnswer = 0x100; // the colour it has
    page->ColourButton()->click();
    m_bCancelColour = true;
    page->ColourButton()->click();
    EXPECT_EQ(m_nDialogs, 2);
    EXPECT_FALSE(page->Scheme()->Modified());
    EXPECT_EQ(page->Scheme()->Pending(7).count, 0u);
}

TEST_F(AppearancePage, AlternatingChangesNoteEachWindowOnce)
{
    CColorConfig* page = OpenSheet(WindowType::MessageWindow, 0);
    ASSERT_NE(page, nullptr);
    for (int round = 0; round < 6; ++round) {
        // Data 4 + ((round % 2) << 16) alternates between message window places 0 and 1.
        ChooseData(page->WindowList(), 4 + ((round % 2) << 16));
        // Each round sets a new colour; place 0 last gets round 4 and place 1 round 5, the colours
        // checked after OnApply.
        m_crAnswer = KzRgb(1, 2, round);
        page->ColourButton()->click();
    }
    const CColorScheme::PENDING& pending = page->Scheme()->Pending(4);
    ASSERT_EQ(pending.count, 2u);
    EXPECT_EQ(pending.windowIndex[0], 0u);
    EXPECT_EQ(pending.windowIndex[1], 1u);
    page->OnApply();
    kz::PumpMessages();
    EXPECT_EQ(m_msg[0]->Colour(0), KzRgb(1, 2, 4));
    EXPECT_EQ(m_msg[1]->Colour(0), KzRgb(1, 2, 5));
}

TEST_F(AppearancePage, SchemeListSelectsTheCurrentSchemeByExactName)
{
    // An exact match is needed, because a prefix match on KovaZora would pick this earlier file.
    WriteScheme(QStringLiteral("KovaZoraDark"), 1, 2, 3); // listed before "KovaZora"
    WriteScheme(QStringLiteral("KovaZora"), 1, 2, 3);
    // The user scheme file is listed as My Color Scheme, not under its file name.
    WriteScheme(CColorScheme::UserSchemeName(), 1, 2, 3);
    gApp.m_strColorScheme = QStringLiteral("KovaZora");
    CColorConfig* page = OpenSheet(WindowType::MarketWatch, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->SchemeList()->currentText(), QStringLiteral("KovaZora"));
    const QStringList names = Items(page->SchemeList());
    EXPECT_TRUE(names.contains(QStringLiteral("My Color Scheme")));
    EXPECT_FALSE(names.contains(CColorScheme::UserSchemeName()));
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(StoredScheme(), QStringLiteral("KovaZora"));
}

TEST_F(AppearancePage, SchemeListTakesThirtyFiles)
{
    // With Mine from SetUp the folder holds 31 files, yet the list stops at 30.
    for (int i = 0; i < 30; ++i)
        WriteScheme(QString::asprintf("S%02d", i), 1, 2, 3);
    CColorConfig* page = OpenSheet(WindowType::MarketWatch, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->SchemeList()->count(), 30);
}

TEST_F(AppearancePage, ChosenSchemeIsShownAndCancelTakesItBack)
{
    WriteScheme(QStringLiteral("Other"), 0x5000, 0x6000, 0x7000);
    CColorConfig* page = OpenSheet(WindowType::MarketWatch, 0);
    ASSERT_NE(page, nullptr);
    // Choosing a scheme applies it at once: gApp's name changes and the windows take the file's
    // colours, 0x7000 + 0x100 for message place 1.
    Choose(page->SchemeList(), QStringLiteral("Other"));
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("Other"));
    EXPECT_EQ(m_watch[0]->Colour(0), 0x5000u);
    EXPECT_EQ(m_msg[1]->Colour(0), 0x7100u);
    EXPECT_EQ(page->Swatch(), 0x5000u) << "the page shows the chosen scheme's colours";
    // Cancel restores the scheme name and the windows' colours from before the choice.
    m_sheet->CancelButton()->click();
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("Mine"));
    EXPECT_EQ(m_watch[0]->Colour(0), 0x100u);
    EXPECT_EQ(m_msg[1]->Colour(0), 0x400u);
}

TEST_F(AppearancePage, CancelPutsBackACurrentSchemeTheListDoesNotShow)
{
    // Thirty files listed before "Mine" in the folder's order: "Mine" is left out of the list.
    for (int i = 0; i < 30; ++i)
        WriteScheme(QString::asprintf("A%02d", i), 0x5000, 0x6000, 0x7000);
    CColorConfig* page = OpenSheet(WindowType::MarketWatch, 0);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->SchemeList()->findText(QStringLiteral("Mine")), -1);
    // A07 is one of the thirty listed files; Mine is still restored on cancel although the list
    // does not show it.
    Choose(page->SchemeList(), QStringLiteral("A07"));
    EXPECT_EQ(m_watch[0]->Colour(0), 0x5000u);
    page->OnCancel();
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("Mine"));
    EXPECT_EQ(m_watch[0]->Colour(0), 0x100u);
}

TEST_F(AppearancePage, UnreadableSchemeRevertsToTheOldChoice)
{
    // Choosing this empty file shows one load-failure box and puts both the name and the list back
    // to Mine.
    WriteBytes(File(QStringLiteral("Broken")), QByteArray());
    kz::MessageBoxRecorder boxes;
    CColorConfig* page = OpenSheet(WindowType::MarketWatch, 0);
    ASSERT_NE(page, nullptr);
    Choose(page->SchemeList(), QStringLiteral("Broken"));
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], QString::fromLatin1(CColorConfig::kLoadFailed));
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("Mine"));
    EXPECT_EQ(page->SchemeList()->currentText(), QStringLiteral("Mine"));
}

TEST_F(AppearancePage, SaveSchemeAsCopiesTheCurrentFile)
{
    // The save dialog is answered with Copy in the colour folder, and the fake records each
    // question it was asked.
    kztest::AnsweredFileDialogs files(Folder() + QStringLiteral("/Copy"));
    CColorConfig* page = OpenSheet(WindowType::MarketWatch, 0);
    ASSERT_NE(page, nullptr);
    page->SaveSchemeButton()->click();
    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_TRUE(files.asked[0].save);
    // The suggested path is the colour folder joined with Colour, and the filter names .ncf files.
    EXPECT_EQ(files.asked[0].suggested, Folder() + QStringLiteral("/Colour"));
    EXPECT_EQ(files.asked[0].filter, QStringLiteral("Colour Scheme File (*.ncf)"));
    EXPECT_EQ(ReadBytes(File(QStringLiteral("Copy"))), ReadBytes(File(QStringLiteral("Mine"))));
    EXPECT_TRUE(Items(page->SchemeList()).contains(QStringLiteral("Copy")));
    EXPECT_EQ(page->SchemeList()->currentText(), QStringLiteral("Mine")) << "the current scheme does not change";

    // Without a current scheme file there is nothing to copy.
    QFile::remove(File(QStringLiteral("Mine")));
    kz::MessageBoxRecorder boxes;
    page->SaveSchemeButton()->click();
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], QString::fromLatin1(CColorConfig::kCopyFailed));
}

class AppearanceThemes : public AppearancePage {
protected:
    // The theme folder sits beside the Colour folder under the data folder.
    QString ThemeFolder() const { return m_root.filePath("drive/KovaZoraData-DSK/Theme"); }
    void WriteTheme(const QString& path, const QString& name, u16 id)
    {
        // Each theme has an empty body, and the file carries Checksum of that body with a start
        // value of 0.
        const QByteArray body;
        WriteBytes(path, CThemeFile::Compose(name, id, CThemeFile::Checksum(body, 0), body));
    }
    CTheme m_theme;
};

TEST_F(AppearanceThemes, SaveThemeAsRefusesProtectedThemesAndAddsNewOnes)
{
    WriteTheme(ThemeFolder() + QStringLiteral("/Office.thm"), QStringLiteral("Office"), 5);
    WriteTheme(m_theme.GetUserThemeFolder() + QStringLiteral("/Evening.thm"), QStringLiteral("Evening"), 1001);
    QString answer;
    m_dialogs.themeName = [&](QString& name) {
        name = answer;
        return true;
    };
    CColorConfig* page = OpenSheet(WindowType::MarketWatch, 0);
    ASSERT_NE(page, nullptr);
    const QString shown = page->ThemeList()->currentText();

    kz::MessageBoxRecorder boxes;
    // Names are compared without case: office meets Office and is refused, and the box repeats the
    // name as typed.
    answer = QStringLiteral("office");
    page->SaveThemeButton()->click();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Cannot overwrite theme office"));
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Overwrite"));

    boxes.clear();
    // EVENING meets the user's Evening, so the page asks before overwriting, and the recorder
    // answers Yes.
    boxes.pushAnswer(IDYES);
    answer = QStringLiteral("EVENING");
    page->SaveThemeButton()->click();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Do you want to overwrite theme EVENING?"));
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Overwrite Theme"));

    boxes.clear();
    answer = QStringLiteral("Late Shift");
    // A new name is saved with no box into the user theme folder and listed, while the current
    // theme stays as it was.
    page->SaveThemeButton()->click();
    EXPECT_TRUE(boxes.boxes().empty());
    const QString path = m_theme.GetUserThemeFolder() + QStringLiteral("/Late Shift.thm");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(Items(page->ThemeList()).contains(QStringLiteral("Late Shift")));
    EXPECT_EQ(page->ThemeList()->currentText(), shown) << "a saved theme does not become current";
    EXPECT_TRUE(gApp.m_strCurrentTheme.isEmpty());
}

// A theme of a long name, changed since it was loaded: the list shows it with "(Modified)" whole.
TEST_F(AppearanceThemes, TheThemeListShowsALongThemeNameWhole)
{
    const QString name = QStringLiteral("Evening Desk With The Widest Contrast");
    WriteTheme(m_theme.GetUserThemeFolder() + QStringLiteral("/Evening.thm"), name, 1001);
    gApp.m_strCurrentTheme = name;
    // The checksum is set by hand rather than by loading the theme, and the long name is made
    // current so the list starts its entry with it.
    gApp.m_dwCurrentThemeChecksum = 1;
    CColorConfig* page = ShowSheetThenThePage();
    ASSERT_NE(page, nullptr);
    // The entry may carry more text after the name, so only its start is compared.
    ASSERT_TRUE(page->ThemeList()->currentText().startsWith(name)) << page->ThemeList()->currentText().toStdString();
    EXPECT_EQ(ChoiceCut(page->ThemeList()), "");
    m_sheet->hide();
}

TEST_F(AppearanceThemes, ChosenThemeIsLoadedOnceAndStoredAsDefault)
{
    WriteTheme(m_theme.GetUserThemeFolder() + QStringLiteral("/Evening.thm"), QStringLiteral("Evening"), 1001);
    CColorConfig* page = OpenSheet(WindowType::MarketWatch, 0);
    ASSERT_NE(page, nullptr);
    // Choosing only selects the theme; OnApply then makes it current, stores it as the default and
    // records it as applied.
    Choose(page->ThemeList(), QStringLiteral("Evening"));
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(gApp.m_strCurrentTheme, QStringLiteral("Evening"));
    QString stored;
    CAppRegistry(gApp).GetDefaultTheme(stored, 0);
    EXPECT_EQ(stored, QStringLiteral("Evening"));
    EXPECT_EQ(page->m_strAppliedTheme, QStringLiteral("Evening"));
    for (int i = 0; i < page->ThemeList()->count(); ++i)
        EXPECT_NE(page->ThemeList()->itemData(i).toInt(), -1) << "the (Modified) entry is gone";

    // Applying again with the same theme does not load it again.
    gApp.m_strCurrentTheme = QStringLiteral("Marker");
    // Marker, set just above, is a name no theme has, so loading Evening again would replace it;
    // an unchanged name shows there was no second load.
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(gApp.m_strCurrentTheme, QStringLiteral("Marker"));
}

} // namespace
