#pragma once
// The online backup dialog's choices as the backup writer reads them.
#include "platform/KzTypes.h"

#include <QString>

#include <algorithm>
#include <cstring>

// One kind of backup (index 0 trades, 1 orders): whether it is chosen, its sides and its file.
struct BACKUP_CATEGORY {
    i32 bSelected = 0;
    i32 bBuy = 0;  // the borrow side
    i32 bSell = 0; // the lend side
    QString strFileName;
    double dStartNo = 0;
    double dEndNo = 0;
};

// The selection of one run. Texts are NUL-terminated; -1 (-1.0) is an open number bound.
struct BACKUP_CRITERIA {
    char szUserId[6];
    char szBranchId[5];
    char szMemberId[6];
    char szParticipantId[13];
    char szClientAc[20];
    char szSymbol[11];
    char szSeries[3];
    char spare4[4];
    char szExpiryDate[12];
    char spare11[11];
    char szInstrument[7];
    i32 lStartTime;
    i32 lEndTime;
    i32 lTradeNoFrom;
    i32 lTradeNoTo;
    double dOrderNoFrom;
    double dOrderNoTo;
    double spare[6];
    i32 nBookType;

    BACKUP_CRITERIA() { Reset(); }
    // Everything cleared, the number bounds open.
    void Reset()
    {
        std::memset(static_cast<void*>(this), 0, sizeof(*this));
        dOrderNoFrom = dOrderNoTo = -1.0;
        lTradeNoFrom = lTradeNoTo = -1;
        for (double& d : spare)
            d = -1.0;
    }
    // Copies `text` into a field, cut to the field's size less the terminator.
    template <size_t N>
    static void Set(char (&field)[N], const QString& text)
    {
        const QByteArray bytes = text.toLatin1();
        const size_t n = std::min<size_t>(size_t(bytes.size()), N - 1);
        std::memset(field, 0, N);
        std::memcpy(field, bytes.constData(), n);
    }
};

namespace backup {
// Kinds (index into the category pair).
inline constexpr int kTrades = 0;
inline constexpr int kOrders = 1;
// Modes of a run.
inline constexpr int kModeOrders = 1;
inline constexpr int kModeTrades = 2;
inline constexpr int kModeBoth = 3;
// Result codes of a run.
inline constexpr int kDone = 0;
inline constexpr int kNoDatabase = 1;
inline constexpr int kNothingChosen = 18;
inline constexpr int kNoRecords = 22;
inline constexpr int kNoOrder = 23;
inline constexpr int kNoTrade = 24;
inline constexpr int kNoSpace = 25;
inline constexpr int kOrderRead = 26;
inline constexpr int kOrderFile = 27;
inline constexpr int kTradeRead = 28;
inline constexpr int kTradeFile = 29;
inline constexpr int kOrdersOnly = 64;
inline constexpr int kNothingSelected = 65;
inline constexpr int kTradesOnly = 66;
} // namespace backup
