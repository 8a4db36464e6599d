#pragma once
// The branch limits page of the user/branch limits sheet: a corporate manager reads and sets the
// day's buy and sell order value limits of each branch of the member, uploads them from a file
// and prints the shown ones. Registered as window type 53 while it exists. The flow is the
// limits page's (CLimitsPage); this page gives its controls, its helper and what it shows.
#include "limits/CBranchLimitsHelper.h"
#include "limits/CLimitsPage.h"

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

    explicit CBranchLimits(QWidget* parent = nullptr);

    CBranchLimitsHelper* Helper() const { return static_cast<CBranchLimitsHelper*>(LimitsHelper()); }

protected:
    void ShowLimits() override;
    void OnModify() override;

private:
    void BuildForm();
};
