/*
 * Tests COnLineFilter and its dialog: how the stored flag strings for each market and window
 * decide which message groups a window shows, how applying one window's choice makes the other
 * window its inverse, saving and reloading, extra groups added up to a bound, and how the dialog
 * keeps SYS with the first window. MsgWindowsFixture's Store and Stored write and read the string
 * for a market and window kind, and boxes collects message box texts.
 */
#include "MsgWindowsFixture.h"

#include "hostmsg/COnLineFilter.h"
#include "msgwindows/COnLineFilterDlg.h"

#include <QListWidget>

#include <cstring>

namespace kztest {
namespace {

// A record with only its category set; the filter decides by group alone.
MESSAGE_LINE_RECORD Line(const char* group)
{
    MESSAGE_LINE_RECORD r{};
    std::strncpy(r.category, group, sizeof(r.category));
    return r;
}

// Pads the prefix with '0' to 100 characters. Position i stands for the market's group i, so
// "00001" picks ORD for CM and TRD for ZORA.
QString Flags(const char* start)
{
    QString text = QString::fromLatin1(start);
    return text + QString(100 - text.size(), QLatin1Char('0'));
}

using OnLineFilterTest = MsgWindowsFixture;

TEST_F(OnLineFilterTest, StoredTextsDecideTheGroupsOfTheirMarket)
{
    struct Case {
        const char* what;
        int market;
        int kind;
        QString text;
        const char* group;
        bool shown;
        bool tampered;
    };
    // A string of 99 characters counts as tampered. CM reads only its first 8 characters and ZORA
    // its first 12, so a stray 'x' matters only inside that range. An empty string lets the first
    // window take every group and the second none. SYS stays with the first window, and a group in
    // neither table is never shown.
    const Case cases[] = {
        {"fifth flag is ORD of CM", 0, 1, Flags("00001"), "ORD", true, false},
        {"other CM groups stay out", 0, 1, Flags("00001"), "TRD", false, false},
        {"ZORA index 4 is TRD", 1, 1, Flags("00001"), "TRD", true, false},
        {"99 characters", 0, 1, Flags("00001").left(99), "ORD", false, true},
        {"ninth character of CM is not read", 0, 1, Flags("00001000x"), "ORD", true, false},
        {"twelfth character of ZORA is read", 1, 1, Flags("00001000000x"), "TRD", false, true},
        {"tampered first window loses its groups too", 0, 0, QStringLiteral("1x"), "ORD", false, true},
        {"SYS never in the second window", 0, 1, Flags("1"), "SYS", false, false},
        {"SYS always in the first window", 0, 0, Flags("0"), "SYS", true, false},
        {"fresh user: the first window takes all", 0, 0, QString(), "OTH", true, false},
        {"fresh user: the second window takes none", 1, 1, QString(), "OTH", false, false},
        {"a group in neither table", 0, 0, QString(), "NCC", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        Store(c.market, c.kind, c.text);
        COnLineFilter filter(c.kind);
        const MESSAGE_LINE_RECORD line = Line(c.group);
        EXPECT_EQ(filter.IsLineShown(&line, c.market) != 0, c.shown);
        EXPECT_EQ(boxes.texts().size(), c.tampered ? 1u : 0u);
        if (c.tampered && !boxes.texts().empty()) {
            EXPECT_EQ(boxes.texts()[0], QStringLiteral("Registry Filter String Is Tampered . Initialising The String "));
        }
        // The tampered string is left as stored.
        if (c.tampered)
            EXPECT_EQ(Stored(c.market, c.kind), c.text) << "nothing is written back";
        // Clears the string so the next case starts as a fresh user.
        Store(c.market, c.kind, QString());
    }
}

TEST_F(OnLineFilterTest, ApplyingOneFilterMakesTheOtherItsInverse)
{
    COnLineFilter first(0);
    COnLineFilter second(1);
    // The second window gets ORD but not SYS, and the first gets everything else, SYS included.
    second.ApplySelection(COnLineFilter::kAllMarkets, {"ORD", "SYS"}, &first);
    for (int market = 0; market < 2; ++market) {
        SCOPED_TRACE(market);
        for (const char* g : {"ORD", "TRD", "OTH", "SYS"}) {
            const MESSAGE_LINE_RECORD line = Line(g);
            const bool ord = std::strcmp(g, "ORD") == 0;
            EXPECT_EQ(second.IsLineShown(&line, market) != 0, ord) << g;
            EXPECT_EQ(first.IsLineShown(&line, market) != 0, !ord) << g;
        }
    }
    // Nothing chosen for one market: its lines without group stay in the first window.
    second.ApplySelection(0, {}, &first);
    const MESSAGE_LINE_RECORD none = Line("");
    EXPECT_FALSE(second.IsLineShown(&none, 0));
    EXPECT_TRUE(first.IsLineShown(&none, 0));
    const MESSAGE_LINE_RECORD ord = Line("ORD");
    EXPECT_FALSE(second.IsLineShown(&ord, 0));
    EXPECT_TRUE(second.IsLineShown(&ord, 1)) << "the other market keeps its choice";
}

TEST_F(OnLineFilterTest, SavedFiltersLoadAgainForTheUser)
{
    COnLineFilter first(0);
    COnLineFilter second(1);
    second.ApplySelection(1, {"TRD", "PRT"}, &first);
    second.SaveFilterSettings(0, &first);
    // ZORA's second string has TRD (4) and PRT (11). The first is its inverse over ZORA's 12
    // groups, with '1' beyond them. CM's second string is all zeros, since a fresh second window
    // takes nothing.
    EXPECT_EQ(Stored(1, 1), Flags("000010000001"));
    EXPECT_EQ(Stored(1, 0), QStringLiteral("111101111110") + QString(88, QLatin1Char('1')));
    EXPECT_EQ(Stored(0, 1), QString(100, QLatin1Char('0')));

    COnLineFilter again(1);
    const MESSAGE_LINE_RECORD prt = Line("PRT");
    const MESSAGE_LINE_RECORD ord = Line("ORD");
    EXPECT_TRUE(again.IsLineShown(&prt, 1));
    EXPECT_FALSE(again.IsLineShown(&ord, 1));
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(OnLineFilterTest, GroupsFoundInStoredMessagesAreBounded)
{
    COnLineFilter second(1);
    std::vector<std::string> found;
    for (int i = 0; i < 150; ++i)
        found.push_back("G" + std::to_string(i));
    found.push_back("ORD"); // already known
    // CM has 8 fixed groups, so only 92 of the 150 names join, G0 as index 8. ORD is not added
    // twice, and the names past the bound are dropped.
    EXPECT_EQ(second.AddExtraGroups(0, found), 100 - 8);
    EXPECT_EQ(second.GetGroupCount(0), 100);
    EXPECT_EQ(second.GetGroupIndex(0, "G0"), 8);
    EXPECT_EQ(second.GetGroupIndex(0, "G120"), -1);
    // A new group joins unselected, and can then be chosen.
    const MESSAGE_LINE_RECORD g5 = Line("G5");
    EXPECT_FALSE(second.IsLineShown(&g5, 0));
    second.ApplySelection(0, {"G5"}, nullptr);
    EXPECT_TRUE(second.IsLineShown(&g5, 0));
}

TEST_F(OnLineFilterTest, TheDialogKeepsSysWithTheFirstWindow)
{
    COnLineFilter first(0);
    COnLineFilter second(1);
    {
        // Edits the second filter, with the first as its inverse.
        COnLineFilterDlg dialog(&second, &first);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Online Filter 2"));
        // Both markets' groups, each once, fixed ones first.
        const QStringList listed = dialog.ListedGroups();
        EXPECT_EQ(listed.count(QStringLiteral("ORD")), 1);
        EXPECT_TRUE(listed.contains(QStringLiteral("AUC")));
        EXPECT_TRUE(listed.contains(QStringLiteral("PRT")));
        // SYS can't be chosen for the second window, either by select-all or by name.
        dialog.SelectAllGroups();
        EXPECT_FALSE(dialog.SelectedGroups().contains(QStringLiteral("SYS")));
        dialog.SetGroupSelected(QStringLiteral("SYS"), true);
        EXPECT_FALSE(dialog.SelectedGroups().contains(QStringLiteral("SYS")));
        dialog.ClearAll();
        dialog.SetGroupSelected(QStringLiteral("ORD"), true);
        dialog.ApplyFilter();
    }
    const MESSAGE_LINE_RECORD ord = Line("ORD");
    EXPECT_TRUE(second.IsLineShown(&ord, 0));
    EXPECT_TRUE(second.IsLineShown(&ord, 1));
    // Applying gave ORD to the second window in both markets and took it from the first.
    EXPECT_FALSE(first.IsLineShown(&ord, 1));

    COnLineFilterDlg dialog(&first, &second);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Online Filter 1"));
    // In the first window SYS starts chosen and stays chosen after ClearAll.
    EXPECT_TRUE(dialog.SelectedGroups().contains(QStringLiteral("SYS")));
    EXPECT_FALSE(dialog.SelectedGroups().contains(QStringLiteral("ORD")));
    dialog.ClearAll();
    EXPECT_EQ(dialog.SelectedGroups(), QStringList{QStringLiteral("SYS")});
    // Only CM: the list holds the CM groups.
    dialog.ChooseMarket(QStringLiteral("CM"));
    // PRT is not in the CM list; AUC is.
    EXPECT_FALSE(dialog.ListedGroups().contains(QStringLiteral("PRT")));
    EXPECT_TRUE(dialog.ListedGroups().contains(QStringLiteral("AUC")));
    // Save applies, stores both filters for the user and closes.
    dialog.ClearAll();
    dialog.SetGroupSelected(QStringLiteral("ORD"), true);
    dialog.OnSave();
    // OnSave closes the dialog with a Rejected result.
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    // SYS (0) and ORD (4) are set for the first window. The second holds the inverse over CM's 8
    // groups, with '1' beyond them.
    EXPECT_EQ(Stored(0, 0), Flags("10001"));
    EXPECT_EQ(Stored(0, 1), QStringLiteral("01110111") + QString(92, QLatin1Char('1')));
}

} // namespace
} // namespace kztest
