#pragma once
// The security-selection control group shared by many dialogs: book type (1034), instrument
// type (1047), symbol (1040), series (1041), expiry date (1042), strike price (1043), option type
// (1044) and a further text field (1127). Derived dialogs create their controls with these ids as
// object names and place the two typed fields that the base owns (symbol and expiry).
#include "CGEdit.h"

#include <QDialog>

class QComboBox;

namespace kz::controls {

class CSecuritySelectionGroup {
public:
    CSecuritySelectionGroup(QWidget* host, bool propertyPage);
    ~CSecuritySelectionGroup();

    CGEdit m_SymbolEdit{0, 0, -1};
    CGEdit m_ExpiryEdit{4, 0, -1};
    std::uint16_t m_nListFlags = 0;

    void DoDataExchange();
    short GetInstrumentType() const;
    void ResetSecurityFields();
    void FillBookTypes(int options, int bits);
    void FillInstrumentTypes(int flags, int keep);
    void FillOptionTypes(int flags, int keep);
    void SetFieldLimits();
    void OnBookTypeChange();
    void OnInstrumentTypeChange();
    void OnExpiryUpdate();
    void OnStrikeUpdate();

    QWidget* Item(int id) const;
    QComboBox* Combo(int id) const;
    QLineEdit* Edit(int id) const;

private:
    QWidget* m_pHost;
    bool m_bPage;
    bool m_bInCheck = false;
    bool m_bConnected = false;
};

} // namespace kz::controls

class CDialogTemplate : public QDialog {
    Q_OBJECT
public:
    CDialogTemplate(int dialogId, QWidget* parent);
    ~CDialogTemplate() override;

    // Attaches the base's fields and the change handlers; derived dialogs call it once their
    // controls exist (the dialog's data exchange).
    virtual void DoDataExchange();
    short GetInstrumentType() const { return m_Group.GetInstrumentType(); }
    void ResetSecurityFields() { m_Group.ResetSecurityFields(); }
    void FillBookTypes(int options, int bits) { m_Group.FillBookTypes(options, bits); }
    void FillInstrumentTypes(int flags, int keep) { m_Group.FillInstrumentTypes(flags, keep); }
    void FillOptionTypes(int flags, int keep) { m_Group.FillOptionTypes(flags, keep); }
    void SetFieldLimits() { m_Group.SetFieldLimits(); }
    void OnBookTypeChange() { m_Group.OnBookTypeChange(); }
    void OnInstrumentTypeChange() { m_Group.OnInstrumentTypeChange(); }
    int DialogId() const { return m_nDialogId; }

    CGEdit& m_SymbolEdit;
    CGEdit& m_ExpiryEdit;
    std::uint16_t ListFlags() const { return m_Group.m_nListFlags; }

protected:
    kz::controls::CSecuritySelectionGroup m_Group;
    int m_nDialogId;
};

class CPropPageTemplate : public QWidget {
    Q_OBJECT
public:
    CPropPageTemplate(int pageId, int captionId, QWidget* parent = nullptr);
    ~CPropPageTemplate() override;

    virtual void DoDataExchange();
    short GetInstrumentType() const { return m_Group.GetInstrumentType(); }
    void ResetSecurityFields() { m_Group.ResetSecurityFields(); }
    void FillBookTypes(int flags) { m_Group.FillBookTypes(flags, 0); }
    void FillInstrumentTypes(int flags) { m_Group.FillInstrumentTypes(flags, 0); }
    void FillOptionTypes(int flags) { m_Group.FillOptionTypes(flags, 0); }
    void SetFieldLimits() { m_Group.SetFieldLimits(); }
    void OnInstrumentTypeChange() { m_Group.OnInstrumentTypeChange(); }

    CGEdit& m_SymbolEdit;
    CGEdit& m_ExpiryEdit;

protected:
    kz::controls::CSecuritySelectionGroup m_Group;
    int m_nPageId;
    int m_nCaptionId;
};
