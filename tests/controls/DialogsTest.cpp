/*
 * Checks the dialog controls against fixed record lists and simulated input. SelectionDialog
 * builds a security-selection dialog from CDialogTemplate: it adds its combos and line edits by
 * object name, then runs the fill and limit steps in the same order as the derived dialogs.
 * DialogFixture registers two symbol combos with ControlSession before each test, and the
 * instrument-type choice selects which one the symbol field looks up. The tests also cover the tab
 * control's colours and tab dragging, the opacity slider's message to its owner, drop acceptance
 * and its messages to the view, and tooltip rectangles.
 */
#include "controls/InstrumentList.h"
#include "TestOwner.h"
#include "controls/CDialogTemplate.h"
#include "controls/CKPOleDropTarget.h"
#include "controls/CKPSliderDlg.h"
#include "controls/CKPTabCtrl.h"
#include "controls/CKovaPlusTip.h"
#include "controls/ControlSession.h"

#include <QComboBox>
#include <QMimeData>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

using kz::controls::ControlSession;

namespace {
// A security-selection dialog as the derived dialogs build it.
class SelectionDialog : public CDialogTemplate {
public:
    SelectionDialog()
        : CDialogTemplate(153, nullptr)
    {
        // The children are found later through their object names, so each widget is named with
        // its id.
        for (int id : {1034, 1047, 1044}) {
            auto* c = new QComboBox(this);
            c->setObjectName(QString::number(id));
        }
        for (int id : {1041, 1043, 1127}) {
            auto* e = new QLineEdit(this);
            e->setObjectName(QString::number(id));
        }
        // DoDataExchange runs only after every named child exists, and the fills and field limits
        // follow it.
        DoDataExchange();
        FillBookTypes(0, 0x1F);
        FillInstrumentTypes(7, 1);
        FillOptionTypes(1, 0);
        SetFieldLimits();
    }
    QComboBox* Combo(int id) { return findChild<QComboBox*>(QString::number(id)); }
    // Ids 1040 and 1042 are the dialog's own member edits and carry no object name, so they are
    // returned directly and never found by findChild.
    QLineEdit* Edit(int id) { return id == 1040 ? &m_SymbolEdit : id == 1042 ? &m_ExpiryEdit : findChild<QLineEdit*>(QString::number(id)); }
    void ChooseInstrument(const QString& name)
    {
        // Picks the entry by its text, then calls the change handler directly, because a
        // programmatic setCurrentIndex is not routed to OnInstrumentTypeChange here.
        Combo(1047)->setCurrentIndex(Combo(1047)->findText(name));
        OnInstrumentTypeChange();
    }
};

struct DialogFixture : ::testing::Test {
    QComboBox cmSymbols, zoraSymbols;
    // Each record pairs an instrument name with the value that becomes its combo item data, as the
    // check on FUTSTK's data of 75 shows.
    kztest::InstrumentList instruments{{{"EQUITY", 1}, {"BE", 2}, {"FUTSTK", 75}, {"OPTSTK", 1002}}};
    void SetUp() override
    {
        // Slot 0 is the list the symbol field uses for ALL, and slot 1 the one it uses for FUTSTK.
        ControlSession::SetSymbolList(0, &cmSymbols);
        ControlSession::SetSymbolList(1, &zoraSymbols);
    }
};

// Collects a combo's item texts in order, so a whole list can be compared in one check.
QStringList Items(QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}
} // namespace

TEST_F(DialogFixture, ListsComeFromTheInstrumentRecords)
{
    SelectionDialog d;
    EXPECT_EQ(Items(d.Combo(1034)), (QStringList{"ALL", "NORMAL", "ODDLOT", "RETDEBT", "AUCTION"}));
    EXPECT_EQ(Items(d.Combo(1047)), (QStringList{"ALL", "EQUITY", "BE", "FUTSTK", "OPTSTK"}));
    EXPECT_EQ(d.Combo(1047)->itemData(3).toInt(), 75);
    EXPECT_EQ(Items(d.Combo(1044)), (QStringList{"ALL", "CA", "CE", "PA", "PE"}));
    // ListFlags reports back the flags passed to the last FillInstrumentTypes call from the
    // constructor.
    EXPECT_EQ(d.ListFlags(), 7);
    d.Combo(1034)->setCurrentIndex(4);
    // As with the instrument type, the book-type handler is called by hand after the index
    // changes.
    d.OnBookTypeChange();
    EXPECT_EQ(Items(d.Combo(1047)), (QStringList{"ALL", "EQUITY", "BE"})) << "AUCTION lists only cash instruments";
    d.Combo(1034)->setCurrentIndex(1);
    d.OnBookTypeChange();
    EXPECT_EQ(d.Combo(1047)->count(), 5);
    // This flag combination gives a blank first entry in place of ALL and lists only EQUITY.
    d.FillInstrumentTypes(64 | 1 | 32, 0);
    EXPECT_EQ(Items(d.Combo(1047)), (QStringList{"", "EQUITY"}));
    // The second list holds EQUITY, but its read reports 3, and the refill that follows still
    // lists nothing after ALL.
    kztest::InstrumentList instruments2(std::vector<kztest::InstrumentList::Instrument>{{"EQUITY", 1}}, 3);
    d.FillInstrumentTypes(7, 0);
    EXPECT_EQ(Items(d.Combo(1047)), (QStringList{"ALL"})) << "a read reporting 3 lists nothing";
}

