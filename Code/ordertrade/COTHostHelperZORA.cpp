/*
 * Holds the lending market helper's process-wide flags and the bounded appending of message lines.
 * It also stores a stop notification into the individual database and posts order notices to the
 * outstanding-orders and order windows. Host fields are read through a ByteReader limited to the
 * received length.
 */
#include "ordertrade/COTHostHelperZORA.h"

#include "platform/KzServices.h"

#include <QCoreApplication>
#include <QThread>

#include "core/ByteReader.h"
#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

std::atomic<i32> g_bOrderAttrText{0};
std::atomic<i32> g_bCsvExtraLines{0};
std::atomic<i32> m_bOfflineEntryActive{0};

namespace {

// The limit counts characters without the terminator, so a line buffer needs at least 151 bytes: a
// full line writes its zero at index 150.
constexpr std::size_t kLineMax = 150;

bool BeginsWith(const char* text, const std::string& prefix)
{
    return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

// A field that did not arrive reads as zero.
hostmsg::ByteReader Fields(const OTHostMessage& m)
{
    return hostmsg::ByteReader(m.data, m.length);
}

} // namespace

void COTHostHelperZORA::AppendToLine(char* line, const char* text)
{
    if (!line || !text)
        return;
    // A line already at 150 characters stays unchanged. Otherwise the text is cut to fit: with 145
    // used and a 10-character text, 5 are copied.
    const std::size_t used = std::strlen(line);
    if (used >= kLineMax)
        return;
    std::size_t n = std::strlen(text);
    if (n > kLineMax - used)
        n = kLineMax - used;
    std::memcpy(line + used, text, n);
    line[used + n] = 0;
}

int COTHostHelperZORA::HandleStopNotification(const OTHostMessage& msg)
{
    // Every field below must have arrived: the book type at 144 is the last one read.
    if (!msg.Has(0, 146))
        return 0;
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return 0;
    hostmsg::ByteReader f = Fields(msg);
    ldb_order_key key{};
    key.order_no = f.F64(38);
    key.marker = 1;
    // The delete flag is bit 0x1000 of the 16-bit field at 90.
    const i32 deleteFlag = (f.U16(90) & 0x1000) ? 1 : 0;
    u32 activity = 0;
    // These 4 bytes at offset 2 lie inside the 146 bytes checked above. memcpy avoids an unaligned
    // read.
    std::memcpy(&activity, msg.data + 2, 4); // header log time, processor order
    // This returns 1 whatever the database update reports.
    db->UpdateOnStopNotfnLDB(key, 1, deleteFlag, f.U16(144), f.U32(114), i32(f.U32(86)), activity);
    return 1;
}

void COTHostHelperZORA::NotifyOutstandingCancelled(double orderNumber, const char* symbol, const char* series)
{
    // Symbol and series are copied into strings because the lambda may run later on the GUI
    // thread. A null pointer is taken as empty.
    const auto notify = [orderNumber, symbol = std::string(symbol ? symbol : ""), series = std::string(series ? series : "")] {
        const TASK_INFO info = gApp.GetTaskInfo(WindowType::OutstandingOrdersInq, 0);
        kz::OutstandingOrdersCriteria* criteria = kz::Service<kz::OutstandingOrdersCriteria>();
        if (!info.hWnd || !kz::IsWindow(info.hWnd) || !criteria)
            return;
        std::string wantedSymbol;
        std::string wantedSeries;
        if (!criteria->Shown(wantedSymbol, wantedSeries))
            return;
        if (!BeginsWith(symbol.c_str(), wantedSymbol) || !BeginsWith(series.c_str(), wantedSeries))
            return;
        double number = orderNumber;
        gApp.m_Utility.PostBlockToWindow(info.hWnd, static_cast<u16>(WM_OUTSTANDING_CANCELLED), 0, &number, sizeof number);
    };
    // With no application object, or when already on its thread, the notice runs at once.
    // Otherwise it is queued to the application's thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        notify();
    else
        QMetaObject::invokeMethod(app, notify, Qt::QueuedConnection);
}

void COTHostHelperZORA::NotifyOrderRefused(const OTHostMessage& msg, const std::string& reason)
{
    // A message shorter than the order layout posts nothing.
    if (!msg.Has(0, kOrderMsgSize))
        return;
    std::vector<u8> block(msg.data, msg.data + kOrderMsgSize);
    // The reason is cut to kRefusalTextMax, so the block is at most 212 + 300 + 1 bytes and fits
    // the i16 size.
    block.insert(block.end(), reason.begin(), reason.begin() + std::min(reason.size(), kRefusalTextMax));
    block.push_back(0);
    for (HWND window : gApp.GetRegisteredHandles(WindowType::OrderWindow))
        gApp.m_Utility.PostBlockToWindow(window, static_cast<u16>(WM_ORDER_REFUSED), 1, block.data(),
                                         static_cast<i16>(block.size()));
}

COTHostHelper* GetHostHelperZORA()
{
    // Created once, whichever thread asks first; lives until the process ends.
    static std::unique_ptr<COTHostHelperZORA> helper = std::make_unique<COTHostHelperZORA>();
    return helper.get();
}
