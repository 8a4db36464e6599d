/*
 * Checks CGEdit, the field that CControlFactory builds, for each field kind: the characters it
 * lets through, how it edits, its completion lists and its expiry-date calendars. EditFixture
 * creates each field under a TestOwner and leaves it focused with the caret at the end, and
 * TestOwner counts the keys the field reports. TypeKeys and Compose send text the way a foreign
 * keyboard or an input method would, apart from QTest's ASCII key clicks. Expiry dates are kept in
 * ControlSession, so the tests that set them also rely on TearDown clearing them.
 */
#include "TestOwner.h"
#include "controls/CCalCtrlDlg.h"
#include "controls/CControlFactory.h"
#include "controls/ControlSession.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using kz::controls::ControlSession;

namespace {
struct EditFixture : ::testing::Test {
    TestOwner owner;
    CControlFactory f;
    CGEdit* Make(UINT kind, int sub = -1, const QString& text = QString())
    {
        // The field is created visible inside the owner. Kind selects its character rules, and sub
        // refines kind 6 as the table below shows.
        CGEdit* e = f.CreateEdit(text, WS_VISIBLE, QRect(0, 0, 120, 20), &owner, 1, kind, 0, 0, sub);
        owner.show();
        e->setFocus();
        // The caret is placed at the end of any initial text, so typing appends to it.
        e->setCursorPosition(e->text().size());
        return e;
    }
    // The expiry dates are global to the session, so leaving them set would open calendars in
    // later tests.
    void TearDown() override { ControlSession::ExpiryDates().clear(); }
};

struct KindCase {
    UINT kind;
    int sub;
    const char* typed;
    const char* expected;
};
} // namespace

TEST_F(EditFixture, KindsLetThroughOnlyTheirCharacters)
{
    // Each row types a string and expects what remains. Kind 1 keeps digits and kind 3 letters and
    // digits. Kind 7 takes a sign only first. Kinds 0 and 10 pass everything shown. Kind 6 refuses
    // everything for sub 0, 6, 7 and 11, keeps digits for sub 1, and keeps letters and digits for
    // sub 3. Kind 5 puts a colon after the hours and refuses a first hour digit of 3 or a second
    // digit making 24. Kind 4 takes day digits, month letters and a year. Kinds 2 and 9 keep 7
    // integer digits, one point and 2 decimals. Kind 8 keeps all of -1a.5.
    const KindCase cases[] = {
        {1, -1, "a1b2-.", "12"},
        {3, -1, "a1-_B.", "a1B"},
        {7, -1, "-12-3+", "-123"},
        {7, -1, "+5", "+5"},
        {10, -1, "a-. %", "a-. %"},
        {0, -1, "x y", "x y"},
        {6, 0, "12ab", ""},
        {6, 6, "12ab", ""},
        {6, 7, "12ab", ""},
        {6, 11, "12ab", ""},
        {6, 1, "1a2", "12"},
        {6, 3, "a-1", "a1"},
        {5, -1, "1234", "12:34"},
        {5, -1, "12345", "12:34"},
        {5, -1, "2359", "23:59"},
        {5, -1, "3", ""},
        {5, -1, "24", "2"},
        {5, -1, "1a2", "12"},
        {4, -1, "ab", ""},
        {4, -1, "051", "05"},
        {4, -1, "05JAN20241", "05JAN2024"},
        {4, -1, "05J1AN", "05JAN"},
        {2, -1, "12345678", "1234567"},
        {2, -1, "12345678.129", "1234567.12"},
        {2, -1, "1.2.3", "1.23"},
        {2, -1, "1a.5", "1.5"},
        {9, -1, "123456789.123", "1234567.12"},
        {8, -1, "-1a.5", "-1a.5"},
    };
    for (const auto& c : cases) {
        CGEdit* e = Make(c.kind, c.sub);
        QTest::keyClicks(e, c.typed);
        EXPECT_EQ(e->text().toStdString(), std::string(c.expected)) << "kind " << c.kind << " typed " << c.typed;
        // A fresh field per row keeps one case's text or caret from affecting the next.
        delete e;
    }
}

