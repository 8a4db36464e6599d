#pragma once
// The start of a drag of security rows: the data is the kind number as text (CKPOleDropTarget.h).
#include "controls/ControlNotify.h"

#include <cstdint>

class QPixmap;
class QWidget;

enum DROPEFFECT : std::uint32_t { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2 };
inline constexpr long DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102L;

class CKPOleDropSource {
public:
    virtual ~CKPOleDropSource() = default;
    virtual long GiveFeedback(std::uint32_t dropEffect);
    // Runs the drag of `kindNumber` (as text) from a window; the effect the drop reported.
    std::uint32_t DoDragDrop(QWidget* source, int kindNumber, const QPixmap* image);

private:
    std::int32_t m_nUnused = 0;
};
