#include "platform/KzGlobalMem.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "platform/KzSingleInstance.h"
#include "platform/KzCrashHandler.h"
#include "platform/KzWindow.h"
#include "platform/KzThread.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QFile>
#include <QDir>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(GlobalMem, CountsLiveBlocksAndRefusesDoubleFree)
{
    const long long before = kz::LiveBlockCount();
    HGLOBAL b = kz::GlobalAlloc(10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(kz::GlobalSize(b), 16u);
    EXPECT_EQ(kz::LiveBlockCount(), before + 1);
    EXPECT_EQ(kz::GlobalFree(b), nullptr);
    EXPECT_EQ(kz::GlobalFree(b), b);
    EXPECT_EQ(kz::LiveBlockCount(), before);
    EXPECT_EQ(kz::GlobalAlloc(-1), nullptr);
    EXPECT_EQ(kz::GlobalLock(b), nullptr);
}

TEST(GlobalMem, ZeroSizeBlockExists)
{
    HGLOBAL b = kz::GlobalAlloc(0);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(kz::GlobalLock(b), nullptr);
    EXPECT_TRUE(kz::GlobalUnlock(b));
    EXPECT_FALSE(kz::GlobalUnlock(b));
    EXPECT_EQ(kz::GlobalFree(b), nullptr);
}

// A copy made in one step: the bytes, the zero after them, the size a block of that length has.
TEST(GlobalMem, ACopiedBlockHoldsTheBytesAndAZeroAfterThem)
{
    const char text[] = {'D', 'E', 'M', 'O', '0', '1'};
    HGLOBAL b = kz::GlobalAllocCopy(text, sizeof text);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(kz::GlobalSize(b), 8u);
    const auto* p = static_cast<const char*>(kz::GlobalLock(b));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "DEMO01");
    kz::GlobalUnlock(b);
    EXPECT_EQ(kz::GlobalFree(b), nullptr);
    EXPECT_EQ(kz::GlobalAllocCopy(text, -1), nullptr);
    HGLOBAL empty = kz::GlobalAllocCopy(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(*static_cast<const char*>(kz::GlobalLock(empty)), 0);
    kz::GlobalUnlock(empty);
    kz::GlobalFree(empty);
}

// Thousands of blocks live at once, freed in a scattered order and made again: each is live
// exactly from its allocation to its free, a freed handle is refused, and the count comes back.
TEST(GlobalMem, ManyBlocksComeAndGoAndEachIsLiveOnlyWhileAllocated)
{
    const long long before = kz::LiveBlockCount();
    std::vector<HGLOBAL> blocks;
    for (int i = 0; i < 6000; ++i)
        blocks.push_back(kz::GlobalAllocCopy(&i, sizeof i));
    std::vector<HGLOBAL> freed;
    for (std::size_t i = 0; i < blocks.size(); i += 3) {
        ASSERT_EQ(kz::GlobalFree(blocks[i]), nullptr);
        freed.push_back(blocks[i]);
        blocks[i] = nullptr;
    }
    for (int i = 0; i < 3000; ++i)
        blocks.push_back(kz::GlobalAlloc(40));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (!blocks[i])
            continue;
        ASSERT_TRUE(kz::IsLiveBlock(blocks[i])) << i;
        if (i < 6000) {
            int value = -1;
            std::memcpy(&value, kz::GlobalLock(blocks[i]), sizeof value);
            kz::GlobalUnlock(blocks[i]);
            EXPECT_EQ(value, int(i));
        }
    }
    const std::set<HGLOBAL> live(blocks.begin(), blocks.end());
    for (HGLOBAL f : freed)
        if (!live.count(f)) // the heap may have handed the same address out again
            EXPECT_FALSE(kz::IsLiveBlock(f));
    for (HGLOBAL b : blocks)
        if (b)
            ASSERT_EQ(kz::GlobalFree(b), nullptr);
    EXPECT_EQ(kz::LiveBlockCount(), before);
    EXPECT_FALSE(kz::IsLiveBlock(reinterpret_cast<HGLOBAL>(std::uintptr_t(0x1234560))));
}

