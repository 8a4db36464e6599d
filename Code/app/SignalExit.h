#pragma once
// SIGTERM and SIGHUP (a desktop session ending, a shutdown, the terminal window of a start from
// the command line closing) as requests to end the program. The handlers only write the signal's
// number into a pipe of their own (nothing else is safe inside a handler); the pipe's reader, a
// socket notifier of the thread that makes this object, hands the signal to `onSignal` from that
// thread's event loop. The handlers the process had before are put back when the object goes.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace kz::app {

class SignalExit : public QObject {
public:
    explicit SignalExit(std::function<void(int signal)> onSignal);
    ~SignalExit() override;
    SignalExit(const SignalExit&) = delete;
    SignalExit& operator=(const SignalExit&) = delete;

    // False when the pipe or a handler could not be set up (the signals then end the program at
    // once, as they did).
    bool Installed() const { return m_bInstalled; }

private:
    void Read();

    std::function<void(int)> m_OnSignal;
    int m_Pipe[2] = {-1, -1};
    QSocketNotifier* m_pNotifier = nullptr;
    bool m_bInstalled = false;
};

} // namespace kz::app
