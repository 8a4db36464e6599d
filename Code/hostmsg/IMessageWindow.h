#pragma once
// A message window (window type 4, registry entries 0 and 1) as the message server and the
// message classes use it. The message windows (Code/msgwindows) implement it; this layer reaches
// them only through it.
#include "session/CAppSession.h"
#include "platform/KzTypes.h"
#include "session/IMessageLines.h"

#include <QColor>
#include <QString>

#include <algorithm>
#include <cstring>

// The ring of the last lines of one message window.
struct MESSAGE_WINDOW_RING {
    static constexpr int kLines = 12;
    static constexpr int kChars = 151; // 150 characters and the terminator
    char m_szLines[kLines][kChars] = {};
    i32 m_nMarket[kLines] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    i32 m_nLineCount = 0; // lines held (at most kLines)
    i32 m_nNextLine = 0;  // slot the next line takes
    u32 m_nReloads = 0;   // times the ring was emptied to be filled wholesale

    void Clear()
    {
        ++m_nReloads;
        std::memset(m_szLines, 0, sizeof(m_szLines));
        std::fill(std::begin(m_nMarket), std::end(m_nMarket), -1);
        m_nLineCount = 0;
        m_nNextLine = 0;
    }
    // Adds one line (cut to 150 characters) with its market, overwriting the oldest when full.
    void Add(const char* text, size_t length, int market)
    {
        if (m_nNextLine < 0 || m_nNextLine >= kLines)
            m_nNextLine = 0;
        const size_t n = std::min<size_t>(length, kChars - 1);
        std::memset(m_szLines[m_nNextLine], 0, kChars);
        if (text && n)
            std::memcpy(m_szLines[m_nNextLine], text, n);
        m_nMarket[m_nNextLine] = market;
        m_nNextLine = (m_nNextLine + 1) % kLines;
        m_nLineCount = std::min(m_nLineCount + 1, kLines);
    }
    // The i-th newest line (0 = newest); null past the lines held.
    const char* Newest(int i, int* market = nullptr) const
    {
        const int count = std::clamp<int>(m_nLineCount, 0, kLines);
        if (i < 0 || i >= count)
            return nullptr;
        const int next = (m_nNextLine >= 0 && m_nNextLine < kLines) ? m_nNextLine : 0;
        const int slot = ((next - 1 - i) % kLines + kLines) % kLines;
        if (market)
            *market = m_nMarket[slot];
        return m_szLines[slot];
    }
};

// What other subsystems use of a message window.
class IMessageWindow : public IMessageLines {
public:
    ~IMessageWindow() override = default;
    // The window's ring; the message classes refill it after a download.
    virtual MESSAGE_WINDOW_RING& GetRing() = 0;
    // Empties the grid's rows (not the ring) unless a download is in progress.
    virtual void ClearMessageLines() = 0;
    // Writes a centred text into the first cell in the line colour of the market.
    virtual void ShowCentredText(const QString& text, int market) = 0;
    virtual QColor GetLineColour(int market) const = 0;
    virtual void SetLineColour(int market, const QColor& colour) = 0;
    // Has the grid repainted at once.
    virtual void RepaintLines() = 0;
    // What the grid shows: its rows, their texts and colours, and the alignment of a cell.
    virtual int GetRowCount() const = 0;
    virtual QString GetRowText(int row) const = 0;
    virtual QColor GetRowColour(int row) const = 0;
    virtual bool IsRowCentred(int row) const = 0;
    virtual KzWindow* GetWindow() = 0;
};

// The message window of registry entry `index` (0 or 1), or null when there is none.
inline IMessageWindow* GetMessageWindow(int index)
{
    const TASK_INFO info = gApp.GetTaskInfo(WindowType::MessageWindow, index);
    return info.pWnd ? dynamic_cast<IMessageWindow*>(info.pWnd) : nullptr;
}
