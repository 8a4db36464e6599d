// The open windows of a colour scheme: listing and naming them for the appearance page and
// copying colours between them and the tables.
#include "config/colours/CColorScheme.h"
#include "core/WindowTypes.h"

#include "config/colours/ColourKinds.h"
#include "core/ColourRecords.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"
#include "shell/CMDIChildView.h"

#include <algorithm>
#include <cstring>

bool CColorScheme::FrameShowsTabs(const CMDIChildView& view) const
{
    return view.AreTabsShown();
}

bool CColorScheme::IsViewVisible(const CMDIChildView& view) const
{
    return view.isVisible();
}

void CColorScheme::SetKindNameIds()
{
    // Grows the list to the 49 kinds that may carry a name but never shrinks it.
    if (m_OpenWindows.size() < static_cast<std::size_t>(colours::kNamedKinds))
        m_OpenWindows.resize(colours::kNamedKinds);
    for (std::size_t kind = 0; kind < m_OpenWindows.size(); ++kind)
        m_OpenWindows[kind].nameId = colours::NameId(static_cast<int>(kind));
}

void CColorScheme::CollectOpenWindows()
{
    // First pass: a kind counts when registry entry 0 is a live window with the theme flag;
    // m_nMaxKind ends at the highest such kind, or 0 when none qualifies.
    m_nKindCount = 0;
    m_nMaxKind = 0;
    for (int kind = 0; kind < colours::kKindCount; ++kind) {
        if (KindLimit(kind) < 1)
            continue;
        const TASK_INFO first = gApp.GetTaskInfo(kind, 0);
        if (first.pWnd && first.pWnd->IsWindow() && first.bTheme) {
            ++m_nKindCount;
            m_nMaxKind = static_cast<u32>(kind);
        }
    }
    // At least 49 entries, so code that indexes by a named kind stays in range even when the
    // highest themed kind is lower.
    m_OpenWindows.resize(std::max<std::size_t>(m_nMaxKind + 1, colours::kNamedKinds));
    for (u32 kind = 0; kind <= m_nMaxKind; ++kind) {
        WINDOWS_CREATED& list = m_OpenWindows[kind];
        list.count = 0;
        const TASK_INFO first = gApp.GetTaskInfo(static_cast<int>(kind), 0);
        // Such kinds keep count 0, which BuildWindowNames reads as no listed window.
        if (!first.pWnd || !first.pWnd->IsWindow() || !first.bTheme || !dynamic_cast<CMDIChildView*>(first.pWnd))
            continue;
        // Clamped to the kind's limit: seven registry entries with a limit of five give five
        // slots.
        const int created = std::min(gApp.GetTaskCount(static_cast<int>(kind)), KindLimit(static_cast<int>(kind)));
        // count can never exceed the number of slots, so the write at list.count below stays
        // inside indexes.
        list.indexes.assign(static_cast<std::size_t>(std::max(created, 0)), 0u);
        for (int j = 0; j < created; ++j) {
            const TASK_INFO e = gApp.GetTaskInfo(static_cast<int>(kind), j);
            if (!e.pWnd || !e.pWnd->GetSafeHwnd())
                continue;
            const auto* view = dynamic_cast<const CMDIChildView*>(e.pWnd);
            // A view in a tabbed frame counts while another tab is in front.
            if (view && (IsViewVisible(*view) || FrameShowsTabs(*view)))
                list.indexes[list.count++] = static_cast<u32>(j);
        }
    }
    // Names are built from the lists just collected, so this call has to come after them.
    BuildWindowNames();
}

void CColorScheme::BuildWindowNames()
{
    for (u32 k = 0; k <= m_nMaxKind && k < m_OpenWindows.size(); ++k) {
        const int kind = static_cast<int>(k);
        WINDOWS_CREATED& list = m_OpenWindows[k];
        const TASK_INFO first = gApp.GetTaskInfo(kind, 0);
        if (!first.pWnd || !first.pWnd->IsWindow())
            continue;
        // The index graph and kind 60 are named even when entry 0 is not an MDI child view.
        if (kind != WindowType::IndexGraph && kind != 60 && !dynamic_cast<CMDIChildView*>(first.pWnd))
            continue;
        // Kind 0 is named without the theme flag.
        if (kind != 0 && !first.bTheme)
            continue;
        // One name slot per registry entry, at least 1 and at most 5.
        const int created = std::clamp(gApp.GetTaskCount(kind), 1, colours::kMaxWindowsPerKind);
        list.names = QStringList();
        for (int j = 0; j < created; ++j)
            list.names << QString();
        const QString name = colours::DisplayName(kind);
        // With no listed window, the kind's display name alone goes to slot 0.
        if (list.count == 0) {
            list.names[0] = name;
            continue;
        }
        // Names go to the listed windows' own registry places, so that a hidden window before
        // a listed one never takes its name.
        for (u32 j = 0; j < list.count && j < list.indexes.size(); ++j) {
            const u32 at = list.indexes[j];
            if (at >= static_cast<u32>(list.names.size()))
                continue;
            QString caption;
            const bool own = GetWindowCaption(kind, static_cast<int>(at), caption);
            // One listed window with tab caption "ABC" gives "ABCMarket Watch"; two listed windows
            // without captions give "Market Watch- 1" and "Market Watch- 2", numbered by listed
            // position.
            if (list.count == 1)
                list.names[at] = own ? caption + name : name;
            else
                list.names[at] = own ? caption + name : name + QString::asprintf("- %d", j + 1);
        }
    }
}

