/*
 * Saves and restores window layouts as theme files. BuildBody walks the open frames and the views
 * of recorded kinds and turns frame placements and view settings blocks into records;
 * WriteThemeFile builds that body, checksums it, and writes it with a head carrying name, id and
 * checksum. LoadTheme parses a file and either applies its records to open frames (matched by
 * window id) and views (matched by registry index or market-watch number), or hands back one
 * record for a window that is not open. ListThemes scans the shared and per-user folders reading
 * only file heads, and the lifecycle methods choose which file to load or write while keeping
 * gApp.m_strCurrentTheme, its checksum and the registry default theme in step.
 */
#include "config/themes/CTheme.h"

#include "config/themes/CThemeFile.h"
#include "core/WindowTypes.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzPaths.h"
#include "settings/UtilFolders.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "shell/CUtilWindows.h"
#include "shell/PlacementRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Listing reads the head plus at most 0x7FFF further bytes, never the whole file.
constexpr int kListHeadBytes = CThemeFile::kHeadSize + 0x7FFF;

// Only markets 0 and 1 are known; any other gives user id 0 and an empty user folder.
bool IsMarket(int m) { return m == 0 || m == 1; }

QString Latin(const char* s) { return QString::fromLatin1(s); }

// The folder part of a path (before its last separator); one level is created, so that a
// missing parent shows up as a failure instead of a tree made in the wrong place.
bool MakeFolderOf(const QString& path)
{
    // "/a/b/t.thm" makes "/a/b"; a path with no slash, or whose only slash is at position 0,
    // fails.
    const int slash = path.lastIndexOf(u'/');
    if (slash <= 0)
        return false;
    const QByteArray folder = QFile::encodeName(path.left(slash));
    // A folder that already exists counts as success.
    return ::mkdir(folder.constData(), 0777) == 0 || errno == EEXIST;
}

bool ReadWholeFile(const QString& path, QByteArray& out)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    out = f.readAll();
    // A read error after opening reports failure even if some bytes arrived.
    return f.error() == QFileDevice::NoError;
}

} // namespace

// ---- folders and names ----

short CTheme::ActiveMarket()
{
    return short(gApp.m_nCurrentMarket);
}

u32 CTheme::UserIdOf(short market)
{
    return IsMarket(market) ? u32(gApp.m_MarketSession[market].m_lUserId) : 0;
}

QString CTheme::GetThemeFolder() const
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    QString out;
    return folders.GetPath(out, ActiveMarket(), 11);
}

QString CTheme::GetUserThemeFolder() const
{
    return GetMarketUserThemeFolder(ActiveMarket());
}

QString CTheme::GetMarketUserThemeFolder(short market) const
{
    if (!IsMarket(market))
        return QString();
    return kz::Paths::join(GetThemeFolder(),
                           kz::Paths::userThemeFolderName(UserIdOf(market), CAppRegistry::MarketName(market)));
}

QString CTheme::GetUserThemeFileName(short market, u8 temporary) const
{
    // User 1234 on market 1 gives "Theme_1234_1" followed by the temporary suffix or the
    // extension.
    return QStringLiteral("Theme_%1_%2").arg(UserIdOf(market)).arg(market)
           + Latin(temporary ? kTemporarySuffix : kExtension);
}

bool CTheme::HasForbiddenCharacter(const QString& name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name)
        if (forbidden.contains(c))
            return true;
    return false;
}

QString CTheme::WithModified(const QString& name, const char* contains)
{
    // The suffix is added only when `contains` is absent, so saving again never stacks it.
    return name.contains(Latin(contains)) ? name : name + Latin(kModifiedSuffix);
}

// ---- listing ----

