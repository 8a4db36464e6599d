#pragma once
// A page of a property sheet: the sheet asks each page it has shown to apply when OK is pressed,
// in page order, and keeps itself open while a page refuses.
#include <QWidget>

class CConfigPage : public QWidget
{
    Q_OBJECT
public:
    explicit CConfigPage(const QString& caption, QWidget* parent = nullptr);

    const QString& Caption() const { return m_strCaption; }
    // Called once, the first time the sheet shows the page.
    virtual void OnInitDialog() {}
    // The page becomes the sheet's current page.
    virtual void OnSetActive() {}
    // OK or Apply: false keeps the sheet open. The default saves through OnOK.
    virtual bool OnApply();
    virtual void OnOK() {}
    virtual void OnCancel() {}
    // Another page of the sheet asks its siblings; true stops the question at this page.
    virtual bool OnQuerySiblings(int wParam, int lParam);
    // Whether the page could save now: the sheet's Apply button follows only such pages.
    virtual bool CanApply() const { return true; }

    // Asks every page of the sheet this page is on, in page order; 0 when none answered.
    int QuerySiblings(int wParam, int lParam);

    // The Apply button of the sheet follows the pages' modified state.
    void SetModified(bool modified);
    bool IsModified() const { return m_bModified; }
    bool Initialised() const { return m_bInitialised; }
    void MarkInitialised() { m_bInitialised = true; }

signals:
    void ModifiedChanged();

private:
    QString m_strCaption;
    bool m_bModified = false;
    bool m_bInitialised = false;
};
