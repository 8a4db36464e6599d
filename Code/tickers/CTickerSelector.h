#pragma once
// "Ticker Selection": the user lists securities (all, a search, or a portfolio), selects rows
// and saves; each security's ticker flag word gets or loses the bit of the chosen market type
// (4 normal, 2 odd lot, 1 retail debt, 8 auction) and keeps the bits of the other types.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class CKovaPlusDB;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct ldb_security_info;

class CTickerSelector : public QDialog {
    Q_OBJECT
public:
    // One listed row: the TICKER_SELECTION_ITEM (token, flag word) and what the row shows.
    struct Row {
        uint32_t token = 0;
        uint16_t flags = 0;   // the security's ticker flag word as read or as last saved
        char letter = 'N';    // market letter of the row; ' ' for a portfolio entry of another type
        bool selected = false;
    };

    explicit CTickerSelector(QWidget* parent = nullptr);
    ~CTickerSelector() override;

    static uint16_t MarketBitOfIndex(int marketIndex);
    static uint16_t MarketBitOfLetter(char letter);

    // The rows of every security for a market index: all of them for normal (0); capital-market
    // securities only for odd lot, retail debt and auction.
    static std::vector<Row> ListAll(const std::vector<ldb_security_info>& securities, int marketIndex);
    // Saves every row: market mode takes `marketBit` and the row's held word; portfolio mode
    // reads each word again and takes the bit of the row's letter.
    static void SaveSelections(CKovaPlusDB* db, std::vector<Row>& rows, uint16_t marketBit, bool portfolioMode);

    // The dialog's own steps, also reachable by tests.
    void SetMarketIndex(int index);
    // A new instrument: the search fields are emptied and opened as the instrument has them
    // (symbol and series for any instrument, expiry from code 51, strike and option type from
    // code 1001); the list is emptied.
    void SetInstrument(int index);
    void SearchAll();
    void Search();
    void FillFromPortfolio(const QString& name);
    void SetAllSelections(bool select);
    void Save();
    std::vector<Row>& Rows() { return m_rows; }
    QTableWidget* List() const { return m_list; }
    QComboBox* InstrumentBox() const { return m_instrument; }
    QLineEdit* SymbolEdit() const { return m_symbol; }
    QLineEdit* SeriesEdit() const { return m_series; }
    QLineEdit* ExpiryEdit() const { return m_expiry; }
    QLineEdit* StrikeEdit() const { return m_strike; }
    QComboBox* OptionBox() const { return m_option; }
    QString Status() const;

private:
    // The constructor's steps: the fields and lists, their places, what each control does.
    void CreateFields();
    void LayOutForm();
    void ConnectFields();
    void ShowRows(const std::vector<Row>& rows, const std::vector<ldb_security_info>& securities);
    void SyncSelectionFromList();
    void EnableListButtons(bool enable);
    void EmptyList();
    int InstrumentCode() const;

    int m_marketIndex = 0;
    uint16_t m_marketBit = 4;
    bool m_portfolioMode = false;
    std::vector<Row> m_rows;
    QComboBox* m_market = nullptr;
    QComboBox* m_instrument = nullptr;
    QLineEdit* m_symbol = nullptr;
    QLineEdit* m_series = nullptr;
    QLineEdit* m_expiry = nullptr;
    QLineEdit* m_strike = nullptr;
    QComboBox* m_option = nullptr;
    QComboBox* m_portfolio = nullptr;
    QTableWidget* m_list = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_clearAll = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_status = nullptr;
};

// Installs the "Ticker Selection" command.
void InstallTickerSelection();
