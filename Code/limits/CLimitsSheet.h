#pragma once
// The "Order Limits" sheet: the order limits page alone, run modally; it holds the
// single-instance entry of the limits sheet while it is open, so a log-off closes it.
#include <QDialog>

class COrdLim;
class CSheetCloser;

class CLimitsSheet : public QDialog
{
    Q_OBJECT
public:
    explicit CLimitsSheet(QWidget* parent = nullptr);
    ~CLimitsSheet() override;

    COrdLim* Page() const { return m_pPage; }

private:
    COrdLim* m_pPage = nullptr;
    CSheetCloser* m_pCloser = nullptr;
};
