// A trader recolours the market watch: after the logon the person opens the System
// Configuration from the market watch's context menu, which opens on the appearance page with
// that market watch chosen, picks its background colour, chooses a new colour and applies it; the market watch
// repaints in that colour and the scheme file and "ColorScheme" keep it.
#include "StoryWorld.h"

#include "config/CColorConfig.h"
#include "config/CSysConfiguration.h"
#include "config/colours/CColorScheme.h"
#include "controls/CGridCtrl.h"
#include "core/ColourRecords.h"
#include "core/WindowTypes.h"
#include "marketwatch/CMarketWatch.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>
#include <gtest/gtest.h>

namespace story::kzt_AppearanceStory {
namespace {

constexpr COLORREF kChosen = KzRgb(12, 34, 56);

} // namespace

TEST(AppearanceStory, MarketWatchBackgroundChosenOnTheAppearancePageIsPaintedAfterApply)
{
    StoryWorld world(testhost::DemoExchange::Options{}, kCMDealer.market);
    ASSERT_EQ(world.StartAtDesk(kCMDealer), "");
    CMarketWatch* watch = StoryWorld::FirstMarketWatch();
    ASSERT_NE(watch, nullptr);
    ASSERT_NE(watch->GetGrid()->GetBkColor(), kChosen);

    // The colour dialog answers as the person would pick the colour in it.
    struct PickedColour final : kz::ConfigDialogs {
        bool ChooseColour(COLORREF, COLORREF& chosen) override
        {
            ++dialogs;
            chosen = kChosen;
            return true;
        }
        bool AskThemeName(QString&) override { return false; }
        int dialogs = 0;
        kz::Installed<kz::ConfigDialogs> installed{this};
    } colours;
    const int& dialogs = colours.dialogs;
    bool sawPage = false;
    int chosenWindow = -1;
    QStringList windows;
    world.User().AddDialogHandler(QStringLiteral("System Configuration"), [&](QDialog* dialog) {
        auto* sheet = qobject_cast<CSysConfiguration*>(dialog);
        auto* page = sheet ? qobject_cast<CColorConfig*>(sheet->ColorPage()) : nullptr;
        if (!page || sheet->Tabs()->currentWidget() != page) {
            dialog->reject();
            return;
        }
        sawPage = true;
        for (int i = 0; i < page->WindowList()->count(); ++i)
            windows << page->WindowList()->itemText(i);
        // The calling market watch is chosen; the person picks its "BackGround" item.
        chosenWindow = page->WindowList()->currentData().toInt();
        page->ItemList()->setCurrentIndex(0);
        emit page->ItemList()->activated(0);
        QTest::mouseClick(page->ColourButton(), Qt::LeftButton);
        QTest::mouseClick(sheet->ApplyButton(), Qt::LeftButton);
        QTest::mouseClick(sheet->CancelButton(), Qt::LeftButton);
    });

    // "System Config&uration" of the market watch's context menu opens the sheet on the
    // appearance page with this market watch chosen.
    std::unique_ptr<QMenu> menu(watch->BuildContextMenu());
    QAction* entry = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().toInt() == CMarketWatch::kCmdSysConfig)
            entry = a;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("System Config&uration"));
    gApp.m_nSysConfigPage = 0;
    QTimer::singleShot(0, entry, [entry] { entry->trigger(); });
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return sawPage && !QApplication::activeModalWidget(); }, kStepMs))
        << world.Screen();
    EXPECT_EQ(chosenWindow, WindowType::MarketWatch) << windows.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs, 1) << windows.join(QLatin1Char('|')).toStdString();

    EXPECT_TRUE(ScriptedUser::WaitUntil([&] { return watch->GetGrid()->GetBkColor() == kChosen; }, kStepMs))
        << "background " << std::hex << watch->GetGrid()->GetBkColor();
    COLORREF block = 0;
    std::memcpy(&block, watch->ColourBlock(), 4);
    EXPECT_EQ(block, kChosen);

    // The scheme file and the user's "ColorScheme" keep the colour for the next session.
    const QString scheme = gApp.m_strColorScheme;
    CAppRegistry(gApp).ReadColorScheme(0);
    EXPECT_EQ(gApp.m_strColorScheme, scheme);
    QFile file(CColorScheme::SchemeFile(CColorScheme::ColourFolder(), scheme));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray bytes = file.readAll();
    const char chosen[4] = {12, 34, 56, 0};
    EXPECT_TRUE(bytes.contains(QByteArray(chosen, 4)));
}

} // namespace story::kzt_AppearanceStory
