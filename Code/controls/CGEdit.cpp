#include "controls/CGEdit.h"

#include "controls/CCalCtrlDlg.h"
#include "controls/ControlSession.h"
#include "core/NotifyCodes.h"
#include "platform/KzMessageBox.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QValidator>

using namespace kz::controls;

namespace {

bool IsDigitC(int c) { return c >= '0' && c <= '9'; }
bool IsAlphaC(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsControlC(int c) { return c == 8 || c == 9 || c == 13; }

// Pass or fail of an amount text: an optional leading '-', up to `intDigits` digits, one point,
// up to `fracDigits` digits after it.
bool AmountTextValid(const QString& t, int intDigits, int fracDigits)
{
    int ints = 0, fracs = 0;
    bool point = false;
    for (int i = 0; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        if (ch == '-' && i == 0)
            continue;
        if (ch == '.' && !point) {
            point = true;
            continue;
        }
        if (!ch.isDigit() || ch.unicode() > 127)
            return false;
        if (point) {
            if (++fracs > fracDigits)
                return false;
        } else if (++ints > intDigits) {
            return false;
        }
    }
    return true;
}

int OutsideSet(const QString& text, UtilText::WireSet set)
{
    int n = 0;
    for (const QChar ch : text)
        if (!UtilText::IsWireCharacter(ch.unicode(), set))
            ++n;
    return n;
}

} // namespace

// The user's input events of a field: what changes its text inside one is the user's edit.
struct UserInput {
    explicit UserInput(CGEdit* e)
        : edit(e)
    {
        if (edit->m_nUserInput++ == 0)
            edit->m_strBeforeInput = edit->text();
    }
    ~UserInput() { --edit->m_nUserInput; }
    UserInput(const UserInput&) = delete;
    UserInput& operator=(const UserInput&) = delete;
    CGEdit* edit;
};

// Every way text enters a line edit (typing, pasting, dropping, an input method's commit) passes
// its validator: the field's set is kept there, not only at the keys.
class WireValidator : public QValidator {
public:
    explicit WireValidator(CGEdit* edit)
        : QValidator(edit)
        , m_pEdit(edit)
    {
    }
    State validate(QString& input, int&) const override { return m_pEdit->AcceptsEdit(input) ? Acceptable : Invalid; }

private:
    CGEdit* m_pEdit;
};

CGEdit::CGEdit(int kind, int completion, int listSubKind)
    : QLineEdit(nullptr)
{
    Init(kind, completion, listSubKind);
}

CGEdit::CGEdit(const QString& text, UINT style, const QRect& rect, QWidget* parent, UINT id, UINT kindWord,
               UINT keyTag, int completion, int listSubKind)
    : QLineEdit(parent)
{
    Init(int(kindWord & 0xFFFF), completion, listSubKind);
    m_nStyle = style | WS_CHILD | ((kindWord & 0x80000000u) ? 0 : ES_AUTOHSCROLL);
    m_nId = id;
    m_nKeyTag = keyTag;
    setGeometry(rect);
    setReadOnly(style & ES_READONLY);
    setEnabled(!(style & WS_DISABLED));
    ProcessInitialText(text);
    if (style & WS_VISIBLE)
        show();
    else
        hide();
}

CGEdit::~CGEdit()
{
    m_List.clear();
    CloseCalendar();
}

void CGEdit::Init(int kind, int completion, int listSubKind)
{
    m_nKind = kind;
    m_bCompletion = completion;
    m_nListSubKind = listSubKind;
    setFrame(true);
    setValidator(new WireValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
}

void CGEdit::SetWireSet(UtilText::WireSet set, const QString& fieldName)
{
    m_WireSet = set;
    m_strWireName = fieldName;
}

bool CGEdit::IsWireText(const QString& text, UtilText::WireSet set)
{
    return OutsideSet(text, set) == 0;
}

QString CGEdit::RefusalText(const QString& fieldName, UtilText::WireSet set)
{
    const char* what = "";
    switch (set) {
    case UtilText::WireSet::Printable: what = "letters A-Z, digits, blanks and keyboard signs"; break;
    case UtilText::WireSet::Graphic: what = "letters A-Z, digits and keyboard signs"; break;
    case UtilText::WireSet::Alnum: what = "letters A-Z and digits"; break;
    case UtilText::WireSet::Digits: what = "digits"; break;
    }
    return QStringLiteral("The %1 takes only %2").arg(fieldName, QString::fromLatin1(what));
}

bool CGEdit::AcceptsEdit(const QString& text)
{
    // Text the program puts in the field is its own affair (what it sends is checked where it
    // is sent); an edit of the user's may not add a character outside the set.
    if (m_nUserInput == 0 || OutsideSet(text, m_WireSet) <= OutsideSet(m_strBeforeInput, m_WireSet))
        return true;
    TellRefusal(m_WireSet);
    return false;
}

void CGEdit::TellRefusal(UtilText::WireSet set)
{
    kz::Beep();
    if (m_strWireName.isEmpty())
        return;
    // Told after the key's own notification, which the owner may answer by clearing its
    // status line: the refusal is what stays there.
    const QString text = RefusalText(m_strWireName, set);
    QPointer<CGEdit> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, text] {
            if (self)
                emit self->InputRefused(text);
        },
        Qt::QueuedConnection);
}

