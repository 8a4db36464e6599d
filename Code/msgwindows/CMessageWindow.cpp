#include "msgwindows/CMessageWindow.h"

#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QTableWidget>

namespace {
constexpr int kMaxLineText = MESSAGE_WINDOW_RING::kChars - 1;
}

CMessageWindow::CMessageWindow()
{
    SetWindowType(kWindowType);
    m_crLine[0] = QColor(0, 0, 160);
    m_crLine[1] = QColor(0, 110, 0);
    m_pGrid = new QTableWidget(0, 1, this);
    m_pGrid->setObjectName(QStringLiteral("MessageLines"));
    m_pGrid->horizontalHeader()->hide();
    m_pGrid->verticalHeader()->hide();
    m_pGrid->horizontalHeader()->setStretchLastSection(true);
    m_pGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pGrid->setSelectionMode(QAbstractItemView::NoSelection);
    m_pGrid->setFocusPolicy(Qt::NoFocus);
    m_pGrid->setShowGrid(false);
}

CMessageWindow::~CMessageWindow() = default;

bool CMessageWindow::DownloadInProgress()
{
    return gApp.m_bMsgDownloadInProgress.load() != 0;
}

void CMessageWindow::GetDefaultPlacement()
{
    // The message windows are placed by the frame's own layout code.
}

void CMessageWindow::resizeEvent(QResizeEvent* e)
{
    CMDIChildView::resizeEvent(e);
    if (m_pGrid)
        m_pGrid->setGeometry(rect());
}

void CMessageWindow::SetRow(int row, const QString& text, const QColor& colour, bool centred)
{
    if (row >= m_pGrid->rowCount())
        m_pGrid->setRowCount(row + 1);
    auto* item = new QTableWidgetItem(text);
    item->setForeground(colour);
    item->setTextAlignment(centred ? Qt::Alignment(Qt::AlignCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
    m_pGrid->setItem(row, 0, item);
}

void CMessageWindow::ClearMessageLines()
{
    if (DownloadInProgress())
        return;
    m_pGrid->clearContents();
    m_pGrid->setRowCount(0);
}

void CMessageWindow::RefreshMessageLines(BOOL reset)
{
    if (DownloadInProgress())
        return;
    if (reset)
        m_pGrid->setRowCount(0);
    m_pGrid->clearContents();
    const int count = std::clamp<int>(m_Ring.m_nLineCount, 0, MESSAGE_WINDOW_RING::kLines);
    m_pGrid->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        int market = -1;
        const char* line = m_Ring.Newest(i, &market);
        const QString text = QString::fromLatin1(line, int(strnlen(line, kMaxLineText)));
        SetRow(i, text, GetLineColour(market), false);
    }
}

void CMessageWindow::ShowCentredText(const QString& text, int market)
{
    SetRow(0, text, GetLineColour(market), true);
}

QColor CMessageWindow::GetLineColour(int market) const
{
    return market == 0 || market == 1 ? m_crLine[market] : QColor(Qt::black);
}

void CMessageWindow::SetLineColour(int market, const QColor& colour)
{
    if (market == 0 || market == 1)
        m_crLine[market] = colour;
}

void CMessageWindow::RepaintLines()
{
    m_pGrid->viewport()->repaint();
}

int CMessageWindow::GetRowCount() const
{
    return m_pGrid->rowCount();
}

QString CMessageWindow::GetRowText(int row) const
{
    const QTableWidgetItem* item = row >= 0 && row < m_pGrid->rowCount() ? m_pGrid->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

QColor CMessageWindow::GetRowColour(int row) const
{
    const QTableWidgetItem* item = row >= 0 && row < m_pGrid->rowCount() ? m_pGrid->item(row, 0) : nullptr;
    return item ? item->foreground().color() : QColor();
}

bool CMessageWindow::IsRowCentred(int row) const
{
    const QTableWidgetItem* item = row >= 0 && row < m_pGrid->rowCount() ? m_pGrid->item(row, 0) : nullptr;
    return item && (item->textAlignment() & Qt::AlignHCenter);
}

LRESULT CMessageWindow::OnMessageLine(WPARAM wParam, LPARAM lParam)
{
    const int count = int(wParam & 0xFFFF);
    const int market = int((wParam >> 16) & 0xFFFF);
    const char* text = reinterpret_cast<const char*>(lParam);
    if (!text || count <= 0)
        return 0;
    // The sender's buffer is a terminated text; take at most `count` lines of it, each cut to
    // the ring's width.
    const char* p = text;
    int added = 0;
    while (added < count && *p) {
        const char* end = std::strchr(p, '\n');
        const size_t len = end ? size_t(end - p) : std::strlen(p);
        m_Ring.Add(p, len, market);
        ++added;
        if (!end)
            break;
        p = end + 1;
    }
    if (added && !DownloadInProgress())
        RefreshMessageLines(FALSE);
    return added;
}

LRESULT CMessageWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MESSAGE_LINE)
        return OnMessageLine(wParam, lParam);
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

void RegisterMessageWindowView()
{
    RegisterViewClass(CMessageWindow::kWindowType, "CMessageWindow",
                      [] { return static_cast<CMDIChildView*>(new CMessageWindow); });
}
