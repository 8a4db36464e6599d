#pragma once
// Fixed-size child frames whose numbers were chosen for another system's fonts: a window that
// needs more room for its texts at the fonts it really has grows its frame to that size, and a
// frame that the user could not size stays one the user cannot size.
#include <QFont>
#include <QSize>
#include <QString>

class CMDIChildView;

namespace kz {

// Grows the view's frame so that the view gets at least `viewSize` (never shrinks it), the
// frame's size limits with it; a frame fixed at one size stays fixed, at the new size. The frame
// never grows past the main window's client area. False without a frame.
bool GrowFrameForView(CMDIChildView* view, const QSize& viewSize);

// The height of one line of text of `font` in a cell or a field, with the margins Qt's cells
// and line edits draw around it; never less than `atLeast`.
int TextRowHeight(const QFont& font, int atLeast = 0);

// The width a cell needs for `text` in `font`, margins included; never less than `atLeast`.
int TextCellWidth(const QFont& font, const QString& text, int atLeast = 0);

} // namespace kz