// Blocks of every size, small and large: each holds what was copied into it and the zero after
// it, has the size a block of its length has, and only its own handle names it.
TEST(GlobalMem, BlocksOfEverySizeHoldTheirBytesAndOnlyTheirHandleNamesThem)
{
    const long long before = kz::LiveBlockCount();
    std::vector<HGLOBAL> blocks;
    const std::vector<long long> sizes{0, 1, 31, 32, 33, 100, 223, 224, 480, 1000, 1024, 1100, 1200, 4000, 70000};
    for (long long size : sizes) {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(i * 7 + size);
        HGLOBAL b = kz::GlobalAllocCopy(bytes.data(), size);
        ASSERT_NE(b, nullptr) << size;
        EXPECT_EQ(kz::GlobalSize(b), std::size_t((size + 1 + 7) & ~7LL)) << size;
        std::size_t sized = 0;
        const auto* p = static_cast<const unsigned char*>(kz::GlobalLockSized(b, &sized));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(sized, kz::GlobalSize(b));
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), p)) << size;
        EXPECT_EQ(p[size], 0) << size;
        EXPECT_TRUE(kz::GlobalUnlock(b));
        EXPECT_FALSE(kz::GlobalUnlock(b)) << "one lock, one unlock";
        const auto inside = reinterpret_cast<HGLOBAL>(reinterpret_cast<char*>(b) + 8);
        EXPECT_FALSE(kz::IsLiveBlock(inside)) << size;
        EXPECT_EQ(kz::GlobalLock(inside), nullptr) << size;
        blocks.push_back(b);
    }
    EXPECT_EQ(kz::LiveBlockCount(), before + static_cast<long long>(sizes.size()));
    for (HGLOBAL b : blocks) {
        EXPECT_EQ(kz::GlobalFree(b), nullptr);
        EXPECT_EQ(kz::GlobalFree(b), b) << "a second free is refused";
    }
    EXPECT_EQ(kz::LiveBlockCount(), before);
    std::size_t sized = 5;
    EXPECT_EQ(kz::GlobalLockSized(nullptr, &sized), nullptr);
    EXPECT_EQ(sized, 0u);
}

// The feed's pattern: one thread makes the copies and others free them, threads come and go.
// Every block is live from its making to its free and holds its own bytes, and the count adds up
// over all the threads, ended ones included.
TEST(GlobalMem, BlocksMadeInOneThreadAndFreedInOthersAreCountedAndKeptApart)
{
    const long long before = kz::LiveBlockCount();
    for (int round = 0; round < 3; ++round) {
        std::vector<HGLOBAL> made(6000);
        std::thread maker([&] {
            std::vector<unsigned char> source(sizeof(std::size_t) + 4 * 150);
            for (std::size_t i = 0; i < made.size(); ++i) {
                const std::size_t value = i + std::size_t(round) * 100000;
                std::memcpy(source.data(), &value, sizeof value);
                made[i] = kz::GlobalAllocCopy(source.data(), static_cast<long long>(sizeof value + (i % 5) * 150));
            }
        });
        maker.join();
        EXPECT_EQ(kz::LiveBlockCount(), before + static_cast<long long>(made.size()));
        std::atomic<int> wrong{0}, refused{0};
        std::vector<std::thread> freers;
        for (int t = 0; t < 3; ++t) {
            freers.emplace_back([&, t] {
                for (std::size_t i = std::size_t(t); i < made.size(); i += 3) {
                    std::size_t value = 0;
                    std::memcpy(&value, kz::GlobalLock(made[i]), sizeof value);
                    if (value != i + std::size_t(round) * 100000)
                        ++wrong;
                    if (kz::GlobalFree(made[i]) != nullptr)
                        ++refused;
                }
            });
        }
        for (auto& f : freers)
            f.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_EQ(refused.load(), 0);
        EXPECT_EQ(kz::LiveBlockCount(), before);
        EXPECT_FALSE(kz::IsLiveBlock(made[0]));
    }
}

namespace {
std::vector<unsigned char> g_freedBytes;
void KeepFreedBytes(const unsigned char* data, std::size_t size) { g_freedBytes.assign(data, data + size); }
} // namespace

