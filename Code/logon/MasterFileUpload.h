#pragma once
// The master-file upload as the logon window's Upload button runs it: the three master files of
// the active connection profile's log drive into the common database, shown in the dialog.
#include <QString>
#include <cstdint>

class CUploadUI;

namespace MasterFileUpload {

// Runs one upload with `dialog`. fileFound: the logon window's four file-found flags, written by
// the run. Returns the text the logon window's status line shows afterwards (empty: none).
QString Run(CUploadUI& dialog, uint32_t (&fileFound)[4]);

} // namespace MasterFileUpload