namespace {
// Characters as a keyboard of any layout sends them: each key with its own text.
void TypeKeys(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        // Non-ASCII characters have no key code, so they go as Key_unknown and carry only their
        // text, as a keyboard of another layout sends them.
        const int key = c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}
void Compose(QWidget* w, const QString& text)
{
    // Only a commit string is set, which is how an input method hands over finished text.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(w, &commit);
}
} // namespace

// The program keeps and sends its fields' texts as single bytes: a character beyond printable
// ASCII went as '?' (or as a byte no host text holds). No field takes one, by any way it comes.
TEST_F(EditFixture, EveryFieldTakesOnlyPrintableSingleBytesHoweverTheyCome)
{
    // Free text, kind 10 and kind 3 alike must drop a Cyrillic letter and an accented letter
    // whether typed, composed or pasted, and still accept ASCII that comes by the same routes.
    for (const UINT kind : {0u, 10u, 3u}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        CGEdit* e = Make(kind);
        TypeKeys(e, QString::fromUtf8("a\xD0\x94" "b\xC3\xA9" "c"));
        EXPECT_EQ(e->text(), QStringLiteral("abc"));
        Compose(e, QString::fromUtf8("\xE6\xBC\xA2"));
        EXPECT_EQ(e->text(), QStringLiteral("abc"));
        QApplication::clipboard()->setText(QString::fromUtf8("d\xD0\x94"));
        // Both paste shortcuts are tried, since each reaches the field by its own key route.
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(e->text(), QStringLiteral("abc"));
        // A committed ASCII digit is still accepted, so the input method path is not closed
        // completely.
        Compose(e, QStringLiteral("1"));
        EXPECT_EQ(e->text(), QStringLiteral("abc1"));
        delete e;
    }
    // Free text keeps the keyboard's signs and the blank.
    CGEdit* e = Make(0);
    TypeKeys(e, QStringLiteral("a b%'\"~"));
    EXPECT_EQ(e->text(), QStringLiteral("a b%'\"~"));
    delete e;
}

TEST_F(EditFixture, WhatTheProgramPutsInAFieldStaysAndTheUserMayTakeItOut)
{
    // A stored text the program shows: not the user's input, so not refused here (what is sent
    // is checked where it is sent). The user may delete it, not add to it.
    CGEdit* e = Make(0);
    // Text set by the program is not filtered, so the non-ASCII character stays until the user
    // deletes it.
    e->setText(QString::fromUtf8("x\xD0\x94"));
    e->setCursorPosition(2);
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), QStringLiteral("x"));
    // Once the stored character is gone, a typed one is refused as usual while the y next to it is
    // kept.
    TypeKeys(e, QString::fromUtf8("\xD0\x94y"));
    EXPECT_EQ(e->text(), QStringLiteral("xy"));
    delete e;
}

TEST_F(EditFixture, ANarrowerSetIsKeptAndANamedFieldSaysWhatItTakes)
{
    CGEdit* e = Make(10, -1);
    // The wire set narrows kind 10's free text to letters and digits, and the name is used in the
    // refusal message.
    e->SetWireSet(UtilText::WireSet::Alnum, QStringLiteral("Participant"));
    std::vector<QString> told;
    QObject::connect(e, &CGEdit::InputRefused, [&](const QString& text) { told.push_back(text); });
    TypeKeys(e, QStringLiteral("P%1'"));
    EXPECT_EQ(e->text(), QStringLiteral("P1"));
    // The refusal is queued, so nothing is heard before the event loop runs.
    EXPECT_TRUE(told.empty()) << "told only once the key's own events are through";
    QCoreApplication::processEvents();
    // Each of the two refused characters, % and the quote, gives its own message.
    EXPECT_EQ(told, (std::vector<QString>{QStringLiteral("The Participant takes only letters A-Z and digits"),
                                          QStringLiteral("The Participant takes only letters A-Z and digits")}));
    // A set without a name refuses as silently as the kinds do.
    CGEdit* quiet = Make(0);
    // A set given without a name still filters, but emits no InputRefused.
    quiet->SetWireSet(UtilText::WireSet::Digits);
    int heard = 0;
    QObject::connect(quiet, &CGEdit::InputRefused, [&](const QString&) { ++heard; });
    TypeKeys(quiet, QStringLiteral("1a2"));
    QCoreApplication::processEvents();
    EXPECT_EQ(quiet->text(), QStringLiteral("12"));
    EXPECT_EQ(heard, 0);
    delete quiet;
    delete e;
}

