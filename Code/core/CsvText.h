#pragma once
// Fields of the comma-separated files the terminal writes for spreadsheets. Text that came from
// the host is written as data: a field a spreadsheet would run as a formula gets a leading
// apostrophe, and a field holding the separator, a quote or a line end is quoted.
#include <string>

class CsvText
{
public:
    // True for a field that starts like a formula ('=', '+', '-' or '@') and is not a plain
    // number such as "-12.5" or "+1,250.00".
    static bool LooksLikeFormula(const std::string& text);
    // The text with a leading apostrophe when it looks like a formula, else unchanged.
    static std::string Neutralise(const std::string& text);
    // Neutralised, then quoted (quotes doubled) when it holds ',', '"', '\n' or '\r'.
    static std::string Field(const std::string& text);
};
