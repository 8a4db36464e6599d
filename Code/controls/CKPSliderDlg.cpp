/*
 * A dialog whose slider runs from 180 to 255 and reports the chosen opacity to the notify window
 * each time the user lets go of the thumb.
 */
#include "controls/CKPSliderDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace kz::controls;

// Opacities under 180 are raised to 180, so the starting value always lies inside the slider's
// range.
CKPSliderDlg::CKPSliderDlg(QWidget* notify, std::uint8_t opacity)
    : QDialog(notify)
    , m_pNotify(notify)
    , m_nOpacity(opacity < 180 ? 180 : opacity)
{
    setObjectName("202");
    m_pSlider = new QSlider(Qt::Horizontal, this);
    m_pSlider->setObjectName("1120");
    m_pLow = new QLabel(this);
    m_pLow->setObjectName("1121");
    m_pHigh = new QLabel(this);
    m_pHigh->setObjectName("1122");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    auto* row = new QHBoxLayout;
    row->addWidget(m_pLow);
    row->addWidget(m_pSlider, 1);
    row->addWidget(m_pHigh);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(row);
    lay->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pSlider, &QSlider::sliderReleased, this, &CKPSliderDlg::OnSliderReleased);
    OnInitDialog();
}

int CKPSliderDlg::OnInitDialog()
{
    // The range ends match the 70% and 100% labels set below.
    m_pSlider->setRange(180, 255);
    m_pSlider->setValue(m_nOpacity);
    m_strLow = "70%";
    m_strHigh = "100%";
    m_pLow->setText(m_strLow);
    m_pHigh->setText(m_strHigh);
    m_bInit = true;
    return 1;
}

int CKPSliderDlg::exec()
{
    return QDialog::exec();
}

void CKPSliderDlg::OnSliderReleased()
{
    // The value is sent at once as wParam. Positions passed while the thumb is still held are not
    // reported.
    SendOwnerMessage(m_pNotify, WM_KP_OPACITY, WPARAM(m_pSlider->value()), 0);
}
