#include "CUploadUI.h"

CUploadUI::CUploadUI(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Upload Process"));
}

CUploadUI::~CUploadUI() = default;
