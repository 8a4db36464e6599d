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
#include <QFontMetricsF>
#include <array>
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
    // Direction and mode back from a theme, kept as the ticker's state block; null applies the
    // block the ticker holds. A short block is refused.
    BOOL ApplyThemeState(const void* block, std::size_t length) override;
    BOOL LoadSettings() override;
    BOOL SaveSettings(int n) override;
    int GetWindowId() override;
    void CloseTask() override;
    // A strip 23 pixels high across the screen at the top of the frame's client area (the
    // lending market's 21 pixels lower), kept above the task windows by its order level; the state
    // block becomes leftwards and manual.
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
    // Widths of entry texts in the ticker's font, from any thread. An entry is a head that is the
    // same for every trade of a security (" SYM SER [DATE ]", measured whole once per security)
    // and a tail of a few characters (letter, quantity, price) whose width comes from a table of
    // the font's advances and the adjustments of each pair of those characters, taken once: the
    // sum is exactly what shaping the whole text gives, without shaping a text per trade. A font
    // whose tails do not add up that way (checked when the table is taken) has each whole text
    // shaped instead, with the widths of texts already measured kept (cleared at kMaxTexts).
    class TextWidths {
    public:
        static constexpr std::size_t kMaxTexts = 4096;
        explicit TextWidths(const QFont& font) : m_font(font) {}
        // Width of a head in 64ths of a pixel, shaped whole.
        int HeadWidth64(const char* head, std::size_t length);
        // Whole pixels of `text`, whose first `headLength` characters are a head of `head64`.
        int Measure(const std::string& text, std::size_t headLength, int head64);

    private:
        static constexpr char kTailAlphabet[] = " 0123456789.-@*NODA";
        static constexpr int kTailChars = sizeof kTailAlphabet - 1;
        void EnsureTable();
        void TakeTable();
        int Shaped64(const std::string& text);
        int MeasureWhole(const std::string& text);

        const QFont m_font;
        std::once_flag m_tableOnce;
        bool m_tableExact = false;
        int8_t m_slot[128] = {};
        int m_advance64[kTailChars] = {};
        int m_pair64[kTailChars][kTailChars] = {};
        std::mutex m_lock; // the metrics and the kept widths: shaping is not per trade
        std::optional<QFontMetricsF> m_metrics;
        std::unordered_map<std::string, int> m_widths;
    };

    // What an entry takes from the security records, kept by token so that a busy feed does not
    // read the records for every trade. Forgotten whenever it may have changed: the ticker
    // selection is saved, a market logs on or off or finishes its download, a security record's
    // change is committed (ldb::SecurityChanges), the ticker is shown again, or another database
    // is asked. A read that overlaps a forgetting is not kept.
    struct ShownSecurity {
        char head[40];       // " SYM SER [DATE ]", ending in a blank
        uint8_t headLength;
        int head64;          // its width in 64ths of a pixel, -1 until measured
        uint16_t selection;
    };
    class ShownSecurities {
    public:
        static constexpr std::size_t kMaxSecurities = 100000;
        // The fields of `token`; false when the records do not know it (not kept: it may come).
        // A security read afresh has its head made and measured.
        bool Find(uint32_t token, CKovaPlusDB* db, uint32_t sessionMark, bool withExpiry, TextWidths& widths,
                  ShownSecurity* out);
        void Forget();

    private:
        std::mutex m_lock;
        uint64_t m_generation = 0;
        CKovaPlusDB* m_db = nullptr;
        uint32_t m_sessionMark = 0;
        uint64_t m_securityChanges = 0;
        std::unordered_map<uint32_t, ShownSecurity> m_byToken;
    };
    static ShownSecurity MakeShown(const ldb_security_info& sec, bool withExpiry);
    static std::string FormatEntry(const ShownSecurity& sec, const TICKER_RECORD& record);
    // Which markets are logged on and have their download done: the security records are
    // rewritten only while this changes.
    static uint32_t SessionMark();

    static constexpr int kOverhang = 8;

    void ShowMenu(const QPoint& global);

    CTickerQueue m_queue;
    // The state block exchanged with themes: direction and mode. It starts as the queue starts
    // (leftwards, automatic); the default placement makes it leftwards and manual.
    std::array<int32_t, 2> m_State{-1, CTickerQueue::Automatic};
    QTimer m_timer;
    QFont m_font;
    TextWidths m_widths{m_font};
    ShownSecurities m_securities;
    std::atomic<bool> m_accepting{false};
    bool m_tabOptionSet = false;
};
