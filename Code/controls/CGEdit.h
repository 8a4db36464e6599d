#pragma once
// CGEdit: the typed single-line edit field of every form. Its input kind decides which typed
// characters get through, how some keys behave and what it reports to the window that owns it.
#include "controls/ControlNotify.h"
#include "core/UtilText.h"

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

class QCalendarWidget;
class QComboBox;

// Edit styles the owners pass (values of the edit-control styles they come from).
inline constexpr UINT ES_UPPERCASE = 0x0008;
inline constexpr UINT ES_AUTOHSCROLL = 0x0080;
inline constexpr UINT ES_READONLY = 0x0800;

class CGEdit : public QLineEdit {
    Q_OBJECT
public:
    enum Kind {
        KindNone = 0, KindDigits = 1, KindDecimal = 2, KindAlnum = 3, KindDate = 4, KindTime = 5,
        KindList = 6, KindSignedInt = 7, KindSignedDecimal = 8, KindFixedDecimal = 9, KindAny = 10, KindAmount = 11
    };

    // No window yet: a dialog attaches one later (the widget is created without a parent).
    CGEdit(int kind, int completion, int listSubKind);
    CGEdit(const QString& text, UINT style, const QRect& rect, QWidget* parent, UINT id, UINT kindWord,
           UINT keyTag, int completion, int listSubKind);
    ~CGEdit() override;

    CGEdit* SetKind(int kind);
    int GetKind() const { return m_nKind; }
    CGEdit* SetListOption(int value);
    int SetListOnly(int flag);
    int EnableAutoComplete(int flag);
    CGEdit* SetLookupSource(QComboBox* combo);
    int AddListItem(const QString& text, UINT id);
    int RemoveListItem(const QString& text);
    void ClearList();
    int CompleteFromList(const QString& text, UINT id, int add);
    int SelectListItem(const QString& text) { return CompleteFromList(text, 0, 0); }
    UINT GetSelectedItemId() const;
    void AllowPaste(int flag) { m_bPasteAllowed = flag; }
    int EnableDblClkNotify(int flag);
    void SetIgnoreEnable(int flag) { m_bIgnoreEnable = flag; }
    void SetDecimalDigits(int integerDigits, int fractionDigits);
    void EnableLimitDecimals(int) { m_bLimitDecimals = 1; }
    void ResetLimitCache() { m_nRequestedLimit = -1; }
    int SetKeyNotifyTag(UINT tag) { m_nKeyTag = tag; return 1; }
    int SetFocusNotifyTag(UINT tag) { m_nFocusTag = tag; return 1; }

    // Where notifications go instead of the parent.
    void SetOwner(QWidget* owner) { m_pOwner = owner; }
    QWidget* NotifyTarget() const;
    UINT GetDlgCtrlID() const { return m_nId; }
    void SetDlgCtrlID(UINT id) { m_nId = id; }

    // Public state the dialog templates and the calendar dialog use.
    int m_bModalCalendar = 0;
    QDate m_CurrentDate;
    QCalendarWidget* DropDownCalendar() const { return m_pCalendar; }
    QStringList CompletionList() const { return m_List; }
    int CurrentEntry() const { return m_nCurrent; }
    int LookupPosition() const { return m_nLookupPos; }
    QComboBox* LookupSource() const;

    // Calendar notifications (also sent by the field to itself while stepping).
    void OnCalendarSelChange(const QDate& d);
    void OnCalendarSelect(const QDate& d);

    // One character through the kind's rules, as typed at the caret; true when it went in.
    bool TypeChar(QChar c);