int CTheme::ListThemes(u8 mode, QStringList& names, QStringList& paths, QList<uint>& ids) const
{
    QString sought;
    // FindByName takes the sought name from names[0] and leaves names and ids as given; the
    // listing modes clear them. paths is always cleared.
    if (mode == FindByName)
        sought = names.value(0);
    else {
        names.clear();
        ids.clear();
    }
    paths.clear();
    QStringList folders;
    // FindByName searches the shared folder before the user folder.
    if (mode == ListShared || mode == ListBoth || mode == FindByName)
        folders << GetThemeFolder();
    if (mode == ListUser || mode == ListBoth || mode == FindByName)
        folders << GetUserThemeFolder();

    // The temporary copies of every user lie in the shared folder under the same theme names;
    // a session finds only its own users' copies, never another user's.
    const QStringList ownTemporaries{GetUserThemeFileName(0, 1), GetUserThemeFileName(1, 1)};
    int count = 0;
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        const QStringList files = dir.entryList({QStringLiteral("*.thm")}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            if (file.endsWith(Latin(kTemporarySuffix)) && !ownTemporaries.contains(file))
                continue;
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            // The head is checked against the file's full size; a file whose head does not parse
            // is skipped.
            const auto head = CThemeFile::ReadHead(f.read(kListHeadBytes), f.size());
            if (!head)
                continue;
            const QString path = dir.filePath(file);
            if (mode == FindByName) {
                if (head->name == sought) {
                    paths << path;
                    ids << head->id;
                    // The first match wins and ends the search, so a shared theme hides a user
                    // theme of the same name.
                    return 1;
                }
            } else if (head->id != 0) {
                names << head->name;
                paths << path;
                ids << head->id;
                ++count;
            }
        }
    }
    // FindByName without a match returns 0.
    return mode == FindByName ? 0 : count;
}

BOOL CTheme::FindThemeByName(const QString& name, QString& path, u16& id) const
{
    QStringList names{name};
    QStringList paths;
    QList<uint> ids;
    if (ListThemes(FindByName, names, paths, ids) != 1 || paths.isEmpty())
        return FALSE;
    path = paths.front();
    // The id is narrowed to 16 bits.
    id = u16(ids.front());
    return TRUE;
}

// ---- windows ----

CMDIChildView* CTheme::OpenView(int kind, int index)
{
    if (kind < 0 || kind >= kWindowTypeCount || index < 0 || index >= gApp.GetTaskCount(kind))
        return nullptr;
    const TASK_INFO info = gApp.GetTaskInfo(kind, index);
    // Only a window with a live handle owned by the calling thread counts; anything else gives
    // null.
    if (!info.pWnd || !info.hWnd || !kz::IsWindow(info.hWnd) || info.dwThreadId != kz::GetCurrentThreadId())
        return nullptr;
    return dynamic_cast<CMDIChildView*>(info.pWnd);
}

bool CTheme::FirstEntryTakesThemes(int kind)
{
    // The theme flag of registry entry 0 decides for the whole kind.
    return gApp.GetTaskCount(kind) > 0 && gApp.GetTaskInfo(kind, 0).bTheme == 1;
}

int CTheme::WatchNumberOf(CMDIChildView* view)
{
    return view ? view->property("watchId").toInt() : 0;
}

u32 CTheme::FrameIdOf(CMDIChildView* view)
{
    const CMDIChild* frame = view ? view->GetParentFrame() : nullptr;
    // Without a frame the id is -1 as u32, 0xFFFFFFFF.
    return frame ? u32(frame->GetWindowId()) : u32(-1);
}

QList<CTheme::OpenFrame> CTheme::CollectFrames()
{
    QList<OpenFrame> frames;
    // Only the first kRecordedKindCount entries of kKinds are recorded; the rest are closed by
    // CloseUnthemedWindows.
    for (int k = 0; k < kRecordedKindCount; ++k) {
        const int kind = kKinds[k];
        for (int i = 0; i < gApp.GetTaskCount(kind); ++i) {
            CMDIChildView* view = OpenView(kind, i);
            CMDIChild* frame = view ? view->GetParentFrame() : nullptr;
            if (!frame || frame->GetWindowId() == -1)
                continue;
            const u32 id = u32(frame->GetWindowId());
            bool known = false;
            for (const OpenFrame& f : frames)
                known = known || f.windowId == id;
            if (!known)
                frames.push_back({id, frame});
        }
    }
    return frames;
}

