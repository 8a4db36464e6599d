// The day's reports through the real program: at the logon window a user fills in the form and
// presses Alt+R ("&Report"); the demo exchange answers the report request with the market index
// report and the user's open orders, order log and trades done today reports. The download status
// dialog follows the download, the print choice is settled at the trailer of every report (from
// the saved settings, or by asking), and the report files lie in the market's report folder under
// their names: day, month, user id, level letter and report letters, and the stored copies' keys.
#include "StoryWorld.h"

#include "core/UtilTime.h"
#include "core/WindowTypes.h"
#include "logon/CLogon.h"
#include "reports/CReportWnd.h"
#include "session/CAppSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace story::kzt_rep_story {
namespace {

CReportWnd* ReportWindow()
{
    return StoryWorld::TaskWindow<CReportWnd>(WindowType::ReportWnd);
}

QAbstractButton* Button(QDialog* dialog, const QString& text)
{
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(RepStory, AUserAsksForTheDaysReportsAndTheirFilesAppearWithThePrintChoiceAskedAtEachTrailer)
{
    testhost::DemoExchange::Options options;
    StoryWorld world(options, 1);
    ASSERT_TRUE(world.Start()) << world.Error().toStdString();
    ScriptedUser& user = world.User();

    // The print choice: the person reads the question and answers "&No", saving nothing.
    QStringList questions;
    user.AddDialogHandler(QStringLiteral("Report Printing Option"), [&questions](QDialog* dialog) {
        QString question;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Do you want")))
                question = label->text();
        questions << question;
        if (QAbstractButton* no = Button(dialog, QStringLiteral("&No")))
            no->click();
    });
    // The download status dialog stays until the person closes it at the end.
    QPointer<QDialog> status;
    user.AddDialogHandler(QStringLiteral("Reports Download Status"), [&status](QDialog* dialog) { status = dialog; });

    ASSERT_TRUE(ScriptedUser::WaitUntil([] { return StoryWorld::LogonWindowReady(); }, kStepMs)) << world.Screen();
    user.Type(QStringLiteral("1001"));
    user.Press(Qt::Key_Tab);
    user.Type(QStringLiteral("DEMO1"));
    user.Press(Qt::Key_Tab);
    user.Type(QStringLiteral("Demo@123"));
    user.Press(Qt::Key_R, Qt::AltModifier);

    CReportWnd* reports = ReportWindow();
    ASSERT_NE(reports, nullptr) << "the hidden report window is up";
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return world.Exchange().Reports().RequestsSeen() == 1; }, kStepMs))
        << "the exchange got the report request\n" << world.Screen();
    // The choice is settled at the trailer of the index report and of each interactive one: the
    // broadcast class from the settings the program keeps for the user "0" (no market is logged
    // on), which hold "do not print", so no question; the interactive class for the report's user,
    // who has no saved answer, so the question comes once the download has been written.
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return !questions.isEmpty() && !reports->DownloadInProgress(1); }, kStepMs))
        << world.Screen();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Do you want to print Interactive Reports ?")});

    // The files: day and month of the reports, the user id in four digits, D for a dealer's
    // reports, the report letters; the stored copies under the user's keys.
    const CReport& engine = reports->Engine(1);
    uint16_t year = 0, date[3] = {}, time[4] = {};
    UtilTime::SplitHostTime(engine.ReportTime(), &year, date, time);
    const QString day = QString::asprintf("%02d%02d", date[2], date[1]);
    const QDir folder(engine.GetReportFolder());
    EXPECT_TRUE(folder.absolutePath().endsWith(QStringLiteral("KovaZoraData-DSK/ZoraReports"))) << folder.absolutePath().toStdString();
    for (const QString& name : {day + "1001.DOO", day + "1001.DOD", day + "1001.NOD", day + "1001.DOL", day + "1001.DLD",
                                day + "1001.NLD", day + "1001.DTD", day + "1001.DTT", day + "1001.NTT", day + "0000.DIN",
                                day + "0000.DID", QStringLiteral("TRPT01001.A01"), QStringLiteral("TRPT01001.A02"),
                                QStringLiteral("TRPT01001.A03"), QStringLiteral("TRPT00000.A05"), QStringLiteral("TRPT01001.RRQ")})
        EXPECT_TRUE(QFile::exists(folder.filePath(name))) << name.toStdString() << " in " << folder.entryList().join(' ').toStdString();
    QFile orders(folder.filePath(day + "1001.DOO"));
    ASSERT_TRUE(orders.open(QIODevice::ReadOnly));
    const QByteArray text = orders.readAll();
    EXPECT_TRUE(text.contains("OPEN ORDERS REPORT"));
    EXPECT_TRUE(text.contains("USER ID:    1001 DEALER"));
    EXPECT_TRUE(text.contains("******   END OF OPEN ORDER  REPORT ******"));
    // Not printed, but spooled beside the report as the print road leaves them.
    for (const char* spool : {"1001.pr1", "1001.pr2", "1001.pr3"})
        EXPECT_TRUE(QFile::exists(folder.filePath(day + spool))) << spool;
    for (const char* copy : {"Trpt1001.A01", "Trpt1001.A02", "Trpt1001.A03"})
        EXPECT_TRUE(QFile::exists(folder.filePath(copy))) << copy;

    // The status dialog ticked the three reports; its OK gives the logon window its message.
    ASSERT_TRUE(status) << world.Screen();
    EXPECT_TRUE(status->isModal());
    int ticked = 0;
    for (QAbstractButton* box : status->findChildren<QAbstractButton*>())
        ticked += box->isCheckable() && box->isChecked() ? 1 : 0;
    EXPECT_EQ(ticked, 3);
    QAbstractButton* ok = Button(status, QStringLiteral("OK"));
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return ok->isEnabled(); }, kStepMs));
    ok->click();
    ASSERT_TRUE(ScriptedUser::WaitUntil(
        [] {
            CLogon* logon = StoryWorld::LogonWindow();
            return logon && logon->GetStatusText() == QStringLiteral("Reports downloaded successfully.");
        },
        kStepMs))
        << world.Screen();
    EXPECT_TRUE(user.Unexpected().empty()) << user.Transcript().toStdString();
}

} // namespace story::kzt_rep_story
