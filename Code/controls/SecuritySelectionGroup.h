#pragma once
// The security-selection control group shared by many dialogs: book type (1034), instrument
// type (1047), symbol (1040), series (1041), expiry date (1042), strike price (1043), option type
// (1044) and a further text field (1127). Derived dialogs create their controls with these ids as
// object names and place the two typed fields that the base owns (symbol and expiry).
#include "controls/CGEdit.h"

class QComboBox;

namespace kz::controls {

class SecuritySelectionGroup {
public:
    SecuritySelectionGroup(QWidget* host, bool propertyPage);
    ~SecuritySelectionGroup();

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
