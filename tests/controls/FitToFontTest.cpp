// Controls placed in pixels for a smaller font grow to show their text at theirs, and the form
// keeps its order: what lies below or beside a grown control moves just enough to stay clear.
#include "controls/CGridCtrl.h"
#include "controls/FitToFont.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

using kz::controls::FitControlsToFont;

// A form of two rows, each a caption and a field 13 pixels high 2 apart, a button under them;
// a larger font than the numbers were made for.
struct FitFixture : ::testing::Test {
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QLabel* caption1 = nullptr;
    QLineEdit* field1 = nullptr;
    QLabel* caption2 = nullptr;
    QLineEdit* field2 = nullptr;
    QPushButton* ok = nullptr;

    void SetUp() override
    {
        QFont font = form->font();
        font.setPixelSize(15);
        form->setFont(font);
        form->resize(300, 60);
        caption1 = Place(new QLabel(QStringLiteral("Symbol"), form.get()), 5, 5, 30, 13);
        field1 = Place(new QLineEdit(QStringLiteral("ZDEMO00001"), form.get()), 40, 5, 150, 13);
        caption2 = Place(new QLabel(QStringLiteral("Series"), form.get()), 5, 20, 30, 13);
        field2 = Place(new QLineEdit(QStringLiteral("SL"), form.get()), 40, 20, 150, 13);
        ok = Place(new QPushButton(QStringLiteral("&OK"), form.get()), 40, 40, 20, 15);
    }
    template <class T>
    static T* Place(T* w, int x, int y, int width, int height)
    {
        w->setGeometry(x, y, width, height);
        return w;
    }
    int Line() const { return QFontMetrics(form->font()).height(); }
};

TEST_F(FitFixture, FieldsGrowToALineAndWhatIsBelowMovesOnceARow)
{
    const QSize need = FitControlsToFont(form.get());
    // Each field holds a line of its font inside its frame; captions show their whole word.
    for (QLineEdit* f : {field1, field2})
        EXPECT_GE(f->height(), Line() + 2) << f->text().toStdString();
    for (QLabel* c : {caption1, caption2}) {
        EXPECT_GE(c->width(), QFontMetrics(c->font()).horizontalAdvance(c->text())) << c->text().toStdString();
        EXPECT_GE(c->height(), Line());
    }
    EXPECT_GE(ok->width(), QFontMetrics(ok->font()).horizontalAdvance(QStringLiteral("OK")));
    // Order and alignment kept: the rows do not overlap, both controls of a row share its top,
    // the fields share their left edge, and the button stays under the second row.
    EXPECT_EQ(caption1->y(), field1->y());
    EXPECT_EQ(caption2->y(), field2->y());
    EXPECT_GT(field2->y(), field1->geometry().bottom());
    EXPECT_GT(ok->y(), field2->geometry().bottom());
    EXPECT_EQ(field1->x(), field2->x());
    EXPECT_GT(field1->x(), caption1->geometry().right());
    // The second row moved by what the first row grew into it, not by twice that (once for the
    // caption, once for the field).
    EXPECT_EQ(field2->y() - 20, std::max(field1->height(), caption1->height()) - 13 - 2);
    // The form must grow to hold the button.
    EXPECT_GE(need.height(), ok->geometry().bottom() + 1);
    EXPECT_GE(need.width(), form->width());
}

TEST_F(FitFixture, FreeRoomBelowIsUsedBeforeAnythingMoves)
{
    field2->move(40, 60);
    caption2->move(5, 60);
    form->resize(300, 100);
    ok->move(40, 85);
    FitControlsToFont(form.get());
    // The first row's growth fits in the gap above the second: nothing below moved.
    EXPECT_EQ(field2->y(), 60);
    EXPECT_EQ(ok->y(), 85);
}

TEST_F(FitFixture, FittedFormsStayAsTheyAre)
{
    FitControlsToFont(form.get());
    std::vector<QRect> once;
    for (QWidget* w : {static_cast<QWidget*>(caption1), static_cast<QWidget*>(field1), static_cast<QWidget*>(field2),
                       static_cast<QWidget*>(ok)})
        once.push_back(w->geometry());
    FitControlsToFont(form.get());
    EXPECT_EQ(caption1->geometry(), once[0]);
    EXPECT_EQ(field1->geometry(), once[1]);
    EXPECT_EQ(field2->geometry(), once[2]);
    EXPECT_EQ(ok->geometry(), once[3]);
}

TEST(FitWindowToFont, AFixedDialogGrowsToHoldItsControls)
{
    QDialog dialog;
    QFont font = dialog.font();
    font.setPixelSize(15);
    dialog.setFont(font);
    dialog.setFixedSize(200, 40);
    auto* field = new QLineEdit(&dialog);
    field->setGeometry(10, 5, 100, 13);
    auto* button = new QPushButton(QStringLiteral("Cancel"), &dialog);
    button->setGeometry(10, 22, 30, 15);
    kz::controls::FitWindowToFont(&dialog);
    EXPECT_GE(dialog.height(), button->geometry().bottom() + 1);
    EXPECT_GE(button->width(), QFontMetrics(button->font()).horizontalAdvance(QStringLiteral("Cancel")));
    EXPECT_GT(button->y(), field->geometry().bottom());
}

TEST(FitWindowToFont, ATableShowsItsHeadingsWhole)
{
    QDialog dialog;
    auto* table = new QTableWidget(1, 2, &dialog);
    table->setHorizontalHeaderLabels({QStringLiteral("Settlement Date"), QStringLiteral("Qty")});
    table->horizontalHeader()->resizeSection(0, 20);
    table->horizontalHeader()->resizeSection(1, 60);
    table->setGeometry(0, 0, 200, 80);
    kz::controls::FitWindowToFont(&dialog);
    const QFontMetrics fm(table->horizontalHeader()->font());
    EXPECT_GE(table->horizontalHeader()->sectionSize(0), fm.horizontalAdvance(QStringLiteral("Settlement Date")));
    EXPECT_EQ(table->horizontalHeader()->sectionSize(1), 60);
}