TEST_F(EditFixture, TimeBackspaceAfterMinuteDigitLeavesTheHours)
{
    CGEdit* e = Make(5);
    QTest::keyClicks(e, "123");
    ASSERT_EQ(e->text(), "12:3");
    // Deleting the minute digit also removes the colon inserted before it, leaving the hours
    // alone.
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "12");
}

TEST_F(EditFixture, DecimalSecondPointAllowedOnlyOverWholeText)
{
    CGEdit* e = Make(2);
    QTest::keyClicks(e, "1.2");
    // A second point is refused while text is only partly selected or not selected at all.
    QTest::keyClick(e, Qt::Key_Period);
    EXPECT_EQ(e->text(), "1.2");
    e->selectAll();
    // With all the text selected, the point replaces it.
    QTest::keyClick(e, Qt::Key_Period);
    EXPECT_EQ(e->text(), ".");
}

TEST_F(EditFixture, LimitDecimalsBackspaceAfterPointJoinsTheParts)
{
    CGEdit* e = Make(2, -1, "123.45");
    // The limit is switched on after the text is set, so the existing two decimals stay.
    e->EnableLimitDecimals(1);
    e->setCursorPosition(4);
    // Backspace just after the point removes the point, so the parts join into 12345. The next
    // backspace removes a single digit and gives 1234.
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "12345");
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "1234") << "the swallowed character was only the first backspace";
}

TEST_F(EditFixture, AmountPutsBackThePreviousTextAndCaret)
{
    CGEdit* e = Make(11);
    QTest::keyClicks(e, "-12");
    ASSERT_EQ(e->text(), "-12");
    e->setCursorPosition(1);
    // A minus after the sign is put back, restoring both the previous text and the caret position.
    QTest::keyClick(e, Qt::Key_Minus);
    EXPECT_EQ(e->text(), "-12");
    EXPECT_EQ(e->cursorPosition(), 1);
    QTest::keyClicks(e, "x");
    EXPECT_EQ(e->text(), "-12");
    // With SetDecimalDigits(3, 1), the integer part of -123 takes no fourth digit.
    e->SetDecimalDigits(3, 1);
    e->setCursorPosition(3);
    QTest::keyClicks(e, "3");
    EXPECT_EQ(e->text(), "-123");
    QTest::keyClicks(e, "4");
    EXPECT_EQ(e->text(), "-123") << "a fourth integer digit is put back";
}

