#pragma once
// Text and number helpers shared by windows, host message handlers and the local database:
// fixed-width text fields, character classes, checks of typed and uploaded numbers, the number
// formats of lists and slips, flat string buffers, settings texts and options pricing.
// Nothing here shows a message; failures are results.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class UtilText
{
public:
    // --- Trimming, padding and fixed-width texts -------------------------------------------
    static int16_t TrimRight(char* text);
    static void TrimRightCString(std::string& text);
    static void TrimLeft(char* text);
    static void TrimTrailingBlanks(char* text);
    // Leaves the text ending in at most n blanks, or appends n blanks when it ends in none.
    // The buffer must have room for n more characters.
    static void PadOrCutText(char* text, int n);
    static void PrependBlanksCString(std::string& text, int n);
    static void AppendBlanks(std::string& text, int n);
    static void CutAtFirstBlank(char* text, int n);
    static int IsBlankText(const char* text, int n);
    // 1234 -> 12.34, 12 -> .12, 5 -> .05; the buffer needs room for two more characters.
    static void InsertDecimalPoint(char* digits);
    static void DoubleAmpersands(std::string source, std::string& target);
    // Symbol (10) + blank + series (2), blank-padded to 13 characters; target needs 14 bytes.
    static void FormatSecurityKey(const char* source, char* target);

    // --- Character classes (8-bit codes) ---------------------------------------------------
    static int IsDigit(uint32_t c);
    static int IsAlpha(uint32_t c);
    static int IsAlnum(uint32_t c);
    static int IsUpper(uint32_t c);
    static int IsGraphic(uint32_t c);
    static int IsSpace(uint32_t c);
    static int IsNumericText(const char* text);

    // --- Numeric text checks and conversions -----------------------------------------------
    // Amount texts of upload files; a maximum below 1 means no limit.
    static int CheckTextCharacters(std::string text, int maxIntegerDigits, int maxDecimalDigits);
    // The same rules for whole numbers.
    static int CheckNumericField(std::string text, int maxDigits);
    // The pure part of the edit-control filter: the text the control should hold after the
    // user typed the character before caret. Returns 1 and sets newCaret when it changed.
    static int CheckDecimalTextValue(std::string& text, int caret, int16_t maxIntegerDigits,
                                     int16_t maxDecimalDigits, int& newCaret);
    // Keystroke filter of amount fields: 1 and the string untouched when every character is
    // acceptable, else 0 and the string rebuilt from the accepted characters.
    static int CheckAmountField(std::string& text, int maxIntegerDigits, int maxDecimalDigits,
                                int minusAllowed, int pointAllowed);
    static int ComparePrices(double a, double b);
    // 12 -> 1200, 12. -> 1200, 12.3 -> 1230, 12.34 -> 1234; needs room for two more characters.
    static void PriceTextToHundredths(char* text, int16_t mode);
    static void CutAfterTwoDecimals(char* text);
    static int32_t ParseNumberText(const char* text);

    // --- Number formats ("***" when the value does not fit its column) ---------------------
    static int FormatAmount(double hundredths, char* target, int16_t market);
    static int FormatAmountInt(int32_t hundredths, char* target, int16_t market);
    static int FormatPrice8(double hundredths, char* target);
    static int FormatQuantity(double quantity, char* target);
    static int FormatQuantityInt(int32_t quantity, char* target);
    static int FormatQuantityAlt(double quantity, char* target);
    static int FormatQuantityFromPair(uint32_t low, uint32_t high, char* target);
    static double RoundAmount(double value);
    static int FormatCurrentTime(std::string& target, const char* format);

    // --- String arrays and settings texts --------------------------------------------------
    static int GetStringArraySize(const std::string* strings, int n);
    static int PackStrings(const std::string* strings, char* buffer, int n);
    // Reads at most bufferLength bytes; strings the buffer does not hold come back empty.
    static int UnpackStrings(std::string* strings, const char* buffer, int n, size_t bufferLength);
    static void JoinWithCommas(std::string& target, const std::vector<std::string>& items);
    static int SplitSettingsText(int field, std::string text, std::string& target, std::string separator);
    static int NormaliseToStringResource(std::string& text, int stringId);

    // --- Options pricing -------------------------------------------------------------------
    // Black-Scholes price and sensitivities of a European option (theta per year, vega per unit
    // of volatility, rho per unit of rate). All zero when the volatility, the spot or the time
    // is not positive.
    struct OptionValues {
        double price = 0, delta = 0, gamma = 0, theta = 0, vega = 0, rho = 0;
    };
    static OptionValues BlackScholes(double spot, double strike, double ratePercent, double sigma, double years, bool put);
    static double ComputeImpliedVolatility(double premium, double ratePercent, double underlying,
                                           int32_t strikeHundredths, double years,
                                           std::string optionType);
    static double ComputeLogRatioRate(int32_t a, int32_t b, int32_t c, double t);
    static double GetDefaultInterestRate();
    static int32_t GetInterestRateOrDefault();

    // --- Further services ------------------------------------------------------------------
    static void TrimRightCStringIfBlank(std::string& text);
    static int ClearFromFirstBlank(char* text, int n);
    static int IsBlankCString(const std::string& text);
    // Instrument (6) + blank + symbol (10), blank-padded to 17; target needs 18 bytes.
    static void FormatContractKey(const char* source, char* target);
    static int CompareTrimmedCodes(const char* a, const char* b);
    static int IsNameLetter(uint32_t c, int flag);
    static int IsNameCharacter(uint32_t c, int flag);
    static int IsDecimalNumberText(const std::string& text);
    static void JoinNumbers(int32_t a, int32_t b, std::string& target);
    static double BytesToDouble(const unsigned char bytes[8]);
    static void BuildCrc32Table(uint32_t table[256]);
    static uint32_t UpdateCrc32(size_t count, uint32_t start, const unsigned char* bytes,
                                const uint32_t table[256]);
    static int32_t LeastCommonMultiple(int32_t a, int32_t b);

    // --- Host texts and the wire's characters ---------------------------------------------
    // The host's texts are single-byte and printable: the codes 32 (blank) to 126. Anything
    // else in a text field of a host message is damage or forgery, and is not shown.
    static bool IsHostTextCharacter(uint32_t c) { return c >= 32 && c <= 126; }
    // True when the text, up to its first NUL within `width` bytes, holds only those codes.
    static bool IsHostText(const char* text, size_t width);
    // The characters a field may send to the host, by what its wire field carries: printable
    // (blank to '~'), graphic (printable but the blank: a blank-padded field cannot carry a
    // trailing blank, so a password or a symbol does not take one), letters and digits, digits.
    enum class WireSet { Printable, Graphic, Alnum, Digits };
    static bool IsWireCharacter(uint32_t c, WireSet set);

    // Run-length coded text: each code byte names runs of NUL bytes to insert and of literal
    // bytes to copy from the input just after it (the layout is in docs/architecture.md,
    // "Utilities"). The output buffer must hold kMaxRunLengthText bytes; no more are ever
    // written. Returns the status, also stored in status.
    static constexpr int kMaxRunLengthText = 1000;
    enum { ExpandOk = 0, ExpandInputTooLong = 3, ExpandOutputTooLong = 4, ExpandInputCut = 5 };
    static int ExpandRunLengthText(const unsigned char* input, int inputLength, unsigned char* output,
                                   int& outputLength, int& status);
};
