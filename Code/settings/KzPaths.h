#pragma once
// Drives and folders. A drive letter held in the settings (a profile's "LogDrive", the
// "BackUPDrive" value, ...) names a root folder: each letter can be given its own folder,
// otherwise it is the user's home folder. The letter "A" means "no drive" wherever the
// settings use it ("DBRetentionDrive", "BackUPDrive") and never maps to a folder; neither does
// an empty or invalid drive text. Paths use '/' and one spelling per folder name.
#include "settings/KzSettingNames.h"

#include <QString>

namespace kz {

class Paths
{
public:
    // Canonical folder names below a drive root.
    static constexpr const char* kDataFolder = "KovaZoraData-DSK";
    static constexpr const char* kDbFolder = "KOVAZORADB-DSK";
    static constexpr const char* kBackupDbFolder = "KZORABackUpDB-DSK";
    static constexpr const char* kBackupFolder = "BACKUP";
    static constexpr const char* kInitialFolder = "INITIAL";
    static constexpr const char* kColourFolder = "Colour";
    static constexpr const char* kImagesFolder = "Images";
    static constexpr const char* kThemeFolder = "Theme";
    static constexpr const char* kMWBackupFolder = "MWBackup";

    // The settings key that holds one value per mapped letter; it lies outside the product's
    // own key so the product's tree stays as specified.
    static constexpr const char* kDriveMapKey = reg::kDriveMapKey;

    // The root folder of a drive text ("C", "c", "C:", "C:\\"), without a trailing '/';
    // empty for "A", an empty text or anything that does not start with a letter.
    static QString driveRoot(const QString& drive);
    static bool isNoDrive(const QString& drive);
    // Maps a letter to a folder (stored in the settings); an empty folder restores the default.
    static bool setDriveRoot(QChar letter, const QString& folder);

    // A user's folder (and the name of the user's database): "User" and the user id (User1234).
    static QString userFolderName(long long userId);
    // A user's own theme folder inside the theme folder: the user's folder name and the market
    // name without separator (User1234ZORA).
    static QString userThemeFolderName(long long userId, const QString& marketName);

    // a + '/' + b without doubling separators; an empty a gives an empty result so that a
    // path on no drive never turns into a path below '/'.
    static QString join(const QString& a, const QString& b);
};

} // namespace kz
