#pragma once
// CKPSliderDlg: sets the opacity of a window (the index graph) from 70% (180) to 100% (255) and
// reports each released position to that window with WM_KP_OPACITY.
#include "platform/KzWindowMessages.h"
#include "controls/ControlNotify.h"

#include <QDialog>

class QLabel;
class QSlider;


class CKPSliderDlg : public QDialog {
    Q_OBJECT
public:
    CKPSliderDlg(QWidget* notify, std::uint8_t opacity);
    int OnInitDialog();
    void OnSliderReleased();
    QSlider* Slider() const { return m_pSlider; }
    std::uint8_t Opacity() const { return m_nOpacity; }
    QString LowText() const { return m_strLow; }
    QString HighText() const { return m_strHigh; }
    int exec() override;

private:
    QSlider* m_pSlider;
    QWidget* m_pNotify;
    std::uint8_t m_nOpacity;
    QString m_strLow;
    QString m_strHigh;
    QLabel* m_pLow;
    QLabel* m_pHigh;
    bool m_bInit = false;
};
