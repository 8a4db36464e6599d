#pragma once
// "Appearance Settings", the third page of the System Configuration sheet: the user picks a
// theme, a colour scheme, and one colour of one open window; Apply writes the scheme file,
// repaints the windows whose colours changed, stores "ColorScheme" and loads a newly chosen
// theme into "DefaultTheme". Cancel takes back a scheme chosen but not applied.
// Windows open the sheet on this page from their context menus, naming themselves in the
// session's m_nColorPageType and m_nColorPageIndex.
#include "config/CConfigPage.h"
#include "core/ColourRecords.h"
#include "platform/KzServices.h"
#include "platform/KzTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CAppRegistry;
class CColorScheme;
class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class QRect;

namespace kz {
// The page's own questions: a colour and the name of a theme to save. Each answers false when
// the user cancelled. Nothing installed: the real dialogs (a test installs scripted answers).
// The scheme file's name is asked through the file dialogs (shell/WindowServices.h).
class ConfigDialogs {
public:
    virtual ~ConfigDialogs() = default;
    virtual bool ChooseColour(COLORREF initial, COLORREF& chosen) = 0;
    virtual bool AskThemeName(QString& name) = 0;
};
} // namespace kz

class CColorConfig : public CConfigPage
{
    Q_OBJECT
public:
    enum { IDD = 143 };
    enum ItemId {
        IDC_THEME_LIST = 1053,
        IDC_SAVE_THEME = 1034,
        IDC_SCHEME_LIST = 1054,
        IDC_SAVE_SCHEME = 1080,
        IDC_WINDOW_LIST = 1049,
        IDC_ITEM_LIST = 1047,
        IDC_COLOUR = 1050,
    };
    // The scheme list shows at most this many scheme files.
    static constexpr int kMaxSchemes = 30;
    // Themes with these ids are the program's own and cannot be overwritten from the page.
    static constexpr uint kLastProtectedThemeId = 1000;
    static constexpr uint kUserThemeId = 1001;
    static constexpr const char* kLoadFailed =
        "Reading the Requested Color Scheme File was not successful!! Reverting Back To The Old Choice ";
    static constexpr const char* kCopyFailed = "System Couldnot save the Color Scheme!";

    explicit CColorConfig(QWidget* parent = nullptr);
    ~CColorConfig() override;

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnApply() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnQuerySiblings(int wParam, int lParam) override;

    // Control handlers (the controls call them on user choices; tests may call them directly).
    void OnSelchangeWindowList();
    void OnSelchangeItemList();
    void OnSelchangeSchemeList();
    void OnChooseColour();
    void OnSaveSchemeAs();
    void OnSaveThemeAs();
    // Any command from a control: the first after activation does not mark the page modified.
    void OnCommand();

    QComboBox* ThemeList() const { return m_pThemeList; }
    QComboBox* SchemeList() const { return m_pSchemeList; }
    QComboBox* WindowList() const { return m_pWindowList; }
    QComboBox* ItemList() const { return m_pItemList; }
    QPushButton* ColourButton() const { return m_pColour; }
    QPushButton* SaveThemeButton() const { return m_pSaveTheme; }
    QPushButton* SaveSchemeButton() const { return m_pSaveScheme; }
    CColorScheme* Scheme() const { return m_pColorScheme.get(); }
    COLORREF Swatch() const { return m_crSwatch; }

    QString m_strAppliedTheme;
    u16 m_bSchemeChanged = 0;
    BOOL m_bJustActivated = FALSE;
    BOOL m_bPageModified = FALSE;
    int m_nKind = 0;
    int m_nWindowSel = 0;
    int m_nItem = 0;
    BOOL m_bApplied = FALSE;
    int m_nWindowIndex = 0;
    COLORREF m_crSwatch = 0;
    BOOL m_bOpenColourDialog = FALSE;
    BOOL m_bRefreshOnly = FALSE;
    QString m_strRevertScheme;
    int m_nSchemeSel = -1;
    QStringList m_arrThemeNames;
    QStringList m_arrThemePaths;
    QList<uint> m_arrThemeIds;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillWindowList();
    void FillItemList(int kind);
    void FillSchemeList();
    void FillThemeList();
    void RefreshSwatch();
    // Selects the entry of the current scheme; returns its position, -1 when none.
    int SelectCurrentScheme();
    // The item handler of every kind with colours; does nothing for a kind without them.
    void SelectItemColour(int kind);
    void PickColour(COLORREF* field, COLORREF* swatch, int kind);
    void OnDrawItem(QPainter& painter, const QRect& rect, bool pressed);
    void EnableWindowControls(bool enable);
    // The scheme name behind a scheme-list text ("My Color Scheme" is the user's own scheme).
    static QString SchemeNameOf(const QString& listText);

    std::unique_ptr<CColorScheme> m_pColorScheme;
    std::unique_ptr<CAppRegistry> m_pRegistry;
    QComboBox* m_pThemeList = nullptr;
    QPushButton* m_pSaveTheme = nullptr;
    QComboBox* m_pSchemeList = nullptr;
    QPushButton* m_pSaveScheme = nullptr;
    QComboBox* m_pWindowList = nullptr;
    QComboBox* m_pItemList = nullptr;
    QPushButton* m_pColour = nullptr;
    QLabel* m_pPreview = nullptr;
};
