/*
 * Sets up theme tests. SetUp points settings, drive C and the log at a fresh temporary folder,
 * then resets the global application state so that both markets are logged on and market 1 is
 * current. It also registers StateView under five window kinds, saving each previous registration.
 * Open creates a frame through the factory and gives the new StateView its state bytes, which the
 * theme code reads through GetSettingsBlock and hands back through ApplyThemeState. TearDown
 * destroys the frames, restores the saved view classes and resets the globals.
 */
#pragma once
// Task windows of any kind that keep a state block of their own, open in frames of an MDI area,
// with a settings store and drive C in a fresh temporary folder, user 77 on CM and user 1234 on
// ZORA (the active market), both logged on.
#include "config/themes/CTheme.h"
#include "config/themes/CThemeFile.h"
#include "core/WindowTypes.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzPaths.h"
#include "settings/KzSettings.h"
#include "settings/UtilLog.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/MdiHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace kztest {

// A window whose state is a few bytes; it notes every state it is given back.
class StateView : public CMDIChildView {
public:
    // Ids come from a counter that starts at 500 and is never reset, so every view in a run has a
    // distinct id that theme records can name.
    explicit StateView(int kind) : m_nId(NextId()++) { SetWindowType(kind); }
    static int& NextId()
    {
        static int id = 500;
        return id;
    }
    int GetWindowId() override { return m_nId; }
    u16 GetSettingsBlock(void** block) override
    {
        *block = nullptr;
        if (m_State.isEmpty())
            return 0;
        // The returned block is a malloc copy of the state, so it does not point into m_State.
        void* out = std::malloc(std::size_t(m_State.size()));
        std::memcpy(out, m_State.constData(), std::size_t(m_State.size()));
        *block = out;
        return u16(m_State.size());
    }
    BOOL ApplyThemeState(const void* block, std::size_t length) override
    {
        // A null block, which the theme code passes to put a window back to its defaults, is
        // recorded as <default> so tests can tell it from real data.
        Applied.push_back(block ? QByteArray(static_cast<const char*>(block), qsizetype(length)) : QByteArray("<default>"));
        return TRUE;
    }
    int m_nId;
    QByteArray m_State;
    std::vector<QByteArray> Applied;
};

template <int Kind>
CMDIChildView* MakeStateView()
{
    return new StateView(Kind);
}

