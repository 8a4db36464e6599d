// The market watch pane list kept in the session.
#include "session/CAppSession.h"
#include "shell/CUtilPanes.h"

#include <gtest/gtest.h>

namespace kzt_panes_test {

namespace {

// Fixture over the session's shared lists gApp.m_PaneList and m_PaneNames, which CUtilPanes reads
// and the tests set directly. Each entry is {id, rows}: id 0 marks a free slot and a negative id a
// closed pane.
class PaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Five free {0, -1} slots with empty names, so OpenPane can hand out ids 1 to 5 before a
        // sixth open reports kListFull.
        gApp.m_PaneList = QList<std::array<int, 2>>(5, std::array<int, 2>{0, -1});
        gApp.m_PaneNames = QStringList(5, QString());
    }
    // Replaces both lists in step and names each entry MW plus its absolute id, so {-3, 40} is
    // named MW3. The lists may end up shorter than five.
    void Fill(std::initializer_list<std::array<int, 2>> entries)
    {
        gApp.m_PaneList.clear();
        gApp.m_PaneNames.clear();
        for (const auto& e : entries) {
            gApp.m_PaneList.append(e);
            gApp.m_PaneNames.append(QStringLiteral("MW%1").arg(std::abs(e[0])));
        }
    }
    CUtilPanes panes;
};

} // namespace

TEST_F(PaneTest, NewPanesFillTheListThenItIsFull)
{
    QString name;
    // An empty name with rows -1 takes the first free id, 1, and the default name MW1.
    EXPECT_EQ(panes.OpenPane(QString(), -1), 1);
    ASSERT_EQ(panes.GetPaneName(1, name), 1);
    EXPECT_EQ(name, QStringLiteral("MW1"));
    EXPECT_EQ(panes.GetPaneRowCount(1), 0) << "rows -1 are stored as 0";
    for (int id = 2; id <= 5; ++id)
        EXPECT_EQ(panes.OpenPane(QString(), 10), id);
    EXPECT_EQ(panes.OpenPane(QString(), 10), CUtilPanes::kListFull);
    EXPECT_EQ(gApp.m_PaneList.size(), 5);
}

TEST_F(PaneTest, RemovedPaneIdIsReused)
{
    Fill({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    // Rows -1 removes entry 3 and its name from both lists. The next open reuses the missing id 3
    // but appends it at index 4 instead of index 2.
    EXPECT_EQ(panes.UpdatePaneEntry(3, -1), 1);
    EXPECT_EQ(gApp.m_PaneList.size(), 4);
    EXPECT_EQ(gApp.m_PaneNames.size(), 4);
    EXPECT_EQ(panes.OpenPane(QString(), 0), 3);
    EXPECT_EQ(gApp.m_PaneList.size(), 5);
    EXPECT_EQ(gApp.m_PaneList[4][0], 3);
}

TEST_F(PaneTest, FreeIdsAndNewId)
{
    // With ids 1 and 3 in use, the lowest unused id is 2 and the free ids up to five are 2, 4 and
    // 5. Two entries are nonzero, and the first free slot is at index 2.
    Fill({{1, 0}, {3, 0}, {0, -1}, {0, -1}, {0, -1}});
    EXPECT_EQ(panes.NewPaneId(), 2);
    std::vector<int> ids;
    EXPECT_EQ(panes.GetFreePaneIds(ids), 3);
    EXPECT_EQ(ids, (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(panes.CountPanes(), 2);
    EXPECT_EQ(panes.FindFreePaneSlot(), 2);
}

TEST_F(PaneTest, ReopenByNameIgnoresCaseRenameDoesNot)
{
    Fill({{1, 0}, {2, 0}, {-3, 40}});
    gApp.m_PaneNames[2] = QStringLiteral("Banks");
    // Names match without case, so BANKS reopens the closed entry -3 as 3 and keeps its 40 rows.
    // An unknown name gives -1.
    EXPECT_EQ(panes.OpenPane(QStringLiteral("BANKS"), 0), 3);
    EXPECT_EQ(gApp.m_PaneList[2][0], 3) << "reopened";
    EXPECT_EQ(gApp.m_PaneList[2][1], 40);
    EXPECT_EQ(panes.OpenPane(QStringLiteral("Nothing"), 0), -1);
    // A rename is refused (0) when another pane already has the name in exact case, but allowed
    // when only the case differs. An unknown id 9 also gives 0.
    EXPECT_EQ(panes.RenamePane(1, QStringLiteral("Banks")), 0);
    EXPECT_EQ(panes.RenamePane(1, QStringLiteral("banks")), 1);
    EXPECT_EQ(panes.RenamePane(9, QStringLiteral("x")), 0);
}

TEST_F(PaneTest, RowCountsAboveTheLimitReadAsZero)
{
    Fill({{1, 501}, {2, 500}});
    // 501 rows read as 0 while 500 is kept. -2 matches id 2, and a missing id gives -1.
    EXPECT_EQ(panes.GetPaneRowCount(1), 0);
    EXPECT_EQ(panes.GetPaneRowCount(2), 500);
    EXPECT_EQ(panes.GetPaneRowCount(-2), 500) << "ids compare by absolute value";
    EXPECT_EQ(panes.GetPaneRowCount(4), -1);
}

TEST_F(PaneTest, ClosingKeepsRowsAndName)
{
    Fill({{1, 0}, {2, 0}, {3, 0}, {4, 25}});
    // Closing with -4 keeps the stored 25 rows rather than 99, and the name stays readable through
    // id 4.
    EXPECT_EQ(panes.UpdatePaneEntry(-4, 99), 1);
    EXPECT_EQ(gApp.m_PaneList[3][0], -4);
    EXPECT_EQ(gApp.m_PaneList[3][1], 25);
    std::vector<int> open, closed;
    // Three ids are open, but the vector is sized to the four used entries, with the spare set to
    // 0.
    EXPECT_EQ(panes.GetPaneIds(open), 3);
    EXPECT_EQ(open, (std::vector<int>{1, 2, 3, 0})) << "sized to the used entries";
    EXPECT_EQ(panes.GetClosedPaneIds(closed, gApp.m_PaneList), 1);
    EXPECT_EQ(closed[0], -4);
    QString name;
    EXPECT_EQ(panes.GetPaneName(4, name), 1);
    EXPECT_EQ(name, QStringLiteral("MW4"));
    EXPECT_EQ(panes.UpdatePaneEntry(2, 30), 1);
    EXPECT_EQ(panes.GetPaneRowCount(2), 30);
    // Id 7 is not listed, so nothing is updated. GetPaneIdAt gives the absolute id at an index,
    // and 0 past the end.
    EXPECT_EQ(panes.UpdatePaneEntry(7, 30), 0);
    EXPECT_EQ(panes.GetPaneIdAt(3), 4);
    EXPECT_EQ(panes.GetPaneIdAt(9), 0);
}

} // namespace kzt_panes_test
