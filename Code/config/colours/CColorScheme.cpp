#include "config/colours/CColorScheme.h"
#include "core/WindowTypes.h"

#include "config/colours/ColourKinds.h"
#include "core/ColourRecords.h"
#include "core/UtilPrintText.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "settings/UtilFolders.h"
#include "settings/UtilLog.h"
#include "settings/CAppRegistry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void AppendU32(QByteArray& out, u32 value)
{
    char b[4];
    qToLittleEndian<u32>(value, b);
    out.append(b, 4);
}

// A record's colours are 32-bit values: written and read one by one in file byte order.
void AppendRecord(QByteArray& out, const void* record, std::size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(record);
    for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
        u32 v;
        std::memcpy(&v, p + i, 4);
        AppendU32(out, v);
    }
}

void ReadRecord(void* record, const char* payload, std::size_t bytes)
{
    auto* p = static_cast<unsigned char*>(record);
    for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
        const u32 v = qFromLittleEndian<u32>(payload + i);
        std::memcpy(p + i, &v, 4);
    }
}

} // namespace

CColorScheme::CColorScheme()
{
    Init();
}

CColorScheme::~CColorScheme() = default;

void CColorScheme::Init()
{
    CollectOpenWindows();
    m_Tables.Init(m_OpenWindows.size() > WindowType::MarketWatch ? m_OpenWindows[WindowType::MarketWatch].count : 0u);
    m_bModified = m_bLoadFailed = m_bSelectedOnly = m_bKeepName = false;
    for (PENDING& p : m_Pending)
        p = PENDING{};
    m_pFile = std::make_unique<QFile>();
}

QString CColorScheme::ColourFolder()
{
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    QString folder;
    folders.GetPath(folder, gApp.m_nCurrentMarket, 1);
    return folder;
}

QString CColorScheme::SchemeFile(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return QString();
    return folder + u'/' + name + QLatin1String(colours::kSchemeExtension);
}

QString CColorScheme::UserSchemeName()
{
    std::string name;
    UtilPrintText::GetColourValueName(name);
    return QString::fromStdString(name);
}

int CColorScheme::KindLimit(int kind)
{
    return kind >= 0 && kind < colours::kKindCount ? gApp.GetTaskLimit(kind) : 0;
}

KzWindow* CColorScheme::OpenWindow(int kind, int index)
{
    if (kind < 0 || kind >= colours::kKindCount || index < 0)
        return nullptr;
    const TASK_INFO info = gApp.GetTaskInfo(kind, index);
    return info.pWnd && info.pWnd->IsWindow() ? info.pWnd : nullptr;
}

IColourWindow* CColorScheme::ColourWindow(int kind, int index)
{
    return dynamic_cast<IColourWindow*>(OpenWindow(kind, index));
}

void CColorScheme::PostApply(int kind, int index)
{
    if (KzWindow* w = OpenWindow(kind, index))
        w->PostMessage(WM_APPLY_COLOURS, 0, 0);
}

// ---- reading ----

bool CColorScheme::ParseFile(const QByteArray& bytes, std::vector<Record>& out)
{
    // Every head and payload is checked before anything is applied: a kind without a defined
    // length or a cut record would make every later head land in the middle of a record.
    out.clear();
    const std::size_t total = static_cast<std::size_t>(bytes.size());
    std::size_t pos = 0;
    while (pos < total) {
        if (total - pos < 8)
            return false;
        Record r;
        r.head.kind = qFromLittleEndian<u32>(bytes.constData() + pos);
        r.head.index = qFromLittleEndian<u32>(bytes.constData() + pos + 4);
        pos += 8;
        if (r.head.kind >= static_cast<u32>(colours::kKindCount))
            return false;
        r.size = ColourRecordBytes(static_cast<int>(r.head.kind));
        if (total - pos < r.size)
            return false;
        r.payload = bytes.constData() + pos;
        pos += r.size;
        out.push_back(r);
    }
    return true;
}

// The scheme file's bytes; false when it is missing, unreadable or too large.
bool CColorScheme::ReadSchemeFile(const QString& path, QByteArray& bytes)
{
    if (path.isEmpty())
        return false;
    m_pFile->setFileName(path);
    if (!m_pFile->open(QIODevice::ReadOnly))
        return false;
    bytes = m_pFile->read(kMaxFileBytes + 1);
    const bool readable = m_pFile->error() == QFileDevice::NoError && bytes.size() <= kMaxFileBytes;
    m_pFile->close();
    return readable;
}

