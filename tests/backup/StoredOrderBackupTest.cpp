// The online backup of orders and trades that the terminal's own order-and-trade processing
// stored, driven through the dialog with clicks as a user does.
#include "StoredOrdersFixture.h"

#include "backup/COnlineBackUp.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace kztest {
namespace {

class StoredOrderBackupTest : public StoredOrdersFixture {
protected:
    void SetUp() override
    {
        StoredOrdersFixture::SetUp();
        dialog = std::make_unique<COnlineBackUp>();
        dialog->m_pFolder->setText(folder.path());
    }
    void TearDown() override
    {
        dialog.reset();
        StoredOrdersFixture::TearDown();
    }
    // A borrow order partly traded (40 of 100) and a lend order fully traded.
    void StoreBorrowAndLend()
    {
        EnterConfirmAndTrade(1, 1001, "10:15:30", "100", "12.50", 901, 40);
        EnterConfirmAndTrade(2, 1002, "10:17:05", "50", "12.75", 902, 50);
    }
    QByteArray File(const char* name) const
    {
        QFile f(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool Exists(const char* name) const { return QFile::exists(QDir(folder.path()).filePath(QString::fromLatin1(name))); }

    std::unique_ptr<COnlineBackUp> dialog;
};

// The lines of the stored orders and trades of StoreBorrowAndLend, as the files hold them.
const QByteArray kBorrowOrder =
    "            1001,3 ,ZDEMO00001,SL,28JAN2027,Zenith Demo Mills Ltd    ,50 ,1 ,1 ,202  ,7  ,1,0        ,"
    "0        ,60       ,100      ,0        ,0,40       ,    12.50,ZB001,0,Nil                 ,0,1,C001      ,"
    "ZB001       ,N,0   ,0 ,15 DEC 2026 10:15:30,90.00-110.00     ,Nil                      ,"
    "15 DEC 2026 10:15:30,Nil  \r\n";
const QByteArray kLendOrder =
    "            1002,4 ,ZDEMO00001,SL,28JAN2027,Zenith Demo Mills Ltd    ,50 ,1 ,1 ,202  ,7  ,2,0        ,"
    "0        ,0        ,50       ,0        ,0,50       ,    12.75,ZB001,0,Nil                 ,0,1,C001      ,"
    "ZB001       ,N,0   ,0 ,15 DEC 2026 10:17:05,90.00-110.00     ,Nil                      ,"
    "15 DEC 2026 10:17:05,Nil  \r\n";
const QByteArray kBorrowTrade =
    "901             ,11,ZDEMO00001,SL,28JAN2027 ,Zenith Demo Mills Ltd    ,50 ,1 ,1 ,202  ,7  ,1,40       ,"
    "       12.50,1,C001      ,ZB001       ,N,0   ,0 ,15 DEC 2026 10:16:30,15 DEC 2026 10:16:30,            1001,"
    "Nil  ,15 DEC 2026 10:15:30,\r\n";
const QByteArray kLendTrade =
    "902             ,11,ZDEMO00001,SL,28JAN2027 ,Zenith Demo Mills Ltd    ,50 ,1 ,1 ,202  ,7  ,2,50       ,"
    "       12.75,1,C001      ,ZB001       ,N,0   ,0 ,15 DEC 2026 10:18:05,15 DEC 2026 10:18:05,            1002,"
    "Nil  ,15 DEC 2026 10:17:05,\r\n";

TEST_F(StoredOrderBackupTest, TheAllBoxesWriteTheirSidesOrdersAndTrades)
{
    StoreBorrowAndLend();
    struct Case {
        const char* what;
        bool allBorrow, allLend;
        QByteArray orders, trades;
    };
    const Case cases[] = {
        {"All Borrow", true, false, kBorrowOrder, kBorrowTrade},
        {"All Lend", false, true, kLendOrder, kLendTrade},
        {"both", true, true, kBorrowOrder + kLendOrder, kBorrowTrade + kLendTrade},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = QDir(folder.path()).filePath(QString::number(++n));
        ASSERT_TRUE(QDir().mkpath(target));
        COnlineBackUp d;
        d.m_pFolder->setText(target);
        if (c.allBorrow)
            d.m_pAllBorrow->click();
        if (c.allLend)
            d.m_pAllLend->click();
        d.m_pOK->click();
        EXPECT_EQ(d.StatusText(), QStringLiteral("Last Backup taken at 10:30"));
        EXPECT_EQ(boxes.texts(), std::vector<QString>{});
        QFile orders(QDir(target).filePath(QStringLiteral("ORDERZORA.TXT")));
        QFile trades(QDir(target).filePath(QStringLiteral("TRADEZORA.TXT")));
        ASSERT_TRUE(orders.open(QIODevice::ReadOnly));
        ASSERT_TRUE(trades.open(QIODevice::ReadOnly));
        EXPECT_EQ(orders.readAll(), c.orders);
        EXPECT_EQ(trades.readAll(), c.trades);
    }
}

// A manager (2002) signed on for dealer 202: every line names the dealer, whose orders and
// trades these are, not the manager who typed the logon.
TEST_F(StoredOrderBackupTest, AManagerSignedOnForADealerWritesTheDealersId)
{
    StoreBorrowAndLend();
    CMarketSession& s = gApp.m_MarketSession[1];
    s.m_lUserId = 2002;
    s.m_lSignOnUserId = 202;
    s.m_nManagerType = 2;
    s.m_bDealerSignOn = 1;
    COnlineBackUp d;
    d.m_pFolder->setText(folder.path());
    d.m_pAllBorrow->click();
    d.m_pAllLend->click();
    d.m_pOK->click();
    EXPECT_EQ(d.StatusText(), QStringLiteral("Last Backup taken at 10:30"));
    EXPECT_EQ(File("ORDERZORA.TXT"), kBorrowOrder + kLendOrder);
    EXPECT_EQ(File("TRADEZORA.TXT"), kBorrowTrade + kLendTrade);
}

TEST_F(StoredOrderBackupTest, NothingOnTheChosenSideWritesNoFile)
{
    EnterConfirmAndTrade(1, 1001, "10:15:30", "100", "12.50", 901, 40);
    dialog->m_pAllLend->click();
    dialog->m_pOK->click();
    EXPECT_EQ(boxes.texts(), std::vector<QString>{QStringLiteral("No Order and Trade satisfies given parameters. Not creating backup.")});
    EXPECT_FALSE(Exists("ORDERZORA.TXT"));
    EXPECT_FALSE(Exists("TRADEZORA.TXT"));
}

TEST_F(StoredOrderBackupTest, AnOrderWithoutTradeWritesTheOrderFileAlone)
{
    EnterConfirmAndTrade(1, 1001, "10:15:30", "100", "12.50", 0, 0);
    dialog->m_pAllBorrow->click();
    dialog->m_pOK->click();
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("Last Backup taken at 10:30"));
    EXPECT_EQ(boxes.texts(), std::vector<QString>{QStringLiteral("No Trade satisfies given parameters. Not creating backup for trades.")});
    EXPECT_TRUE(File("ORDERZORA.TXT").startsWith("            1001,1 ,ZDEMO00001,SL,28JAN2027,"));
    EXPECT_EQ(File("ORDERZORA.TXT").count('\n'), 1);
    EXPECT_FALSE(Exists("TRADEZORA.TXT"));
}

// The morning after, before the dialog's start time of 09:00: the all-choices lock the window and
// ignore it, so it does not refuse them; without them it still does.
TEST_F(StoredOrderBackupTest, TheAllBoxesRunBeforeTheStartTime)
{
    StoreBorrowAndLend();
    SetNow("08:40:10", "16DEC2026");
    COnlineBackUp d;
    d.m_pFolder->setText(folder.path());
    d.m_pCategories->setCurrentRow(1);
    d.m_pCategoryCheck->click();
    d.m_pBorrow->click();
    d.m_pOK->click();
    EXPECT_EQ(d.StatusText(), QStringLiteral("Start Date and Time must be Less than Current Date and Time"));
    EXPECT_FALSE(Exists("ORDERZORA.TXT"));

    d.m_pAllBorrow->click();
    d.m_pOK->click();
    EXPECT_EQ(d.StatusText(), QStringLiteral("Last Backup taken at 08:40"));
    EXPECT_EQ(File("ORDERZORA.TXT"), kBorrowOrder);
    EXPECT_EQ(File("TRADEZORA.TXT"), kBorrowTrade);
}

// The lending market lists securities whose symbol and series the capital market lists too;
// the stored order and trade are found as the lending market's all the same.
TEST_F(StoredOrderBackupTest, ASymbolListedOnBothMarketsIsBackedUp)
{
    ListOnTheCapitalMarketFirst();
    StoreBorrowAndLend();
    dialog->m_pAllBorrow->click();
    dialog->m_pOK->click();
    EXPECT_EQ(boxes.texts(), std::vector<QString>{});
    EXPECT_EQ(File("ORDERZORA.TXT"), kBorrowOrder);
    EXPECT_EQ(File("TRADEZORA.TXT"), kBorrowTrade);
}

// A security that has left the security master still leaves its orders and trades in the
// backup, without its name and price range.
TEST_F(StoredOrderBackupTest, ASecurityGoneFromTheMasterKeepsItsLines)
{
    StoreBorrowAndLend();
    ldb_security_info security{};
    ASSERT_EQ(db.GetSecurityInfo(150001, &security), 0);
    ASSERT_EQ(db.UpdtSecInLDB(security, 1), 0);
    dialog->m_pAllBorrow->click();
    dialog->m_pOK->click();
    QByteArray order = kBorrowOrder;
    order.replace("Zenith Demo Mills Ltd    ", QByteArray(25, ' ')).replace("90.00-110.00     ", QByteArray(17, ' '));
    QByteArray trade = kBorrowTrade;
    trade.replace("Zenith Demo Mills Ltd    ", QByteArray(25, ' '));
    EXPECT_EQ(File("ORDERZORA.TXT"), order);
    EXPECT_EQ(File("TRADEZORA.TXT"), trade);
}

} // namespace
} // namespace kztest