TEST_F(DialogFixture, InstrumentTypeEnablesTheFields)
{
    SelectionDialog d;
    d.Edit(1040)->setText("ABZ");
    d.ChooseInstrument("ALL");
    // A named widget is checked directly; 1040 and 1042 have no name, so the lookup fails and they
    // go through Edit.
    for (int id : {1040, 1041, 1042, 1043, 1044})
        EXPECT_FALSE(d.findChild<QWidget*>(QString::number(id)) ? d.findChild<QWidget*>(QString::number(id))->isEnabled()
                                                                 : d.Edit(id)->isEnabled())
            << id;
    // Choosing ALL also clears the text already typed in the symbol field.
    EXPECT_TRUE(d.Edit(1040)->text().isEmpty());
    EXPECT_EQ(d.m_SymbolEdit.LookupSource(), &cmSymbols);
    d.ChooseInstrument("FUTSTK");
    EXPECT_TRUE(d.Edit(1040)->isEnabled());
    EXPECT_TRUE(d.Edit(1041)->isEnabled());
    EXPECT_TRUE(d.Edit(1042)->isEnabled());
    EXPECT_FALSE(d.Edit(1043)->isEnabled());
    EXPECT_FALSE(d.Combo(1044)->isEnabled());
    // The option-type combo is emptied for a future, and it is filled again with its five entries
    // for an option.
    EXPECT_EQ(d.Combo(1044)->count(), 0);
    EXPECT_EQ(d.m_SymbolEdit.LookupSource(), &zoraSymbols);
    d.ChooseInstrument("OPTSTK");
    EXPECT_TRUE(d.Edit(1043)->isEnabled());
    EXPECT_TRUE(d.Combo(1044)->isEnabled());
    EXPECT_EQ(d.Combo(1044)->count(), 5);
    // An option instrument switches the expiry field to the modal calendar.
    EXPECT_EQ(d.m_ExpiryEdit.m_bModalCalendar, 1);
}

TEST_F(DialogFixture, StrikeAndExpiryTextChecks)
{
    SelectionDialog d;
    d.show();
    QLineEdit* strike = d.Edit(1043);
    strike->setFocus();
    // The strike takes at most 7 integer digits, so the eighth is refused.
    QTest::keyClicks(strike, "12345678");
    EXPECT_EQ(strike->text(), "1234567");
    strike->clear();
    // After the point only two decimals are kept, so 12345.678 ends as 12345.67.
    QTest::keyClicks(strike, "12345.678");
    EXPECT_EQ(strike->text(), "12345.67");
    EXPECT_EQ(d.Edit(1127)->maxLength(), 25);
    EXPECT_EQ(d.Edit(1041)->maxLength(), 2);

    QLineEdit* expiry = d.Edit(1042);
    expiry->setFocus();
    expiry->clear();
    expiry->insert("a");
    // The expiry text is day digits and then letters, so a leading letter is removed.
    EXPECT_EQ(expiry->text(), "") << "a letter as the first character is removed";
    expiry->insert("05");
    expiry->insert("7");
    // After the two day digits a third digit is refused, and later the month letters and year are
    // accepted, giving 05MAR2011.
    EXPECT_EQ(expiry->text(), "05") << "a digit as the third character is removed";
    expiry->insert("MAR2011");
    EXPECT_EQ(expiry->text(), "05MAR2011");
}

TEST_F(DialogFixture, RefusedCharacterLeavesTheCaretWhereItWasTyped)
{
    SelectionDialog d;
    d.show();
    QLineEdit* expiry = d.Edit(1042);
    expiry->setFocus();
    expiry->setText("0");
    expiry->setCursorPosition(0);
    // The refused character must not move the caret, so both fields keep the caret at the position
    // where the character was typed.
    expiry->insert("x"); // "x0" with the caret at 1: the letter is removed
    EXPECT_EQ(expiry->text(), "0");
    EXPECT_EQ(expiry->cursorPosition(), 1);

    QLineEdit* strike = d.Edit(1043);
    strike->setFocus();
    strike->setText("123");
    strike->setCursorPosition(1);
    strike->insert("a"); // "1a23" with the caret at 2
    EXPECT_EQ(strike->text(), "123");
    EXPECT_EQ(strike->cursorPosition(), 2);
}

