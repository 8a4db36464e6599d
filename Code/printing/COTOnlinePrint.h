#pragma once
// The online print settings: whether confirmation slips print as they arrive and in which
// format, kept per user as "Online Print" ("<0 enabled | 1 disabled>|<0 one line | 1 tabular>").
// The dialog is modeless and made once; a change applies to the next slip.
#include "printing/PrintSwitches.h"

#include <QDialog>

class QRadioButton;

class COTOnlinePrint : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 169 };
    enum ItemId { IDC_ENABLED = 1098, IDC_DISABLED = 1099, IDC_ONE_LINE = 1100, IDC_TABULAR = 1089, IDOK_ = 1, IDCANCEL_ = 2 };

    explicit COTOnlinePrint(QWidget* parent = nullptr);
    ~COTOnlinePrint() override;

    // Reads "Online Print" of the market's user into the switches: empty or unreadable turns
    // online printing off in one-line format. Without a market (-1), the user of the market
    // last logged on: logging on to a second market loads that market's user's value.
    static void LoadOnlinePrintSetting(int market = -1);
    // The market whose user keeps the value: `market` when it names one, else the current one.
    static int SettingMarket(int market);
    // The switches a stored value gives (exposed for the tests).
    static void ParseOnlinePrintSetting(const QString& value, int& online, int& tabular);
    void SaveOnlinePrintSetting();

    // The application's "Online Print" command: made once, shown again while it exists.
    static COTOnlinePrint* ShowOnlinePrintDialog(QWidget* parent = nullptr);
    static COTOnlinePrint* Instance();

    QWidget* GetDlgItem(int id) const;
    void OnEnabled();
    void OnDisabled();
    void OnOK();
    void OnCancel();

protected:
    void reject() override { OnCancel(); }

private:
    QRadioButton* m_pEnabled = nullptr;
    QRadioButton* m_pDisabled = nullptr;
    QRadioButton* m_pOneLine = nullptr;
    QRadioButton* m_pTabular = nullptr;
    QWidget* m_pOk = nullptr;
    QWidget* m_pExit = nullptr;
};
