// Window chores of the utility object that need no session: freeing the data of list rows and
// giving a control an extended style.
#include "controls/ControlNotify.h"
#include "controls/ListItemData.h"
#include "shell/CUtilWindows.h"

#include <QDialog>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace kzt_window_chores_test {

namespace {

// Row data that counts its own destruction.
struct CountedRow : ListItemData
{
    explicit CountedRow(std::vector<int>& log, int id) : m_log(log), m_id(id) {}
    // Logs its id into the shared vector when destroyed, so the order of frees can be compared.
    ~CountedRow() override { m_log.push_back(m_id); }
    std::vector<int>& m_log;
    int m_id;
};

} // namespace

TEST(WindowChores, FreeListItemDataFreesEveryRowOnceLastRowFirst)
{
    QDialog dialog;
    // The tree gets its id through a property and the list widget only through its object name, so
    // both lookups are exercised.
    auto* list = new QTreeWidget(&dialog);
    list->setProperty(CUtilWindows::kDlgIdProperty, 1057);
    auto* other = new QListWidget(&dialog);
    other->setObjectName(QStringLiteral("1059"));
    std::vector<int> freed;
    for (int i = 0; i < 4; ++i)
        new QTreeWidgetItem(list, QStringList{QString::number(i)});
    ListItemData::Set(list->model(), 0, new CountedRow(freed, 0));
    ListItemData::Set(list->model(), 1, new CountedRow(freed, 1));
    list->topLevelItem(2)->setData(0, ListItemData::kRole, 12345); // a plain number, not owned data
    ListItemData::Set(list->model(), 3, new CountedRow(freed, 3));
    new QListWidgetItem(QStringLiteral("x"), other);
    ListItemData::Set(other->model(), 0, new CountedRow(freed, 9));

    CUtilWindows util;
    // The list is found by its kDlgIdProperty of 1057. Rows are freed from last to first (3, 1,
    // 0), and row 2, which holds a plain number, keeps 12345.
    util.FreeListItemData(1057, &dialog);
    EXPECT_EQ(freed, (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(list->topLevelItemCount(), 4) << "the rows stay";
    EXPECT_EQ(ListItemData::Get(list->model(), 0), nullptr) << "no row keeps a freed record";
    EXPECT_EQ(list->topLevelItem(2)->data(0, ListItemData::kRole).toInt(), 12345);

    // Freed records no longer sit in their rows, so a second call finds nothing to delete.
    util.FreeListItemData(1057, &dialog);
    EXPECT_EQ(freed.size(), 3u) << "a second call frees nothing again";

    util.FreeListItemData(1058, &dialog); // no such control
    util.FreeListItemData(1057, nullptr);
    EXPECT_EQ(freed.size(), 3u);
    // With no property match, the object name 1059 is used, freeing the QListWidget's single
    // record.
    util.FreeListItemData(1059, &dialog); // found by its object name
    EXPECT_EQ(freed, (std::vector<int>{3, 1, 0, 9}));
}

TEST(WindowChores, ModifyChildExStyleAddsTheStyleAndKeepsTheRectangle)
{
    QDialog dialog;
    dialog.resize(300, 200);
    auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
    button->setGeometry(20, 30, 80, 24);
    auto* frame = new QFrame(&dialog);
    frame->setGeometry(10, 100, 120, 40);
    dialog.show();

    CUtilWindows util;
    // The bits go into kExStyleProperty and are ORed with any set earlier; the button's geometry
    // must stay as it was.
    util.ModifyChildExStyle(&dialog, button, WS_EX_STATICEDGE);
    EXPECT_EQ(button->property(CUtilWindows::kExStyleProperty).toUInt(), WS_EX_STATICEDGE);
    EXPECT_EQ(button->geometry(), QRect(20, 30, 80, 24));
    util.ModifyChildExStyle(&dialog, button, WS_EX_CLIENTEDGE);
    EXPECT_EQ(button->property(CUtilWindows::kExStyleProperty).toUInt(), WS_EX_STATICEDGE | WS_EX_CLIENTEDGE)
        << "bits are added, never replaced";

    // On a QFrame the static edge shows as a sunken panel one pixel wide, again with the geometry
    // kept.
    util.ModifyChildExStyle(&dialog, frame, WS_EX_STATICEDGE);
    EXPECT_EQ(frame->frameShape(), QFrame::Panel);
    EXPECT_EQ(frame->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(frame->lineWidth(), 1);
    EXPECT_EQ(frame->geometry(), QRect(10, 100, 120, 40));

    util.ModifyChildExStyle(&dialog, nullptr, WS_EX_STATICEDGE); // nothing to change
}

} // namespace kzt_window_chores_test