TEST(TabCtrl, DefaultColoursAndDragOfTheSelectedTab)
{
    CKPTabCtrl tabs;
    for (const char* t : {"Zero", "One", "Two", "Three", "Four"})
        tabs.addTab(t);
    tabs.resize(500, 30);
    tabs.show();
    tabs.setCurrentIndex(0);
    const QImage img = tabs.grab().toImage();
    // A selected tab without its own colour is drawn white, and an unselected one uses the
    // palette's Button colour. The sample is 3 pixels in from the corner to stay off the frame.
    EXPECT_EQ(img.pixelColor(tabs.tabRect(0).topLeft() + QPoint(3, 3)), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(tabs.tabRect(1).topLeft() + QPoint(3, 3)), tabs.palette().color(QPalette::Button));

    // The first argument after the index is the background, which GetTabColor returns as bk.
    tabs.SetTabColor(0, 0x0000FF, 0xFFFFFF);
    tabs.SetTabColor(2, 0x00FF00, 0);
    const QPoint p0 = tabs.tabRect(0).center(), p3 = tabs.tabRect(3).center();
    QTest::mousePress(&tabs, Qt::LeftButton, Qt::NoModifier, p0);
    // The press must be held longer than kHoverMs, and the hover that starts the drag is then
    // delivered by hand, because QTest produces no hover events.
    QTest::qWait(CKPTabCtrl::kHoverMs + 200);
    tabs.OnMouseHover(p0); // the hover the pointer would report while resting
    ASSERT_TRUE(tabs.IsDragging());
    QTest::mouseMove(&tabs, p3);
    QTest::mouseRelease(&tabs, Qt::LeftButton, Qt::NoModifier, p3);
    EXPECT_FALSE(tabs.IsDragging());
    // Dropping tab 0 on tab 3 moves it to index 3 and shifts the tabs between it one place left,
    // so One comes to index 0. The colours follow: tab 2's green moves to 1, and index 0 has no
    // colour.
    EXPECT_EQ(tabs.tabText(0), "One");
    EXPECT_EQ(tabs.tabText(3), "Zero");
    EXPECT_EQ(tabs.currentIndex(), 3);
    EXPECT_TRUE(tabs.HasTabColor(3));
    EXPECT_EQ(tabs.GetTabColor(3).bk, 0x0000FFu) << "the colours travel with the tab";
    EXPECT_EQ(tabs.GetTabColor(1).bk, 0x00FF00u);
    EXPECT_FALSE(tabs.HasTabColor(0));
}

TEST(TabCtrl, ShortClickStartsNoDragAndReleaseOutsideMovesNothing)
{
    CKPTabCtrl tabs;
    for (const char* t : {"A", "B", "C"})
        tabs.addTab(t);
    // With no expanding, the tabs do not fill the bar, so there is empty space right of the last
    // tab for the release.
    tabs.setExpanding(false);
    tabs.resize(300, 30);
    tabs.show();
    const QPoint p0 = tabs.tabRect(0).center();
    // A complete click releases the button before the hover arrives, so no drag starts.
    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, p0);
    tabs.OnMouseHover(p0);
    EXPECT_FALSE(tabs.IsDragging()) << "the button was released before the hover";
    QTest::mousePress(&tabs, Qt::LeftButton, Qt::NoModifier, p0);
    tabs.OnMouseHover(p0);
    ASSERT_TRUE(tabs.IsDragging());
    // A release beyond every tab leaves the order as it was and clears the drop target to -1.
    QTest::mouseRelease(&tabs, Qt::LeftButton, Qt::NoModifier, QPoint(tabs.tabRect(2).right() + 20, 5));
    EXPECT_EQ(tabs.tabText(0), "A");
    EXPECT_EQ(tabs.DropTarget(), -1);
}

TEST(TabCtrl, DeletingATabMovesTheLaterColoursDown)
{
    CKPTabCtrl tabs;
    for (const char* t : {"A", "B", "C", "D"})
        tabs.addTab(t);
    tabs.SetTabColor(1, 1, 1);
    tabs.SetTabColor(2, 2, 2);
    tabs.SetTabColor(3, 3, 3);
    // Removing a tab moves every later colour down one index, and the last index is left without a
    // colour.
    tabs.removeTab(1);
    EXPECT_EQ(tabs.GetTabColor(1).bk, 2u);
    EXPECT_EQ(tabs.GetTabColor(2).bk, 3u);
    EXPECT_FALSE(tabs.HasTabColor(3));
}