QByteArray CTheme::BuildBody() const
{
    QByteArray body;
    body.reserve(1024);
    // The body holds frame records first, then views in kKinds order, then free market-watch
    // numbers.
    for (const OpenFrame& f : CollectFrames()) {
        if (!f.frame->SavePlacement())
            continue;
        CThemeFile::AppendRecord(body, CThemeFile::kFrameKind, -1, f.windowId,
                                 kz::EncodePlacement(f.frame->Placement(), f.frame->GetTitle()));
    }
    for (int k = 0; k < kRecordedKindCount; ++k) {
        const int kind = kKinds[k];
        if (!FirstEntryTakesThemes(kind))
            continue;
        for (int i = 0; i < gApp.GetTaskCount(kind); ++i) {
            CMDIChildView* view = OpenView(kind, i);
            if (!view)
                continue;
            void* block = nullptr;
            const u16 length = view->GetSettingsBlock(&block);
            const QByteArray data = block ? QByteArray(static_cast<const char*>(block), length) : QByteArray();
            // The block is released with std::free, so GetSettingsBlock must hand over memory from
            // malloc; a null block gives an empty record.
            std::free(block);
            // Market watches are keyed by watch number, other kinds by registry index.
            const int index = kind == WindowType::MarketWatch ? WatchNumberOf(view) : i;
            // A block too long for the record's length field is left out rather than cut.
            CThemeFile::AppendRecord(body, i16(kind), i16(index), FrameIdOf(view), data);
        }
    }
    AppendFreePaneRecords(body);
    return body;
}

void CTheme::AppendFreePaneRecords(QByteArray& body) const
{
    QList<int> free;
    // Free numbers are the watch numbers 1 to 5 held by no open market watch.
    for (int n = 1; n <= kMarketWatchNumbers; ++n) {
        bool used = false;
        for (int i = 0; i < gApp.GetTaskCount(WindowType::MarketWatch); ++i)
            used = used || (OpenView(WindowType::MarketWatch, i) && WatchNumberOf(OpenView(WindowType::MarketWatch, i)) == n);
        if (!used)
            free << n;
    }
    if (free.isEmpty())
        return;
    QString path;
    u16 id = 0;
    // The current theme's file is looked up once for all free numbers.
    const bool found = FindThemeByName(gApp.m_strCurrentTheme, path, id);
    for (const int n : free) {
        if (found) {
            QByteArray record;
            // LoadTheme in extract mode returns a 4-byte little-endian window id, a 2-byte length,
            // then the data, so the data starts at byte 6.
            if (LoadTheme(path, FALSE, WindowType::MarketWatch, n, &record, FALSE) && record.size() >= 6) {
                const u32 windowId = u32(u8(record[0])) | (u32(u8(record[1])) << 8) | (u32(u8(record[2])) << 16)
                                     | (u32(u8(record[3])) << 24);
                CThemeFile::AppendRecord(body, i16(WindowType::MarketWatch), i16(n), windowId, record.mid(6));
            }
        } else if (CMDIChildView* first = OpenView(WindowType::MarketWatch, 0)) {
            void* block = nullptr;
            const u16 length = first->GetSettingsBlock(&block);
            const QByteArray data = block ? QByteArray(static_cast<const char*>(block), length) : QByteArray();
            std::free(block);
            CThemeFile::AppendRecord(body, i16(WindowType::MarketWatch), i16(n), FrameIdOf(first), data);
        }
    }
}

// ---- writing ----

BOOL CTheme::WriteThemeFile(const QString& name, const QString& path, int id, DWORD* checksum, int mode,
                            DWORD expected) const
{
    // The folder is made before anything else, and if that fails nothing is built or written.
    if (!MakeFolderOf(path))
        return FALSE;
    const QByteArray body = BuildBody();
    const u32 sum = CThemeFile::Checksum(body, 0);
    if (checksum)
        *checksum = sum;
    // CompareOnly never writes: TRUE means the layout on screen matches `expected`.
    if (mode == CompareOnly)
        return sum == expected ? TRUE : FALSE;
    // WriteIfChanged returns FALSE when nothing changed, so callers read FALSE as nothing written.
    if (mode == WriteIfChanged && sum == expected)
        return FALSE;
    // Written beside the old file and put in its place only when complete: a failed write
    // never leaves a user with half a theme.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return FALSE;
    const QByteArray bytes = CThemeFile::Compose(name, u16(id), sum, body);
    if (file.write(bytes) != bytes.size())
        return FALSE;
    return file.commit() ? TRUE : FALSE;
}

