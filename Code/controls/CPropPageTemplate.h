/*
 * Each inline method of the page forwards to m_Group, and the three Fill methods always pass 0 as
 * the group's second argument. m_SymbolEdit and m_ExpiryEdit are references to the group's own
 * edits, so they name the same controls.
 */
#pragma once
// A property page that carries the security-selection control group.
#include "controls/SecuritySelectionGroup.h"

#include <QWidget>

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
    kz::controls::SecuritySelectionGroup m_Group;
    int m_nPageId;
    int m_nCaptionId;
};
