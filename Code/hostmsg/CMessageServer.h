#pragma once
// The message server: a hidden view of the GUI thread (window type 19). It owns the two
// markets' host message classes and the on-line filter pair, shows what the thread-side message
// stores hand back to it, and starts each market's message-area download after its logon: it
// asks the host for every message of the day that the local database does not hold yet.
#include "shell/CMDIChildView.h"
#include "platform/KzTypes.h"
#include "core/WindowTypes.h"

#include <array>
#include <functional>

class CMessage;
class COnLineFilter;

class CMessageServer : public CMDIChildView {
public:
    static constexpr int kWindowType = WindowType::MessageServer;
    static constexpr int kRequestLength = 46;
    static constexpr i16 kDownloadRequestCode = 7000;

    // Makes the market's message class; without one the capital-market and lending-market
    // classes. Tests hand fakes in.
    using MessageClassFactory = std::function<CMessage*(int market, COnLineFilter** filters)>;
    explicit CMessageServer(const MessageClassFactory& makeClass = {});
    ~CMessageServer() override;

    // WM_OPEN_TASK: starts the download of the market that last completed its logon.
    BOOL InitTask(int mode, LPARAM param) override;
    void GetDefaultPlacement() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // WM_DATA_BLOCK: wParam a heap block {u32 market, message-line record} (696 bytes, new[]'d
    // by the sender), lParam the data block with the host message. Frees both; returns 0.
    LRESULT OnHostMessage(WPARAM wParam, LPARAM lParam);
    // WM_MESSAGE_LINE: a status text in a data block (wParam low byte market, second byte flag,
    // high word text length). Frees the block.
    LRESULT OnStatusText(WPARAM wParam, LPARAM lParam);

    // Builds and posts one download request for a stream of a market. `sequence` holds the
    // eight sequence bytes as the local database gave them (see BuildDownloadRequest).
    BOOL RequestMessageDownload(u64 sequence, int stream, int market);

    // Fills a 46-byte download request. A non-zero `sequence` is sent byte-reversed, except
    // for the capital market without streams, whose value (the internal-sequence record) is
    // already in wire order; a zero sequence sends `areaStart` byte-reversed. With streams,
    // byte 6 carries the first digit of the stream number.
    static void BuildDownloadRequest(unsigned char* request, u64 sequence, int stream, int market,
                                     bool multiStream, u64 areaStart);

    // The market's message class (the thread-side stores take theirs from here).
    CMessage* GetMessageProcessor(int market) const;
    COnLineFilter* GetOnLineFilter(int index) const;
    // Bit 0 (capital market) or bit 1 (lending market): that market's store was emptied in
    // this run because it was older than the host's message area.
    u32 IsMsgInfoReset() const { return m_bMsgInfoReset; }


    // The first registered message server, or null.
    static CMessageServer* GetFirst();

private:
    COnLineFilter* m_pOnLineFilter[2] = {};
    CMessage* m_pMessage[2] = {};
    u32 m_bMsgInfoReset = 0;
};

// Registers the message server's view class for window type 19.
void RegisterMessageServerView();
// Lets the message classes reach the message windows and the on-line filter (their library
// does not link the message windows' one).
void InstallMessageWindowHooks();