// ---- reading ----

void CTheme::ResetWindows(const QList<OpenFrame>& frames) const
{
    // A null placement and a null state return every frame and view to its reset state.
    for (const OpenFrame& f : frames)
        f.frame->RestorePlacement(nullptr, 0);
    for (int k = 0; k < kRecordedKindCount; ++k) {
        const int kind = kKinds[k];
        if (!FirstEntryTakesThemes(kind))
            continue;
        for (int i = 0; i < gApp.GetTaskCount(kind); ++i)
            if (CMDIChildView* view = OpenView(kind, i))
                view->ApplyThemeState(nullptr, 0);
    }
}

BOOL CTheme::LoadTheme(const QString& path, BOOL apply, int kind, int index, QByteArray* record, BOOL makeCurrent) const
{
    // Frames are collected before parsing, so frame records can be matched to them by window id.
    const QList<OpenFrame> frames = CollectFrames();
    QByteArray bytes;
    CThemeFile file;
    const CThemeFile::Result result =
        ReadWholeFile(path, bytes) ? CThemeFile::Parse(bytes, file) : CThemeFile::Result::Damaged;
    // A missing, unreadable or damaged file resets the windows and still returns TRUE;
    // ApplyDefaultTheme passes an empty path to get exactly this.
    if (result == CThemeFile::Result::Damaged) {
        ResetWindows(frames);
        return TRUE;
    }
    if (result == CThemeFile::Result::BadVersion) {
        kz::MessageBox(QStringLiteral("Incompatible Theme Version!Update the Theme file. "));
        return FALSE;
    }
    // Only a whole-theme apply (kind and index both -1) clears the session array.
    const bool whole = kind == -1 && index == -1;
    if (apply && whole)
        CUtilWindows().ClearSessionArray();

    for (const CThemeFile::Record& r : file.records) {
        if (r.IsFrame()) {
            // Frame placements are applied only when applying all kinds.
            if (!apply || kind != -1)
                continue;
            for (const OpenFrame& f : frames)
                if (f.windowId == r.windowId)
                    f.frame->RestorePlacement(r.data.constData(), std::size_t(r.data.size()));
            continue;
        }
        if (r.kind < 0 || r.kind > CThemeFile::kLastWindowKind)
            continue;
        // Market-watch records carry a watch number, which is turned into a registry index; other
        // kinds carry the index itself.
        const int at = r.kind == WindowType::MarketWatch ? CUtilWindows().FindMarketWatchById(std::abs(int(r.index)))
                                                         : int(r.index);
        // Indexes at or beyond the kind's limit are skipped.
        if (at >= gApp.GetTaskLimit(r.kind))
            continue;
        // Indexes are compared without sign: record index -3 matches a requested 3.
        const bool matches = r.kind == kind && std::abs(int(r.index)) == std::abs(index);
        CMDIChildView* view = OpenView(r.kind, at);
        if (view) {
            if (!apply)
                continue;
            // A whole apply gives every open view except kind 0 its record; a targeted apply gives
            // only the matching record and returns at once.
            if ((r.kind != 0 && kind == -1) || matches) {
                view->ApplyThemeState(r.data.constData(), std::size_t(r.data.size()));
                if (matches)
                    return TRUE;
            }
        } else if (!apply && matches) {
            if (record) {
                QByteArray out;
                const u32 id = r.windowId;
                for (int i = 0; i < 4; ++i)
                    out.append(char((id >> (8 * i)) & 0xFF));
                out.append(char(r.data.size() & 0xFF));
                out.append(char((r.data.size() >> 8) & 0xFF));
                out.append(r.data);
                *record = out;
            }
            return TRUE;
        }
    }
    // A targeted apply that found its record has already returned, so only full passes reach this
    // point and may make the theme current.
    if (makeCurrent) {
        gApp.m_strCurrentTheme = file.name;
        gApp.m_dwCurrentThemeChecksum = file.checksum;
    }
    return TRUE;
}

