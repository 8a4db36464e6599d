#pragma once
// The characters a plain line edit takes, for the dialogs built on QLineEdit rather than CGEdit:
// the same sets as CGEdit::SetWireSet (what the host field behind the edit carries). Whatever
// way an input arrives, typed, pasted, dropped or composed by an input method, one that would
// put a character outside the set in the field leaves the text as it was.
#include "core/UtilText.h"

#include <QString>

#include <functional>

class QLineEdit;

namespace kz::controls {

// `refused`, when given, is told the field's sentence (CGEdit::RefusalText of `fieldName`) after
// the input's own events are through.
void LimitToWire(QLineEdit* edit, UtilText::WireSet set, const QString& fieldName = QString(),
                 std::function<void(const QString&)> refused = {});

} // namespace kz::controls
