/*
 * CsvText::Field turns one value into a CSV field: a text starting with =, +, - or @ that is not a
 * plain number gets a leading apostrophe so a spreadsheet reads it as text, and a field holding a
 * comma, quote or newline is quoted with inner quotes doubled. Signed numbers such as -12.5 and +5
 * stay as they are, and -1,250.00 is quoted but takes no apostrophe, while -1e5 and a lone sign
 * are neutralised.
 */
#include "core/CsvText.h"

#include <gtest/gtest.h>

TEST(CsvText, FormulasBecomeTextAndNumbersStayNumbers)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"=SUM(A1:A2)", "'=SUM(A1:A2)"},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-", "'-"},
        {"+", "'+"},
        {"-.", "'-."},
        {"-1e5", "'-1e5"},
        {"-,5", "\"'-,5\""},
        {"-12.5", "-12.5"},
        {"+5", "+5"},
        {"-0.75", "-0.75"},
        {"-.5", "-.5"},
        {"-12.", "-12."},
        {"-1,250.00", "\"-1,250.00\""},
        {"ACME", "ACME"},
        {"A=B", "A=B"},
        {"", ""},
        {"Demo, Sons", "\"Demo, Sons\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"=\"a\",1", "\"'=\"\"a\"\",1\""},
        {"two\nlines", "\"two\nlines\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvText::Field(c.in), c.out) << c.in;
    EXPECT_TRUE(CsvText::LooksLikeFormula("=1"));
    EXPECT_FALSE(CsvText::LooksLikeFormula("-1"));
    EXPECT_EQ(CsvText::Neutralise("@x"), "'@x");
}
