/*
 * Stands in for the security master and the own records with two containers the test fills:
 * IsSymbolInMaster looks the symbol up in master, and LoadOwnRecords copies rows out of own. Both
 * look symbols up through SymbolKey, so a test's keys are matched in the form the helper checks.
 */
#pragma once
// A SUOQL helper whose security master and own records are the test's.
#include "limits/CSUOQLHelper.h"

#include <QString>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace limitstest {

class TestSUOQLHelper : public CSUOQLHelper
{
public:
    TestSUOQLHelper() : CSUOQLHelper(1) {}

    std::set<std::string> master{"SYMBOL", "IDZO", "TBZ", "ABCDEFGHIJ"};
    std::map<std::string, SUOQL_ROW> own;

    bool IsSymbolInMaster(const QString& symbol) override { return master.count(SymbolKey(symbol)) > 0; }
    // A named symbol yields at most one row and returns 0 when it has none. "ALL" yields every row
    // and returns kNoOwnRecords only when own is empty.
    int LoadOwnRecords(const QString& symbol, std::vector<SUOQL_ROW>& rows) override
    {
        rows.clear();
        if (symbol != QLatin1String("ALL")) {
            auto it = own.find(SymbolKey(symbol));
            if (it == own.end())
                return 0;
            rows.push_back(it->second);
            return 1;
        }
        for (const auto& [s, row] : own)
            rows.push_back(row);
        // An empty "ALL" load answers differently from a missing single symbol, which returns 0.
        return rows.empty() ? kNoOwnRecords : 1;
    }
};

} // namespace limitstest