void CGEdit::ProcessInitialText(const QString& text)
{
    const int nl = text.indexOf('\n');
    if (nl < 0) {
        setText(text);
        if (m_nKind == KindList && !text.isEmpty()) {
            m_List.append(text + "\n1");
            m_nCurrent = 0;
        }
        return;
    }
    setText(text.left(nl));
    if (m_nKind == KindList) {
        const QStringList parts = text.split('\n');
        for (int i = 0; i < parts.size(); ++i)
            m_List.append(parts[i] + QString("\n%1").arg(i + 1));
        m_nCurrent = -1;
    }
}

QString CGEdit::EntryText(const QString& entry)
{
    const int nl = entry.indexOf('\n');
    return nl < 0 ? entry : entry.left(nl);
}

QComboBox* CGEdit::LookupSource() const { return m_pLookup.data(); }

QWidget* CGEdit::NotifyTarget() const { return m_pOwner ? m_pOwner.data() : parentWidget(); }

CGEdit* CGEdit::SetKind(int kind)
{
    m_nKind = kind;
    return this;
}

CGEdit* CGEdit::SetListOption(int value)
{
    if (m_nKind == KindList)
        m_nWrap = value;
    return this;
}

int CGEdit::SetListOnly(int flag)
{
    if (m_nKind != KindList)
        return 0;
    m_bListOnly = flag;
    return 1;
}

int CGEdit::EnableAutoComplete(int flag)
{
    m_bCompletion = flag;
    return 1;
}

CGEdit* CGEdit::SetLookupSource(QComboBox* combo)
{
    m_pLookup = combo;
    m_nLookupPos = -1;
    return this;
}

int CGEdit::AddListItem(const QString& text, UINT id)
{
    if (m_nKind != KindList)
        return 0;
    QString entry = text + QString("\n%1").arg(id);
    if (m_nStyle & ES_UPPERCASE)
        entry = entry.toUpper();
    m_List.append(entry);
    return 1;
}

int CGEdit::RemoveListItem(const QString& text)
{
    int found = -1;
    for (int i = 0; i < m_List.size(); ++i)
        if (EntryText(m_List[i]).contains(text)) {
            found = i;
            break;
        }
    if (found < 0)
        return 0;
    if (found == m_nCurrent) {
        if (m_List.size() == 1) {
            m_nCurrent = -1;
        } else {
            const int next = found + 1 < m_List.size() ? found + 1 : 0;
            setText(EntryText(m_List[next]));
            m_nCurrent = next;
        }
    }
    m_List.removeAt(found);
    if (m_nCurrent > found)
        --m_nCurrent;
    if (m_List.isEmpty())
        m_nCurrent = -1;
    return 1;
}

void CGEdit::ClearList()
{
    m_List.clear();
    m_nCurrent = -1;
    setText(QString());
}

int CGEdit::CompleteFromList(const QString& text, UINT id, int add)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < m_List.size(); ++i)
            if (EntryText(m_List[i]).contains(text)) {
                m_nCurrent = i;
                setText(EntryText(m_List[i]));
                return 1;
            }
        if (!add || pass == 1)
            return 0;
        m_List.append(text + QString("\n%1").arg(id));
    }
    return 0;
}

UINT CGEdit::GetSelectedItemId() const
{
    if (m_nCurrent < 0 || m_nCurrent >= m_List.size())
        return 0;
    const QString& e = m_List[m_nCurrent];
    const int nl = e.indexOf('\n');
    return nl < 0 ? 0 : e.mid(nl + 1).toUInt();
}