class ThemeTest : public ::testing::Test {
protected:
    // m_area is declared before m_host, so it is constructed before its address is passed here.
    ThemeTest() : m_host(&m_area) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        // Settings, the root of drive C (with its data folder made first) and the application log
        // all live under the temporary folder.
        kz::Settings::setStorageFolder(m_tmp.filePath(QStringLiteral("store")));
        QDir().mkpath(m_tmp.filePath(QStringLiteral("c/KovaZoraData-DSK")));
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'C', m_tmp.filePath(QStringLiteral("c"))));
        UtilLog::SetAppLogFile(m_tmp.filePath(QStringLiteral("appln.log")));

        gApp.ResetForTest();
        gApp.m_fXFactor = gApp.m_fYFactor = 1.0f;
        gApp.m_fThemeXFactor = gApp.m_fThemeYFactor = 1.0f;
        gApp.m_bOsMajor6 = 0;
        gApp.m_PaneList = QList<std::array<int, 2>>(5, std::array<int, 2>{0, -1});
        gApp.m_PaneNames = QStringList(5, QString());
        for (int m = 0; m < 2; ++m) {
            // Both markets log to drive C, the drive mapped above.
            SetRecordField(gApp.m_Config[m].m_ConnectionSettings.LogDrive, QStringLiteral("C"));
            const u32 user = m == 0 ? 77 : 1234;
            gApp.m_MarketSession[m].m_lUserId = user;
            gApp.m_MarketUser[m].m_lUserId = user;
            gApp.m_MarketUser[m].m_nManagerType = 0;
            gApp.m_MarketSession[m].m_bLoggedOn = 1;
        }
        // Market 1 is current, so the user folder in use is the one of user 1234 (see UserFolder).
        gApp.m_nCurrentMarket = 1;
        gApp.m_strCurrentTheme.clear();
        gApp.m_dwCurrentThemeChecksum = 0;

        ScreenMetrics metrics;
        metrics.cxScreen = 1024;
        metrics.cyScreen = 768;
        metrics.cyCaption = 26;
        // Fixed metrics of 1024x768 with a 26-pixel caption keep computed placements the same
        // wherever the tests run.
        ScreenMetrics::Set(metrics);
        m_host.m_bMenu = true;
        m_host.m_bToolbar = true;
        m_area.setGeometry(0, 0, 1000, 700);
        m_area.show();
        CMdiHost::Set(&m_host);
        for (auto [kind, name, make] : {std::tuple{WindowType::Logon, "StateLogon", &MakeStateView<1>},
                                        std::tuple{WindowType::MessageWindow, "StateMessages", &MakeStateView<4>},
                                        std::tuple{WindowType::IndexWindow, "StateIndex", &MakeStateView<6>},
                                        std::tuple{WindowType::MarketWatch, "StateWatch", &MakeStateView<7>},
                                        std::tuple{WindowType::MBO, "StateMBO", &MakeStateView<12>}}) {
            // The previous class, or an empty one when there was none, is kept so TearDown can put
            // it back.
            if (const CViewClass* previous = GetViewClass(kind))
                m_Saved.emplace_back(kind, *previous);
            else
                m_Saved.emplace_back(kind, CViewClass{});
            RegisterViewClass(kind, name, make);
        }
    }

    void TearDown() override
    {
        for (QMdiSubWindow* w : m_area.subWindowList())
            if (auto* frame = dynamic_cast<CMDIChild*>(w))
                frame->DestroyWindow();
        // Flushes the deferred deletes, so the views are gone before their classes are registered
        // back and the globals are reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Restores each kind's previous class, with an empty CViewClass for kinds that had none.
        for (const auto& [kind, cls] : m_Saved)
            RegisterViewClass(kind, cls.m_lpszClassName, cls.m_pfnCreateObject);
        CMdiHost::Set(nullptr);
        gApp.ResetForTest();
        gApp.m_strCurrentTheme.clear();
        ScreenMetrics::Reset();
        kz::Settings::setStorageFolder(QString());
        UtilLog::SetAppLogFile(QString());
    }

    // Opens a window of `kind` in its own frame; a market watch stands under watch number `watch`.
    StateView* Open(int kind, const QByteArray& state, int watch = 0, QRect rect = QRect(10, 10, 300, 200))
    {
        auto* info = new TASK_CREATE_INFO;
        info->pViewClass = GetViewClass(kind);
        info->nKind = kind;
        info->cs.x = rect.x();
        info->cs.y = rect.y();
        info->cs.cx = rect.width();
        info->cs.cy = rect.height();
        info->cs.style = WS_CHILD | WS_VISIBLE;
        if (!CAppFactory::CreateMDIChild(info))
            return nullptr;
        // The window just created is the last task of its kind, so count - 1 picks it; a view that
        // is not a StateView gives nullptr.
        const int count = gApp.GetTaskCount(kind);
        auto* view = dynamic_cast<StateView*>(gApp.GetTaskInfo(kind, count - 1).pWnd);
        if (view) {
            // The state is set after creation, so a test can change m_State later, and the theme
            // code reads whatever it holds when it saves.
            view->m_State = state;
            // A market watch carries its watch number as the Qt property watchId, which the theme
            // code matches against a record's index.
            if (kind == WindowType::MarketWatch)
                view->setProperty("watchId", watch);
        }
        return view;
    }

    QString ThemeFolder() const { return m_tmp.filePath(QStringLiteral("c/KovaZoraData-DSK/Theme")); }
    // This is the folder of the current market's user, 1234.
    QString UserFolder() const { return ThemeFolder() + QStringLiteral("/User1234ZORA"); }

    static QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool WriteFile(const QString& path, const QByteArray& bytes)
    {
        // The parent folder is made first, and a short write counts as a failure.
        QDir().mkpath(path.left(path.lastIndexOf(u'/')));
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // A well-formed theme file of the given records.
    static QByteArray ThemeBytes(const QString& name, u16 id, const std::vector<CThemeFile::Record>& records)
    {
        QByteArray body;
        // AppendRecord's result is not checked, so every record given here must fit the 16-bit
        // length.
        for (const auto& r : records)
            CThemeFile::AppendRecord(body, r.kind, r.index, r.windowId, r.data);
        // The checksum is taken with seed 0 and stored as it is, so the file passes Parse.
        return CThemeFile::Compose(name, id, CThemeFile::Checksum(body, 0), body);
    }
    static QString DefaultTheme(short market)
    {
        QString out;
        // Reads a market's default theme name from the settings store under the fixture's folder.
        CAppRegistry(gApp).GetDefaultTheme(out, market);
        return out;
    }

    QTemporaryDir m_tmp;
    QMdiArea m_area;
    CSimpleMdiHost m_host;
    std::vector<std::pair<int, CViewClass>> m_Saved;
};

} // namespace kztest
