#pragma once
// The host conversations of the security windows: the requests they send (snap quote 1120,
// active securities 1070, market movement 1100, exchange portfolios 1775) in internal form
// (header in processor order, body big-endian) and the replies they read (1121, 1071, 1101,
// 1776). Replies arrive with their header already in processor order. Every reader checks the
// bytes that arrived against the offsets and counts it reads: a reply whose count claims more
// records than it carries is refused whole.
#include "hostcomm/TransactionCodes.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

struct SnapQuoteReply {
    int16_t error = 0;
    QString errorText; // trailing blanks and one final '.' removed
    int32_t token = 0;
    int16_t marketType = 0;
    int16_t status = 0;
    char lastTradeChange = ' '; // '+', '-' or ' '
    char buyFlag = ' ';         // '#' when the buy-side indicator is set
    char sellFlag = ' ';
    uint32_t buyQty = 0;
    int32_t buyPrice = 0;
    uint32_t sellQty = 0;
    int32_t sellPrice = 0;
    int32_t lastTradedPrice = 0;
};

struct ActiveSecRecord {
    int32_t token = 0;
    double tradedValue = 0;
    uint32_t tradedQty = 0;
    uint32_t trades = 0;
    int32_t open = 0;
    int32_t high = 0;
    int32_t low = 0;
};

struct ActiveSecReply {
    std::vector<ActiveSecRecord> records;
    uint32_t totalTrades = 0;
    double totalValue = 0;
    double totalQty = 0;
};

struct MovementRecord {
    int16_t kind = 0; // 0 day totals, else an interval
    int16_t interval = 0;
    double borrowQty = 0;
    double lendQty = 0;
    double tradedQty = 0;
    int32_t high = 0;
    int32_t low = 0;
};

struct MovementReply {
    int16_t error = 0;
    QString errorText;
    uint32_t startTime = 0;
    int16_t intervalMinutes = 0;
    int32_t open = 0;
    int32_t lastTradedPrice = 0;
    std::vector<MovementRecord> records;
    bool last = false; // fewer than 8 records: the last message of the answer
};

struct PortfolioEntry {
    QString name; // trailing blanks removed
    int32_t token = 0;
    uint32_t updateTime = 0;
    char flag = ' '; // 'Y' removes the token from the portfolio, anything else adds it
};

struct PortfolioReply {
    int16_t error = 0;
    std::vector<PortfolioEntry> entries;
};

class SecurityMessages
{
public:
    static constexpr int kActiveSecMaxRecords = 11;
    static constexpr int kMovementMaxRecords = 8;

    // 44 bytes: the first two symbol characters in the alpha field, token and market type number.
    static QByteArray SnapQuoteRequest(int32_t token, int16_t marketTypeNumber, const QByteArray& symbol);
    // 38 bytes, header only, the market-type letter in the alpha field.
    static QByteArray ActiveSecRequest(char marketTypeLetter);
    // 52 bytes, every byte not set a blank; symbol (10) and series (2) blank-padded.
    static QByteArray MovementRequest(const QByteArray& symbol, const QByteArray& series, int16_t bookTypeIndex);
    // 42 bytes: the newest update time of the exchange's portfolios, or 0.
    static QByteArray PortfolioRequest(uint32_t newestUpdateTime);

    // Each reader returns false (out left unspecified) for a message too short for what it
    // announces; the caller drops and logs it.
    static bool ReadSnapQuote(const uint8_t* data, std::size_t size, SnapQuoteReply& out);
    static bool ReadActiveSec(const uint8_t* data, std::size_t size, ActiveSecReply& out);
    static bool ReadMovement(const uint8_t* data, std::size_t size, MovementReply& out);
    static bool ReadPortfolio(const uint8_t* data, std::size_t size, PortfolioReply& out);

    // Host text of `width` bytes at `at` (stops at a NUL), trailing blanks removed.
    static QString HostText(const uint8_t* data, std::size_t size, std::size_t at, std::size_t width);
};