BOOL CColorScheme::LoadScheme(int nKind, int nWatchNo)
{
    m_nApplied.fill(0);
    if (!m_bKeepName)
        m_strSchemeName = gApp.m_strColorScheme;
    m_strFolder = ColourFolder();

    QByteArray bytes;
    const bool readable = ReadSchemeFile(SchemeFile(m_strFolder, m_strSchemeName), bytes);
    if (readable && bytes.isEmpty()) {
        m_bLoadFailed = true;
        return TRUE;
    }
    std::vector<Record> records;
    if (!readable || !ParseFile(bytes, records)) {
        Fallback(nKind, nWatchNo);
        return TRUE;
    }

    for (const Record& r : records) {
        m_Head = r.head;
        const int kind = static_cast<int>(r.head.kind);
        int index = static_cast<i32>(r.head.index);
        if (kind != WindowType::MarketWatch && (index < 0 || index >= KindLimit(kind)))
            continue;
        if (kind != WindowType::KOVAMain && kind != WindowType::Logon && kind != WindowType::MarketWatch && !OpenWindow(kind, index)) {
            if (colours::HasSessionDefault(kind))
                ReadRecord(gApp.m_DefaultColours.Record(kind), r.payload, r.size);
            continue;
        }
        bool endLoad = false;
        if (kind == WindowType::MarketWatch)
            endLoad = ApplyMarketWatchRecord(r, nKind, nWatchNo, index);
        else if (r.size > 0 && kind != WindowType::OfflineOrderWindow && kind != 31 && kind != 39 && kind != 41)
            endLoad = ApplyWindowRecord(r, nKind, index);
        if (index >= 0)
            PostApply(kind, index);
        if (endLoad)
            return TRUE;
    }
    EndOfFileCopies();
    return TRUE;
}

// A market watch record (its index the watch number, negative for a free number): to the open
// watch of that number, or kept in the table when none is open. `index` becomes the registry
// index of the window coloured, or -1. True when the load asked for this record alone is done.
bool CColorScheme::ApplyMarketWatchRecord(const Record& r, int nKind, int nWatchNo, int& index)
{
    const long long n = std::llabs(static_cast<long long>(index));
    auto keepInTable = [&] {
        COLOR_MKTWATCH rec{};
        ReadRecord(&rec, r.payload, r.size);
        m_Tables.marketWatch.push_back(rec);
        index = -1;
        return true;
    };
    if (nKind < 0 || (nKind == WindowType::MarketWatch && nWatchNo > 0 && nWatchNo == n)) {
        const int found = n <= colours::kMarketWatchNumbers ? FindMarketWatch(static_cast<int>(n)) : -1;
        IColourWindow* w = found >= 0 ? ColourWindow(WindowType::MarketWatch, found) : nullptr;
        index = found;
        if (found < 0 && nKind == WindowType::MarketWatch)
            return keepInTable();
        if (!w)
            return false;
        ReadRecord(w->ColourBlock(), r.payload, r.size);
        ++m_nApplied[WindowType::MarketWatch];
        return nKind >= 0;
    }
    if (nKind == WindowType::MarketWatch && nWatchNo < 0 && -static_cast<long long>(nWatchNo) == n)
        return keepInTable();
    index = -1;
    return false;
}

// A record of any other window: to the open window of its kind and index when the load takes
// that kind. `index` becomes -1 when nothing was coloured.
bool CColorScheme::ApplyWindowRecord(const Record& r, int nKind, int& index)
{
    const int kind = static_cast<int>(r.head.kind);
    IColourWindow* w = ColourWindow(kind, index);
    if ((nKind >= 0 && nKind != kind) || !w) {
        index = -1;
        return false;
    }
    ReadRecord(w->ColourBlock(), r.payload, r.size);
    ++m_nApplied[static_cast<std::size_t>(kind)];
    return nKind >= 0;
}

void CColorScheme::EndOfFileCopies()
{
    // A kind with fewer records than open windows: the later windows take the colours of the
    // first window the file left alone (a second message window takes the first one's).
    const int last = std::min<int>(13, static_cast<int>(m_nMaxKind));
    for (int kind = 1; kind <= last; ++kind) {
        if (kind == WindowType::OfflineOrderWindow)
            continue;
        const int c = m_nApplied[static_cast<std::size_t>(kind)];
        IColourWindow* source = ColourWindow(kind, c);
        if (!source)
            continue;
        const std::size_t bytes = ColourRecordBytes(kind);
        for (int i = c + 1; i < KindLimit(kind); ++i)
            if (IColourWindow* w = ColourWindow(kind, i))
                std::memcpy(w->ColourBlock(), source->ColourBlock(), bytes);
    }
}

void CColorScheme::Fallback(int nKind, int nWatchNo)
{
    // A preview of a chosen scheme never falls back: the page reports it and keeps its choice.
    if (m_bKeepName) {
        m_bLoadFailed = true;
        return;
    }
    if (!m_bLoadFailed) {
        m_bLoadFailed = true;
        m_strSchemeName = gApp.m_strColorScheme = QString::fromLatin1(colours::kStandardScheme);
        if (nKind < 0)
            LoadScheme(-1, -1);
        else
            SetSingleWindowDefaults(nKind, nWatchNo);
        return;
    }
    // The standard scheme cannot be read either: the built-in colours become the user's own
    // scheme.
    SetDefaultColours();
    SetDefaultSessionColours();
    gApp.m_strColorScheme = UserSchemeName();
    CollectOpenWindows();
    CaptureFromWindows();
    WriteScheme();
    m_bLoadFailed = false;
    CAppRegistry registry(gApp);
    registry.SaveColorScheme(static_cast<short>(gApp.m_nCurrentMarket));
}

