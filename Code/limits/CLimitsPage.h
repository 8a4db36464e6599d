#pragma once
// What the limits pages share: a widget that is also a message target, registered under its
// window type while it exists so that the routed replies reach it, with its controls found by
// their dialog ids and a status line.
#include "platform/KzWindow.h"

#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>

class QAbstractButton;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;

class CLimitsPage : public QWidget, public KzWindow
{
    Q_OBJECT
public:
    ~CLimitsPage() override;

    QWidget* Item(int id) const;
    QString Text(int id) const;
    void SetText(int id, const QString& text);
    void Enable(int id, bool enable);
    bool IsEnabled(int id) const;
    void Show(int id, bool show);
    void Check(int id, bool checked);
    bool IsChecked(int id) const;
    QString Status() const;
    int WindowType() const { return m_nWindowType; }
    // The market of the reply being handled (the low byte of its wParam).
    int ReplyMarket() const { return m_nReplyMarket; }

    // Runs a button's handler as a click would.
    void Click(int id);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    CLimitsPage(int windowType, const QString& caption, QWidget* parent);

    void Register();
    void Unregister();
    // The status line shows its text and hands the focus to the query button.
    void SetStatus(const QString& text);

    // Controls, placed in a grid row by row.
    QLabel* AddLabel(int id, const QString& text, int row, int column);
    QLineEdit* AddEdit(int id, int row, int column, bool readOnly = false);
    QAbstractButton* AddButton(int id, const QString& text, int row, int column);
    QAbstractButton* AddCheck(int id, const QString& text, int row, int column);
    QAbstractButton* AddRadio(int id, const QString& text, int row, int column);
    QComboBox* AddCombo(int id, int row, int column);
    // The edit keeps to digits and one point with bounded parts as the user types.
    void FilterDecimal(int id, int maxIntegerDigits, int maxDecimalDigits);

    virtual void OnCommand(int id) = 0;
    virtual void OnHostReply(const uint8_t* message, std::size_t length) = 0;
    virtual void OnLimitsTimer() {}
    virtual void OnTimer(UINT_PTR) {}
    virtual void OnInvitation() {}

    int m_nQueryButton = 0;
    QLabel* m_pStatus = nullptr;
    QGridLayout* m_pGrid = nullptr;

private:
    template <class T>
    T* Place(T* widget, int id, int row, int column);

    int m_nWindowType;
    int m_nReplyMarket = -1;
    bool m_bRegistered = false;
};
