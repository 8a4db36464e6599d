#pragma once
// The on-line filter's dialog ("Online Filter 1" for the first message window, "Online Filter 2"
// for the second): the groups of the chosen market(s) in a list, where the selected ones are the
// groups the window shows. "SYS" always stays with the first window. Apply and Save make the
// other window's filter the inverse of this one; Save also stores both for the user.
#include <QDialog>

class COnLineFilter;
class QComboBox;
class QLabel;
class QListWidget;

class COnLineFilterDlg : public QDialog {
public:
    COnLineFilterDlg(COnLineFilter* filter, COnLineFilter* other, QWidget* parent = nullptr);

    // The market combo's choice: "ALL", "CM" or "ZORA".
    void ChooseMarket(const QString& market);
    // Selects or deselects a group of the list ("SYS" is forced back at once).
    void SetGroupSelected(const QString& group, bool selected);
    void SelectAllGroups();
    void ClearAll();
    void ApplyFilter();
    void OnApply();
    void OnSave();

    QListWidget* GroupList() const { return m_pGroupList; }
    QString StatusText() const;
    // The groups listed now, and which of them are selected.
    QStringList ListedGroups() const;
    QStringList SelectedGroups() const;

private:
    int MarketChoice() const;
    void FillGroupList();
    void ForceSys();
    // Adds the group codes of the stored messages that the filters do not know yet.
    void AddStoredGroups();

    COnLineFilter* m_pFilter;
    COnLineFilter* m_pOther;
    QComboBox* m_pMarketCombo = nullptr;
    QListWidget* m_pGroupList = nullptr;
    QLabel* m_pStatus = nullptr;
};
