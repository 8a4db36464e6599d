#pragma once
// A theme is a saved arrangement of the user's task windows: where each frame stands, its
// caption, and each window's own state. CTheme lists, finds, writes and reads theme files and
// applies them to the windows open at that moment; it also runs the theme's part of a session
// (after logon, at log-off, for a new market watch). It holds no state beyond its kind list:
// make one for each operation. The session's current theme is gApp.m_strCurrentTheme with
// gApp.m_dwCurrentThemeChecksum.
//
// Windows take part through CMDIChildView::GetSettingsBlock (a block allocated with malloc,
// freed here), CMDIChildView::ApplyThemeState and the frame's placement; the blocks are opaque.
#include "platform/KzTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class CMDIChild;
class CMDIChildView;

class CTheme {
public:
    // The name with the modified suffix, unless it already contains `contains`.
    static QString WithModified(const QString& name, const char* contains);
    // The kinds a theme covers, in the order records are written and windows closed: the first
    // 14 are recorded, the other 10 are closed before a chosen theme is applied.
    static constexpr int kKindCount = 24;
    static constexpr int kRecordedKindCount = 14;
    static constexpr std::array<int, kKindCount> kKinds = {1,  33, 28, 6,  9,  2,  3,  5,  20, 21, 22, 10,
                                                           4,  7,  47, 8,  11, 12, 30, 31, 37, 40, 41, 39};
    static constexpr const char* kStandardThemeName = "KovaZora Standard";
    static constexpr u16 kStandardThemeId = 1;
    static constexpr const char* kExtension = ".thm";
    static constexpr const char* kTemporarySuffix = "-Temporary.thm";
    static constexpr const char* kModifiedSuffix = " (Modified)";
    static constexpr int kMaxNameLength = 25;
    static constexpr int kMarketWatchNumbers = 5;

    // ListThemes modes.
    enum ListMode { ListShared = 0, ListUser = 1, ListBoth = 2, FindByName = 3 };
    // WriteThemeFile modes.
    enum WriteMode { CompareOnly = 0, WriteAlways = 1, WriteIfChanged = 2 };

    CTheme() = default;
    virtual ~CTheme() = default;

    // --- Folders and names ----------------------------------------------------------------------
    // "<data folder>/Theme" on the log drive of the active market's profile (empty: no drive).
    QString GetThemeFolder() const;
    QString GetUserThemeFolder() const;
    QString GetMarketUserThemeFolder(short market) const;
    // "Theme_<user id>_<market index>.thm", or "...-Temporary.thm"; no folder.
    QString GetUserThemeFileName(short market, u8 temporary) const;

    // --- Files ----------------------------------------------------------------------------------
    // Mode 0 the theme folder, 1 the user's, 2 both; only files with an id other than 0. Mode 3
    // finds names[0] exactly (case counts) in both and returns 1 with its path and id.
    int ListThemes(u8 mode, QStringList& names, QStringList& paths, QList<uint>& ids) const;
    BOOL FindThemeByName(const QString& name, QString& path, u16& id) const;
    // Builds the body from the open windows; by `mode` compares it with `expected`, writes it,
    // or writes it only when it differs. The body's checksum goes through `checksum` (if given).
    BOOL WriteThemeFile(const QString& name, const QString& path, int id, DWORD* checksum, int mode,
                        DWORD expected) const;
    // kind and index -1: every record. apply: the records go to the open windows (all of them,
    // or the one record that matches kind and index). Without apply, the matching record of a
    // window that is not open is copied out: window id (4 bytes), length (2) and data.
    // A missing or damaged file puts every recorded window back to its defaults (result 1).
    BOOL LoadTheme(const QString& path, BOOL apply, int kind, int index, QByteArray* record, BOOL makeCurrent) const;
    void CloseUnthemedWindows() const;
    static DWORD ComputeChecksum(const u8* data, int length, DWORD seed);
    static BOOL VerifyChecksum(const u8* data, int length, DWORD expected, short seed, DWORD* computed);

    // --- Session lifecycle ------------------------------------------------------------------------
    // Deletes the logging-on user's leftover temporary themes (never another user's).
    BOOL DeleteTemporaryThemes() const;
    void ApplyDefaultTheme() const;
    // reason: the log-off's save reason (1-6) for `market`.
    void SaveCurrentTheme(short reason, u16 market) const;
    BOOL ApplyToNewMarketWatch(int kind) const;

    // True when a name may be used for a theme: at most 25 characters, none of \ / : * ? " < > |.
    static bool HasForbiddenCharacter(const QString& name);

private:
    struct OpenFrame {
        u32 windowId = 0;
        CMDIChild* frame = nullptr;
    };
    static QList<OpenFrame> CollectFrames();
    static CMDIChildView* OpenView(int kind, int index);
    static bool FirstEntryTakesThemes(int kind);
    static int WatchNumberOf(CMDIChildView* view);
    static u32 FrameIdOf(CMDIChildView* view);
    QByteArray BuildBody() const;
    void AppendFreePaneRecords(QByteArray& body) const;
    void ResetWindows(const QList<OpenFrame>& frames) const;
    static short ActiveMarket();
    static u32 UserIdOf(short market);
};
