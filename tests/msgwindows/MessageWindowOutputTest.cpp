/*
 * Tests the message window's export to a file, its printing and its context menu against recorded
 * printing and file-dialog services. The fixture registers a raised window, and the file dialog
 * answers a path inside the temporary store. Send pushes numbered lines of market 0, Exported
 * reads the chosen file back, and Find walks a menu by action texts. Each test sends lines first
 * and then drives the window through OnMenuCommand or BuildContextMenu.
 */
#include "MsgWindowsFixture.h"

#include "core/WindowTypes.h"
#include "msgwindows/CMessageOutput.h"
#include "msgwindows/CMessageWindow.h"
#include "support/FakeServices.h"

#include <QDir>
#include <QFile>
#include <QMenu>

#include <memory>
#include <string>

namespace kztest {
namespace {

class MessageWindowOutputTest : public MsgWindowsFixture {
protected:
    // Held by pointer so one test can destroy it partway through and take printing away.
    std::unique_ptr<RecordedPrinting> printer = std::make_unique<RecordedPrinting>();
    AnsweredFileDialogs files;
    QString chosen;
    CMessageWindow wnd;

    void SetUp() override
    {
        MsgWindowsFixture::SetUp();
        gApp.m_bMsgDownloadInProgress = 0;
        wnd.CreateEndpoint(QStringLiteral("MessageWindow"));
        ASSERT_GE(gApp.RegisterWindow(WindowType::MessageWindow, &wnd), 0);
        wnd.resize(400, CMessageWindow::kRaisedHeight);
        chosen = QDir(store.path()).filePath(QStringLiteral("out.txt"));
        // Whatever this answer holds is the path the fake dialog returns. An empty answer stands
        // for a cancelled dialog.
        files.answer = chosen;
    }
    void TearDown() override
    {
        gApp.RemoveRegisteredWindow(WindowType::MessageWindow, &wnd);
        wnd.DestroyWindow();
        MsgWindowsFixture::TearDown();
    }
    void Send(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string text = "line " + std::to_string(i) + "\n";
            // WPARAM 1 means one line with market 0 in the high bits.
            wnd.SendMessage(WM_MESSAGE_LINE, 1, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
    QByteArray Exported() const
    {
        QFile f(chosen);
        // Gives an empty array when the file cannot be opened, so a missing file never equals
        // expected content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Splits the path on '/' and matches each part exactly, '&' mnemonics included. The last
    // action in a menu with that text wins. It returns null when no action matches.
    static QAction* Find(QMenu* menu, const QString& path)
    {
        const QStringList parts = path.split(QLatin1Char('/'));
        QMenu* current = menu;
        for (int i = 0; i < parts.size(); ++i) {
            QAction* found = nullptr;
            for (QAction* a : current->actions())
                if (a->text() == parts[i])
                    found = a;
            if (!found || i + 1 == parts.size())
                return found;
            current = found->menu();
        }
        return nullptr;
    }
};

TEST_F(MessageWindowOutputTest, ExportAndPrintTakeTheShownLinesOldestFirst)
{
    Send(5);
    wnd.OnMenuCommand(CMessageWindow::ExportFull);
    EXPECT_EQ(Exported(), QByteArray("line 0\nline 1\nline 2\nline 3\nline 4\n"));
    wnd.OnMenuCommand(CMessageWindow::PrintFull);
    ASSERT_EQ(printer->printed.size(), 1u);
    // The print job starts with a header line, an end-of-header line and a blank line, followed by
    // the lines oldest first.
    EXPECT_EQ(printer->printed[0], (QStringList{"Message Header", "End Of Message", "", "line 0", "line 1", "line 2", "line 3",
                                                "line 4"}));
}

TEST_F(MessageWindowOutputTest, ASelectionOverEmptyRowsTakesOnlyItsLines)
{
    // At the raised height there are twelve rows, 0 to 11. Rows 5 to 10 therefore take in empty
    // rows 5 to 8 and the first two lines.
    Send(3); // rows 9 to 11
    wnd.SelectRows(5, 10);
    EXPECT_EQ(wnd.SelectedLines(), (QStringList{"line 0", "line 1"}));
    wnd.OnMenuCommand(CMessageWindow::ExportSelection);
    EXPECT_EQ(Exported(), QByteArray("line 0\nline 1\n"));
    wnd.SelectRows(0, 4);
    // The earlier export's file is removed first, so its absence afterwards shows nothing was
    // written for rows 0 to 4, which are all empty.
    QFile::remove(chosen);
    wnd.OnMenuCommand(CMessageWindow::ExportSelection);
    EXPECT_FALSE(QFile::exists(chosen)) << "a selection of empty rows exports nothing";
}

TEST_F(MessageWindowOutputTest, AnExportFileThatDoesNotOpenIsReported)
{
    Send(1);
    // The subfolder "missing" does not exist, so opening the file fails and exactly one message
    // box is recorded.
    chosen = QDir(store.path()).filePath(QStringLiteral("missing/out.txt"));
    files.answer = chosen;
    wnd.OnMenuCommand(CMessageWindow::ExportFull);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("ERROR ! File Could not be opened for Saving Messages "));
    // A cancelled dialog does nothing.
    files.answer.clear();
    wnd.OnMenuCommand(CMessageWindow::ExportFull);
    EXPECT_EQ(boxes.texts().size(), 1u);
}

TEST_F(MessageWindowOutputTest, TheMenuGreysWhatCannotRun)
{
    Send(2);
    std::unique_ptr<QMenu> menu(wnd.BuildContextMenu());
    // Nothing is selected yet, so only Export/Selection is greyed out.
    EXPECT_FALSE(Find(menu.get(), "&Export/&Selection")->isEnabled());
    EXPECT_TRUE(Find(menu.get(), "&Export/&Full")->isEnabled());
    EXPECT_TRUE(Find(menu.get(), "&Print")->isEnabled());
    ASSERT_NE(Find(menu.get(), "&Filter"), nullptr);
    ASSERT_NE(Find(menu.get(), "System &Configuration"), nullptr);

    wnd.SelectRows(11, 11);
    // Marks the print view as busy, which greys Print even though a selection now enables
    // Copy/Selection.
    printer->available = false;
    menu.reset(wnd.BuildContextMenu());
    EXPECT_TRUE(Find(menu.get(), "&Copy/&Selection")->isEnabled());
    EXPECT_FALSE(Find(menu.get(), "&Print")->isEnabled()) << "the print view is busy";

    // Without the frame's print view printing is not available.
    printer.reset();
    menu.reset(wnd.BuildContextMenu());
    EXPECT_FALSE(Find(menu.get(), "&Print")->isEnabled());
    // This recorder is created after the menu command could find a print view, and it is marked
    // busy. Its empty log confirms the command printed nothing to it.
    RecordedPrinting busy;
    busy.available = false;
    wnd.OnMenuCommand(CMessageWindow::PrintFull);
    EXPECT_TRUE(busy.printed.empty()) << "nothing goes to a busy print view";
}

} // namespace
} // namespace kztest
