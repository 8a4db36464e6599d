// The order window's free-text fields take only what the order request's fields carry: a
// character the request cannot carry is refused as it is typed (or pasted, or composed by an
// input method), with the field's sentence on the error line, and a form that holds one all the
// same (put there by the program) is refused at the send, never sent changed.
#include "OrderWindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace {

// Characters as a keyboard of any layout sends them: each key with its own text.
void TypeKeys(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        const int key = c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

struct WireCase {
    const char* name;
    int field;
    const char* typed; // UTF-8; ends with the refused character, whose sentence stays in sight
    const char* kept;
    const char* error;
};

class OrderFieldsWire : public OrderWindowFixture, public ::testing::WithParamInterface<WireCase> {};

} // namespace

TEST_P(OrderFieldsWire, ACharacterTheRequestCannotCarryIsRefusedAsTypedAndSaid)
{
    const WireCase& c = GetParam();
    Open(Entry());
    CGEdit* e = Edit(c.field);
    e->setFocus();
    e->selectAll();
    TypeKeys(e, QString::fromUtf8(c.typed));
    Pump();
    EXPECT_EQ(e->text(), QString::fromUtf8(c.kept));
    EXPECT_EQ(window->StaticText(COrderWindow::sErrorLine), QString::fromLatin1(c.error));
    EXPECT_TRUE(helper.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, OrderFieldsWire,
    ::testing::Values(
        // What a probe typed: before, the field kept %S"P and the CJK letter until validation.
        WireCase{"ParticipantSignsAndCjk", COrderWindow::fParticipant, "%s\"P\xE6\xBC\xA2'", "SP",
                 "The Participant takes only letters A-Z and digits"},
        WireCase{"ParticipantQuote", COrderWindow::fParticipant, "PART0001\"", "PART0001",
                 "The Participant takes only letters A-Z and digits"},
        WireCase{"AccountSignsAndCyrillic", COrderWindow::fAccount, "C\"%s%n'\xD0\x94", "CSN",
                 "The Account takes only letters A-Z and digits"},
        WireCase{"SymbolCjk", COrderWindow::fSymbol, "IDZO\xE6\xBC\xA2", "IDZO",
                 "The Symbol takes only letters A-Z, digits and keyboard signs"},
        WireCase{"RemarksCyrillic", COrderWindow::fRemarks, "paid in \xD0\x94", "PAID IN ",
                 "The Remarks takes only letters A-Z, digits, blanks and keyboard signs"}),
    [](const ::testing::TestParamInfo<WireCase>& info) { return std::string(info.param.name); });

TEST_F(OrderWindowFixture, TheParticipantTakesNoComposedOrPastedCharacterItsFieldCannotCarry)
{
    Open(Entry());
    CGEdit* participant = Edit(COrderWindow::fParticipant);
    participant->setFocus();
    participant->selectAll();
    TypeKeys(participant, QStringLiteral("P1"));
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xE6\xBC\xA2\xE5\xAD\x97"));
    QApplication::sendEvent(participant, &commit);
    Pump();
    EXPECT_EQ(participant->text(), QStringLiteral("P1"));
    EXPECT_EQ(window->StaticText(COrderWindow::sErrorLine), QStringLiteral("The Participant takes only letters A-Z and digits"));
    QApplication::clipboard()->setText(QStringLiteral("%s'"));
    QTest::keyClick(participant, Qt::Key_V, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(participant->text(), QStringLiteral("P1"));
}

TEST_F(OrderWindowFixture, AFieldThatHoldsWhatTheRequestCannotCarryIsRefusedAtTheSendNotChanged)
{
    // A participant the program itself put in the form (a stored client's, say): the send is
    // refused and names the field; nothing goes to the host as '?'.
    ShellUtility().SetMarketSessionValue(1, 0);
    Open(Entry());
    Type(COrderWindow::fPrice, "12.50");
    Edit(COrderWindow::fParticipant)->setText(QString::fromUtf8("P\xD0\x94" "1"));
    KeypadEnter(COrderWindow::fPrice);
    EXPECT_EQ(window->OrderState(), COrderWindow::Refused);
    EXPECT_EQ(window->StaticText(COrderWindow::sErrorLine), QStringLiteral("The Participant takes only letters A-Z and digits"));
    EXPECT_TRUE(Edit(COrderWindow::fParticipant)->hasFocus());
    EXPECT_TRUE(helper.requests.empty());
    EXPECT_TRUE(helper.calls.empty());

    // Mended, the order goes.
    Edit(COrderWindow::fParticipant)->setText(QStringLiteral("P1"));
    KeypadEnter(COrderWindow::fPrice);
    ASSERT_EQ(helper.requests.size(), 1u) << window->StaticText(COrderWindow::sErrorLine).toStdString();
}