BOOL CColorScheme::GetWindowCaption(int nKind, int nIndex, QString& strCaption)
{
    strCaption.clear();
    // The main window never yields a caption.
    if (nKind == WindowType::KOVAMain)
        return FALSE;
    const auto* view = dynamic_cast<const CMDIChildView*>(OpenWindow(nKind, nIndex));
    // Only a view whose frame shows tabs gives its own caption.
    if (!view || !FrameShowsTabs(*view))
        return FALSE;
    strCaption = view->GetCaption();
    // An empty or single-blank caption counts as none, and the caller then uses the display name
    // alone.
    return !strCaption.isEmpty() && strCaption != QLatin1String(" ");
}

int CColorScheme::FindMarketWatch(int nWatchNo) const
{
    // The listed market watches by their registry indexes: a hidden market watch before the
    // one asked for must not hide it.
    if (m_OpenWindows.size() <= WindowType::MarketWatch)
        return -1;
    // Reads the lists left by CollectOpenWindows, so a market watch opened since the last
    // collection is not found and -1 is returned.
    const WINDOWS_CREATED& mw = m_OpenWindows[WindowType::MarketWatch];
    for (u32 j = 0; j < mw.count && j < mw.indexes.size(); ++j) {
        const int index = static_cast<int>(mw.indexes[j]);
        const TASK_INFO e = gApp.GetTaskInfo(WindowType::MarketWatch, index);
        if (const auto* w = dynamic_cast<const IColourWindow*>(e.pWnd))
            if (w->ColourWatchNumber() == nWatchNo)
                return index;
    }
    return -1;
}

// Copies the colours of every open window of the captured kinds from the window into the tables
// (`capture`, the tables growing to hold it) or from the tables into the window.
void CColorScheme::CopyWindowColours(bool capture)
{
    for (u32 k = 0; k <= m_nMaxKind; ++k) {
        const int kind = static_cast<int>(k);
        if (!colours::IsCapturedKind(kind))
            continue;
        // The same byte count is used in both directions, so a table record and a window's colour
        // block must have the same layout.
        const std::size_t bytes = ColourRecordBytes(kind);
        for (int i = 0; i < KindLimit(kind); ++i) {
            IColourWindow* w = ColourWindow(kind, i);
            if (!w)
                continue;
            const auto index = static_cast<std::size_t>(i);
            // Capturing grows the table to index + 1 so the record exists; applying never grows
            // it, and a window beyond the table's end is skipped by the null check below.
            if (capture)
                m_Tables.Grow(kind, index + 1);
            void* record = m_Tables.Record(kind, index);
            if (!record)
                continue;
            if (capture)
                std::memcpy(record, w->ColourBlock(), bytes);
            else
                std::memcpy(w->ColourBlock(), record, bytes);
        }
    }
}

BOOL CColorScheme::CaptureFromWindows()
{
    CopyWindowColours(true);
    return TRUE;
}

BOOL CColorScheme::ApplyToWindows()
{
    CopyWindowColours(false);
    // With m_bSelectedOnly only the windows NoteChange recorded (at most five per kind) are
    // posted, otherwise every index up to the kind's limit; the pending list is emptied in both
    // cases.
    for (u32 k = 0; k <= m_nMaxKind && k < m_Pending.size(); ++k) {
        const int kind = static_cast<int>(k);
        PENDING& pending = m_Pending[k];
        if (m_bSelectedOnly) {
            for (u32 p = 0; p < pending.count && p < 5; ++p)
                PostApply(kind, static_cast<int>(pending.windowIndex[p]));
        } else {
            for (int i = 0; i < KindLimit(kind); ++i)
                PostApply(kind, i);
        }
        pending.count = 0;
    }
    m_bModified = false;
    return TRUE;
}

void CColorScheme::NoteChange(int kind, int index)
{
    // The scheme counts as modified even when kind or index is out of range and nothing is
    // recorded.
    m_bModified = true;
    if (kind < 0 || kind >= colours::kKindCount || index < 0 || index >= colours::kMaxWindowsPerKind)
        return;
    // A repeat of the same window returns at once; for changes A, B, A the loop below finds A
    // already listed.
    if (kind == m_nLastChangeKind && index == m_nLastChangeIndex)
        return;
    m_nLastChangeKind = kind;
    m_nLastChangeIndex = index;
    // Each window is noted once, so that changes alternating between windows never run past the
    // five places of the list.
    PENDING& pending = m_Pending[static_cast<std::size_t>(kind)];
    for (u32 p = 0; p < pending.count; ++p)
        if (pending.windowIndex[p] == static_cast<u32>(index))
            return;
    // A sixth different window of one kind is not recorded, so under m_bSelectedOnly it gets no
    // PostApply.
    if (pending.count < 5)
        pending.windowIndex[pending.count++] = static_cast<u32>(index);
}

const CColorScheme::PENDING& CColorScheme::Pending(int kind) const
{
    static const PENDING none;
    // An out-of-range kind gets a shared static empty PENDING instead of an index into m_Pending.
    return kind >= 0 && kind < colours::kKindCount ? m_Pending[static_cast<std::size_t>(kind)] : none;
}

int CColorScheme::Applied(int kind) const
{
    // An out-of-range kind reports 0.
    return kind >= 0 && kind < colours::kKindCount ? m_nApplied[static_cast<std::size_t>(kind)] : 0;
}
