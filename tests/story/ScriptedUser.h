#pragma once
#include <map>
#include <functional>
// A scripted user for story tests: answers every message box as it appears (by its text, after
// a person's reading time, with a click on the chosen button), types into whatever has the
// keyboard focus with real key events, and waits for what the screen shows. It runs inside the
// real program's event loop and inside every modal loop the program opens, so a box that a
// handler shows while replies keep arriving behaves exactly as it does for a person.
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QMenu;
class QWidget;

class QDialog;

namespace story {

class ScriptedUser : public QObject {
public:
    // The answer to boxes whose text contains `text`: the button "OK", "Yes", "No" or "Cancel".
    struct Rule {
        QString text;
        QString button;
    };
    // A box as the user met it.
    struct Box {
        QString text;
        QString caption;
        QString answer;    // the button clicked; empty when no rule named the box
        int stacked = 0;   // boxes open at once when it appeared, itself included
    };

    explicit ScriptedUser(std::vector<Rule> rules, int readingMs = 400);
    ~ScriptedUser() override;

    // The answer for boxes that no rule names (they are also listed as unexpected).
    void SetDefaultButton(const QString& button) { m_strDefault = button; }
    // What the person does in a modal dialog of this title once it is read (other dialogs are
    // closed with Esc).
    void AddDialogHandler(const QString& title, std::function<void(QDialog*)> act) { m_DialogActs[title] = std::move(act); }
    void AddRule(const Rule& rule) { m_Rules.push_back(rule); }
    // Called with every box and modal dialog once it has been read, just before it is answered
    // (a look at what it shows while it is still up).
    void SetBeforeAnswer(std::function<void(QWidget*)> look) { m_BeforeAnswer = std::move(look); }
    // How long the user reads a box before answering it.
    void SetReadingMs(int ms) { m_nReadingMs = ms; }

    // Keys, to the window that has the keyboard focus, as a person types them.
    void Type(const QString& text);
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Serves events until `done` holds; false when `timeoutMs` ran out first.
    static bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
    // Serves events until what was posted before the call, and what that posted in turn, a few
    // times over, has run: the state to wait for where a step must change nothing. False when
    // the program was too busy to get there within `timeoutMs` a round.
    static bool RunPosted(int rounds = 3, int timeoutMs = 60000);
    // As a click into `widget`: its window comes forward and the widget takes the keyboard, each
    // in an event of its own; waits until the keyboard is in it (or in a child it hands it to).
    // False when it never got there.
    static bool FocusOn(QWidget* widget, int timeoutMs);
    // Presses `key` and waits until the keyboard has moved away from where it was (Tab, Enter
    // in a form, Esc in a strip); false when it stayed.
    bool PressAndLeave(int key, int timeoutMs, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    const std::vector<Box>& Boxes() const { return m_Boxes; }
    std::vector<QString> Unexpected() const;
    int MostStacked() const { return m_nMostStacked; }
    int CountBoxes(const QString& text) const;
    // The box texts met so far, one a line (for failure messages).
    QString Transcript() const;

private:
    void Look();
    void Answer(QWidget* box);

    std::vector<Rule> m_Rules;
    std::map<QString, std::function<void(QDialog*)>> m_DialogActs;
    std::function<void(QWidget*)> m_BeforeAnswer;
    int m_nReadingMs;
    QString m_strDefault = QStringLiteral("OK");
    QTimer m_Timer;
    std::vector<Box> m_Boxes;
    std::vector<std::pair<QWidget*, qint64>> m_Open;   // boxes on the screen, since when
    int m_nMostStacked = 0;
};

// A person reading a popup menu before choosing from it: once a menu shows (in whatever loop
// the program runs it), `pick` gets it, once. Nothing of it outlives the scope it is made in.
class MenuPick : public QObject {
public:
    explicit MenuPick(std::function<void(QMenu*)> pick);
    ~MenuPick() override;
    // The menu has been shown and handed to `pick`.
    bool Done() const { return m_bDone; }

private:
    std::function<void(QMenu*)> m_Pick;
    QTimer m_Timer;
    bool m_bDone = false;
};

} // namespace story
