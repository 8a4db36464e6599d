#pragma once
// Offline slip printing: reprints confirmation slips of the lending market in a batch from the
// local database. The user picks orders or trades, the kinds of event, a range of numbers and the
// slip format; "&Start" posts one batch slip per matching record to the print thread. The
// choices are kept as "Offline Print" (kind|format|conf|mod|cxl|rej) of the lending market's user.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class COTOfflinePrint : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 168 };
    enum ItemId {
        IDC_ZORA = 1096, IDC_FO = 1097, IDC_ORDER = 1085, IDC_TRADE = 1086, IDC_SPREAD = 1087, IDC_GIVEUP = 1103,
        IDC_EXERCISE = 1099, IDC_ONE_LINE = 1088, IDC_TABULAR = 1089, IDC_CONFIRMATION = 1090,
        IDC_MODIFICATION = 1092, IDC_CANCELLATION = 1091, IDC_REJECTION = 1093, IDC_FROM = 1094, IDC_TO = 1095,
        IDC_START = 1, IDC_EXIT = 2, IDC_RESULT = 1035
    };

    explicit COTOfflinePrint(QWidget* parent = nullptr);
    ~COTOfflinePrint() override;

    static COTOfflinePrint* ShowOfflinePrintDialog(QWidget* parent = nullptr);
    static COTOfflinePrint* Instance();

    QWidget* GetDlgItem(int id) const;
    void FillNumberLists(int market, int kind);
    void LoadOfflinePrintSettings();
    void SaveOfflinePrintSettings();
    void OnMarketLending();
    void OnOrder();
    void OnTrade();
    void OnPrintTypeChanged(int id);
    void OnOK();
    void OnCancel();

    int m_bConfirmation = 0;
    int m_bCancellation = 0;
    int m_bModification = 0;
    int m_bRejection = 0;

protected:
    void reject() override { OnCancel(); }

private:
    // The three groups of the form, each with its buttons laid out.
    QGroupBox* BuildSelectionBox();
    QGroupBox* BuildFormatBox();
    QGroupBox* BuildTypesBox();
    void ReadPrintTypes();
    void UpdateStartButton();
    QCheckBox* TypeBox(int id) const;

    QRadioButton* m_pZora = nullptr;
    QRadioButton* m_pFO = nullptr;
    QRadioButton* m_pOrder = nullptr;
    QRadioButton* m_pTrade = nullptr;
    QRadioButton* m_pSpread = nullptr;
    QRadioButton* m_pGiveUp = nullptr;
    QRadioButton* m_pExercise = nullptr;
    QRadioButton* m_pOneLine = nullptr;
    QRadioButton* m_pTabular = nullptr;
    QCheckBox* m_pConfirmation = nullptr;
    QCheckBox* m_pModification = nullptr;
    QCheckBox* m_pCancellation = nullptr;
    QCheckBox* m_pRejection = nullptr;
    QComboBox* m_pFrom = nullptr;
    QComboBox* m_pTo = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pExit = nullptr;
    QLabel* m_pResult = nullptr;
};
