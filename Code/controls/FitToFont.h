#pragma once
// Windows place their controls at fixed pixel positions and sizes, worked out for a smaller
// font than the one this desktop gives them. FitControlsToFont grows every placed control whose
// text its font cannot show (a field or static too low for a line, a caption too narrow for its
// word), keeping the form's order and relative positions: what lies below a grown control moves
// down by as much as it needs to stay clear of it, what lies to its right moves right the same
// way, and the containers around them grow with them. Controls in a layout are left to it.
#include <QSize>
#include <QString>

class QFontMetrics;
class QTableView;
class QWidget;

namespace kz::controls {

// The size `w` needs to show its text whole at its font (never less than it has now); its own
// size for controls without text of their own.
QSize FittedSize(const QWidget* w);

// Fits the placed controls of `form` (and of the containers inside it) to their fonts. Answers
// the size the form needs to hold all its controls afterwards (at least its own size).
QSize FitControlsToFont(QWidget* form);

// Widens the columns of a table whose heading its font cannot show (columns the table stretches
// or sizes to their contents are its own).
void FitHeadingsToFont(QTableView* table);
// The same for every table inside `root`.
void FitTablesToFont(QWidget* root);

// A table that cannot scroll across (its horizontal scroll bar always off) whose columns are
// together wider than it: narrows them in proportion, none below what its heading needs, so the
// last ones are not cut off at its edge. Columns the table stretches or sizes to their contents
// are its own.
void FitColumnsToWidth(QTableView* table);

// The smallest size holding every child of `form` that is shown or to be shown with it.
QSize ChildrenExtent(const QWidget* form);

// A text as Qt draws a mnemonic text: "&&" is one "&", a single "&" marks the next letter and
// is not drawn.
QString WithoutMnemonics(const QString& text);

// Fits the form's controls and grows the form itself (a dialog or a top-level window) to hold
// them, within its screen. Called as such a window is first shown.
void FitWindowToFont(QWidget* window);

// Installs, once, the application-wide watch that fits each dialog as it is shown.
void InstallFitOnShow();

} // namespace kz::controls
