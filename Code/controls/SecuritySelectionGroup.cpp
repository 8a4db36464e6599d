/*
 * Drives the security-selection fields on a host widget, either as a page (m_bPage) or in a
 * dialog. The symbol and expiry edits are members, given to the host by DoDataExchange; other
 * controls are found by their object name, the control id. DoDataExchange connects the signals
 * once. A book-type change refills the instrument types and then runs the instrument-type change,
 * which resets the fields and refills the option types. The expiry and strike handlers check each
 * typed character, with m_bInCheck guarding against their own setText re-entering them.
 */
#include "controls/SecuritySelectionGroup.h"

#include "controls/ControlSession.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace kz::controls {

namespace {
// The order matters: bit b in FillBookTypes picks entry b, and BookTypeIndex returns it.
const char* const kBookTypes[5] = {"ALL", "NORMAL", "ODDLOT", "RETDEBT", "AUCTION"};

int BookTypeIndex(const QString& t)
{
    for (int i = 0; i < 5; ++i)
        if (t == kBookTypes[i])
            return i;
    return -1;
}
// ASCII only, unlike QChar::isDigit and isLetter.
bool IsDigitC(QChar c) { return c >= '0' && c <= '9'; }
bool IsAlphaC(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
} // namespace

SecuritySelectionGroup::SecuritySelectionGroup(QWidget* host, bool page)
    : m_pHost(host)
    , m_bPage(page)
{
    m_SymbolEdit.setObjectName("1040");
    m_ExpiryEdit.setObjectName("1042");
    m_SymbolEdit.SetDlgCtrlID(1040);
    m_ExpiryEdit.SetDlgCtrlID(1042);
    // Down in the expiry field opens the calendar dialog.
    m_ExpiryEdit.m_bModalCalendar = 1;
}

SecuritySelectionGroup::~SecuritySelectionGroup()
{
    m_ExpiryEdit.m_bModalCalendar = 0;
    // The fields are members: take them out of the host's children before the host deletes them.
    m_SymbolEdit.setParent(nullptr);
    m_ExpiryEdit.setParent(nullptr);
}

// The ids 1040 and 1042 are answered from the members even before they have a parent. Other ids
// are looked up among the host's descendants, null when missing.
QWidget* SecuritySelectionGroup::Item(int id) const
{
    const QString name = QString::number(id);
    if (id == 1040)
        return const_cast<CGEdit*>(&m_SymbolEdit);
    if (id == 1042)
        return const_cast<CGEdit*>(&m_ExpiryEdit);
    return m_pHost->findChild<QWidget*>(name);
}

QComboBox* SecuritySelectionGroup::Combo(int id) const { return qobject_cast<QComboBox*>(Item(id)); }
QLineEdit* SecuritySelectionGroup::Edit(int id) const { return qobject_cast<QLineEdit*>(Item(id)); }

void SecuritySelectionGroup::DoDataExchange()
{
    // Each call parents the edits that have no parent; the connections are made on the first call
    // only. The book combo is connected only outside page mode.
    if (!m_SymbolEdit.parentWidget())
        m_SymbolEdit.setParent(m_pHost);
    if (!m_ExpiryEdit.parentWidget())
        m_ExpiryEdit.setParent(m_pHost);
    if (m_bConnected)
        return;
    m_bConnected = true;
    QObject::connect(&m_ExpiryEdit, &QLineEdit::textChanged, m_pHost, [this] { OnExpiryUpdate(); });
    if (QLineEdit* strike = Edit(1043))
        QObject::connect(strike, &QLineEdit::textChanged, m_pHost, [this] { OnStrikeUpdate(); });
    if (QComboBox* inst = Combo(1047))
        QObject::connect(inst, QOverload<int>::of(&QComboBox::activated), m_pHost, [this] { OnInstrumentTypeChange(); });
    if (!m_bPage)
        if (QComboBox* book = Combo(1034))
            QObject::connect(book, QOverload<int>::of(&QComboBox::activated), m_pHost, [this] { OnBookTypeChange(); });
}

// 0 when the combo is missing or nothing is selected; otherwise the item data that
// FillInstrumentTypes stored.
short SecuritySelectionGroup::GetInstrumentType() const
{
    QComboBox* c = Combo(1047);
    if (!c || c->currentIndex() < 0)
        return 0;
    return short(c->itemData(c->currentIndex()).toInt());
}

void SecuritySelectionGroup::ResetSecurityFields()
{
    const short t = GetInstrumentType();
    m_SymbolEdit.SetLookupSource(ControlSession::SymbolList(t < 51 ? 0 : 1));
    for (int id : {1040, 1041, 1042, 1043})
        if (QLineEdit* e = Edit(id))
            e->clear();
    auto enable = [this](int id, bool on) {
        if (QWidget* w = Item(id))
            w->setEnabled(on);
    };
    // Type 0 disables the symbol field and 1041. Expiry is enabled from 51, and 1043 and 1044 from
    // 1001. For t = 51: symbol, 1041 and expiry are on, 1043 and 1044 off.
    enable(1040, t != 0);
    enable(1041, t != 0);
    enable(1042, t >= 51);
    enable(1043, t >= 1001);
    enable(1044, t >= 1001);
    if (m_bPage && t < 1001)
        if (QComboBox* opt = Combo(1044))
            opt->setCurrentIndex(-1);
}

void SecuritySelectionGroup::FillBookTypes(int options, int bits)
{
    QComboBox* c = Combo(1034);
    if (!c)
        return;
    // Page mode appends "Normal" without clearing the combo, and selects it unless flag 16 is set.
    if (m_bPage) {
        c->addItem("Normal");
        if (!(options & 16))
            c->setCurrentIndex(c->count() - 1);
        return;
    }
    c->clear();
    // Bit b adds kBookTypes[b]: bits 3 gives ALL and NORMAL. Flag 16 leaves nothing selected.
    for (int b = 0; b <= 4; ++b)
        if (bits & (1 << b))
            c->addItem(kBookTypes[b]);
    c->setCurrentIndex((options & 16) ? -1 : 0);
}

void SecuritySelectionGroup::FillInstrumentTypes(int flags, int keep)
{
    if (keep && !m_bPage)
        m_nListFlags = std::uint16_t(flags);
    QComboBox* c = Combo(1047);
    if (!c)
        return;
    c->clear();
    std::vector<ControlSession::Instrument> list;
    const int status = ControlSession::ReadMultipleInstrument(list);
    // Both ALL entries carry code 0, so choosing one makes GetInstrumentType 0. Page mode adds it
    // first; the dialog inserts it at row 0 afterwards, blank under flag 32.
    if (m_bPage && (flags & 1))
        c->addItem("ALL", 0);
    if (status != 3) {
        for (const auto& in : list) {
            bool take = false;
            // Codes below 51 are taken under flag 2; in a dialog with flag 64, only the EQUITY
            // entry is taken. Codes from 51 are taken under flag 4.
            if (in.code < 51) {
                if (!m_bPage && (flags & 64))
                    take = in.name == "EQUITY";
                else
                    take = (flags & 2) != 0;
            } else {
                take = (flags & 4) != 0;
            }
            if (take)
                c->addItem(in.name, in.code);
        }
    }
    if (!m_bPage && (flags & 1))
        c->insertItem(0, (flags & 32) ? QString() : QString("ALL"), 0);
    if (m_bPage && status == 3)
        return;
    // Flag 16 leaves nothing selected; otherwise the first row is selected, if there is one.
    c->setCurrentIndex((flags & 16) ? -1 : (c->count() ? 0 : -1));
}

void SecuritySelectionGroup::FillOptionTypes(int flags, int keep)
{
    if (keep && !m_bPage)
        m_nListFlags = std::uint16_t(flags);
    QComboBox* c = Combo(1044);
    if (!c)
        return;
    c->clear();
    if (flags & 1)
        c->addItem("ALL");
    for (const char* t : {"CA", "CE", "PA", "PE"})
        c->addItem(t);
    c->setCurrentIndex((flags & 16) ? -1 : 0);
}

void SecuritySelectionGroup::SetFieldLimits()
{
    m_SymbolEdit.setMaxLength(10);
    if (QLineEdit* e = Edit(1041))
        e->setMaxLength(2);
    if (QLineEdit* e = Edit(1043))
        e->setMaxLength(10);
    if (!m_bPage)
        if (QLineEdit* e = Edit(1127))
            e->setMaxLength(25);
}

void SecuritySelectionGroup::OnBookTypeChange()
{
    QComboBox* c = Combo(1034);
    const int idx = c ? BookTypeIndex(c->currentText()) : -1;
    // ALL or NORMAL gives flags 7 (ALL plus both code ranges). Any other text, including one that
    // is not found (-1), gives 3 (ALL plus codes below 51). keep is 0, so m_nListFlags is
    // untouched.
    FillInstrumentTypes((idx == 0 || idx == 1) ? 7 : 3, 0);
    OnInstrumentTypeChange();
}

void SecuritySelectionGroup::OnInstrumentTypeChange()
{
    ResetSecurityFields();
    if (m_bPage)
        return;
    QComboBox* opt = Combo(1044);
    if (!opt)
        return;
    // In a dialog, the option combo is refilled with ALL when enabled (type from 1001) and emptied
    // otherwise.
    if (opt->isEnabled())
        FillOptionTypes(1, 0);
    else
        opt->clear();
}

void SecuritySelectionGroup::OnExpiryUpdate()
{
    if (m_bInCheck)
        return;
    QLineEdit* e = &m_ExpiryEdit;
    // In a dialog, the focused line edit inside the host is checked instead of the member expiry
    // edit.
    if (!m_bPage)
        if (auto* f = qobject_cast<QLineEdit*>(QApplication::focusWidget()); f && m_pHost->isAncestorOf(f))
            e = f;
    const QString t = e->text();
    const int L = int(t.size());
    const int s = e->cursorPosition();
    // The character checked is the one just before the cursor, the one just typed.
    if (s == 0 || s > L)
        return;
    const QChar c = t.at(s - 1);
    bool remove = false;
    // Positions 1-2 take digits, 3-5 letters and 6-9 digits, when the length lies in the same
    // band. Typing 'A' as the 2nd character of a 2-character text removes it. Any character past
    // position 9, or in a text longer than 9, is removed. Other cases are kept.
    if ((s < 3 && L < 3) || (s >= 6 && s <= 9 && L >= 6 && L <= 9))
        remove = !IsDigitC(c);
    else if (s >= 3 && s <= 5 && L <= 5)
        remove = !IsAlphaC(c);
    else
        remove = s > 9 || L > 9;
    if (!remove)
        return;
    // setText emits textChanged again; m_bInCheck makes that nested call return at once.
    m_bInCheck = true;
    e->setText(t.left(s - 1) + t.mid(s));
    e->setCursorPosition(s);
    m_bInCheck = false;
}

void SecuritySelectionGroup::OnStrikeUpdate()
{
    QLineEdit* e = Edit(1043);
    if (!e || m_bInCheck)
        return;
    QString t = e->text();
    const int s = e->cursorPosition();
    if (s == 0)
        return;
    m_bInCheck = true;
    int p = int(t.indexOf('.'));
    // In a dialog, a text with no point longer than 7 characters is cut to 7.
    if (!m_bPage && p < 0 && t.size() > 7) {
        e->setText(t.left(7));
        e->setCursorPosition(std::min(s, 7));
        m_bInCheck = false;
        return;
    }
    if (s > t.size()) {
        m_bInCheck = false;
        return;
    }
    const QChar c = t.at(s - 1);
    bool keep = false;
    // A digit is kept if it is at most the 2nd after the point, and an 8th-character digit only if
    // the point is at index 5 or 6. In "1234.567", p is 4 and s is 8, so s - p is 4 and the '7' is
    // removed.
    if (IsDigitC(c))
        keep = (p < 0 || s - p <= 3) && (s != 8 || p == 5 || p == 6);
    else if (c == '.')
        keep = p == s - 1 && (m_bPage || t.size() - s <= 2);
    if (!keep) {
        e->setText(t.left(s - 1) + t.mid(s));
        e->setCursorPosition(s);
    }
    m_bInCheck = false;
}

} // namespace kz::controls
