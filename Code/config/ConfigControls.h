#pragma once
// What the configuration pages share: how their controls are made and filled, and the texts
// both pages show after saving.
#include <QString>

class QComboBox;
class QWidget;

namespace configui {

inline constexpr const char* kSettingsSaved = "Settings Saved.\nPlease Restart the Application";
inline constexpr const char* kInvalidData = "Invalid Data";

bool AnyMarketLoggedOn();
// A combo box named by its control id; drop-down lists are not editable.
QComboBox* MakeList(QWidget* parent, const char* id, bool editable);
// Inserts in sorted place, as the pages' lists sort their entries.
void AddSorted(QComboBox* box, const QString& text);

} // namespace configui
