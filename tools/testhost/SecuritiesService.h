#pragma once
// The exchange's answers to the security windows: snap quote (1120 -> 1121), active securities
// (1070 -> 1071, up to 11 records a message), market movement (1100 -> 1101, up to 8 records a
// message, the last one with fewer) and the exchange-defined portfolios (1775 -> 1776). Traded
// values are in rupees. Requests are decoded from their internal form (header in processor
// order, body big-endian), as TestHost hands them over.
#include "TestHost.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testhost {

struct SnapQuoteRequestFields {
    std::string alpha; // the two header characters at 6
    int32_t token = 0;
    int16_t marketType = 0;
};

struct HostSnapQuote {
    int16_t status = 1;
    uint8_t indicator = 0; // 0x80 up, 0x40 down, 0x20 buy flag, 0x10 sell flag
    uint32_t buyQty = 0;
    int32_t buyPrice = 0;
    uint32_t sellQty = 0;
    int32_t sellPrice = 0;
    int32_t lastTradedPrice = 0;
};

struct HostActiveSecurity {
    int32_t token = 0;
    double tradedValue = 0; // rupees
    uint32_t tradedQty = 0;
    uint32_t trades = 0;
    int32_t open = 0, high = 0, low = 0;
};

struct MovementRequestFields {
    std::string symbol; // blank padding removed
    std::string series;
    int16_t bookType = 0;
    bool blanksElsewhere = false; // every header byte but code, error and length is a blank
};

struct HostInterval {
    int16_t kind = 1; // 0 the day's totals
    int16_t number = 0;
    double borrowQty = 0, lendQty = 0, tradedQty = 0;
    int32_t high = 0, low = 0;
};

struct HostMovement {
    uint32_t startTime = 0; // host seconds of the first interval
    int16_t intervalMinutes = 5;
    int32_t open = 0;
    int32_t lastTradedPrice = 0;
    std::vector<HostInterval> records; // totals and intervals, in the order they are sent
};

struct HostPortfolioEntry {
    std::string name;
    int32_t token = 0;
    uint32_t updateTime = 0;
    char flag = 'N'; // 'Y' removes
};

class SecuritiesService
{
public:
    // --- Requests as the host reads them --------------------------------------------------
    static std::optional<SnapQuoteRequestFields> DecodeSnapQuoteRequest(const Bytes& message);
    // The market-type letter of a 1070; nullopt for anything but a 38-byte 1070.
    static std::optional<char> DecodeActiveSecRequest(const Bytes& message);
    static std::optional<MovementRequestFields> DecodeMovementRequest(const Bytes& message);
    static std::optional<uint32_t> DecodePortfolioRequest(const Bytes& message);

    // --- Replies --------------------------------------------------------------------------
    static Bytes SnapQuoteReply(int32_t token, int16_t marketType, const HostSnapQuote& quote);
    static Bytes SnapQuoteError(int16_t error, const std::string& text);
    // One message of up to 11 records with the day's totals.
    static Bytes ActiveSecReply(const std::vector<HostActiveSecurity>& records, uint32_t totalTrades, double totalValue,
                                double totalQty);
    // One message of up to 8 records.
    static Bytes MovementReply(const HostMovement& m, size_t first, size_t count);
    static Bytes MovementError(int16_t error, const std::string& text);
    static Bytes PortfolioReply(const std::vector<HostPortfolioEntry>& entries, int16_t error = 0);

    // --- The exchange's data and its answers ----------------------------------------------
    // The live market's figures, asked before what is set here (nullopt: not one of its
    // securities, or no live market).
    struct Sources
    {
        // The quote of a security in the book of a market type (1 normal, 2 odd lot, 3 retail debt).
        std::function<std::optional<HostSnapQuote>(int market, int32_t token, int16_t marketType)> snapQuote;
        std::function<std::optional<std::vector<HostActiveSecurity>>(int market)> active;
        std::function<std::optional<HostMovement>(int market, const std::string& symbol, const std::string& series)>
            movement;
    };
    void SetSources(Sources sources);
    void Install(TestHost& host);
    void SetQuote(int32_t token, const HostSnapQuote& quote);
    void SetActiveSecurities(std::vector<HostActiveSecurity> records);
    void SetMovement(const std::string& symbol, const std::string& series, HostMovement movement);
    void SetPortfolios(std::vector<HostPortfolioEntry> entries);
    int Requests(int16_t code) const;

    // What Install's handlers send for a request (exposed so tests can read it without sockets).
    std::vector<Bytes> Answer(const Bytes& request, int market = 1);

private:
    mutable std::mutex m_mutex;
    std::map<int32_t, HostSnapQuote> m_quotes;
    std::vector<HostActiveSecurity> m_active;
    std::map<std::string, HostMovement> m_movements;
    std::vector<HostPortfolioEntry> m_portfolios;
    std::map<int16_t, int> m_requests;
    Sources m_sources;
};

} // namespace testhost
