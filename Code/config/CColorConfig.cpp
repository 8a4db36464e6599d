/*
 * Runs the appearance settings page, where a theme list, a colour-scheme list, a window list and
 * an item list drive a colour button whose swatch shows the chosen item's colour. The scheme's
 * colours sit in a CColorScheme that captures them from the open windows. Picking a window and an
 * item reads that item's 4-byte colour from the window's record, and a click on the button edits
 * it in place through a colour dialog. Each user action first runs OnCommand to track the page's
 * modified state. OnApply writes and applies a changed scheme, saves it in the registry and loads
 * a newly chosen theme, while OnCancel reloads the scheme that was current before the first
 * unapplied scheme change.
 */
#include "config/CColorConfig.h"
#include "core/WindowTypes.h"

#include "config/ConfigControls.h"
#include "config/colours/CColorScheme.h"
#include "config/colours/ColourKinds.h"
#include "config/themes/CSaveUserTheme.h"
#include "config/themes/CTheme.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "platform/KzServices.h"
#include "session/CAppSession.h"
#include "shell/CMDIChildView.h"
#include "settings/CAppRegistry.h"
#include "shell/WindowServices.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>

#include <cstring>

using namespace configui;

namespace {

using kz::controls::FromQColor;
using kz::controls::ToQColor;

// Uses the registered dialog service when there is one, and otherwise a Qt colour dialog; in the
// Qt path a cancel returns false and leaves chosen untouched.
bool RunColourDialog(COLORREF initial, COLORREF& chosen)
{
    if (kz::ConfigDialogs* dialogs = kz::Service<kz::ConfigDialogs>())
        return dialogs->ChooseColour(initial, chosen);
    QColorDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Color"));
    dialog.setCurrentColor(ToQColor(initial));
    if (kz::ExecDialog(&dialog, QStringLiteral("Color")) != QDialog::Accepted)
        return false;
    // An invalid selected colour falls back to the dialog's current colour.
    chosen = FromQColor(dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor());
    return true;
}

// An empty file name from the save dialog counts as a cancel.
bool RunSchemeFileDialog(QWidget* parent, const QString& proposed, QString& chosen)
{
    chosen = kz::ChooseSaveFile(parent, QStringLiteral("Save As"), proposed, QStringLiteral("Colour Scheme File (*.ncf)"));
    return !chosen.isEmpty();
}

// Uses the same service-first pattern as RunColourDialog; the fallback takes the name typed into
// the save-theme dialog.
bool AskThemeName(QString& name)
{
    if (kz::ConfigDialogs* dialogs = kz::Service<kz::ConfigDialogs>())
        return dialogs->AskThemeName(name);
    CSaveUserTheme dialog(nullptr);
    if (kz::ExecDialog(&dialog, QStringLiteral("Save Theme")) != QDialog::Accepted)
        return false;
    name = dialog.m_strThemeName;
    return true;
}

// The role under which each entry stores its number: the packed window kind and index in the
// window list, and the index into the three theme arrays in the theme list.
constexpr int kListData = Qt::UserRole;

} // namespace

