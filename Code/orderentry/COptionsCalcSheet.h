#pragma once
// The calculator sheet that hosts the options page: Calculate, Clear, Export and Close. The
// frame's "Arbitrage Calculator" command (Ctrl+PgUp) opens it; one sheet at a time.
#include <QDialog>

class COptionsCalc;

class COptionsCalcSheet : public QDialog
{
    Q_OBJECT
public:
    explicit COptionsCalcSheet(QWidget* parent = nullptr);
    ~COptionsCalcSheet() override;

    COptionsCalc* Page() const { return m_pPage; }

    // The command: shows the sheet that is open, or opens one.
    static COptionsCalcSheet* Open(QWidget* parent);

private:
    COptionsCalc* m_pPage;
};
