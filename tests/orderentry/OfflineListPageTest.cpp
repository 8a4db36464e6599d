// The offline order list page: loading shows one row per record with its error code, conversion
// leaves the list empty, and deleting keeps rows and records in the same order.
#include "OfflineOrderFixture.h"

#include "orderentry/COfflnOrdList.h"
#include "support/FakeServices.h"
#include "session/CAppSession.h"
#include "settings/UtilFolders.h"
#include "settings/KzPaths.h"

#include <QTemporaryDir>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

// Widgets are found by object name, which here is the numeric control id as text: labels by their
// id and the order table as "1104".
class OfflineListPageTest : public OfflineOrderFixture {
protected:
    static QString Text(QWidget& page, int id) { return page.findChild<QLabel*>(QString::number(id))->text(); }
    static QTableWidget* List(QWidget& page) { return page.findChild<QTableWidget*>(QStringLiteral("1104")); }
};

TEST_F(OfflineListPageTest, LoadShowsRowsAndCodesAndDeleteRenumbers)
{
    // Three basket lines: the good order, a side-2 copy priced 12.51, and a second order of 200;
    // the 12.51 price breaks the tick rule and becomes the one error.
    WriteFile("day.txt", std::string(kGoodLine) + "\n" + "2,IDZO,SL,1,12.51,100,P1,1,\n" + "1,IDZO,SL,1,12.50,200,P1,1,\n");
    kz::MessageBoxRecorder boxes;
    i32 count = 0;
    // The page loads converted files, so the basket is converted first and the file dialog then
    // answers with day_conv.txt.
    ASSERT_EQ(helper->ConvertOrderFile(Path("day.txt"), &count), 0);
    COfflnOrdList page(nullptr, std::move(helper));
    kztest::AnsweredFileDialogs files(QString::fromStdString(Path("day_conv.txt")));
    page.OnLoad();
    QTableWidget* list = List(page);
    ASSERT_EQ(list->rowCount(), 3);
    // The status label 1035 counts every loaded row, refused ones included.
    EXPECT_EQ(Text(page, 1035), QStringLiteral("3 order(s) loaded, Error in 1 order(s)"));
    EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("BORROW"));
    EXPECT_EQ(list->item(1, 0)->text(), QStringLiteral("LEND"));
    // Column 10 holds the error code, and is blank for a row that passed its checks.
    EXPECT_EQ(list->item(1, 10)->text(), QStringLiteral("528"));
    EXPECT_EQ(list->item(0, 10)->text(), QString());
    EXPECT_EQ(list->selectedRanges().size(), 1);

    // Selecting only row 1 makes it the row OnDelete removes, and label 1120 shows that row's
    // error text.
    list->clearSelection();
    list->selectRow(1);
    EXPECT_EQ(Text(page, 1120), QStringLiteral("Price not a multiple of tick size"));
    page.OnDelete();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(Text(page, 1035), QStringLiteral("Order deleted"));
    // Each row keeps its record index under Qt::UserRole; after index 1 is deleted the former
    // third row carries 1, matching its new place in Records().
    EXPECT_EQ(list->item(1, 0)->data(Qt::UserRole).toInt(), 1);
    ASSERT_EQ(page.Helper().Records().size(), 2u);
    EXPECT_EQ(page.Helper().Records()[1].Trimmed(OFF_LINE_ORDER_CM::kQuantity), "200");
}

TEST_F(OfflineListPageTest, GenerateConvertsAndOnlyTextFilesLoad)
{
    // A .csv basket may be generated from but, as below, not loaded.
    WriteFile("day.csv", std::string(kGoodLine) + "\n");
    COfflnOrdList page(nullptr, std::move(helper));
    kz::MessageBoxRecorder boxes;
    page.findChild<QLineEdit*>(QStringLiteral("1189"))->setText(QString::fromStdString(Path("day.csv")));
    page.OnGenerateFile();
    EXPECT_EQ(Text(page, 1035), QString());
    // 191 bytes is one converted record: 189 bytes of fields and CR LF.
    EXPECT_EQ(ReadFile("day_conv.txt").size(), 191u);
    // Generating only writes the converted file; it loads nothing into the list.
    EXPECT_EQ(List(page)->rowCount(), 0);
    EXPECT_FALSE(page.findChild<QPushButton*>(QStringLiteral("1105"))->isEnabled());

    kztest::AnsweredFileDialogs files(QString::fromStdString(Path("day.csv")));
    page.OnLoad();
    EXPECT_EQ(Text(page, 1035), QStringLiteral("Only .txt are allowed to upload."));
    page.findChild<QLineEdit*>(QStringLiteral("1189"))->setText(QString::fromStdString(Path("none.csv")));
    // A missing source file is reported in the status label.
    page.OnGenerateFile();
    EXPECT_EQ(Text(page, 1035), QStringLiteral("Error: Order file cannot be opened"));
}

// Load and Save offer "basket.txt" in the user's folder of the lending market.
TEST_F(OfflineListPageTest, LoadAndSaveOfferTheBasketInTheUsersFolder)
{
    QTemporaryDir dir;
    // Drive letter C is mapped to the temporary folder, so the user folder UtilFolders builds from
    // LogDrive "C" and user 4000 lies inside it.
    ASSERT_TRUE(kz::Paths::setDriveRoot(u'C', dir.path()));
    SetRecordField(gApp.m_Config[1].m_ConnectionSettings.LogDrive, QStringLiteral("C"));
    gApp.m_MarketUser[1].m_lUserId = 4000;
    QString folder;
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    // GetPath for market 1 and kind 3 gives the folder both dialogs must suggest.
    folders.GetPath(folder, 1, 3);
    ASSERT_FALSE(folder.isEmpty());
    COfflnOrdList page(nullptr, std::move(helper));
    // With no answer given the dialogs record what they were asked, one entry per dialog.
    kztest::AnsweredFileDialogs files;
    page.OnLoad();
    page.OnSave();
    ASSERT_EQ(files.asked.size(), 2u);
    for (const auto& q : files.asked) {
        EXPECT_TRUE(q.suggested.startsWith(folder)) << q.suggested.toStdString();
        EXPECT_TRUE(q.suggested.endsWith(QStringLiteral("/basket.txt"))) << q.suggested.toStdString();
    }
    // The config and user id are shared with later tests, so they are put back.
    SetRecordField(gApp.m_Config[1].m_ConnectionSettings.LogDrive, QString());
    gApp.m_MarketUser[1].m_lUserId = 0;
}
