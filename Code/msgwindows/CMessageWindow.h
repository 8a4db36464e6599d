#pragma once
// The message windows (window type 4, registry entries 0 and 1): each keeps the last twelve
// message lines in a ring with the market of each line and shows them newest first, each line
// in the colour of its market. Lines arrive by WM_MESSAGE_LINE (wParam = number of lines |
// market << 16, lParam = the lines, each ending in "\n"); while a message-area download runs
// the lines are kept but not drawn.
#include "session/CAppSession.h"
#include "shell/CMDIChildView.h"
#include "session/CUtilBlocks.h"
#include "platform/KzTypes.h"
#include "shell/StubViews.h"
#include "core/WindowTypes.h"
#include "hostmsg/IMessageWindow.h"

#include <QColor>
#include <QString>

#include <algorithm>
#include <cstring>

class QTableWidget;

class CMessageWindow : public CMDIChildView, public IMessageWindow {
public:
    static constexpr int kWindowType = WindowType::MessageWindow;

    CMessageWindow();
    ~CMessageWindow() override;

    // IMessageLines / IMessageWindow
    void RefreshMessageLines(BOOL reset) override;
    MESSAGE_WINDOW_RING& GetRing() override { return m_Ring; }
    void ClearMessageLines() override;
    void ShowCentredText(const QString& text, int market) override;
    QColor GetLineColour(int market) const override;
    void SetLineColour(int market, const QColor& colour) override;
    void RepaintLines() override;
    int GetRowCount() const override;
    QString GetRowText(int row) const override;
    QColor GetRowColour(int row) const override;
    bool IsRowCentred(int row) const override;
    KzWindow* GetWindow() override { return this; }

    void GetDefaultPlacement() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // WM_MESSAGE_LINE: adds the lines to the ring and redraws (unless a download runs).
    LRESULT OnMessageLine(WPARAM wParam, LPARAM lParam);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    static bool DownloadInProgress();
    void SetRow(int row, const QString& text, const QColor& colour, bool centred);

    MESSAGE_WINDOW_RING m_Ring;
    QColor m_crLine[2];
    QTableWidget* m_pGrid = nullptr;
};

// Registers the message window's view class for window type 4 (replaces the shell's stand-in).
void RegisterMessageWindowView();