CColorConfig::CColorConfig(QWidget* parent)
    : CConfigPage(QStringLiteral("Appearance Settings"), parent),
      m_pColorScheme(std::make_unique<CColorScheme>()),
      m_pRegistry(std::make_unique<CAppRegistry>(gApp))
{
    setObjectName(QStringLiteral("AppearanceSettings"));
    m_pPreview = new QLabel(QStringLiteral("Preview Not Available"), this);
    m_pPreview->setAlignment(Qt::AlignCenter);
    m_pPreview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pPreview->setMinimumHeight(150);

    m_pThemeList = MakeList(this, "1053", false);
    m_pSaveTheme = new QPushButton(QStringLiteral("Save &As..."), this);
    m_pSaveTheme->setObjectName(QStringLiteral("1034"));
    m_pSchemeList = MakeList(this, "1054", false);
    m_pSaveScheme = new QPushButton(QStringLiteral("Sa&ve As..."), this);
    m_pSaveScheme->setObjectName(QStringLiteral("1080"));
    m_pWindowList = MakeList(this, "1049", false);
    m_pItemList = MakeList(this, "1047", false);
    // The colour button gets its face from eventFilter rather than its own style, which is why the
    // page filters its events.
    m_pColour = new QPushButton(this);
    m_pColour->setObjectName(QStringLiteral("1050"));
    m_pColour->setFixedSize(76, 28);
    m_pColour->installEventFilter(this);

    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_pPreview, 0, 0, 1, 3);
    grid->addWidget(label(QStringLiteral("&Theme"), m_pThemeList), 1, 0);
    grid->addWidget(m_pThemeList, 1, 1);
    grid->addWidget(m_pSaveTheme, 1, 2);
    grid->addWidget(label(QStringLiteral("Colo&ur Scheme"), m_pSchemeList), 2, 0);
    grid->addWidget(m_pSchemeList, 2, 1);
    grid->addWidget(m_pSaveScheme, 2, 2);
    grid->addWidget(label(QStringLiteral("Appearance &Settings for"), m_pWindowList), 3, 0);
    grid->addWidget(m_pWindowList, 3, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("&Item"), m_pItemList), 4, 0);
    grid->addWidget(m_pItemList, 4, 1);
    grid->addWidget(label(QStringLiteral("Ch&oose Colour"), m_pColour), 5, 0);
    grid->addWidget(m_pColour, 5, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    // Only the user's choices run the handlers; the page's own filling of the lists does not.
    connect(m_pWindowList, &QComboBox::activated, this, [this] { OnCommand(); OnSelchangeWindowList(); });
    connect(m_pItemList, &QComboBox::activated, this, [this] { OnCommand(); OnSelchangeItemList(); });
    connect(m_pSchemeList, &QComboBox::activated, this, [this] { OnCommand(); OnSelchangeSchemeList(); });
    connect(m_pThemeList, &QComboBox::activated, this, [this] { OnCommand(); });
    connect(m_pColour, &QPushButton::clicked, this, [this] { OnCommand(); OnChooseColour(); });
    connect(m_pSaveScheme, &QPushButton::clicked, this, [this] { OnCommand(); OnSaveSchemeAs(); });
    connect(m_pSaveTheme, &QPushButton::clicked, this, [this] { OnCommand(); OnSaveThemeAs(); });
}

CColorConfig::~CColorConfig() = default;

// Maps the list's label for the user's own scheme back to the stored scheme name; every other
// entry is already a scheme name.
QString CColorConfig::SchemeNameOf(const QString& listText)
{
    return listText == QLatin1String(colours::kMyColorScheme) ? CColorScheme::UserSchemeName() : listText;
}

// The colour button and the window and item lists are always enabled or disabled together.
void CColorConfig::EnableWindowControls(bool enable)
{
    m_pColour->setEnabled(enable);
    m_pWindowList->setEnabled(enable);
    m_pItemList->setEnabled(enable);
}

// Order matters here: the scheme name is set and the open windows' colours are collected and
// captured before the lists are filled, because the window list and the swatch read what was
// captured.
void CColorConfig::OnInitDialog()
{
    m_bSchemeChanged = 0;
    EnableWindowControls(false);
    FillThemeList();
    m_pColorScheme->SetSchemeName(gApp.m_strColorScheme);
    m_nWindowSel = 0;
    m_nItem = 0;
    m_bApplied = FALSE;
    m_nSchemeSel = -1;
    m_pColorScheme->SetKindNameIds();
    m_pColorScheme->CollectOpenWindows();
    m_pColorScheme->CaptureFromWindows();
    m_bRefreshOnly = TRUE;
    FillWindowList();
    FillSchemeList();
    FillItemList(gApp.m_nColorPageType);
}

