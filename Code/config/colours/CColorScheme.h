#pragma once
// The colour scheme model. An object lives for one task (the appearance page keeps one for its
// life): it lists the open windows, reads a scheme file (".ncf" in the colour folder) into the
// open windows, its tables and the session's default records, copies colours between its
// tables and the windows, and writes the current colours back to the current scheme's file.
// When a file cannot be read it falls back to the standard scheme "KovaZora" and then to the
// built-in colours. docs/colours.md describes the file and the API.
#include "config/colours/ColorTables.h"
#include "platform/KzTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class CMDIChildView;
class IColourWindow;
class KzWindow;
class QFile;

class CColorScheme
{
public:
    // The windows of one kind as the appearance page sees them.
    struct WINDOWS_CREATED {
        u32 count = 0;             // listed windows
        std::vector<u32> indexes;  // their registry indexes, the first `count` valid
        QStringList names;         // display names, one per created window of the kind
        u32 nameId = 0;            // string id of the kind's display name
    };
    // Windows of one kind whose colours the page changed since the last application.
    struct PENDING {
        u32 windowIndex[5] = {};
        u32 count = 0;
    };
    struct HEAD {
        u32 kind = 0;
        u32 index = 0;
    };

    CColorScheme();
    virtual ~CColorScheme();
    CColorScheme(const CColorScheme&) = delete;
    CColorScheme& operator=(const CColorScheme&) = delete;

    // --- Files --------------------------------------------------------------------------------
    // Applies the current scheme (nKind < 0: every record; otherwise only records of that kind,
    // the first applied one ending the load; kind 7: market watch nWatchNo). Always TRUE; an
    // unreadable or refused file shows in LoadFailed().
    BOOL LoadScheme(int nKind = -1, int nWatchNo = -1);
    // The newest listed market watch takes the colours the scheme has for its number.
    BOOL ApplyToNewMarketWatch(int nKind);
    // Writes the tables to the current scheme's file (call CaptureFromWindows first).
    BOOL WriteScheme();
    void WriteMarketWatchDefaults(QByteArray& out);

    // --- Open windows -------------------------------------------------------------------------
    void CollectOpenWindows();
    void SetKindNameIds();
    void BuildWindowNames();
    BOOL GetWindowCaption(int nKind, int nIndex, QString& strCaption);
    int FindMarketWatch(int nWatchNo) const;
    BOOL CaptureFromWindows();
    BOOL ApplyToWindows();
    // The appearance page changed a colour of window `index` of `kind`: notes the window once in
    // the kind's pending list and marks the tables modified.
    void NoteChange(int kind, int index);

    // --- Built-in colours ---------------------------------------------------------------------
    void SetDefaultColours();
    void SetDefaultSessionColours();
    void SetDefaultMarketWatchColours();
    // The single-window colours of a load asked for one window when no file could be read.
    void SetSingleWindowDefaults(int nKind, int nWatchNo);

    // --- State --------------------------------------------------------------------------------
    const QString& SchemeName() const { return m_strSchemeName; }
    void SetSchemeName(const QString& name) { m_strSchemeName = name; }
    bool KeepName() const { return m_bKeepName; }
    void SetKeepName(bool keep) { m_bKeepName = keep; }
    bool LoadFailed() const { return m_bLoadFailed; }
    void SetLoadFailed(bool failed) { m_bLoadFailed = failed; }
    bool SelectedOnly() const { return m_bSelectedOnly; }
    void SetSelectedOnly(bool only) { m_bSelectedOnly = only; }
    bool Modified() const { return m_bModified; }
    void SetModified(bool modified) { m_bModified = modified; }
    COLOR_TABLES& Tables() { return m_Tables; }
    const COLOR_TABLES& Tables() const { return m_Tables; }
    u32 MaxKind() const { return m_nMaxKind; }
    u32 KindCount() const { return m_nKindCount; }
    const std::vector<WINDOWS_CREATED>& OpenWindows() const { return m_OpenWindows; }
    // The kind's pending list (an empty one for a kind outside 0 to 67).
    const PENDING& Pending(int kind) const;
    // Records applied per kind by the last LoadScheme (0 outside 0 to 67).
    int Applied(int kind) const;
    const QString& Folder() const { return m_strFolder; }

    // The colour folder of the active profile, and the file of a scheme in it.
    static QString ColourFolder();
    static QString SchemeFile(const QString& folder, const QString& name);
    // The user's own scheme: "Color_<user id>_<market>".
    static QString UserSchemeName();
    // Largest scheme file read; a longer one is refused whole.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;
    // Shown when the file was opened but its bytes could not all be written.
    static constexpr const char* kWriteError = "Writing the Color Scheme File was not successful!!";

protected:
    // How the windows look, for tests that cannot build a tabbed frame.
    virtual bool FrameShowsTabs(const CMDIChildView& view) const;
    virtual bool IsViewVisible(const CMDIChildView& view) const;
    // GetSysColor(13) and (14): the selection colours of the palette.
    virtual COLORREF HighlightColour() const;
    virtual COLORREF HighlightTextColour() const;

private:
    struct Record {
        HEAD head;
        const char* payload;
        std::size_t size;
    };

    void Init();
    void Fallback(int nKind, int nWatchNo);
    // Splits the file into records; false when any head or payload is malformed.
    static bool ParseFile(const QByteArray& bytes, std::vector<Record>& out);
    void EndOfFileCopies();
    void CopyWindowColours(bool capture);
    bool ReadSchemeFile(const QString& path, QByteArray& bytes);
    bool ApplyMarketWatchRecord(const Record& r, int nKind, int nWatchNo, int& index);
    bool ApplyWindowRecord(const Record& r, int nKind, int& index);
    BOOL WriteSchemeFile(bool retry);
    std::vector<int> FreeWatchNumbers() const;

    static KzWindow* OpenWindow(int kind, int index);
    static IColourWindow* ColourWindow(int kind, int index);
    static void PostApply(int kind, int index);
    static int KindLimit(int kind);

    std::array<int, 68> m_nApplied{};
    HEAD m_Head;
    std::unique_ptr<QFile> m_pFile;
    u32 m_nMaxKind = 0;
    u32 m_nKindCount = 0;
    std::vector<WINDOWS_CREATED> m_OpenWindows;
    std::array<PENDING, 68> m_Pending{};
    QString m_strFolder;
    bool m_bSelectedOnly = false;
    bool m_bModified = false;
    bool m_bKeepName = false;
    COLOR_TABLES m_Tables;
    QString m_strSchemeName;
    bool m_bLoadFailed = false;
    // The last change noted, so that repeated edits of one window are noted once.
    int m_nLastChangeKind = -1;
    int m_nLastChangeIndex = -1;
};