int CGEdit::EnableDblClkNotify(int flag)
{
    const int prev = m_bDblClkNotify;
    m_bDblClkNotify = flag;
    return prev;
}

void CGEdit::SetDecimalDigits(int i, int f)
{
    m_nIntDigits = i;
    m_nFracDigits = f;
}

void CGEdit::SetTextLimit(int n)
{
    n = n > 0 ? n : 32767;
    if (maxLength() == n)
        return;
    // Changing the limit resets the selection; the character being typed needs it kept.
    const bool sel = hasSelectedText();
    const int start = selectionStart(), len = selectedText().size(), cur = cursorPosition();
    setMaxLength(n);
    if (sel)
        setSelection(start, len);
    else
        setCursorPosition(cur);
}

int CGEdit::SelStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

int CGEdit::SelEnd() const
{
    return hasSelectedText() ? selectionEnd() : cursorPosition();
}

void CGEdit::PostKey(UINT code, std::uint32_t value, UINT tag)
{
    CTRLNOTIFYINFO info;
    info.hdr.hwndFrom = this;
    info.hdr.idFrom = m_nId;
    info.hdr.code = code;
    info.value = value;
    info.tag = tag;
    PostNotify(NotifyTarget(), m_nId, info);
}

// ---- events -------------------------------------------------------------------------------