// Marks the next command as the first after activation, which OnCommand does not count as a
// change; page number 2 tells OnCommand this page is current.
void CColorConfig::OnSetActive()
{
    m_bJustActivated = TRUE;
    gApp.m_nSysConfigPage = 2;
}

// The first command after activation, or any command while another page is current, only restores
// the modified mark this page already had. Any later command marks the page modified and remembers
// that in m_bPageModified.
void CColorConfig::OnCommand()
{
    if (m_bJustActivated || gApp.m_nSysConfigPage != 2) {
        m_bJustActivated = FALSE;
        SetModified(m_bPageModified && gApp.m_nSysConfigPage == 2);
    } else {
        SetModified(true);
        m_bPageModified = TRUE;
    }
}

// Clears the page's modified mark and answers true only when wParam is zero.
bool CColorConfig::OnQuerySiblings(int wParam, int)
{
    SetModified(false);
    return wParam == 0;
}

// Lists each open, themed window of each kind from 1 up to the scheme's highest kind. Its data
// packs the kind and its index: the third window (index 2) of kind 5 gets 5 + (2 << 16) = 131077.
void CColorConfig::FillWindowList()
{
    m_pWindowList->clear();
    const auto& open = m_pColorScheme->OpenWindows();
    for (int kind = 1; kind <= int(m_pColorScheme->MaxKind()) && kind < int(open.size()); ++kind) {
        const TASK_INFO first = gApp.GetTaskInfo(kind, 0);
        if (!first.pWnd || !first.pWnd->IsWindow() || !first.bTheme)
            continue;
        // Apart from the index graph and kind 60, only MDI child views are listed.
        if (kind != WindowType::IndexGraph && kind != 60 && !dynamic_cast<CMDIChildView*>(first.pWnd))
            continue;
        const auto& list = open[std::size_t(kind)];
        // Market-watch counts come from the task table, and other kinds use the captured count, or
        // 1 when none was captured. Kinds with a task limit of zero are left out, and the count is
        // capped at the limit.
        int count = kind == WindowType::MarketWatch ? gApp.GetTaskCount(WindowType::MarketWatch) : (list.count ? int(list.count) : 1);
        if (gApp.GetTaskLimit(kind) == 0)
            continue;
        count = std::min(count, gApp.GetTaskLimit(kind));
        for (int j = 0; j < count; ++j) {
            const TASK_INFO e = gApp.GetTaskInfo(kind, j);
            // Skipped windows leave a gap instead of shifting the rest, so an entry's data always
            // names its real task index j.
            if (!e.pWnd || !e.pWnd->GetSafeHwnd() || !e.bTheme || j >= list.names.size())
                continue;
            m_pWindowList->addItem(QString::asprintf("%s", qPrintable(list.names[j])), kind + (j << 16));
        }
    }
    // Reselects the window the page last showed, packed the same way; if it is gone the list has
    // no selection and the controls are not enabled here.
    const int wanted = (gApp.m_nColorPageType & 0xFFFF) + (gApp.m_nColorPageIndex << 16);
    const int at = m_pWindowList->findData(wanted, kListData);
    m_pWindowList->setCurrentIndex(at);
    if (at >= 0) {
        m_nWindowIndex = gApp.m_nColorPageIndex;
        EnableWindowControls(true);
    }
    m_nItem = 0;
    m_bRefreshOnly = TRUE;
    RefreshSwatch();
}

// Without a remembered window kind the page falls back to kind 1, refills the window list and
// disables the window controls; otherwise the controls are enabled.
void CColorConfig::FillItemList(int kind)
{
    m_pItemList->clear();
    if (gApp.m_nColorPageType >= 1) {
        EnableWindowControls(true);
    } else {
        gApp.m_nColorPageType = 1;
        kind = 1;
        FillWindowList();
        EnableWindowControls(false);
    }
    // A kind without colour labels gets one empty entry, so the item list always has an item 0 to
    // select.
    const QStringList labels = colours::ColourLabels(kind);
    if (labels.isEmpty())
        m_pItemList->addItem(QString());
    else
        m_pItemList->addItems(labels);
    m_bOpenColourDialog = FALSE;
    m_pItemList->setCurrentIndex(0);
    RefreshSwatch();
}

