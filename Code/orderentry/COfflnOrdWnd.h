#pragma once
// The offline order sheet's window in worker thread 2, registered as window kind 26: the host's
// acknowledgements and delay-time replies, initial data from the order initiator and close
// requests arrive here, beside the interactive windows, and go on to the sheet's widgets in the
// GUI thread. The window only copies and forwards: it never waits, so worker 2 keeps serving
// the interactive windows.
#include "platform/KzWindow.h"

#include <QPointer>

#include <mutex>

class COfflnOrd;

class COfflnOrdWnd : public KzWindow {
public:
    COfflnOrdWnd();
    ~COfflnOrdWnd() override;

    // The sheet the window hands its messages to (GUI thread); null lets them go unread.
    void Attach(COfflnOrd* sheet);
    COfflnOrd* Sheet() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    mutable std::mutex m_Mutex;
    QPointer<COfflnOrd> m_pSheet;
};
