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
    // The window services, installed before anything else and gone after everything else.
    std::vector<std::unique_ptr<ServiceGroup>> m_Services;
    std::unique_ptr<CRDMDB> m_pDatabase;
    std::unique_ptr<CKOVAPLUSApp> m_pApp;
    bool m_bFinished = false;
};

} // namespace kz::app