// Unpacks the entry's data, with the high 16 bits giving the window's index within its kind and
// the low 16 bits the kind: 131077 gives index 2 and kind 5.
void CColorConfig::OnSelchangeWindowList()
{
    m_nWindowSel = m_pWindowList->currentIndex();
    const int data = m_pWindowList->currentData(kListData).toInt();
    if (m_nWindowSel < 0)
        return;
    m_nWindowIndex = (data >> 16) & 0xFFFF;
    m_nItem = 0;
    FillItemList(data & 0xFFFF);
}

// A cleared list (index -1) counts as the first item.
void CColorConfig::OnSelchangeItemList()
{
    m_nItem = std::max(m_pItemList->currentIndex(), 0);
    RefreshSwatch();
}

// Reads the selected item's colour into the swatch without opening the dialog: clearing
// m_bOpenColourDialog and setting m_bRefreshOnly sends OnChooseColour down its read path.
void CColorConfig::RefreshSwatch()
{
    m_bOpenColourDialog = FALSE;
    m_bRefreshOnly = TRUE;
    OnChooseColour();
}

// Serves both button clicks and refreshes. Only a click, when m_bRefreshOnly is false, arms the
// dialog, and the flag is cleared afterwards so the next click opens it. With no window selected
// the kind becomes 0xFFFF.
void CColorConfig::OnChooseColour()
{
    if (!m_bRefreshOnly)
        m_bOpenColourDialog = TRUE;
    m_nWindowSel = m_pWindowList->currentIndex();
    m_nKind = m_nWindowSel < 0 ? 0xFFFF : (m_pWindowList->currentData(kListData).toInt() & 0xFFFF);
    SelectItemColour(m_nKind);
    m_bRefreshOnly = FALSE;
}

// Each item is a 4-byte COLORREF at offset 4 × item within the window's record, in item-list
// order, so item 3 occupies bytes 12 to 15. The record is untyped, which is why the field is
// copied with memcpy.
void CColorConfig::SelectItemColour(int kind)
{
    // Only the colours the item list offers; anything else has no handler.
    if (kind == 0 || m_nItem < 0 || m_nItem >= colours::ColourLabels(kind).size())
        return;
    // A negative window index reads the kind's first record, and a missing record leaves the
    // swatch as it was.
    void* record = m_pColorScheme->Tables().Record(kind, std::size_t(std::max(m_nWindowIndex, 0)));
    if (!record)
        return;
    auto* field = static_cast<unsigned char*>(record) + 4 * m_nItem;
    COLORREF colour;
    std::memcpy(&colour, field, 4);
    // In read mode the swatch takes the stored colour; in dialog mode the picked colour is written
    // back into the record and into the swatch.
    if (m_bOpenColourDialog != 1) {
        m_crSwatch = colour;
    } else {
        PickColour(&colour, &m_crSwatch, kind);
        std::memcpy(field, &colour, 4);
    }
    // Repaints the button so that eventFilter draws the new swatch.
    m_pColour->update();
}

// A cancelled dialog keeps the old colour, and only a real change is reported to the scheme
// together with the current window index.
void CColorConfig::PickColour(COLORREF* field, COLORREF* swatch, int kind)
{
    const COLORREF old = *field;
    COLORREF chosen = old;
    if (!RunColourDialog(old, chosen))
        chosen = old;
    *field = chosen;
    *swatch = chosen;
    // The scheme notes each changed window once, so that its pending list never overflows.
    if (chosen != old)
        m_pColorScheme->NoteChange(kind, m_nWindowIndex);
}