// Blocks carry sign-on requests with their passwords: what goes back to the heap holds none of it.
TEST(GlobalMem, ABlocksBytesAreWipedBeforeItsMemoryGoesBack)
{
    static const char kSecret[] = "SIGN-ON PASSWORD Secret#1";
    HGLOBAL block = kz::GlobalAlloc(sizeof kSecret);
    ASSERT_NE(block, nullptr);
    std::memcpy(kz::GlobalLock(block), kSecret, sizeof kSecret);
    kz::GlobalUnlock(block);
    g_freedBytes.clear();
    kz::SetFreedBytesObserver(&KeepFreedBytes);
    EXPECT_EQ(kz::GlobalFree(block), nullptr);
    kz::SetFreedBytesObserver(nullptr);
    ASSERT_GE(g_freedBytes.size(), sizeof kSecret);
    EXPECT_EQ(std::count(g_freedBytes.begin(), g_freedBytes.end(), 0), std::ptrdiff_t(g_freedBytes.size()));
}

TEST(MessageBoxService, RecordsTextsAndAnswersFromScript)
{
    kz::MessageBoxRecorder rec;
    rec.pushAnswer(IDNO);
    EXPECT_EQ(kz::MessageBox("Do You Want To Save the Settings", "KOVAZORA", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(kz::MessageBox("second"), IDOK);
    EXPECT_EQ(kz::MessageBox("third", "KOVAZORA", MB_YESNO), IDYES);
    ASSERT_EQ(rec.boxes().size(), 3u);
    EXPECT_EQ(rec.boxes()[0].text, "Do You Want To Save the Settings");
    EXPECT_EQ(rec.boxes()[0].caption, "KOVAZORA");
}

TEST(MessageBoxService, WorkerNoticeIsRecordedWithItsThread)
{
    kz::MessageBoxRecorder rec;
    struct T : KzThread {
        bool InitInstance() override
        {
            kz::MessageBox("from worker");
            return true;
        }
    } t;
    ASSERT_TRUE(t.CreateThread());
    t.quit();
    t.wait();
    ASSERT_EQ(rec.boxes().size(), 1u);
    EXPECT_EQ(rec.boxes()[0].threadId, t.ThreadId());
}

// A box is parented to the window that is active when it opens, which may be a notice that
// closes (and deletes itself) while the box is still open: the box goes with it.
TEST(MessageBoxUi, ABoxWhoseParentGoesWhileItIsOpenAnswersWithoutTouchingIt)
{
    kz::MessageBoxUi ui;
    QPointer<QMessageBox> notice = new QMessageBox(QMessageBox::Information, "notice", "a notice");
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->show();
    notice->activateWindow();
    QApplication::setActiveWindow(notice);
    ASSERT_EQ(QApplication::activeWindow(), notice.data());
    // Runs inside the question's own loop: the notice closes, taking the question with it.
    QTimer::singleShot(0, notice, [notice] { notice->close(); });
    EXPECT_EQ(ui.Present("Do You Want To Save the Settings", "KOVAZORA", MB_YESNO | MB_ICONQUESTION), IDCANCEL);
    EXPECT_TRUE(notice.isNull());
}

TEST(SingleInstance, SecondHolderIsRefusedUntilFirstEnds)
{
    QTemporaryDir dir;
    qputenv("KOVAZORA_LOCK_DIR", dir.path().toLocal8Bit());
    const QString name = "AROZAVOKKSD";
    {
        kz::SingleInstanceLock first(name);
        ASSERT_TRUE(first.acquired());
        // flock is per open file description: a child process sees the lock as held.
        pid_t pid = fork();
        if (pid == 0) {
            kz::SingleInstanceLock second(name);
            _exit(second.acquired() ? 1 : (kz::SingleInstanceLock::isHeldElsewhere(name) ? 0 : 2));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    kz::SingleInstanceLock again(name);
    EXPECT_TRUE(again.acquired());
    qunsetenv("KOVAZORA_LOCK_DIR");
}

TEST(CrashHandler, FatalSignalWritesCrashFile)
{
    QTemporaryDir dir;
    pid_t pid = fork();
    if (pid == 0) {
        kz::InstallCrashHandler(dir.path().toStdString(), "KOVAZORACrash");
        std::raise(SIGFPE);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    QDir d(dir.path());
    const auto files = d.entryList({"KOVAZORACrash_*.dmp"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile f(d.filePath(files[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("KOVAZORA fatal signal 8"));
}

} // namespace