// A table that cannot scroll across shows all its columns: too wide together, they narrow in
// proportion, none below its heading; a table that scrolls, or whose columns fit, keeps them.
TEST(FitColumnsToWidth, ColumnsOfATableThatCannotScrollNarrowToItsWidth)
{
    QWidget owner;
    auto make = [&](Qt::ScrollBarPolicy policy) {
        auto* table = new QTableWidget(1, 4, &owner);
        table->setHorizontalHeaderLabels({QStringLiteral("Order No."), QStringLiteral("Account No."), QStringLiteral("Trade Qty"),
                                          QStringLiteral("Trade Time")});
        table->verticalHeader()->hide();
        table->setHorizontalScrollBarPolicy(policy);
        for (int c = 0; c < 4; ++c)
            table->setColumnWidth(c, c == 0 ? 300 : 150);
        table->setGeometry(0, 0, 500, 80);
        return table;
    };
    QTableWidget* fixed = make(Qt::ScrollBarAlwaysOff);
    kz::controls::FitColumnsToWidth(fixed);
    QHeaderView* header = fixed->horizontalHeader();
    const QFontMetrics fm(header->font());
    EXPECT_LE(header->length(), fixed->contentsRect().width());
    for (int c = 0; c < 4; ++c)
        EXPECT_GE(header->sectionSize(c), fm.horizontalAdvance(fixed->horizontalHeaderItem(c)->text())) << c;
    // Narrowed no more than it takes, and the widest column stays the widest.
    EXPECT_GE(header->length(), fixed->contentsRect().width() - 4);
    EXPECT_GT(header->sectionSize(0), header->sectionSize(1));

    QTableWidget* scrolled = make(Qt::ScrollBarAsNeeded);
    kz::controls::FitColumnsToWidth(scrolled);
    EXPECT_EQ(scrolled->horizontalHeader()->sectionSize(0), 300);

    QTableWidget* wide = make(Qt::ScrollBarAlwaysOff);
    wide->setGeometry(0, 0, 900, 80);
    kz::controls::FitColumnsToWidth(wide);
    EXPECT_EQ(wide->horizontalHeader()->length(), 750);
}

// The least widths a grid column needs for its heading and for a cell's text.
TEST(GridFitWidths, AColumnAtItsFitWidthShowsTheHeadingAndTheCellWhole)
{
    QWidget owner;
    QFont big = owner.font();
    big.setPixelSize(16);
    CGridCtrl grid(QRect(0, 0, 600, 100), &owner, 1, WS_VISIBLE, 1, 2, &big, 0, 0xFFFFFF, 0, 0, QString(), GC_VERTLINES);
    grid.SetColumnHeading(0, QStringLiteral("Settlement Date"));
    grid.SetColumnMargins(1, 3, 5);
    const QString text = QStringLiteral("MBP as of  15:01:17");
    grid.SetColumnWidth(0, grid.HeadingFitWidth(0), 1);
    grid.SetColumnWidth(1, grid.CellFitWidth(1, text), 1);
    QHeaderView* header = grid.GetHeaderCtrl();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    EXPECT_GE(header->sectionSize(0) - 2 * margin, QFontMetrics(header->font()).horizontalAdvance(QStringLiteral("Settlement Date")));
    EXPECT_GE(grid.GetColumnWidth(1) - 3 - 5, QFontMetrics(big).horizontalAdvance(text));
    EXPECT_EQ(grid.HeadingFitWidth(7), 0);
    EXPECT_EQ(grid.CellFitWidth(-1, text), 0);
}

TEST(FitToFontText, MnemonicsAreNotDrawn)
{
    EXPECT_EQ(kz::controls::WithoutMnemonics(QStringLiteral("&Member ID:")), QStringLiteral("Member ID:"));
    EXPECT_EQ(kz::controls::WithoutMnemonics(QStringLiteral("F&&O")), QStringLiteral("F&O"));
    EXPECT_EQ(kz::controls::WithoutMnemonics(QStringLiteral("End&")), QStringLiteral("End&"));
}

TEST(GridRowHeight, RowsAreAtLeastALineOfTheGridFont)
{
    QWidget owner;
    QFont big = owner.font();
    big.setPixelSize(20);
    CGridCtrl grid(QRect(0, 0, 200, 100), &owner, 1, WS_VISIBLE, 2, 2, &big, 0, 0xFFFFFF, 0, 0, QString(), 0);
    const int line = QFontMetrics(big).height();
    // A height asked in pixels for a smaller font, a row added later, and a hidden row.
    grid.SetRowHeight(0, 12);
    EXPECT_EQ(grid.GetRowHeight(0), line);
    grid.SetRowCount(3);
    EXPECT_GE(grid.GetRowHeight(2), line);
    grid.SetRowHeight(1, 0);
    EXPECT_EQ(grid.GetRowHeight(1), 0);
    grid.SetRowHeight(1, line + 10);
    EXPECT_EQ(grid.GetRowHeight(1), line + 10);
    // A larger font later raises the rows set before it.
    QFont bigger = big;
    bigger.setPixelSize(30);
    grid.SetFont(&bigger);
    EXPECT_GE(grid.GetRowHeight(0), QFontMetrics(bigger).height());
    grid.SetFont(&big);
}

} // namespace
