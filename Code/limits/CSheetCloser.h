#pragma once
// What a limits sheet leaves in its single-instance entry: the main frame destroys and deletes
// whatever the entry holds when the user logs off, and a sheet may be running modally on the
// stack, so the entry holds this small stand-in, whose end closes the sheet instead.
#include "platform/KzWindow.h"

#include <QDialog>
#include <QPointer>

class CSheetCloser : public KzWindow
{
public:
    explicit CSheetCloser(QDialog* sheet);
    ~CSheetCloser() override;

    // The sheet is going away by itself: nothing is left to close.
    void Forget() { m_sheet = nullptr; }

private:
    QPointer<QDialog> m_sheet;
};
