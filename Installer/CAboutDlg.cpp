/*
 * Builds the installer's About box: a version line, a description line and a default OK button
 * that accepts the dialog.
 */
#include "Installer/CAboutDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace kzsetup {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Installer"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Installer Version 1.2.9"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Installs and removes the KOVAZORA terminal."), this), 1, 0);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    grid->addWidget(ok, 0, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace kzsetup