    // The characters the field takes: what the host field behind it carries. Every field takes
    // printable single-byte characters at most (the program keeps and sends its texts as single
    // bytes); its owner may narrow that to the set of the host field behind it. A refused input,
    // typed, pasted, dropped or composed by an input method, leaves the text as it was: the field
    // beeps and, when it has a name, emits InputRefused with the sentence that says what it takes
    // ("The Password takes only ...").
    void SetWireSet(UtilText::WireSet set, const QString& fieldName = QString());
    // The set in force: the one given, else printable single bytes.
    UtilText::WireSet GetWireSet() const { return m_WireSet; }
    // The field's name in its refusals; empty when it was given none.
    const QString& WireName() const { return m_strWireName; }
    // True when every character of `text` is one the set carries.
    static bool IsWireText(const QString& text, UtilText::WireSet set);
    // "The <name> takes only <what the set holds>".
    static QString RefusalText(const QString& fieldName, UtilText::WireSet set);

signals:
    // A refused input, with the field's sentence of what it takes.
    void InputRefused(const QString& message);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    friend class WireValidator;
    // Whether an edit of the user's may leave `text` in the field (the validator's question);
    // refuses and tells when it holds more characters outside the set than the text before it.
    bool AcceptsEdit(const QString& text);
    // Beeps, and has InputRefused tell the field's sentence once the key's own notification is
    // through (the field has a name).
    void TellRefusal(UtilText::WireSet set);
    void Init(int kind, int completion, int listSubKind);
    void ProcessInitialText(const QString& text);
    void PostKey(UINT code, std::uint32_t value, UINT tag);
    bool OnKeyDown(int vk, std::uint32_t flags, Qt::KeyboardModifiers mods);
    bool OnChar(int c, Qt::KeyboardModifiers mods);
    bool Validate(int kind, int c);
    bool ValidateDecimal(int c, int I, int F, bool fixed);
    bool ValidateDate(int c);
    bool ValidateTime(int c);
    bool ValidateSignedDecimal(int c);
    void PointDeletion(int vk, int limit);
    bool DateKeys(int vk);
    void AmountKeys(int vk);
    void OnTextChanged();
    void LookupComplete(int k, bool typed, Qt::KeyboardModifiers mods);
    void ListOnlyTyping(int c);
    void ListStepping(int vk);
    void CloseCalendar();
    void OpenDropDown();
    int SelStart() const;
    int SelEnd() const;
    int TextLimit() const { return maxLength(); }
    void SetTextLimit(int n);
    static QString EntryText(const QString& entry);

    UINT m_nStyle = 0;
    UINT m_nId = 0;
    int m_nKind = 0;
    QStringList m_List;
    int m_nListSubKind = -1;
    int m_bPasteAllowed = 1;
    int m_bDateStepping = 1;
    int m_nCurrent = -1;
    int m_nWrap = 0;
    int m_bListOnly = 0;
    int m_bIgnoreEnable = 0;
    UINT m_nFocusTag = 0;
    UINT m_nKeyTag = 0;
    int m_bDblClkNotify = 0;
    QCalendarWidget* m_pCalendar = nullptr;
    QPointer<QComboBox> m_pLookup;
    int m_bCompletion = 0;
    int m_nLookupPos = -1;
    QString m_strLastText;
    int m_bLimitDecimals = 0;
    int m_nCurrentLimit = -1;
    int m_nRequestedLimit = -1;
    int m_bAcceptNext = 1;
    int m_nIntDigits = 7;
    int m_nFracDigits = 2;
    QString m_strSaved;
    int m_nSavedStart = 0;
    int m_nSavedEnd = 0;
    bool m_bInChange = false;
    bool m_bSuppressMinus = false;
    QPointer<QWidget> m_pOwner;
    // What the field takes, and its name in its refusals. Every field of the program's forms is
    // kept and sent as single bytes: a character beyond them would go as '?', so none is taken.
    UtilText::WireSet m_WireSet = UtilText::WireSet::Printable;
    QString m_strWireName;
    // Depth of the user's input events under way, and the text before the outermost one: what
    // the program puts in the field itself is not the user's input and is not refused here.
    int m_nUserInput = 0;
    QString m_strBeforeInput;
    friend struct UserInput;
};