// The user's own scheme appears under its display label, so the name is mapped before the search;
// a name that is not listed leaves no selection and returns -1.
int CColorConfig::SelectCurrentScheme()
{
    // The current scheme by its exact name: a prefix match would pick "KovaZora Dark" for
    // "KovaZora" and Apply would then store the wrong name.
    const QString current = gApp.m_strColorScheme == CColorScheme::UserSchemeName()
                                ? QString::fromLatin1(colours::kMyColorScheme)
                                : gApp.m_strColorScheme;
    const int at = m_pSchemeList->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_pSchemeList->setCurrentIndex(at);
    return at;
}

// Lists at most kMaxSchemes scheme files from the colour folder, taken in name order and added in
// reverse, so the list runs from the last name to the first. Each entry drops its last four
// characters.
void CColorConfig::FillSchemeList()
{
    const QString folder = CColorScheme::ColourFolder();
    QStringList names;
    if (!folder.isEmpty()) {
        const QDir dir(folder);
        const QStringList files =
            dir.entryList({QStringLiteral("*") + QLatin1String(colours::kSchemeExtension)}, QDir::Files, QDir::Name);
        for (int i = 0; i < files.size() && names.size() < kMaxSchemes; ++i)
            names << files[i];
    }
    m_pSchemeList->clear();
    const QString own = CColorScheme::UserSchemeName();
    for (int i = int(names.size()) - 1; i >= 0; --i) {
        QString name = names[i].left(names[i].size() - 4);
        // A file named only by its extension gives an empty name and is skipped.
        if (name.isEmpty())
            continue;
        if (name == own)
            name = QString::fromLatin1(colours::kMyColorScheme);
        m_pSchemeList->addItem(name);
    }
    m_nSchemeSel = SelectCurrentScheme();
}

// On the first scheme change since init or apply, remembers the scheme to restore on Cancel. It
// then loads the chosen scheme, stores its name, recaptures the window colours and refills the
// lists. A failed load, or one that cleared the keep-name flag, warns and restores only the
// previous name and selection.
void CColorConfig::OnSelchangeSchemeList()
{
    if (!m_bSchemeChanged) {
        // A current scheme that the list does not show (beyond the first 30 files) is still the
        // one Cancel must put back, not an empty name that would fall back to the standard one.
        m_strRevertScheme = m_nSchemeSel >= 0 ? m_pSchemeList->itemText(m_nSchemeSel)
                            : gApp.m_strColorScheme == CColorScheme::UserSchemeName()
                                ? QString::fromLatin1(colours::kMyColorScheme)
                                : gApp.m_strColorScheme;
        m_bSchemeChanged = 1;
    }
    // Kept so a failed load can put the previous name back.
    const QString previous = gApp.m_strColorScheme;
    m_nSchemeSel = m_pSchemeList->currentIndex();
    m_pColorScheme->SetSchemeName(SchemeNameOf(m_pSchemeList->currentText()));
    // Set before loading; the check below treats its being cleared by the load as a failure.
    m_pColorScheme->SetKeepName(true);
    m_pColorScheme->LoadScheme(-1, -1);
    gApp.m_strColorScheme = m_pColorScheme->SchemeName();
    m_pColorScheme->CaptureFromWindows();
    m_bRefreshOnly = TRUE;
    FillWindowList();
    FillItemList(gApp.m_nColorPageType);
    if (m_pColorScheme->LoadFailed() || !m_pColorScheme->KeepName()) {
        kz::MessageBox(QString::fromLatin1(kLoadFailed), QStringLiteral("KOVAZORA"), MB_OK);
        gApp.m_strColorScheme = previous;
        m_nSchemeSel = SelectCurrentScheme();
    }
    // Both flags are reset so the next load starts clear.
    m_pColorScheme->SetKeepName(false);
    m_pColorScheme->SetLoadFailed(false);
}

