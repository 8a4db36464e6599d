/*
 * Closes the sheet it stands for when it is destroyed, unless forgotten.
 */
#include "limits/CSheetCloser.h"

CSheetCloser::CSheetCloser(QDialog* sheet)
    : m_sheet(sheet)
{
    CreateEndpoint(QStringLiteral("sheet closer"));
}

CSheetCloser::~CSheetCloser()
{
    if (m_sheet)
        m_sheet->reject();
    DestroyWindow();
}
