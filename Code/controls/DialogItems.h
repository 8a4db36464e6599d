#pragma once
// Dialog items: the forms that find their controls by dialog id name each control "item<id>";
// these find it again and read or write the text it shows whatever kind of control it is.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

namespace kz::controls {

inline QString DialogItemName(int id) { return QStringLiteral("item%1").arg(id); }

// Names a control after its dialog id; answers it.
template <class T>
T* NameDialogItem(T* widget, int id)
{
    widget->setObjectName(DialogItemName(id));
    return widget;
}

// The control with a dialog id among the form's children, or null.
inline QWidget* FindDialogItem(const QWidget* form, int id) { return form->findChild<QWidget*>(DialogItemName(id)); }

// The text a label, an edit, a combo box (its current text) or a button shows; empty for any
// other control and for none.
inline QString DialogItemText(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->currentText();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    return {};
}

// Puts text into a label, an edit or a combo box's edit field, and into a button when
// `buttonsToo`; any other control is left as it is.
inline void SetDialogItemText(QWidget* w, const QString& text, bool buttonsToo)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setEditText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w); button && buttonsToo)
        button->setText(text);
}

} // namespace kz::controls
