#pragma once
// The market watches' broadcast handler (window type 24, worker thread 5). It decodes each
// market watch broadcast and snapshot reply once, matches its securities against the rows the
// market watches registered, and hands every interested market watch the decoded records and
// the results (kept per security until the window drains them, see CMwCoalescer). Messages
// whose counts or lengths do not fit the bytes that arrived are dropped and logged.
#include "marketwatch/CMwCoalescer.h"
#include "marketwatch/CMwUpdateBlock.h"
#include "marketwatch/MarketWatchRecords.h"
#include "core/WindowTypes.h"
#include "platform/KzWindow.h"

#include <QString>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

class CMktWatchThrdHndlr : public KzWindow {
public:
    static constexpr int kWindowType = WindowType::MktWatchThrdHndlr;

    CMktWatchThrdHndlr() = default;
    ~CMktWatchThrdHndlr() override = default;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // WM_DATA_BLOCK: wParam low byte the market, lParam the block; the block is freed.
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    // WM_MW_TOKEN_CHANGE: lParam a block holding one MWTOKENREG; the block is freed.
    LRESULT OnTokenChange(WPARAM wParam, LPARAM lParam);
    // WM_MW_TOKEN_REMOVE: wParam the token, lParam the pane number.
    LRESULT OnTokenRemove(WPARAM wParam, LPARAM lParam);

    // One host message (header in processor order) of `market`: decoded, matched and posted.
    // Returns the number of market watches posted to.
    int HandleMessage(int market, const unsigned char* message, std::size_t received);
    // Decodes one message into `out`; false when it is not for the market watches, when nothing
    // in it matches a registration, or when it was dropped as malformed.
    bool Decode(int market, const unsigned char* message, std::size_t received, CMwUpdateBlock::Content& out);
    // Hands the content to the market watches it concerns; the number of windows it reached.
    // Coalescing (the default), each window's records wait in its CMwCoalescer and the window
    // gets one wake-up while it has any waiting; else each window gets a block per message.
    int PostToMarketWatches(const CMwUpdateBlock::Content& content);
    void SetCoalescing(bool on) { m_bCoalesce = on; }
    bool IsCoalescing() const { return m_bCoalesce; }

    void Register(const mw::MWTOKENREG& reg);
    void Drop(i32 token, i32 pane);
    // Rows of `pane` that hold `token` (0 for panes outside 1..5).
    int CountOf(i32 token, int pane) const;
    int RegistrationCount() const { return int(m_mapTokenData.size()); }
    long long DroppedMessages() const { return m_nDropped; }
    const QString& LastDropReason() const { return m_strLastDrop; }

    // Where every market watch is (default: the registered windows of type 7). Tests and the
    // bench replace it.
    using WatchLister = std::function<std::vector<HWND>()>;
    void SetWatchLister(WatchLister lister) { m_listWatches = std::move(lister); }
    // Where this handler writes the messages it drops (default: the application log). Tests
    // replace it before the handler runs.
    using DropLogger = std::function<void(const QString&)>;
    void SetDropLogger(DropLogger logger) { m_logDrop = std::move(logger); }

private:
    const mw::MWTOKENREG* FindTokenEntry(i32 token, int marketType) const;
    mw::MWTOKENREG* FindTokenEntry(i32 token, int marketType);
    bool Refuse(const QString& reason);
    bool DecodeWatchUpdate(const unsigned char* m, std::size_t length, std::size_t recordSize, bool wideVolumes,
                           CMwUpdateBlock::Content& out);
    bool DecodeBestPrice(const unsigned char* m, std::size_t length, bool cm, CMwUpdateBlock::Content& out);
    bool DecodeDepth(const unsigned char* m, std::size_t length, CMwUpdateBlock::Content& out);
    bool DecodeSnapshot(const unsigned char* m, std::size_t length, CMwUpdateBlock::Content& out);
    bool DecodeOpenInterest(const unsigned char* m, std::size_t length, CMwUpdateBlock::Content& out);
    struct TokenSlot;
    bool FillSecurityState(mw::CMWThrdHndResult& result, TokenSlot& slot);
    // The market watches into m_Watches.
    void ListWatches();
    int CoalesceInto(const std::vector<HWND>& targets, const CMwUpdateBlock::Content& content);
    bool m_bCoalesce = true;

    int m_nMarket = 0;
    std::multimap<i32, mw::MWTOKENREG> m_mapTokenData;
    // A token's entries in m_mapTokenData by market type, whose entries never go: every record of
    // every message is looked up here, so it is one flat table (open addressing, at most half
    // full) instead of a walk of the multimap; one slot holds the token's market types 1 to 4,
    // so a watch record, which carries all of them, costs one look-up. Other market types (none
    // of the host's) are found by (token, type) in m_OtherIndex.
    static constexpr int kIndexedTypes = 4;
    struct KnownStatuses {
        i16 status[4] = {};
    };
    struct TokenSlot {
        i32 token = 0; // 0: free (a registration's token is never 0)
        mw::MWTOKENREG* entry[kIndexedTypes] = {};
        // The security's market statuses as last read from its record (FillSecurityState), when
        // statusesAt is the current m_nStatusesEpoch.
        std::uint64_t statusesAt = 0;
        KnownStatuses statuses;
    };
    std::vector<TokenSlot> m_TokenIndex;
    std::size_t m_nTokenIndexed = 0;
    TokenSlot* FindTokenSlot(i32 token);
    const TokenSlot* FindTokenSlot(i32 token) const;
    TokenSlot& TokenSlotFor(i32 token);
    struct OtherSlot {
        std::uint64_t key = 0; // 0: free
        mw::MWTOKENREG* entry = nullptr;
    };
    std::vector<OtherSlot> m_OtherIndex;
    std::size_t m_nOtherIndexed = 0;
    void IndexToken(i32 token, int marketType, mw::MWTOKENREG* entry);
    std::unordered_map<i32, mw::TOKENMAPDATA> m_mapTokenWatches;
    // The market watch that registered rows of each pane (index 1..5).
    HWND m_PaneWatch[mw::kMaxPanes + 1] = {};
    WatchLister m_listWatches;
    // Kept between messages so that handling one allocates nothing.
    CMwUpdateBlock::Content m_Content;
    std::vector<HWND> m_Watches;
    std::vector<HWND> m_Targets;
    std::vector<mw::CMwCoalescer::Keyed> m_Keyed;
    // Each registered security's market statuses, as last read from its record, are kept in its
    // token's slot while the count of security changes (ldb::SecurityChanges) and the database
    // stay the same, so that a broadcast does not read the security records for every watch
    // record: a slot's statuses count when they were read in the current epoch.
    std::uint64_t m_nStatusesAt = 0;
    const void* m_pStatusesOf = nullptr;
    std::uint64_t m_nStatusesEpoch = 1;
    long long m_nDropped = 0;
    QString m_strLastDrop;
    DropLogger m_logDrop;
};
