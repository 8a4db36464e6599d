#pragma once
// The message-server thread handler: a hidden window of worker thread 3 (window type 27). The
// network windows route host messages to it; it drops the error replies that the message
// stores do not keep and hands every other message, in this thread, to the store of its
// market, which writes the message line and passes it on to the message server.
#include "hostmsg/CCMMessageTH.h"
#include "hostmsg/CZORAMessageTH.h"
#include "platform/KzWindow.h"
#include "core/WindowTypes.h"

class CMsgServerTH : public KzWindow {
public:
    static constexpr int kWindowType = WindowType::MsgServerTH;

    CMsgServerTH();
    ~CMsgServerTH() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // WM_DATA_BLOCK: lParam the data block (header in processor order), wParam low byte the
    // market, second byte the source (market for an interactive reply, market + 2 for a
    // broadcast), high word the length. 1 handed on or ignored, 0 dropped as an error reply.
    LRESULT OnHostMessage(WPARAM wParam, LPARAM lParam);
    // WM_THREAD_CLOSE_USER_DB (wParam market): frees the download's record locks when the
    // market's download is still running. 1, or 0 when a free failed.
    LRESULT OnCloseUserDb(WPARAM wParam);

    // The replies whose error form the store does not keep.
    static bool IsFilteredErrorReply(i16 code);

    CZORAMessageTH& GetZORAStore() { return m_ZORAMessageTH; }
    CCMMessageTH& GetCMStore() { return m_CMMessageTH; }

protected:
    // Hands one message to the store of its market (market 0 or 1 only).
    virtual void HandToStore(int market, int source, unsigned char* message, size_t length);

private:
    CZORAMessageTH m_ZORAMessageTH;
    CCMMessageTH m_CMMessageTH;
};

// Installs the creators of the message-server thread handler (type 27, worker 3) and the UI
// helper handler (type 61, worker 5) with the thread windows, and the message server's view
// class (type 19). The program calls it once at start-up.
void InstallMessageServerCreators();
