/*
 * Gives the colour scheme tests fake windows, a scheme subclass, a scheme file builder and a gtest
 * fixture. FakeView and FakeWindow join gApp's window registry when constructed and expose an
 * 11-colour block through IColourWindow. Each appends (kind, registry index) to the shared PostLog
 * whenever it handles WM_APPLY_COLOURS. TestScheme gathers the open windows as it is built, takes
 * tab strips from FakeView::m_bTabbed and fixes the selection colours. ColourSchemeTest maps drive
 * D into a temporary folder, resets gApp and owns the fakes, and Pump drains the log after
 * messages are pumped.
 */
#pragma once
// Windows that keep a colour block, registered in the window registry as the real windows are,
// and a data drive whose colour folder holds the scheme files of a test.
#include "config/colours/CColorScheme.h"
#include "core/ColourRecords.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/SessionCoreView.h"
#include "settings/KzPaths.h"
#include "settings/KzSettings.h"
#include "shell/CMDIChildView.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace colourstest {

// (kind, registry index) of every WM_APPLY_COLOURS that reached a window, in order.
using Posted = std::vector<std::pair<int, int>>;

// A function-local static, so every fake window and the fixture share one log that outlives each
// window and each test; only SetUp and Pump empty it.
inline Posted& PostLog()
{
    static Posted log;
    return log;
}

// A task window: a view in the registry with a colour block.
class FakeView : public CMDIChildView, public IColourWindow {
public:
    FakeView(int kind, int watchNumber = -1) : m_nWatch(watchNumber)
    {
        SetWindowType(kind);
        CreateEndpoint();
        m_nIndex = gApp.RegisterWindow(kind, this);
        show();
    }
    void* ColourBlock() override { return m_Block; }
    int ColourWatchNumber() const override { return m_nWatch; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The registry index is looked up when the message arrives, not kept from construction, so
        // the log shows where the window sits at delivery.
        if (message == WM_APPLY_COLOURS)
            PostLog().push_back({GetWindowType(), gApp.FindRegisteredWindow(GetWindowType(), this)});
        return CMDIChildView::WindowProc(message, wParam, lParam);
    }
    // i must lie in 0..10 to stay inside the 44-byte block.
    COLORREF Colour(int i) const
    {
        COLORREF c;
        std::memcpy(&c, m_Block + 4 * i, 4);
        return c;
    }
    // Slot i gets base + i, so Fill(0x100) puts 0x100 in slot 0 and 0x102 in slot 2, and a test
    // can tell every slot apart.
    void Fill(COLORREF base)
    {
        for (int i = 0; i < 11; ++i) {
            const COLORREF c = base + static_cast<COLORREF>(i);
            std::memcpy(m_Block + 4 * i, &c, 4);
        }
    }
    bool m_bTabbed = false;
    int m_nIndex = -1;

private:
    unsigned char m_Block[44] = {};
    int m_nWatch;
};

// A window that is not a view (the main frame, the index graph).
class FakeWindow : public KzWindow, public IColourWindow {
public:
    explicit FakeWindow(int kind) : m_nKind(kind)
    {
        CreateEndpoint();
        gApp.RegisterWindow(kind, this);
    }
    ~FakeWindow() override { gApp.RemoveRegisteredWindow(m_nKind, this); }
    void* ColourBlock() override { return m_Block; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APPLY_COLOURS)
            PostLog().push_back({m_nKind, gApp.FindRegisteredWindow(m_nKind, this)});
        return KzWindow::WindowProc(message, wParam, lParam);
    }
    COLORREF Colour(int i) const
    {
        COLORREF c;
        std::memcpy(&c, m_Block + 4 * i, 4);
        return c;
    }

private:
    unsigned char m_Block[44] = {};
    int m_nKind;
};

