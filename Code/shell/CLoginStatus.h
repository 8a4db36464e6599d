#pragma once
// The modeless "Logon in Progress .." box with its progress bar that the main frame shows while
// it opens the windows of a market that has just logged on. It has no behaviour of its own: the
// frame writes its text and moves its bar.
#include "platform/KzWindow.h"

#include <QDialog>

class QLabel;
class QProgressBar;

class CLoginStatus : public QDialog, public KzWindow {
public:
    static constexpr int IDD = 206;
    static constexpr int kProgressId = 1086;
    static constexpr int kTextId = 1149;

    CLoginStatus();
    ~CLoginStatus() override;

    // The dialog's item text (only the text item exists) and the progress bar's range and position.
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void SetRange(int low, int high);
    void SetPos(int position);
    int GetPos() const;
    QProgressBar* ProgressBar() const { return m_pProgress; }

private:
    QLabel* m_pText = nullptr;
    QProgressBar* m_pProgress = nullptr;
};
