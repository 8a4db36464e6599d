#pragma once
// The debarred client list: accounts of the member that may not be traded for.
#include "limits/CClientMasterUpdt.h"

class CDebarredCliList : public CClientMasterUpdt
{
    Q_OBJECT
public:
    explicit CDebarredCliList(QWidget* parent = nullptr) : CClientMasterUpdt(true, parent)
    {
        setWindowTitle(QStringLiteral("Debarred Client Master"));
    }
};