TEST_F(EditFixture, CompletionListStepsAndRemoval)
{
    // A newline-separated initial text becomes the list entries, and only the first is shown.
    CGEdit* e = Make(6, 3, "BUY\nSELL\nLEND");
    EXPECT_EQ(e->text(), "BUY");
    EXPECT_EQ(e->GetSelectedItemId(), 0u) << "a multi-entry initial text has no current entry";
    e->clear();
    // From an empty field the first Down shows the first entry, and each further Down moves one
    // entry on. LEND, the third entry, has id 3.
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(e->text(), "BUY");
    QTest::keyClick(e, Qt::Key_Down);
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(e->text(), "LEND");
    EXPECT_EQ(e->GetSelectedItemId(), 3u);
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(e->text(), "LEND") << "no wrap";
    // With list option 1, stepping past the last entry wraps to the first.
    e->SetListOption(1);
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(e->text(), "BUY");
    Pump();
    // There were five Down presses in all, and each was reported to the owner.
    EXPECT_EQ(owner.Count(40), 5) << "Down is reported while the key tag is 0";

    EXPECT_EQ(e->RemoveListItem("ZZZ"), 0);
    // BU removes BUY, and the entry after it becomes current.
    EXPECT_EQ(e->RemoveListItem("BU"), 1);
    EXPECT_EQ(e->text(), "SELL") << "the next entry becomes current";
    // END completes to LEND, whose id 3 becomes selected.
    EXPECT_EQ(e->CompleteFromList("END", 0, 0), 1);
    EXPECT_EQ(e->GetSelectedItemId(), 3u);
    // Text with no match is added as a new entry under the given id only when the third argument
    // is 1.
    EXPECT_EQ(e->CompleteFromList("NEW", 9, 0), 0);
    EXPECT_EQ(e->CompleteFromList("NEW", 9, 1), 1);
    EXPECT_EQ(e->GetSelectedItemId(), 9u);
    e->ClearList();
    EXPECT_EQ(e->AddListItem("ONLY", 4), 1);
    EXPECT_EQ(e->CompleteFromList("ONLY", 0, 0), 1);
    EXPECT_EQ(e->RemoveListItem("ONLY"), 1);
    // Removing the only entry leaves no current entry, so the id is 0 again.
    EXPECT_EQ(e->GetSelectedItemId(), 0u);
}

TEST_F(EditFixture, ListOnlyTypingExtendsToAnEntry)
{
    CGEdit* e = Make(6, 3);
    e->AddListItem("ALPHA", 1);
    e->AddListItem("BETA", 2);
    e->EnableAutoComplete(1);
    e->SetListOnly(1);
    // Typing b extends to BETA in capitals. The completed part is selected, so the next key
    // replaces it.
    QTest::keyClicks(e, "b");
    EXPECT_EQ(e->text(), "BETA");
    EXPECT_EQ(e->selectedText(), "ETA");
    QTest::keyClicks(e, "x");
    EXPECT_EQ(e->text(), "BETA") << "a character that extends to no entry is dropped";
}

TEST_F(EditFixture, LookupCompletionAndSilencedKeys)
{
    QComboBox symbols;
    for (const char* s : {"ABZ", "ACZ", "IDZO", "IZC"})
        symbols.addItem(s);
    CGEdit* e = Make(0);
    e->EnableAutoComplete(1);
    // The symbols combo is the lookup source, and the completion uses its entries in order.
    e->SetLookupSource(&symbols);
    QTest::keyClicks(e, "i");
    EXPECT_EQ(e->text(), "IDZO");
    EXPECT_EQ(e->selectedText(), "DZO");
    // Down steps to the next lookup entry that begins with I.
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(e->text(), "IZC");
    const QString before = e->text();
    // While a completion is shown, these caret and delete keys leave the text as it is.
    for (int k : {Qt::Key_Left, Qt::Key_Home, Qt::Key_End, Qt::Key_Delete})
        QTest::keyClick(e, Qt::Key(k));
    EXPECT_EQ(e->text(), before);
    QTest::keyClick(e, Qt::Key_Return);
    QTest::keyClick(e, Qt::Key_Escape);
    Pump();
    // With no key tag set, Return and Escape are not passed on to the owner.
    EXPECT_EQ(owner.Count(13) + owner.Count(27), 0) << "not reported without a key tag";
}

TEST_F(EditFixture, DateKeysDoNothingWithoutExpiryDates)
{
    CGEdit* e = Make(4);
    QTest::keyClick(e, Qt::Key_Down);
    QTest::keyClick(e, Qt::Key_Right);
    // With no expiry dates, Down opens no calendar and Right writes no date.
    EXPECT_EQ(e->DropDownCalendar(), nullptr);
    EXPECT_TRUE(e->text().isEmpty());
}

