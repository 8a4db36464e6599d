/*
 * Installs a validator on a QLineEdit that accepts a text only when every character is in the
 * chosen wire set and refuses it whole otherwise. A refused input beeps; when a callback and a
 * field name are both given, it also reports the refusal sentence later, from the event loop. The
 * validator is parented to the edit, so it lives as long as the edit does.
 */
#include "controls/WireText.h"

#include "controls/CGEdit.h"
#include "platform/KzMessageBox.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QValidator>

namespace kz::controls {

namespace {

class PlainWireValidator : public QValidator {
public:
    PlainWireValidator(QLineEdit* edit, UtilText::WireSet set, QString fieldName,
                       std::function<void(const QString&)> refused)
        : QValidator(edit)
        , m_set(set)
        , m_strName(std::move(fieldName))
        , m_refused(std::move(refused))
    {
    }

    State validate(QString& input, int&) const override
    {
        // Only Acceptable or Invalid is returned, never Intermediate, so a refused change leaves
        // the field's text as it was.
        if (CGEdit::IsWireText(input, m_set))
            return Acceptable;
        kz::Beep();
        if (m_refused && !m_strName.isEmpty()) {
            // The report is queued so it runs after the input's own events. The QPointer makes the
            // queued call do nothing if the validator has been destroyed by then.
            QPointer<QObject> self(const_cast<PlainWireValidator*>(this));
            const QString text = CGEdit::RefusalText(m_strName, m_set);
            auto tell = m_refused;
            QMetaObject::invokeMethod(
                const_cast<PlainWireValidator*>(this),
                [self, tell, text] {
                    if (self)
                        tell(text);
                },
                Qt::QueuedConnection);
        }
        return Invalid;
    }

private:
    UtilText::WireSet m_set;
    QString m_strName;
    std::function<void(const QString&)> m_refused;
};

} // namespace

void LimitToWire(QLineEdit* edit, UtilText::WireSet set, const QString& fieldName,
                 std::function<void(const QString&)> refused)
{
    if (edit)
        edit->setValidator(new PlainWireValidator(edit, set, fieldName, std::move(refused)));
}

} // namespace kz::controls
