#pragma once
// The terminal as one object: it wires every subsystem, owns the database object and the
// application object, and starts and ends them in the order the program needs. The entry point
// runs one; the story tests run the very same object against the test host.
#include <memory>
#include <vector>

class CKOVAPLUSApp;
class CRDMDB;

namespace kz::app {

class ServiceGroup;
class SignalExit;

class Terminal {
public:
    // Needs the QApplication. Wires the subsystems and makes the database object current.
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // The application's start: false when the program must end (second instance, first start).
    bool Start();
    // The application's exit: the frame goes (joining every worker) and the database object is
    // no longer current. Runs once; the destructor runs it when nobody did.
    int Finish();

    CKOVAPLUSApp& App() { return *m_pApp; }

private:
    // SIGTERM or SIGHUP: the program ends as the sign-off bar's log-off and Exit end it, without a
    // question (nobody is there to answer one): the boxes and dialogs in front are refused as
    // Esc refuses them, every market logged on is logged off and the frame closes.
    void EndOnSignal(int signal);
    void RefuseModalsThenEnd(int round);

    // The window services, installed before anything else and gone after everything else.
    std::vector<std::unique_ptr<ServiceGroup>> m_Services;
    std::unique_ptr<CRDMDB> m_pDatabase;
    std::unique_ptr<CKOVAPLUSApp> m_pApp;
    std::unique_ptr<SignalExit> m_pSignals;
    bool m_bFinished = false;
    bool m_bEnding = false;
};

} // namespace kz::app