TEST_F(EditFixture, DropDownCalendarStepsThroughExpiryDates)
{
    ControlSession::ExpiryDates() = {QDate(2011, 1, 5), QDate(2011, 2, 24), QDate(2011, 3, 31)};
    CGEdit* e = Make(4);
    // Down opens the drop-down calendar on the first expiry date and writes it in the field.
    QTest::keyClick(e, Qt::Key_Down);
    ASSERT_NE(e->DropDownCalendar(), nullptr);
    EXPECT_EQ(e->text(), "05JAN2011");
    QTest::keyClick(e, Qt::Key_Right);
    EXPECT_EQ(e->text(), "24FEB2011");
    // Left from the second date reaches the first, and a further Left wraps to the last.
    QTest::keyClick(e, Qt::Key_Left);
    QTest::keyClick(e, Qt::Key_Left);
    EXPECT_EQ(e->text(), "31MAR2011") << "Left on the first date takes the last";
    QTest::keyClick(e, Qt::Key_Escape);
    // Escape closes the calendar but keeps the date last written.
    EXPECT_EQ(e->DropDownCalendar(), nullptr);
    EXPECT_EQ(e->text(), "31MAR2011");
}

TEST_F(EditFixture, ModalCalendarWritesDateAndHandsTabBack)
{
    ControlSession::ExpiryDates() = {QDate(2011, 1, 5), QDate(2011, 3, 5)};
    CGEdit* e = Make(4);
    e->m_bModalCalendar = 1;
    // The modal dialog runs its own event loop, so its keys are queued to run once it is open,
    // before the Down below returns.
    QTimer::singleShot(0, [] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        auto* cal = dlg->findChild<QCalendarWidget*>("1127");
        ASSERT_NE(cal, nullptr);
        // Right moves to the next expiry date, and Tab closes the dialog and hands the Tab back to
        // the field.
        QTest::keyClick(cal, Qt::Key_Right);
        QTest::keyClick(cal, Qt::Key_Tab);
    });
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(e->text(), "05MAR2011");
    // The Tab is delivered through the event queue, so several rounds are pumped before it is
    // counted.
    Pump(5);
    EXPECT_GE(owner.Count(9), 1) << "the Tab reached the field, which reported it to its view";
}

TEST(CalendarDialog, StepsWrapAndSingleDateStays)
{
    TestOwner owner;
    CGEdit field("", WS_VISIBLE, QRect(0, 0, 100, 20), &owner, 1, 4, 0, 0, -1);
    ControlSession::ExpiryDates() = {QDate(2011, 3, 5)};
    {
        CCalCtrlDlg dlg(&field);
        // With one date, OnInitDialog returns 1, and Left and Right both stay on that date.
        ASSERT_EQ(dlg.OnInitDialog(), 1);
        QTest::keyClick(dlg.Calendar(), Qt::Key_Left);
        QTest::keyClick(dlg.Calendar(), Qt::Key_Right);
        EXPECT_EQ(dlg.CurrentDate(), QDate(2011, 3, 5));
        EXPECT_EQ(field.text(), "05MAR2011");
    }
    ControlSession::ExpiryDates() = {QDate(2011, 1, 5), QDate(2011, 2, 24), QDate(2011, 3, 31)};
    {
        CCalCtrlDlg dlg(&field);
        dlg.OnInitDialog();
        // Left from the first date wraps to the last, and Right from the last wraps to the first,
        // each written to the field at once.
        QTest::keyClick(dlg.Calendar(), Qt::Key_Left);
        EXPECT_EQ(field.text(), "31MAR2011");
        QTest::keyClick(dlg.Calendar(), Qt::Key_Right);
        EXPECT_EQ(field.text(), "05JAN2011");
        dlg.OnSelChange(QDate(2011, 3, 5));
        EXPECT_EQ(field.text(), "05MAR2011") << "a date picked on the calendar is written at once";
    }
    ControlSession::ExpiryDates().clear();
    CCalCtrlDlg empty(&field);
    // With no dates, the dialog refuses to initialise and returns 0.
    EXPECT_EQ(empty.OnInitDialog(), 0);
}
