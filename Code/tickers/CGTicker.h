#pragma once
// The scrolling one-line ticker view, base of the two market tickers. A 10 ms timer scrolls each
// new entry in by its own width; the speed follows the backlog (automatic) or the user (manual).
// The ticker feed adds records from worker thread 5: the queue (CTickerQueue) has its own lock,
// and the feed reaches a ticker only through WithTicker, which keeps the ticker alive meanwhile.
#include "core/ColourRecords.h"
#include "shell/CMDIChildView.h"
#include "tickers/CTickerQueue.h"
#include "tickers/TickerRecord.h"
#include "platform/KzTypes.h"

#include <QColor>
#include <QFont>
#include <QTimer>
#include <QFontMetrics>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class CKovaPlusDB;
struct ldb_security_info;

class CGTicker : public CMDIChildView, public IColourWindow {
    Q_OBJECT
public:
    // Menu command ids of the popup menu.
    enum MenuId { Manual = 1, Automatic = 2, SysConfig = 3, Left = 4, Right = 5, Hide = 6, Pause = 7 };

    explicit CGTicker(int windowType);
    ~CGTicker() override;

    // One trade record from the feed (any thread). Dropped unless the ticker is shown, the token
    // is in its range and the security is selected for the record's market type.
    void AddTickerRecord(const TICKER_RECORD& record, CKovaPlusDB* db);

    // The entry text of one trade: " SYM SER [DDMMMYYYY ]L qty @ price".
    static std::string FormatEntry(const ldb_security_info& sec, const TICKER_RECORD& record, bool withExpiry);

    // Both tickers read their securities' fields again from the next trade on: called after the
    // ticker selection has been written (any thread).
    static void ForgetSecurities();

    // Runs `use` with the ticker of `market` (0 capital market, 1 lending market) while it cannot
    // go away; false when there is none.
    static bool WithTicker(int market, const std::function<void(CGTicker&)>& use);

    void OnMenuCommand(int id);
    void TimerTick();
    CTickerQueue& Queue() { return m_queue; }
    bool IsAccepting() const { return m_accepting.load(); }

    // Colour block: background, flagged entries ("Tick1"), other entries ("Tick2").
    COLOR_TICKER m_Colours{KzRgb(0, 0, 128), KzRgb(255, 255, 0), KzRgb(0, 255, 64)};
    void* ColourBlock() override { return &m_Colours; }

    // An order started on a ticker takes the first market watch's row (source type 20).
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    static constexpr i16 kOrderSource = 20;
    u16 GetSettingsBlock(void** block) override;
    // Direction and mode back from a theme (null: leftwards, automatic); a short block is refused.
    BOOL ApplyThemeState(const void* block, std::size_t length) override;
    BOOL LoadSettings() override;
    BOOL SaveSettings(int n) override;
    int GetWindowId() override;
    void CloseTask() override;
    // A strip 23 pixels high across the screen at the top of the frame's client area (the
    // lending market's 21 pixels lower), kept above the task windows by its order level.
    void GetDefaultPlacement() override;
    // The screen line of the client area's top, as the placement records measure it: as if the
    // main frame showed its toolbar and menu.
    static int FrameTopOffset();
    static constexpr int kStripHeight = 23;
    static constexpr int kLendingStripOffset = 21;
    static constexpr u8 kStripOrderLevel = 51;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual bool TakesToken(uint32_t token) const = 0;
    virtual bool ShowsExpiry() const = 0;
    int Market() const { return m_nWindowType == WindowType::ZORATicker ? 1 : 0; }

    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // Widths of entry texts in a font, from any thread: one metrics object while the font stays
    // the same (a new font starts afresh), and the widths of texts already measured, as the feed
    // repeats the same trades (cleared when it holds kMaxTexts).
    class TextWidths {
    public:
        static constexpr std::size_t kMaxTexts = 4096;
        int Measure(const QFont& font, const std::string& text);

    private:
        std::mutex m_lock;
        QFont m_font;
        std::optional<QFontMetrics> m_metrics;
        std::unordered_map<std::string, int> m_widths;
    };

    // What an entry takes from the security records, kept by token so that a busy feed does not
    // read the records for every trade. Forgotten whenever it may have changed: the ticker
    // selection is saved, a market logs on or off or finishes its download, the ticker is shown
    // again, or another database is asked. A read that overlaps a forgetting is not kept.
    struct ShownSecurity {
        char symbol[11];
        char series[3];
        int32_t expiry;
        uint16_t selection;
    };
    class ShownSecurities {
    public:
        static constexpr std::size_t kMaxSecurities = 100000;
        // The fields of `token`; false when the records do not know it (not kept: it may come).
        bool Find(uint32_t token, CKovaPlusDB* db, uint32_t sessionMark, ShownSecurity* out);
        void Forget();

    private:
        std::mutex m_lock;
        uint64_t m_generation = 0;
        CKovaPlusDB* m_db = nullptr;
        uint32_t m_sessionMark = 0;
        std::unordered_map<uint32_t, ShownSecurity> m_byToken;
    };
    static std::string FormatEntry(const ShownSecurity& sec, const TICKER_RECORD& record, bool withExpiry);
    // Which markets are logged on and have their download done: the security records are
    // rewritten only while this changes.
    static uint32_t SessionMark();

    static constexpr int kOverhang = 8;

    void ShowMenu(const QPoint& global);
    int TextWidth(const std::string& text);

    CTickerQueue m_queue;
    QTimer m_timer;
    QFont m_font;
    TextWidths m_widths;
    ShownSecurities m_securities;
    std::atomic<bool> m_accepting{false};
    bool m_tabOptionSet = false;
};