// Copies the current scheme's file to the chosen path and adds the extension when it is missing.
// Saving a file onto itself only checks that it exists.
void CColorConfig::OnSaveSchemeAs()
{
    const QString folder = CColorScheme::ColourFolder();
    QString target;
    if (!RunSchemeFileDialog(this, folder + QStringLiteral("/Colour"), target))
        return;
    if (!target.endsWith(QLatin1String(colours::kSchemeExtension), Qt::CaseInsensitive))
        target += QLatin1String(colours::kSchemeExtension);
    const QString source = CColorScheme::SchemeFile(folder, gApp.m_strColorScheme);
    bool copied = false;
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) {
        copied = QFile::exists(source);
    } else if (QFile::exists(source)) {
        // Replaces an existing file only once the copy is whole.
        const QString temporary = target + QStringLiteral(".part");
        // QFile::copy does not overwrite an existing file, and QFile::rename fails on an existing
        // target, so a stale part file and then the old target are removed first.
        QFile::remove(temporary);
        copied = QFile::copy(source, temporary);
        if (copied) {
            QFile::remove(target);
            copied = QFile::rename(temporary, target);
        }
        if (!copied)
            QFile::remove(temporary);
    }
    // A missing source file also ends here with the copy-failed message.
    if (!copied) {
        kz::MessageBox(QString::fromLatin1(kCopyFailed), QStringLiteral("KOVAZORA"), MB_OK);
        return;
    }
    // Refills the list so the new file shows, then reselects the current scheme.
    FillSchemeList();
    SelectCurrentScheme();
}

