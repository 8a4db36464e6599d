#pragma once
// The user limits page of the user/branch limits sheet: a corporate or branch manager reads and
// sets the day's buy and sell order value limits of each user beside those of the user's branch,
// uploads them from a file and prints the shown ones. Registered as window type 54.
#include "limits/CLimitsPage.h"
#include "limits/CLimitsUpload.h"
#include "limits/CUserLimitsHelper.h"

#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class CUserLimits : public CLimitsPage
{
    Q_OBJECT
public:
    enum {
        IDC_ZORA = 1097, IDC_CM = 1096, IDC_USER_LIST = 1000, IDC_QUERY = 1010, IDC_USER_ID = 1095,
        IDC_USER_NAME = 1007, IDC_BRANCH = 1003, IDC_BUY_NEW = 1102, IDC_BUY_UNLIMITED = 1103, IDC_BUY_SET = 1104,
        IDC_BUY_USED = 1105, IDC_BRANCH_BUY_SET = 1004, IDC_BRANCH_BUY_USED = 1005, IDC_SELL_NEW = 1106,
        IDC_SELL_UNLIMITED = 1107, IDC_SELL_SET = 1108, IDC_SELL_USED = 1109, IDC_BRANCH_SELL_SET = 1027,
        IDC_BRANCH_SELL_USED = 1029, IDC_UPLOAD_FILE = 1160, IDC_BROWSE = 1158, IDC_UPLOAD = 1159, IDC_MODIFY = 1011,
        IDC_PRINT = 1092
    };
    static constexpr UINT_PTR kUploadTimer = 9999;

    explicit CUserLimits(QWidget* parent = nullptr);
    ~CUserLimits() override;

    int Market() const { return m_nMarket; }
    CUserLimitsHelper* Helper() const { return m_pHelper.get(); }
    QStringList PrintLines() const;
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
    void ShowUserLimits();
    void EnableUploadIfAllowed();
    void EnableUpload(bool enable);
    void OnQuery();
    void OnModify();
    void OnUpload();
    void OnUploadReply(const uint8_t* message, std::size_t length);
    void AdvanceUpload();
    void FinishUpload(int status);
    void OnUnlimited(int box, int edit);

    std::unique_ptr<CUserLimitsHelper> m_pHelper;
    int m_nMarket = 0;
    int m_nPendingRequest = 0; // 1 a set from Modify, 2 an upload line
    CLimitsUpload m_upload;
    std::vector<std::pair<int, bool>> m_savedEnable;
    QStringList m_printed;
};