bool CGEdit::event(QEvent* e)
{
    // Tab and Shift+Tab are keys of the field: the owning view moves the focus itself.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            (dynamic_cast<ControlOwner*>(NotifyTarget()) || m_nKeyTag)) {
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CGEdit::keyPressEvent(QKeyEvent* e)
{
    const UserInput input(this);
    const Qt::KeyboardModifiers mods = e->modifiers();
    const int vk = VirtualKeyFromQt(e->key(), mods);
    const std::uint32_t flags = KeyFlags(e->isAutoRepeat(), false);

    // The character the key produces, if any.
    int c = -1;
    if (e->key() == Qt::Key_Backspace)
        c = 8;
    else if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)
        c = 9;
    else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        c = 13;
    else if (e->key() == Qt::Key_Escape)
        c = 27;
    else if ((mods & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        c = 1 + (e->key() - Qt::Key_A);
    else if (!e->text().isEmpty() && e->text().at(0).unicode() >= 32)
        c = e->text().at(0).unicode();

    const bool keyDefault = OnKeyDown(vk, flags, mods);
    const bool navKey = (c == 9 || c == 13 || c == 27);
    const bool viewOwned = dynamic_cast<ControlOwner*>(NotifyTarget()) != nullptr || m_nKeyTag;
    if (c < 0) {
        if (keyDefault)
            QLineEdit::keyPressEvent(e);
        return;
    }
    if (m_bSuppressMinus && c == '-') {
        m_bSuppressMinus = false;
        return;
    }
    if (navKey) {
        // Single-line fields insert nothing for these; a view takes them through the
        // notification, a dialog through its own default and cancel handling.
        if (viewOwned)
            e->accept();
        else
            QLineEdit::keyPressEvent(e);
        if (c != 27)
            OnChar(c, mods);
        return;
    }
    if (!OnChar(c, mods))
        return;
    if (c >= 32 && (m_nStyle & ES_UPPERCASE)) {
        insert(QString(QChar(c)).toUpper());
        return;
    }
    QLineEdit::keyPressEvent(e);
}

bool CGEdit::OnKeyDown(int vk, std::uint32_t flags, Qt::KeyboardModifiers mods)
{
    if (m_nKeyTag)
        PostKey(UINT(vk), flags, m_nKeyTag);
    if (m_bCompletion && !m_bListOnly) {
        LookupComplete(vk, false, mods);
        return false;
    }
    switch (m_nKind) {
    case KindDecimal: PointDeletion(vk, m_nIntDigits); break;
    case KindFixedDecimal: PointDeletion(vk, 7); break;
    case KindDate:
        if (!DateKeys(vk))
            return false;
        break;
    case KindAmount: AmountKeys(vk); break;
    case KindList:
        if (m_nListSubKind == 2)
            PointDeletion(vk, m_nIntDigits);
        else if (m_nListSubKind == 4)
            DateKeys(vk);
        else if (m_nListSubKind == 9)
            PointDeletion(vk, 7);
        if (vk == 8 || vk == 46)
            return false;
        if (vk == 38 || vk == 40) {
            ListStepping(vk);
            if (!m_nKeyTag)
                PostKey(UINT(vk), flags, 0);
            return false;
        }
        break;
    default: break;
    }
    if ((vk == 9 || vk == 13 || vk == 27) && !m_nKeyTag)
        PostKey(UINT(vk), flags, 0);
    return true;
}

bool CGEdit::OnChar(int c, Qt::KeyboardModifiers mods)
{
    // A character the field's set does not hold is refused before the kind's own rules, with
    // the field's sentence.
    if (c >= 32 && c != 127 && !UtilText::IsWireCharacter(uint32_t(c), m_WireSet)) {
        TellRefusal(m_WireSet);
        return false;
    }
    if (m_bCompletion && c != '.' && c != 8) {
        if (!m_bListOnly) {
            if (c >= 32) {
                insert(QString(QChar(c)));
                LookupComplete(c, true, mods);
            }
        } else {
            ListOnlyTyping(c);
        }
        return false; // handled here
    }
    if (!m_bPasteAllowed && c == 22)
        return false;
    int kind = m_nKind;
    if (kind == KindList) {
        const int sub = m_nListSubKind;
        const bool usable = sub == 1 || sub == 2 || sub == 3 || sub == 4 || sub == 5 || sub == 8 || sub == 9 || sub == 10;
        if (!usable)
            return false;
        kind = sub;
    }
    if (kind < 1 || kind > 11)
        return true;
    return Validate(kind, c);
}

bool CGEdit::TypeChar(QChar ch)
{
    const UserInput input(this);
    const int c = ch.unicode();
    if (!OnChar(c, Qt::NoModifier))
        return false;
    const QString before = text();
    insert(QString(ch));
    return text() != before;
}

void CGEdit::inputMethodEvent(QInputMethodEvent* e)
{
    const UserInput input(this);
    QLineEdit::inputMethodEvent(e);
}

void CGEdit::dropEvent(QDropEvent* e)
{
    const UserInput input(this);
    QLineEdit::dropEvent(e);
}

void CGEdit::mouseReleaseEvent(QMouseEvent* e)
{
    // The middle button pastes the selection on some desktops.
    const UserInput input(this);
    QLineEdit::mouseReleaseEvent(e);
}

bool CGEdit::Validate(int kind, int c)
{
    switch (kind) {
    case KindDigits: return IsDigitC(c) || IsControlC(c);
    case KindAlnum: return IsAlphaC(c) || IsDigitC(c) || IsControlC(c);
    case KindSignedInt:
        if ((c == '-' || c == '+') && SelStart() == 0)
            return true;
        return IsDigitC(c) || IsControlC(c);
    case KindAny:
    case KindAmount: return true;
    case KindDecimal: return ValidateDecimal(c, m_nIntDigits, m_nFracDigits, false);
    case KindFixedDecimal: return ValidateDecimal(c, 7, 2, true);
    case KindDate: return ValidateDate(c);
    case KindTime: return ValidateTime(c);
    case KindSignedDecimal: return ValidateSignedDecimal(c);
    default: return false;
    }
}

bool CGEdit::ValidateDecimal(int c, int I, int F, bool fixed)
{
    const QString t = text();
    const int s = SelStart(), e = SelEnd();
    int L = t.size();
    for (QChar ch : t)
        if (!(ch.isDigit() || ch == '.')) {
            L = 0;
            break;
        }
    const bool whole = (e - s) == t.size() && t.size() != 0;
    const int M = I + F + 1;
    if (m_nRequestedLimit == -1) {
        m_nRequestedLimit = M;
        m_nCurrentLimit = M;
    }
    if (!m_bAcceptNext) {
        m_bAcceptNext = 1;
        return false;
    }
    if (c == 8)
        return true;
    if (!IsDigitC(c) && c != '.')
        return false;
    if (!fixed && L == TextLimit())
        return true;
    if (L >= M)
        return false;
    const int p = t.indexOf('.');
    if (p < 0) {
        if (!whole) {
            if (IsDigitC(c) && L >= I)
                return false;
            if (c == '.' && L - s > F)
                return false;
        }
    } else {
        if (c == '.' && !whole)
            return false;
        if (s > p && L - p > F)
            return false;
        if (s <= p && p >= I)
            return false;
    }
    SetTextLimit(M);
    return true;
}

bool CGEdit::ValidateDate(int c)
{
    if (!(IsAlphaC(c) || IsDigitC(c) || IsControlC(c)))
        return false;
    const int L = text().size();
    const int s = SelStart(), e = SelEnd();
    const bool sel = e != s;
    auto digitRule = [&] {
        if (IsDigitC(c))
            return !(L == 9 && !sel);
        return IsControlC(c);
    };
    if (s < 2)
        return (L < 3 || sel) ? digitRule() : false;
    if (s <= 4) {
        if (L >= 5 && !sel)
            return false;
        return IsAlphaC(c) || IsControlC(c);
    }
    if (s <= 9)
        return ((L >= 5 && L <= 9) || sel) ? digitRule() : false;
    return false;
}

bool CGEdit::ValidateTime(int c)
{
    if (!(IsDigitC(c) || IsControlC(c)))
        return false;
    QString t = text();
    const int L = t.size();
    const int s = SelStart();
    // A full time takes no further character; only the placeholder "HH:MM" may be typed over.
    if (t != QLatin1String("HH:MM") && L >= 5 && c != 8)
        return false;
    if (s == 0 && c >= '3')
        return false;
    if (s == 1 && t.startsWith('2') && c >= '4')
        return false;
    if (s == 2) {
        if (c >= '6')
            return false;
        if (c != 8) {
            setText(t + ":");
            setCursorPosition(3);
        }
    }
    if (s == 4 && c == 8) {
        t.remove(':');
        setText(t);
        setCursorPosition(3);
    }
    return true;
}

bool CGEdit::ValidateSignedDecimal(int c)
{
    if (!m_bLimitDecimals)
        return true;
    const QString t = text();
    const int L = t.size();
    const int s = SelStart(), e = SelEnd();
    const bool whole = (e - s) == L && L != 0;
    if (m_nRequestedLimit == -1) {
        m_nRequestedLimit = TextLimit();
        m_nCurrentLimit = TextLimit();
    }
    if (c == '.') {
        SetTextLimit(L + 3);
        m_nCurrentLimit = L + 3;
    }
    if ((c == '-' || c == '+') && s == 0)
        return true;
    if (!IsDigitC(c) && c != '.' && !IsControlC(c))
        return false;
    const bool hasPoint = t.contains('.');
    if (c == '.' && hasPoint && !whole)
        return false;
    const int T = m_nCurrentLimit;
    if (L > T)
        return false;
    const int B = t.contains('-') ? T + 1 : T;
    if (s == B - 3 && c != '.' && !(hasPoint || IsControlC(c)))
        return false;
    return true;
}

void CGEdit::PointDeletion(int vk, int N)
{
    if (!m_bLimitDecimals)
        return;
    const QString t = text();
    const int p = t.indexOf('.');
    if (p < 0)
        return;
    const int s = SelStart(), e = SelEnd();
    const bool whole = (e - s) == t.size() && t.size() != 0;
    auto join = [&] {
        QString r = (t.left(p) + t.mid(p + 1)).left(N);
        setText(r);
        setCursorPosition(r.size());
    };
    if (vk == 8 && !whole && s == p + 1 && t.size() > p + 1) {
        join();
        m_bAcceptNext = 0;
    } else if (vk == 46 && s == p) {
        join();
    }
}

bool CGEdit::DateKeys(int vk)
{
    const auto& dates = ControlSession::ExpiryDates();
    if (dates.empty())
        return true;
    if (vk == 40) {
        if (m_bModalCalendar) {
            CCalCtrlDlg dlg(this);
            dlg.exec();
            return true;
        }
        if (!m_pCalendar)
            OpenDropDown();
        return true;
    }
    if (vk == 38 || vk == 27 || vk == 13 || vk == 9) {
        CloseCalendar();
        return true;
    }
    if ((vk == 37 || vk == 39) && m_pCalendar && m_bDateStepping) {
        const int n = int(dates.size());
        QDate next;
        if (vk == 37) {
            if (m_CurrentDate == dates.front())
                next = dates.back();
            else
                for (int i = n - 1; i >= 1; --i)
                    if (dates[i] == m_CurrentDate) {
                        next = dates[i - 1];
                        break;
                    }
        } else {
            if (m_CurrentDate == dates.back())
                next = dates.front();
            else
                for (int i = 0; i + 1 < n; ++i)
                    if (dates[i] == m_CurrentDate) {
                        next = dates[i + 1];
                        break;
                    }
        }
        if (next.isValid())
            OnCalendarSelChange(next);
        return false;
    }
    return true;
}

void CGEdit::OpenDropDown()
{
    QWidget* host = parentWidget() ? parentWidget() : this;
    m_pCalendar = new QCalendarWidget(host);
    m_pCalendar->setObjectName("1005");
    m_pCalendar->setFocusPolicy(Qt::NoFocus);
    m_pCalendar->adjustSize();
    QPoint at = geometry().bottomLeft() + QPoint(0, 1);
    if (host == this)
        at = QPoint(0, height());
    const QPoint global = host->mapToGlobal(at);
    const QScreen* scr = screen();
    if (scr && global.y() + m_pCalendar->height() > scr->geometry().height())
        at.setY(geometry().top() - m_pCalendar->height());
    m_pCalendar->move(at);
    m_pCalendar->show();
    m_pCalendar->raise();
    connect(m_pCalendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (m_pCalendar)
            OnCalendarSelChange(m_pCalendar->selectedDate());
    });
    connect(m_pCalendar, &QCalendarWidget::clicked, this, [this](const QDate& d) { OnCalendarSelect(d); });
    connect(m_pCalendar, &QCalendarWidget::activated, this, [this](const QDate&) { CloseCalendar(); });
    const QDate first = ControlSession::ExpiryDates().front();
    m_CurrentDate = first;
    m_pCalendar->setSelectedDate(first);
    OnCalendarSelect(first);
}

void CGEdit::CloseCalendar()
{
    if (!m_pCalendar)
        return;
    QCalendarWidget* c = m_pCalendar;
    m_pCalendar = nullptr;
    c->hide();
    c->deleteLater();
}

void CGEdit::OnCalendarSelChange(const QDate& d)
{
    if (!m_bDateStepping || !d.isValid())
        return;
    m_CurrentDate = d;
    OnCalendarSelect(d);
    if (m_pCalendar && m_pCalendar->selectedDate() != d) {
        QSignalBlocker b(m_pCalendar);
        m_pCalendar->setSelectedDate(d);
    }
}

void CGEdit::OnCalendarSelect(const QDate& d)
{
    setText(FormatExpiryText(d));
}

void CGEdit::AmountKeys(int vk)
{
    m_strSaved = text();
    const int s = SelStart(), e = SelEnd();
    if (vk == 109) {
        const bool whole = (e - s) == text().size() && !text().isEmpty();
        if (s == e && s == 0) {
            setText("-" + text());
            setCursorPosition(1);
            m_bSuppressMinus = true;
        } else if (whole) {
            setText("-");
            setCursorPosition(1);
            m_bSuppressMinus = true;
        }
    }
    m_nSavedStart = SelStart();
    m_nSavedEnd = SelEnd();
}

void CGEdit::OnTextChanged()
{
    if (m_nKind != KindAmount || m_bInChange)
        return;
    if (m_nIntDigits < 0 || m_nFracDigits < 0)
        return;
    if (AmountTextValid(text(), m_nIntDigits, m_nFracDigits))
        return;
    m_bInChange = true;
    if (AmountTextValid(m_strSaved, m_nIntDigits, m_nFracDigits)) {
        setText(m_strSaved);
        if (m_nSavedEnd != m_nSavedStart)
            setSelection(m_nSavedStart, m_nSavedEnd - m_nSavedStart);
        else
            setCursorPosition(m_nSavedStart);
    } else {
        clear();
    }
    m_bInChange = false;
}

namespace {
// First item from `after + 1` that begins with `text` (case-insensitive), wrapping round to
// the start as the combo box's own search does; -1 when none.
int FindPrefix(QComboBox* cb, int after, const QString& text)
{
    const int n = cb->count();
    if (n == 0)
        return -1;
    const int start = (after < 0 || after >= n) ? 0 : after + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (cb->itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}
} // namespace

void CGEdit::LookupComplete(int k, bool typed, Qt::KeyboardModifiers mods)
{
    QComboBox* cb = m_pLookup.data();
    if (!cb)
        return;
    const int s = SelStart();
    QString t = text();
    if (m_nLookupPos < 0)
        m_nLookupPos = FindPrefix(cb, -1, t);
    auto show = [&](int pos, int selFrom) {
        const QString item = cb->itemText(pos);
        if (item.isEmpty())
            return;
        setText(item);
        setSelection(selFrom, item.size() - selFrom);
    };
    if (k == 38 && !(mods & Qt::ShiftModifier)) {
        if (m_nLookupPos > 0 && !t.isEmpty()) {
            --m_nLookupPos;
            show(m_nLookupPos, s);
        }
    } else if (k == 40) {
        const int idx = FindPrefix(cb, m_nLookupPos, t);
        if (idx == -1)
            ++m_nLookupPos;
        else if (t == m_strLastText && m_nLookupPos + 1 < cb->count())
            ++m_nLookupPos;
        else
            m_nLookupPos = idx;
        if (m_nLookupPos >= 0 && m_nLookupPos < cb->count())
            show(m_nLookupPos, s);
    } else if (typed && k != 13 && k != 9) {
        if (m_nLookupPos != -1)
            --m_nLookupPos;
        const int idx = FindPrefix(cb, m_nLookupPos, t);
        if (idx != -1 && cb->count() > 0) {
            const QString item = cb->itemText(idx);
            setText(item);
            setSelection(t.size(), item.size() - t.size());
            m_nLookupPos = idx;
        }
    }
    m_strLastText = text();
}

void CGEdit::ListOnlyTyping(int c)
{
    if (c == 13 || c == 9)
        return;
    const int s = SelStart();
    const QString cand = (text().left(s) + QChar(c)).toUpper();
    for (int i = 0; i < m_List.size(); ++i) {
        const QString t = EntryText(m_List[i]);
        if (t.startsWith(cand)) {
            m_nCurrent = i;
            setText(t);
            setSelection(s + 1, t.size() - (s + 1));
            return;
        }
    }
    const QString t = text();
    setSelection(s, t.size() - s);
}

void CGEdit::ListStepping(int vk)
{
    const int s = SelStart();
    if (text().isEmpty()) {
        if (!m_List.isEmpty()) {
            m_nCurrent = 0;
            setText(EntryText(m_List[0]));
        }
    } else if (m_nCurrent < 0 || m_nCurrent >= m_List.size()) {
        clear();
        return;
    } else if (vk == 40) {
        if (m_nCurrent + 1 < m_List.size())
            ++m_nCurrent;
        else if (m_nWrap)
            m_nCurrent = 0;
        setText(EntryText(m_List[m_nCurrent]));
    } else {
        if (m_nCurrent > 0)
            --m_nCurrent;
        else if (m_nWrap)
            m_nCurrent = m_List.size() - 1;
        setText(EntryText(m_List[m_nCurrent]));
    }
    if (m_bListOnly)
        setSelection(s, text().size() - s);
    else
        selectAll();
}

void CGEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    selectAll();
    if (m_nRequestedLimit != -1) {
        SetTextLimit(m_nRequestedLimit);
        m_nCurrentLimit = m_nRequestedLimit;
    }
    if (m_nFocusTag)
        PostKey(CtrlNotify::FocusGained, 0, m_nFocusTag);
}

void CGEdit::focusOutEvent(QFocusEvent* e)
{
    CloseCalendar();
    QLineEdit::focusOutEvent(e);
}

void CGEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (m_bDblClkNotify) {
        CTRLNOTIFYINFO info;
        info.hdr.hwndFrom = this;
        info.hdr.idFrom = m_nId;
        info.hdr.code = CtrlNotify::DoubleClick;
        info.value = MouseKeyFlags(e->buttons() | e->button(), e->modifiers());
        info.tag = 1;
        SendNotify(NotifyTarget(), m_nId, &info.hdr);
    }
    QLineEdit::mouseDoubleClickEvent(e);
}

void CGEdit::contextMenuEvent(QContextMenuEvent* e)
{
    if (!m_bPasteAllowed)
        return;
    // The menu's Paste runs inside this event.
    const UserInput input(this);
    QLineEdit::contextMenuEvent(e);
}

void CGEdit::changeEvent(QEvent* e)
{
    // A field that ignores enabling keeps its look when its window is enabled or disabled.
    if (e->type() == QEvent::EnabledChange && m_bIgnoreEnable)
        return;
    QLineEdit::changeEvent(e);
}