// The scheme with a tab strip wherever a fake view says so and fixed selection colours.
class TestScheme : public CColorScheme {
public:
    // The open windows are gathered only here, so windows made later, or captions changed later,
    // need another CollectOpenWindows call.
    TestScheme() { CollectOpenWindows(); }
    static constexpr COLORREF kHighlight = KzRgb(1, 2, 3);
    static constexpr COLORREF kHighlightText = KzRgb(4, 5, 6);

protected:
    // Any view that is not a FakeView, or a FakeView without m_bTabbed, counts as having no tab
    // strip.
    bool FrameShowsTabs(const CMDIChildView& view) const override
    {
        const auto* fake = dynamic_cast<const FakeView*>(&view);
        return fake && fake->m_bTabbed;
    }
    COLORREF HighlightColour() const override { return kHighlight; }
    COLORREF HighlightTextColour() const override { return kHighlightText; }
};

// Builds scheme file bytes record by record.
class FileBytes {
public:
    FileBytes& Head(u32 kind, u32 index)
    {
        U32(kind);
        return U32(index);
    }
    FileBytes& U32(u32 v)
    {
        char b[4];
        qToLittleEndian<u32>(v, b);
        m_Bytes.append(b, 4);
        return *this;
    }
    // A record of `colours` values base, base + 1, ...
    FileBytes& Record(u32 kind, u32 index, int colours, COLORREF base)
    {
        // A record is its 8-byte head followed by `colours` four-byte words: Record(7, 1, 3,
        // 0x100) appends 7, 1, 0x100, 0x101 and 0x102, which is 20 bytes.
        Head(kind, index);
        for (int i = 0; i < colours; ++i)
            U32(base + static_cast<u32>(i));
        return *this;
    }
    const QByteArray& Bytes() const { return m_Bytes; }

private:
    QByteArray m_Bytes;
};

class ColourSchemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        kz::Settings::setStorageFolder(m_root.filePath("settings"));
        ASSERT_TRUE(QDir(m_root.path()).mkpath("drive/KovaZoraData-DSK"));
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'D', m_root.filePath("drive")));
        gApp.ResetForTest();
        for (int m = 0; m < 2; ++m) {
            gApp.m_Config[m].m_ConnectionSettings = CONNECTION_SETTINGS{};
            // Both markets log to drive D, which setDriveRoot above maps into the temporary
            // folder, and both use user 42.
            SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LogDrive, QStringLiteral("D"));
            gApp.m_MarketUser[m] = MarketUserKey{42, 0, 0};
        }
        gApp.m_nCurrentMarket = 0;
        gApp.m_nFirstLogonMarket = 0;
        gApp.m_MarketSession[0].m_lUserId = 42;
        InstallSessionCoreView();
        gApp.m_strColorScheme = QStringLiteral("Mine");
        // The log is static and outlives each test, so it is emptied before any window is made.
        PostLog().clear();
    }
    void TearDown() override
    {
        // The windows go before ResetForTest so that each FakeWindow destructor removes itself
        // from the registry it joined.
        m_windows.clear();
        m_views.clear();
        gApp.ResetForTest();
        kz::Settings::setStorageFolder(QString());
        kz::Paths::setDriveRoot(u'D', QString());
    }

    QString Folder() const { return m_root.filePath("drive/KovaZoraData-DSK/Colour"); }
    QString File(const QString& name) const { return Folder() + u'/' + name + QStringLiteral(".ncf"); }
    // A failed ASSERT_ here only leaves this void helper; the calling test goes on but is marked
    // failed.
    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(Folder());
        QFile f(File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray ReadFile(const QString& name) const
    {
        QFile f(File(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    FakeView* View(int kind, int watchNumber = -1)
    {
        m_views.push_back(std::make_unique<FakeView>(kind, watchNumber));
        return m_views.back().get();
    }
    FakeWindow* Window(int kind)
    {
        m_windows.push_back(std::make_unique<FakeWindow>(kind));
        return m_windows.back().get();
    }
    // kz::PumpMessages delivers first; the log is then handed out and emptied, so each call
    // returns only what arrived since the previous call.
    static Posted Pump()
    {
        kz::PumpMessages();
        Posted out = PostLog();
        PostLog().clear();
        return out;
    }

    QTemporaryDir m_root;
    std::vector<std::unique_ptr<FakeView>> m_views;
    std::vector<std::unique_ptr<FakeWindow>> m_windows;
};

} // namespace colourstest
