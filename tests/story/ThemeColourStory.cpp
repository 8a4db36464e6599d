// A trader's look and layout across sessions. The first logon of a new user finds neither themes
// nor colour schemes: it writes the standard theme and the user's own scheme. The person then
// gives the market watch a colour of their own in that scheme, moves and resizes the market
// watch, logs off and on again: the market watch comes back where it was, painted in that colour.
#include "SignOffSteps.h"
#include "StoryWorld.h"

#include "controls/CGridCtrl.h"
#include "core/ColourRecords.h"
#include "core/WindowTypes.h"
#include "depth/CMBO.h"
#include "logon/CLogon.h"
#include "logon/CSignOff.h"
#include "marketwatch/CMarketWatch.h"
#include "session/CAppSession.h"
#include "shell/CKOVAMain.h"
#include "shell/CMDIChild.h"
#include "controls/CGEdit.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>

namespace story::kzt_ThemeColourStory {
namespace {

// Every file of that name below the run's folder.
QStringList FindFiles(const QString& root, const QString& name)
{
    QStringList found;
    QDirIterator it(root, {name}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Gives the first market watch's record of a scheme file the background `back`; appends such a
// record when the file has none. False when the file is not a sequence of whole records.
bool SetWatchBackground(const QString& path, COLORREF back)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    bool found = false;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8)
            return false;
        const u32 kind = qFromLittleEndian<u32>(bytes.constData() + at);
        const i32 index = qFromLittleEndian<i32>(bytes.constData() + at + 4);
        if (kind > 67 || bytes.size() - at - 8 < qsizetype(ColourRecordBytes(int(kind))))
            return false;
        if (kind == WindowType::MarketWatch && (index == 1 || index == -1)) {
            qToLittleEndian<u32>(back, bytes.data() + at + 8);
            found = true;
        }
        at += 8 + qsizetype(ColourRecordBytes(int(kind)));
    }
    if (!found) {
        COLOR_MKTWATCH record{};
        record.clrBack = back;
        record.clrText = KzRgb(255, 255, 255);
        char head[8];
        qToLittleEndian<u32>(WindowType::MarketWatch, head);
        qToLittleEndian<u32>(1, head + 4);
        bytes.append(head, 8).append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

int CountColour(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF);
    return n;
}

} // namespace

TEST(ThemeColourStory, TheStandardThemeAndOwnSchemeAreMadeThenColourAndLayoutComeBackAtTheNextLogon)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAnswering(), "");
    ASSERT_TRUE(FindFiles(world.Folder(), QStringLiteral("*.thm")).isEmpty());
    ASSERT_TRUE(FindFiles(world.Folder(), QStringLiteral("*.ncf")).isEmpty());

    // First logon: nothing to apply, so both are made.
    ASSERT_EQ(world.LogOnToDesk(kCMDealer), "");
    EXPECT_EQ(FindFiles(world.Folder(), QStringLiteral("KovaZora Standard.thm")).size(), 1);
    const QStringList schemes = FindFiles(world.Folder(), QStringLiteral("Color_1001_CM.ncf"));
    ASSERT_EQ(schemes.size(), 1) << FindFiles(world.Folder(), QStringLiteral("*.ncf")).join(u' ').toStdString();
    EXPECT_EQ(gApp.m_strColorScheme, QStringLiteral("Color_1001_CM"));

    // The person moves and resizes the market watch.
    CMDIChild* frame = StoryWorld::FirstMarketWatch()->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    const QRect placed(frame->x() + 37, frame->y() + 23, frame->width() - 41, frame->height() - 29);
    frame->setGeometry(placed);
    ASSERT_EQ(frame->geometry(), placed);

    world.User().SetReadingMs(60000);
    const bool loggedOff = LogOffThroughTheSignOffBar(kStepMs);
    world.User().SetReadingMs(400);
    ASSERT_TRUE(loggedOff) << world.Screen();

    // Between the sessions the user's scheme gets a market watch background of its own.
    const COLORREF back = KzRgb(12, 34, 210);
    ASSERT_TRUE(SetWatchBackground(schemes[0], back));

    if (CGEdit* user = StoryWorld::LogonWindow()->Edit(CLogon::kUserId)) {
        StoryWorld::LogonWindow()->activateWindow();
        QTest::mouseClick(user, Qt::LeftButton);
    }
    ASSERT_EQ(world.LogOnToDesk(kCMDealer), "");
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();

    // The layout comes back from the theme the log-off saved.
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetParentFrame() && watch->GetParentFrame()->geometry() == placed; },
                                        30000))
        << "frame at " << watch->GetParentFrame()->geometry().x() << "," << watch->GetParentFrame()->geometry().y() << " "
        << watch->GetParentFrame()->geometry().width() << "x" << watch->GetParentFrame()->geometry().height() << ", theme "
        << gApp.m_strCurrentTheme.toStdString();

    // The market watch is painted in the scheme's background.
    const QColor expected(int(back & 0xFF), int((back >> 8) & 0xFF), int((back >> 16) & 0xFF));
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return watch->m_Colours[CMarketWatch::Background] == back; }, kStepMs))
        << std::hex << watch->m_Colours[CMarketWatch::Background];
    const QImage picture = watch->GetGrid()->viewport()->grab().toImage();
    EXPECT_GT(CountColour(picture, expected), picture.width() * picture.height() / 4)
        << "pixel at the bottom right " << std::hex << picture.pixel(picture.width() - 3, picture.height() - 3);
    // A new market-by-order window starts from the session's colours of its kind, which the
    // scheme keeps.
    auto* mboDefaults = static_cast<COLOR_MBO*>(gApp.m_DefaultColours.Record(WindowType::MBO));
    ASSERT_NE(mboDefaults, nullptr);
    mboDefaults->clrBack = KzRgb(1, 99, 7);
    {
        CMBO mbo;
        EXPECT_EQ(mbo.Colours().clrBack, KzRgb(1, 99, 7));
    }

    // The sign-off bar is the one modal window without a title; no message box was unexpected.
    for (const QString& text : world.User().Unexpected())
        EXPECT_TRUE(text.isEmpty()) << world.User().Transcript().toStdString();
}

} // namespace story::kzt_ThemeColourStory
