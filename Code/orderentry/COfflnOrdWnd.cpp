/*
 * Carries messages from the worker-thread window to the sheet in the GUI thread. WindowProc takes
 * a locked copy of the attached sheet and copies any data block out of the message at once. It
 * then queues the matching sheet call (host reply, open task or close) with Qt::QueuedConnection.
 * The captured QPointer is checked again when the call runs, so a sheet deleted in between
 * receives nothing. All other messages go to KzWindow.
 */
#include "orderentry/COfflnOrdWnd.h"

#include "orderentry/COfflnOrd.h"
#include "core/ORDER_INIT_DATA.h"
#include "platform/KzWindowMessages.h"
#include "session/CUtilBlocks.h"

#include <QMetaObject>

#include <cstring>
#include <vector>

COfflnOrdWnd::COfflnOrdWnd() = default;

COfflnOrdWnd::~COfflnOrdWnd() = default;

void COfflnOrdWnd::Attach(COfflnOrd* sheet)
{
    std::lock_guard lk(m_Mutex);
    m_pSheet = sheet;
}

COfflnOrd* COfflnOrdWnd::Sheet() const
{
    std::lock_guard lk(m_Mutex);
    return m_pSheet.data();
}

LRESULT COfflnOrdWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The sheet is copied under the lock so that Attach in the GUI thread can change it while this
    // call works with its copy.
    QPointer<COfflnOrd> sheet;
    {
        std::lock_guard lk(m_Mutex);
        sheet = m_pSheet;
    }
    switch (message) {
    case WM_DATA_BLOCK: {
        // The bytes are copied into a vector owned by the lambda, because the queued call runs
        // after this message has been handled.
        std::vector<u8> bytes;
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&bytes](const unsigned char* data, std::size_t length) {
            bytes.assign(data, data + length);
        });
        if (sheet && !bytes.empty())
            QMetaObject::invokeMethod(
                sheet.data(), [sheet, bytes] { if (sheet) sheet->OnHostReply(bytes); }, Qt::QueuedConnection);
        return 1;
    }
    case WM_OPEN_TASK: {
        ORDER_INIT_DATA data;
        bool whole = false;
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* bytes, std::size_t length) {
            // A short block is no initial data: it is freed unread.
            whole = length >= sizeof data;
            if (whole)
                std::memcpy(&data, bytes, sizeof data);
        });
        if (sheet && whole)
            QMetaObject::invokeMethod(
                sheet.data(), [sheet, data] { if (sheet) sheet->OnOpenTask(data); }, Qt::QueuedConnection);
        return 0;
    }
    case WM_CLOSE:
        if (sheet)
            QMetaObject::invokeMethod(sheet.data(), [sheet] { if (sheet) sheet->CloseSheet(); }, Qt::QueuedConnection);
        return 0;
    default:
        return KzWindow::WindowProc(message, wParam, lParam);
    }
}
