#pragma once
// The "Upload Process" dialog of the master-file upload: three check boxes and lines for the
// three master files, a progress bar and a status text. The logon window owns one for its life.
#include <QDialog>

class CUploadUI : public QDialog
{
public:
    explicit CUploadUI(QWidget* parent = nullptr);
    ~CUploadUI() override;
};