void CTheme::CloseUnthemedWindows() const
{
    // The kinds after the recorded ones in kKinds are closed, since themes never record them.
    for (int k = kRecordedKindCount; k < kKindCount; ++k)
        CUtilWindows().CloseWindowsOfType(kKinds[k]);
}

DWORD CTheme::ComputeChecksum(const u8* data, int length, DWORD seed)
{
    // Null or empty data gives the seed back unchanged.
    if (!data || length <= 0)
        return seed;
    return DWORD(CThemeFile::Checksum(QByteArray::fromRawData(reinterpret_cast<const char*>(data), length), u32(seed)));
}

BOOL CTheme::VerifyChecksum(const u8* data, int length, DWORD expected, short seed, DWORD* computed)
{
    // The short seed is sign-extended: -1 becomes 0xFFFFFFFF.
    const DWORD sum = ComputeChecksum(data, length, DWORD(i32(seed)));
    if (computed)
        *computed = sum;
    return sum == expected ? TRUE : FALSE;
}

// ---- session lifecycle ----

BOOL CTheme::DeleteTemporaryThemes() const
{
    const QString folder = GetThemeFolder();
    if (folder.isEmpty())
        return TRUE;
    // Only the logging-on user's own temporaries: the folder is shared by every user of the
    // machine, and another user's session may still be using theirs.
    QStringList own;
    // Both market numbers, with the active market's user id in each name.
    for (short m = 0; m < 2; ++m)
        own << QStringLiteral("Theme_%1_%2").arg(UserIdOf(ActiveMarket())).arg(m) + Latin(kTemporarySuffix);
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.thm")}, QDir::Files, QDir::Name)) {
        if (!own.contains(file))
            continue;
        const QByteArray target = QFile::encodeName(dir.filePath(file));
        // The first file that cannot be removed stops the loop with a message and FALSE, leaving
        // any later files in place.
        if (::remove(target.constData()) != 0) {
            kz::MessageBox(QStringLiteral("System couldnot delete the temporary file! Error Code : %1").arg(errno));
            return FALSE;
        }
    }
    return TRUE;
}

void CTheme::ApplyDefaultTheme() const
{
    const short market = ActiveMarket();
    CAppRegistry registry(gApp);
    QString name;
    // Tried in order: the registry's default theme, then the standard theme, then a reset followed
    // by writing the standard theme from the reset layout.
    registry.GetDefaultTheme(name, market);
    QString path;
    u16 id = 0;
    if (!name.isEmpty() && FindThemeByName(name, path, id)) {
        LoadTheme(path, TRUE, -1, -1, nullptr, TRUE);
        return;
    }
    const QString standard = Latin(kStandardThemeName);
    if (FindThemeByName(standard, path, id)) {
        LoadTheme(path, TRUE, -1, -1, nullptr, TRUE);
        registry.WriteDefaultTheme(standard, market);
        return;
    }
    // An empty path reads as damaged, which resets all windows.
    LoadTheme(QString(), TRUE, -1, -1, nullptr, FALSE);
    DWORD checksum = 0;
    const QString target = kz::Paths::join(GetThemeFolder(), standard + Latin(kExtension));
    if (!target.isEmpty() && WriteThemeFile(standard, target, kStandardThemeId, &checksum, WriteAlways, 0)) {
        gApp.m_strCurrentTheme = standard;
        gApp.m_dwCurrentThemeChecksum = checksum;
        registry.WriteDefaultTheme(standard, market);
    }
}

