#include "controls/CControlFactory.h"

#include "controls/ControlSession.h"

#include <new>

using kz::controls::ControlSession;

CGButton* CControlFactory::CreateButton(const QString& caption, UINT style, const QRect& rect, QWidget* parent, UINT id)
{
    auto* b = new (std::nothrow) CGButton(caption, style | WS_CHILD, rect, parent, id);
    if (b)
        ++m_nCreated;
    return b;
}

CGEdit* CControlFactory::CreateEdit(const QString& text, UINT style, const QRect& rect, QWidget* parent, UINT id,
                                    UINT kindWord, UINT keyTag, int completion, int listSubKind)
{
    auto* e = new (std::nothrow) CGEdit(text, style, rect, parent, id, kindWord, keyTag, completion, listSubKind);
    if (e)
        ++m_nCreated;
    return e;
}

CGStatic* CControlFactory::CreateStatic(const QString& text, UINT style, const QRect& rect, QWidget* parent,
                                        int fontIndex, COLORREF textColour, COLORREF bkColour, UINT id)
{
    auto* s = new (std::nothrow) CGStatic(text, style | WS_CHILD, rect, parent, ControlSession::Font(fontIndex),
                                          textColour, bkColour, id);
    if (s)
        ++m_nCreated;
    return s;
}
