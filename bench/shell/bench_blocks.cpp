// Messages per second for a 512-byte data block posted from a worker to a window of the GUI
// thread and handled there, next to a plain queued Qt event carrying the same bytes.
#include "session/CUtilBlocks.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzThread.h"
#include "platform/KzWindow.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>

namespace {

struct Sink : KzWindow {
    std::atomic<long long> handled{0};
    long long checksum = 0;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m != WM_DATA_BLOCK)
            return 0;
        auto block = reinterpret_cast<HGLOBAL>(l);
        void* p = nullptr;
        CUtilBlocks::LockBlock(block, &p);
        checksum += static_cast<unsigned char*>(p)[HIWORD(w) - 1];
        CUtilBlocks::FreeBlock(block);
        handled.fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
};

const QEvent::Type kPlainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct PlainEvent : QEvent {
    std::array<unsigned char, 512> bytes;
    PlainEvent() : QEvent(kPlainEvent) {}
};

struct PlainSink : QObject {
    std::atomic<long long> handled{0};
    long long checksum = 0;
    bool event(QEvent* e) override
    {
        if (e->type() != kPlainEvent)
            return QObject::event(e);
        // The static_cast is sound only because the type was checked just above; reading byte 511
        // keeps the payload copy from being optimized away.
        checksum += static_cast<PlainEvent*>(e)->bytes[511];
        handled.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
};

// Messages per benchmark iteration; SetItemsProcessed multiplies by it to report messages per
// second.
constexpr int kBatch = 1000;

void BM_DataBlockWorkerToGui(benchmark::State& state)
{
    Sink sink;
    sink.CreateEndpoint();
    CUtilBlocks util;
    unsigned char payload[512];
    std::memset(payload, 7, sizeof payload);
    long long expected = 0;
    for (auto _ : state) {
        // A fresh worker posts the batch each iteration; a refused post is retried after a yield,
        // so all kBatch blocks get posted.
        std::thread worker([&] {
            for (int i = 0; i < kBatch; ++i)
                while (!util.PostBlockToWindow(&sink, WM_DATA_BLOCK, 0, payload, 512))
                    std::this_thread::yield();
        });
        // The target accumulates because handled is never reset between iterations.
        expected += kBatch;
        // Handles GUI events here until every block of this batch has reached the sink's
        // WindowProc, or the 60000 limit runs out.
        kz::PumpUntil([&] { return sink.handled.load() == expected; }, 60000);
        worker.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    benchmark::DoNotOptimize(sink.checksum);
}
// Real time is used because the work spans two threads, which the main thread's CPU time alone
// would miss.
BENCHMARK(BM_DataBlockWorkerToGui)->UseRealTime();

void BM_PlainQtEventWorkerToGui(benchmark::State& state)
{
    PlainSink sink;
    long long expected = 0;
    for (auto _ : state) {
        std::thread worker([&] {
            for (int i = 0; i < kBatch; ++i) {
                // Qt takes ownership of a posted event and deletes it after delivery, so no delete
                // is needed here.
                auto* e = new PlainEvent;
                std::memset(e->bytes.data(), 7, 512);
                QCoreApplication::postEvent(&sink, e);
            }
        });
        expected += kBatch;
        // Each processEvents call runs for at most 5 ms; looping until the count matches ends only
        // after the whole batch is delivered.
        while (sink.handled.load() != expected)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worker.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    benchmark::DoNotOptimize(sink.checksum);
}
BENCHMARK(BM_PlainQtEventWorkerToGui)->UseRealTime();

} // namespace