TEST(Slider, StartsAtLeastAt180AndReportsTheReleasedPosition)
{
    TestOwner graph;
    // The dialog is created with 100, yet the slider's value and minimum are both 180 and its
    // maximum is 255.
    CKPSliderDlg dlg(&graph, 100);
    EXPECT_EQ(dlg.Slider()->value(), 180);
    EXPECT_EQ(dlg.Slider()->minimum(), 180);
    EXPECT_EQ(dlg.Slider()->maximum(), 255);
    EXPECT_EQ(dlg.LowText(), "70%");
    EXPECT_EQ(dlg.HighText(), "100%");
    dlg.Slider()->setValue(220);
    // The position is reported only on release, as one WM_KP_OPACITY message to the owner whose
    // parameter is the slider value.
    emit dlg.Slider()->sliderReleased();
    ASSERT_EQ(graph.messages.size(), 1u);
    EXPECT_EQ(std::get<0>(graph.messages[0]), WM_KP_OPACITY);
    EXPECT_EQ(std::get<1>(graph.messages[0]), 220u);
}

TEST(DropTarget, MaskDecidesAndDataWithoutTextIsAccepted)
{
    TestOwner view;
    QWidget grid(&view);
    grid.setGeometry(10, 10, 200, 100);
    view.show();
    CKPOleDropTarget target;
    target.Register(&grid);
    // The acceptance tests below are made against this mask.
    target.m_nAcceptMask = 7;
    QMimeData rows, huge, noText;
    rows.setText("39");
    huge.setText(QString(30, '9'));
    noText.setData("image/png", QByteArray("\x89PNG", 4));
    EXPECT_TRUE(target.IsAcceptable(&rows));
    // Thirty digits read as 0, and the mask does not accept 0.
    EXPECT_FALSE(target.IsAcceptable(&huge)) << "30 digits read as 0";
    EXPECT_TRUE(target.IsAcceptable(&noText)) << "data that carries no text is accepted";
    const QPoint inside = grid.mapToGlobal(QPoint(5, 5)), outside = grid.mapToGlobal(QPoint(300, 5));
    // Before m_pTargetWnd is set, every drag-over reports no effect.
    EXPECT_EQ(target.OnDragOver(&grid, &rows, Qt::NoModifier, inside), DROPEFFECT_NONE) << "no target window yet";
    target.m_pTargetWnd = &grid;
    EXPECT_EQ(target.OnDragOver(&grid, &rows, Qt::NoModifier, inside), DROPEFFECT_COPY);
    // A point outside the target window reports no effect even for acceptable data.
    EXPECT_EQ(target.OnDragOver(&grid, &rows, Qt::NoModifier, outside), DROPEFFECT_NONE);
    EXPECT_EQ(target.OnDragOver(&grid, &noText, Qt::NoModifier, inside), DROPEFFECT_COPY);
    EXPECT_EQ(target.OnDragOver(&grid, &huge, Qt::NoModifier, inside), DROPEFFECT_NONE);
    // A refused drop returns 0 and posts nothing, while an accepted one returns DROPEFFECT_MOVE.
    EXPECT_EQ(target.OnDrop(&grid, &huge, DROPEFFECT_COPY, inside), 0u);
    EXPECT_EQ(target.OnDrop(&grid, &noText, DROPEFFECT_COPY, inside), DROPEFFECT_MOVE);
    EXPECT_EQ(target.OnDrop(&grid, &rows, DROPEFFECT_COPY, inside), DROPEFFECT_MOVE);
    // The messages are posted, so they reach the view only after the event queue is pumped.
    Pump();
    ASSERT_EQ(view.messages.size(), 2u) << "only the accepted drops reach the market watch view";
    EXPECT_EQ(std::get<0>(view.messages[0]), WM_ADD_SELECTED_SECURITIES);
    EXPECT_EQ(std::get<0>(view.messages[1]), WM_ADD_SELECTED_SECURITIES);

    CKPOleDropSource source;
    // Copy feedback asks for the default cursors, and move feedback returns 0.
    EXPECT_EQ(source.GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    EXPECT_EQ(source.GiveFeedback(DROPEFFECT_MOVE), 0);
}

TEST(Tooltip, ToolRectsGiveTheirText)
{
    QWidget w;
    CKovaPlusTip tip;
    tip.Create(&w);
    tip.AddToolRect(&w, "Best buy", QRect(0, 0, 50, 20), 1);
    EXPECT_EQ(tip.TextAt(&w, QPoint(10, 10)), "Best buy");
    // A point outside every tool rectangle gives empty text.
    EXPECT_EQ(tip.TextAt(&w, QPoint(60, 10)), "");
}
