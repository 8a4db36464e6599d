#pragma once
// CControlFactory: builds a view's buttons, typed edit fields and coloured statics at run time.
#include "controls/CGButton.h"
#include "controls/CGEdit.h"
#include "controls/CGStatic.h"

class CControlFactory {
public:
    virtual ~CControlFactory() = default;

    CGButton* CreateButton(const QString& caption, UINT style, const QRect& rect, QWidget* parent, UINT id);
    CGEdit* CreateEdit(const QString& text, UINT style, const QRect& rect, QWidget* parent, UINT id, UINT kindWord,
                       UINT keyTag, int completion, int listSubKind);
    CGStatic* CreateStatic(const QString& text, UINT style, const QRect& rect, QWidget* parent, int fontIndex,
                           COLORREF textColour, COLORREF bkColour, UINT id);

    // How many controls this factory has made.
    int CreatedCount() const { return m_nCreated; }

private:
    int m_nCreated = 0;
};