// Matches names case-insensitively. An entry whose id is at or below kLastProtectedThemeId, or
// whose data falls outside the theme arrays (such as a modified entry's -1), cannot be
// overwritten.
void CColorConfig::OnSaveThemeAs()
{
    QString name;
    if (!AskThemeName(name))
        return;
    QString path;
    bool found = false;
    bool isProtected = false;
    for (int i = 0; i < m_pThemeList->count(); ++i) {
        if (QString::compare(m_pThemeList->itemText(i), name, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        const int at = m_pThemeList->itemData(i, kListData).toInt();
        if (at < 0 || at >= m_arrThemeIds.size() || m_arrThemeIds[at] <= kLastProtectedThemeId)
            isProtected = true;
        else
            path = m_arrThemePaths[at];
        break;
    }
    if (isProtected) {
        kz::MessageBox(QStringLiteral("Cannot overwrite theme ") + name, QStringLiteral("Overwrite"), MB_OK | MB_ICONHAND);
        return;
    }
    CTheme theme;
    DWORD checksum = 0;
    // For an existing theme the question defaults to No, and a Yes overwrites the file at its
    // stored path. Either way the list stays as it is.
    if (found) {
        if (kz::MessageBox(QStringLiteral("Do you want to overwrite theme ") + name + QStringLiteral("?"),
                           QStringLiteral("Overwrite Theme"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            theme.WriteThemeFile(name, path, int(kUserThemeId), &checksum, CTheme::WriteAlways, 0);
        return;
    }
    // A new theme is written to the user theme folder as name plus extension, and the arrays and
    // list change only if the write succeeds.
    path = theme.GetUserThemeFolder() + QStringLiteral("/") + name + QLatin1String(CTheme::kExtension);
    if (!theme.WriteThemeFile(name, path, int(kUserThemeId), &checksum, CTheme::WriteAlways, 0))
        return;
    m_arrThemeIds.append(kUserThemeId);
    m_arrThemeNames.append(name);
    m_arrThemePaths.append(path);
    // Remembered because AddSorted inserts the name and moves entries.
    const QString shown = m_pThemeList->currentText();
    AddSorted(m_pThemeList, name);
    const int at = m_pThemeList->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The entry's data is the index of the array entries just appended.
    m_pThemeList->setItemData(at, int(m_arrThemeIds.size() - 1), kListData);
    // The new theme is not the current one: the selection stays where it was.
    m_pThemeList->setCurrentIndex(m_pThemeList->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Reloads the three parallel theme arrays and lists their names in sorted order, each entry
// holding its array index as data. The loop stops at the shortest array.
void CColorConfig::FillThemeList()
{
    CTheme theme;
    m_arrThemeNames.clear();
    m_arrThemePaths.clear();
    m_arrThemeIds.clear();
    theme.ListThemes(CTheme::ListBoth, m_arrThemeNames, m_arrThemePaths, m_arrThemeIds);
    m_pThemeList->clear();
    QString path;
    uint id = 0;
    const qsizetype n = std::min({m_arrThemeNames.size(), m_arrThemePaths.size(), m_arrThemeIds.size()});
    for (qsizetype i = 0; i < n; ++i) {
        AddSorted(m_pThemeList, m_arrThemeNames[i]);
        const int at = m_pThemeList->findText(m_arrThemeNames[i], Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_pThemeList->setItemData(at, int(i), kListData);
        // Keeps the current theme's path and id for the comparison below.
        if (m_arrThemeNames[i] == gApp.m_strCurrentTheme) {
            path = m_arrThemePaths[i];
            id = m_arrThemeIds[i];
        }
    }
    // Reselected after all insertions, which move the entries.
    m_pThemeList->setCurrentIndex(m_pThemeList->findText(gApp.m_strCurrentTheme, Qt::MatchExactly | Qt::MatchCaseSensitive));
    DWORD checksum = 0;
    // CompareOnly checks the current settings against the stored checksum. A false result, taken
    // as a mismatch, adds a "(Modified)" entry with data -1 and selects it.
    if (!theme.WriteThemeFile(gApp.m_strCurrentTheme, path, int(id), &checksum, CTheme::CompareOnly,
                              gApp.m_dwCurrentThemeChecksum)) {
        m_pThemeList->addItem(CTheme::WithModified(gApp.m_strCurrentTheme, "(Modified)"), -1);
        m_pThemeList->setCurrentIndex(m_pThemeList->count() - 1);
    }
    // The text shown now counts as the applied theme; OnApply loads a theme only when the
    // selection differs from it.
    m_strAppliedTheme = m_pThemeList->currentText();
}

// Applies the scheme part first and the theme part second.
bool CColorConfig::OnApply()
{
    m_bSchemeChanged = 0;
    m_bPageModified = FALSE;
    m_bApplied = TRUE;
    m_pColorScheme->SetSelectedOnly(true);
    if (m_pColorScheme->Modified()) {
        // The free market-watch numbers keep their records in the file.
        const std::vector<int> numbers = [] {
            std::vector<int> out;
            for (int n = 1; n <= colours::kMarketWatchNumbers; ++n) {
                bool used = false;
                for (int j = 0; j < gApp.GetTaskCount(WindowType::MarketWatch) && j < gApp.GetTaskLimit(WindowType::MarketWatch); ++j)
                    if (const auto* w = dynamic_cast<const IColourWindow*>(gApp.GetTaskInfo(WindowType::MarketWatch, j).pWnd))
                        used = used || w->ColourWatchNumber() == n;
                if (!used)
                    out.push_back(n);
            }
            return out;
        }();
        for (int n : numbers)
            m_pColorScheme->LoadScheme(WindowType::MarketWatch, n);
        m_pColorScheme->WriteScheme();
        // After the write and apply, the market-watch table is resized to the captured count (0
        // when none was captured) before the colours are recaptured.
        m_pColorScheme->ApplyToWindows();
        const auto& open = m_pColorScheme->OpenWindows();
        m_pColorScheme->Tables().marketWatch.resize(open.size() > WindowType::MarketWatch ? open[WindowType::MarketWatch].count : 0);
        SelectCurrentScheme();
        m_pColorScheme->CaptureFromWindows();
        m_bRefreshOnly = TRUE;
    }
    m_pColorScheme->SetModified(false);
    // The registry save runs even when the scheme did not change.
    m_pRegistry->SaveColorScheme(short(gApp.m_nCurrentMarket));

    // A theme loads only when the selected entry has array data and its text differs, ignoring
    // case, from the applied theme. Unthemed windows are closed first, the default theme is
    // written for the current market, and the selection becomes the applied theme.
    const int sel = m_pThemeList->currentIndex();
    const int at = sel >= 0 ? m_pThemeList->itemData(sel, kListData).toInt() : -1;
    if (sel >= 0 && at != -1) {
        if (QString::compare(m_pThemeList->currentText(), m_strAppliedTheme, Qt::CaseInsensitive) != 0 &&
            at < m_arrThemePaths.size()) {
            CTheme theme;
            theme.CloseUnthemedWindows();
            theme.LoadTheme(m_arrThemePaths[at], TRUE, -1, -1, nullptr, TRUE);
            m_pRegistry->WriteDefaultTheme(gApp.m_strCurrentTheme, short(gApp.m_nCurrentMarket));
            m_strAppliedTheme = m_pThemeList->currentText();
        }
        // Removes "(Modified)" entries (data -1) other than the selected one, walking backwards so
        // that removals do not shift indexes still to be visited.
        for (int i = m_pThemeList->count() - 1; i >= 0; --i)
            if (i != m_pThemeList->currentIndex() && m_pThemeList->itemData(i, kListData).toInt() == -1)
                m_pThemeList->removeItem(i);
    }
    OnOK();
    return true;
}

// Does nothing; OnApply calls it as its last step.
void CColorConfig::OnOK() {}

// Reverts only a scheme change that has not been applied. It maps the remembered display label
// back to a scheme name and reloads that scheme without keeping the name.
void CColorConfig::OnCancel()
{
    if (m_bApplied || m_bSchemeChanged != 1)
        return;
    gApp.m_strColorScheme = SchemeNameOf(m_strRevertScheme);
    m_pColorScheme->SetKeepName(false);
    m_pColorScheme->LoadScheme(-1, -1);
}

// Paints the colour button itself, and returning true stops the button's own painting.
bool CColorConfig::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pColour && event->type() == QEvent::Paint) {
        QPainter painter(m_pColour);
        OnDrawItem(painter, m_pColour->rect(), m_pColour->isDown());
        return true;
    }
    return CConfigPage::eventFilter(watched, event);
}

// Draws a highlight-coloured rounded frame, a face that is grey when pressed and cream otherwise,
// a divider at 35% of the width, a down arrow to its right, the swatch on the left and a dotted
// focus box. For a 76×28 button, r1 spans (2,2) to (73,25), 72×24, so the divider sits at x = 74 −
// 25.2 → 48.
void CColorConfig::OnDrawItem(QPainter& p, const QRect& r, bool pressed)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect r1 = r.adjusted(2, 2, -2, -2);
    const QRect r2 = r1.adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Highlight));
    p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 8.5, 8.5);
    p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0)));
    p.setBrush(pressed ? QColor(0xC0, 0xC0, 0xC0) : QColor(0xEC, 0xEB, 0xD7));
    p.drawRoundedRect(r2.adjusted(0, 0, -1, -1), 8.5, 8.5);
    const int w = r1.width();
    const int h = r1.height();
    const int x = int(r1.right() + 1 - 0.35 * w);
    p.setPen(QPen(Qt::black));
    p.drawLine(x, int(r1.top() + 0.2 * h), x, int(r1.bottom() + 1 - 0.2 * h));
    const int right = r1.right() + 1;
    const int bottom = r1.bottom() + 1;
    // For the 24-high r1, y0 = 2 + 24 / 2.3 → 12, so the arrow is (58,12), (64,12), (61,15) and
    // the swatch spans (11,8) to (46,20).
    const int y0 = int(r1.top() + h / 2.3);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(right - 16, y0), QPoint(right - 10, y0), QPoint(right - 13, bottom - 11)}));
    p.setBrush(ToQColor(m_crSwatch));
    p.drawRect(QRect(QPoint(r1.left() + 9, r1.top() + 6), QPoint(right - 28, bottom - 6)));
    if (hasFocus() || m_pColour->hasFocus()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(r2.left() + 3, r2.top() + 3), QPoint(r2.right() - 5, r2.bottom() - 3)));
    }
}