BOOL CColorScheme::ApplyToNewMarketWatch(int nKind)
{
    if (m_OpenWindows.size() <= WindowType::MarketWatch || m_OpenWindows[WindowType::MarketWatch].count == 0)
        return TRUE;
    const WINDOWS_CREATED& mw = m_OpenWindows[WindowType::MarketWatch];
    const u32 newest = mw.indexes[mw.count - 1];
    if (IColourWindow* w = ColourWindow(WindowType::MarketWatch, static_cast<int>(newest)))
        LoadScheme(nKind, w->ColourWatchNumber());
    return TRUE;
}

// ---- writing ----

std::vector<int> CColorScheme::FreeWatchNumbers() const
{
    bool used[colours::kMarketWatchNumbers + 1] = {};
    for (int i = 0; i < KindLimit(7); ++i)
        if (IColourWindow* w = ColourWindow(WindowType::MarketWatch, i)) {
            const int n = w->ColourWatchNumber();
            if (n >= 1 && n <= colours::kMarketWatchNumbers)
                used[n] = true;
        }
    std::vector<int> out;
    for (int n = 1; n <= colours::kMarketWatchNumbers; ++n)
        if (!used[n])
            out.push_back(n);
    return out;
}

void CColorScheme::WriteMarketWatchDefaults(QByteArray& out)
{
    const u32 listed = m_OpenWindows.size() > WindowType::MarketWatch ? m_OpenWindows[WindowType::MarketWatch].count : 0u;
    if (listed == 0) {
        SetDefaultMarketWatchColours();
        return;
    }
    if (m_Tables.marketWatch.empty())
        return;
    for (int n : FreeWatchNumbers()) {
        AppendU32(out, 7);
        AppendU32(out, static_cast<u32>(n));
        AppendRecord(out, &m_Tables.marketWatch[0], sizeof(COLOR_MKTWATCH));
    }
}

BOOL CColorScheme::WriteScheme()
{
    m_strFolder = ColourFolder();
    m_strSchemeName = gApp.m_strColorScheme;
    return WriteSchemeFile(true);
}

BOOL CColorScheme::WriteSchemeFile(bool retry)
{
    QByteArray out;
    if (m_bLoadFailed)
        WriteMarketWatchDefaults(out);

    const u32 listed = m_OpenWindows.size() > WindowType::MarketWatch ? m_OpenWindows[WindowType::MarketWatch].count : 0u;
    const std::vector<int> free = FreeWatchNumbers();
    for (std::size_t i = 0; i < m_Tables.marketWatch.size(); ++i) {
        int number = -1;
        if (IColourWindow* w = ColourWindow(WindowType::MarketWatch, static_cast<int>(i))) {
            number = w->ColourWatchNumber();
        } else {
            const long long k = static_cast<long long>(i) - listed;
            if (k >= 0 && k < static_cast<long long>(free.size()))
                number = free[static_cast<std::size_t>(k)];
        }
        // A record no market watch number can be given to stays out of the file.
        if (number < 1 || number > colours::kMarketWatchNumbers)
            continue;
        AppendU32(out, 7);
        AppendU32(out, static_cast<u32>(number));
        AppendRecord(out, &m_Tables.marketWatch[i], sizeof(COLOR_MKTWATCH));
    }

    for (int kind : colours::WriteOrder()) {
        const std::size_t bytes = ColourRecordBytes(kind);
        for (int i = 0; i < KindLimit(kind); ++i) {
            const void* record = nullptr;
            if (OpenWindow(kind, i))
                record = m_Tables.Record(kind, static_cast<std::size_t>(i));
            else if (colours::HasSessionDefault(kind))
                record = gApp.m_DefaultColours.Record(kind);
            if (!record)
                continue;
            AppendU32(out, static_cast<u32>(kind));
            AppendU32(out, static_cast<u32>(i));
            AppendRecord(out, record, bytes);
        }
    }

    // A profile without a data drive has no colour folder: there is nowhere to keep the scheme.
    if (m_strFolder.isEmpty()) {
        UtilLog::WriteAppLog("No drive for the colour folder: the colour scheme was not saved");
        return TRUE;
    }
    const QString path = SchemeFile(m_strFolder, m_strSchemeName);
    // The file is replaced only when every byte reached the disk: a failed write leaves the
    // previous scheme as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // The folder is made when missing, whichever drive this logon's profile names (a
        // flag kept for the whole run missed the folder of a later logon on another drive).
        if (retry && !QDir(m_strFolder).exists()) {
            QDir().mkpath(m_strFolder);
            return WriteSchemeFile(false);
        }
        kz::MessageBox(QString::fromLatin1(colours::kWriteFailed));
        return TRUE;
    }
    if (file.write(out) != out.size() || !file.commit()) {
        file.cancelWriting();
        kz::MessageBox(QString::fromLatin1(kWriteError));
        return TRUE;
    }
    m_bModified = false;
    return TRUE;
}
