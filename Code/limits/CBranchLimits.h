#pragma once
// The branch limits page of the user/branch limits sheet: a corporate manager reads and sets the
// day's buy and sell order value limits of each branch of the member, uploads them from a file
// and prints the shown ones. Registered as window type 53 while it exists.
#include "limits/CBranchLimitsHelper.h"
#include "limits/CLimitsPage.h"
#include "limits/CLimitsUpload.h"

#include <QStringList>

#include <memory>

class CBranchLimits : public CLimitsPage
{
    Q_OBJECT
public:
    enum {
        IDC_ZORA = 1097, IDC_CM = 1096, IDC_BRANCH_LIST = 1099, IDC_QUERY = 1135, IDC_BRANCH_ID = 1100,
        IDC_BRANCH_NAME = 1101, IDC_BUY_NEW = 1102, IDC_BUY_UNLIMITED = 1103, IDC_BUY_SET = 1104,
        IDC_BUY_USED = 1105, IDC_SELL_NEW = 1106, IDC_SELL_UNLIMITED = 1107, IDC_SELL_SET = 1108,
        IDC_SELL_USED = 1109, IDC_UPLOAD_FILE = 1160, IDC_BROWSE = 1158, IDC_UPLOAD = 1159, IDC_MODIFY = 1,
        IDC_PRINT = 1092, IDC_EXIT = 2
    };
    static constexpr UINT_PTR kUploadTimer = 9999;

    explicit CBranchLimits(QWidget* parent = nullptr);
    ~CBranchLimits() override;

    int Market() const { return m_nMarket; }
    CBranchLimitsHelper* Helper() const { return m_pHelper.get(); }
    const CLimitsUpload& Upload() const { return m_upload; }
    // The lines the print would hand to the print view (title, closing line, heading, body).
    QStringList PrintLines() const;
    // The lines of the last print.
    const QStringList& PrintedLines() const { return m_printed; }
    bool IsUploadAllowed() const;

protected:
    void OnCommand(int id) override;
    void OnHostReply(const uint8_t* message, std::size_t length) override;
    void OnLimitsTimer() override;
    void OnTimer(UINT_PTR id) override;

private:
    void OnMarket(int market);
    void SelectMarket();
    void ClearFields(bool emptyList);
    void ShowBranchLimits();
    void EnableUploadIfAllowed();
    void EnableUpload(bool enable);
    void OnQuery();
    void OnModify();
    void OnUpload();
    void OnUploadReply(const uint8_t* message, std::size_t length);
    void AdvanceUpload();
    void FinishUpload(int status);
    void OnUnlimited(int box, int edit);
    void OnPrint();

    std::unique_ptr<CBranchLimitsHelper> m_pHelper;
    int m_nMarket = 0;
    int m_nPendingRequest = 0; // 1 a set from Modify, 2 an upload line
    CLimitsUpload m_upload;
    std::vector<std::pair<int, bool>> m_savedEnable;
    QStringList m_printed;
};