void CTheme::SaveCurrentTheme(short reason, u16 market) const
{
    if (!IsMarket(market))
        return;
    // Number of markets logged on, 0 to 2.
    const int loggedOn = (gApp.m_MarketSession[0].m_bLoggedOn ? 1 : 0) + (gApp.m_MarketSession[1].m_bLoggedOn ? 1 : 0);
    CAppRegistry registry(gApp);
    const short m = short(market);
    const QString current = gApp.m_strCurrentTheme;

    // Reasons 6 and 1 save a changed layout: a theme with id 0 is overwritten in place, while a
    // theme with a nonzero id is saved to the user folder under its name plus the modified suffix.
    // Nothing is written unless the checksum differs.
    if (reason == 6 || reason == 1) {
        QString path;
        u16 id = 0;
        if (FindThemeByName(current, path, id)) {
            QString target = path;
            QString name = current;
            if (id != 0) {
                target = kz::Paths::join(GetUserThemeFolder(), GetUserThemeFileName(m, 0));
                name = current + Latin(kModifiedSuffix);
            }
            if (!target.isEmpty() && WriteThemeFile(name, target, 0, nullptr, WriteIfChanged, gApp.m_dwCurrentThemeChecksum))
                registry.WriteDefaultTheme(name, m);
        }
    }
    // Reason 1 also writes a temporary copy to the shared folder and makes the "(Modified)" name
    // current, without updating the checksum.
    if (reason == 1) {
        const QString name = WithModified(current, "(Modified)");
        const QString target = kz::Paths::join(GetThemeFolder(), GetUserThemeFileName(m, 1));
        if (!target.isEmpty())
            WriteThemeFile(name, target, 0, nullptr, WriteAlways, 0);
        gApp.m_strCurrentTheme = name;
    } else if (reason == 4 || reason == 2) {
        QString path;
        u16 id = 0;
        const bool found = FindThemeByName(current, path, id);
        const QString folder = GetMarketUserThemeFolder(m);
        const QString target = kz::Paths::join(folder, GetUserThemeFileName(m, 0));
        const QByteArray folderName = QFile::encodeName(folder);
        const bool folderReady = !folder.isEmpty() && (::mkdir(folderName.constData(), 0777) == 0 || errno == EEXIST);
        if (folderReady) {
            if (!found || id != 0) {
                // Without a file of the current theme there is nothing to copy: the layout on
                // screen is what the user asked to keep, so it is written as their own theme.
                const QString name = found ? current + Latin(kModifiedSuffix) : WithModified(current, kModifiedSuffix);
                if (WriteThemeFile(name, target, 0, nullptr, WriteAlways, 0))
                    registry.WriteDefaultTheme(name, m);
            } else if (QFileInfo(path).absoluteFilePath() == QFileInfo(target).absoluteFilePath()) {
                registry.WriteDefaultTheme(current, m);
            } else {
                // The old target is removed first because QFile::copy does not overwrite an
                // existing file.
                QFile::remove(target);
                if (!QFile::copy(path, target))
                    kz::MessageBox(QStringLiteral("System Couldnot save the the current Theme!"));
                else
                    registry.WriteDefaultTheme(current, m);
            }
        }
    }
    // With exactly one market logged on, the current theme's file is deleted if it is a temporary
    // one.
    if (loggedOn == 1) {
        QString path;
        u16 id = 0;
        if (FindThemeByName(gApp.m_strCurrentTheme, path, id) && path.contains(Latin(kTemporarySuffix))
            && !QFile::remove(path))
            kz::MessageBox(QStringLiteral("System couldnot delete the temporary file!"));
    }
}

BOOL CTheme::ApplyToNewMarketWatch(int kind) const
{
    QString path;
    u16 id = 0;
    if (!FindThemeByName(gApp.m_strCurrentTheme, path, id))
        return FALSE;
    const int count = gApp.GetTaskCount(WindowType::MarketWatch);
    if (count <= 0)
        return FALSE;
    // The newest market watch is taken to be the last registry entry.
    CMDIChildView* newest = OpenView(WindowType::MarketWatch, count - 1);
    if (!newest)
        return FALSE;
    // Applies only the record matching this kind and watch number; TRUE is returned whatever
    // LoadTheme reports.
    LoadTheme(path, TRUE, kind, WatchNumberOf(newest), nullptr, FALSE);
    return TRUE;
}
