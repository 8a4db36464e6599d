#pragma once
// A dialog that carries the security-selection control group.
#include "controls/SecuritySelectionGroup.h"

#include <QDialog>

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
    kz::controls::SecuritySelectionGroup m_Group;
    int m_nDialogId;
};
