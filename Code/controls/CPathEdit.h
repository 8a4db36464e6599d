#pragma once
// A field holding a folder or file path, typed or filled by a browse button. It shows the path
// from its beginning (the drive and first folders say where the files go), and while the user is
// not typing in it a path wider than the field ends in "…", so a cut path never passes for a
// whole one; the whole path is its tool tip.
#include <QLineEdit>

class CPathEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CPathEdit(QWidget* parent = nullptr);

    // The text as the field draws it now: the path itself while the field has the keyboard or
    // when it fits, else the path's beginning and "…".
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // Where the field draws its text (its contents less the edit's margins).
    QRect TextRect() const;
};
