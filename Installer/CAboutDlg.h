#pragma once
// The About box of the Installer.
#include <QDialog>

namespace kzsetup {

class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace kzsetup
