#pragma once
// The user limits page of the user/branch limits sheet: a corporate or branch manager reads and
// sets the day's buy and sell order value limits of each user beside those of the user's branch,
// uploads them from a file and prints the shown ones. Registered as window type 54. The flow is
// the limits page's (CLimitsPage); this page gives its controls, its helper, what it shows and
// the refusals of Modify.
#include "limits/CLimitsPage.h"
#include "limits/CUserLimitsHelper.h"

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

    explicit CUserLimits(QWidget* parent = nullptr);

    CUserLimitsHelper* Helper() const { return static_cast<CUserLimitsHelper*>(LimitsHelper()); }

protected:
    void ShowLimits() override;
    void OnModify() override;

private:
    void BuildForm();
    // Shows the status and puts the focus on the edit when the new limit is refused.
    bool Refused(double newLimit, double used, double branchSet, const char* belowUsed, const char* aboveBranch,
                 int edit);
};
