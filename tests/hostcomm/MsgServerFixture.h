#pragma once
// Stand-ins around the message server and its thread handlers: a recording database, an
// interactive window that keeps the requests it is handed, message windows that record what
// they show, and message classes that record what the server passes on.
#include "session/CAppSession.h"
#include "hostmsg/CMessage.h"
#include "hostmsg/CMessageServer.h"
#include "localdb/CRDMDB.h"
#include "session/CUtilBlocks.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "platform/KzWindow.h"
#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "hostmsg/IMessageWindow.h"
#include "support/RecordingWindow.h"

#include <functional>

#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <string>
#include <vector>

// The sequence reads answer what the test sets; calls are counted.
class MsgServerDB : public CRDMDB {
public:
    struct Answer {
        int16_t result = -2; // -2: none stored
        ldb_seq_no seq{0xFFFFFFFFu, 0xFFFFFFFFu};
    };
    Answer forDownload[2];
    Answer internal;
    Answer perStream[2];
    int resets[2] = {};
    int16_t freeResult = 0;
    std::vector<std::pair<int, int>> frees; // {record type, db}

    int16_t GetLastSeqNoForDwnloadReq(ldb_seq_no* out, int16_t db) override
    {
        *out = forDownload[db].seq;
        return forDownload[db].result;
    }
    int16_t GetLastIntSeqNo(ldb_seq_no* out, int16_t) override
    {
        *out = internal.seq;
        return internal.result;
    }
    int16_t GetLastSeqNo(ldb_seq_no* out, int16_t stream, int16_t db) override
    {
        (void)stream;
        *out = perStream[db].seq;
        return perStream[db].result;
    }
    int16_t InitializeMessageInfo(int16_t db) override
    {
        ++resets[db];
        return 0;
    }
    int16_t LDBRecFree(int recordType, int16_t db) override
    {
        frees.emplace_back(recordType, db);
        return freeResult;
    }
};

// Keeps each block it is handed, as bytes; other messages go on as to any window.
class RecordingWindow : public kztest::RecordingWindow {
public:
    using kztest::RecordingWindow::RecordingWindow;

protected:
    bool Records(UINT message) const override { return CarriesBlock(message); }
};

class FakeMessageWindow : public KzWindow, public IMessageWindow {
public:
    FakeMessageWindow() { CreateEndpoint(QStringLiteral("message window")); }
    ~FakeMessageWindow() override { DestroyWindow(); }
    void RefreshMessageLines(BOOL) override { ++refreshes; }
    MESSAGE_WINDOW_RING& GetRing() override { return ring; }
    void ClearMessageLines() override
    {
        if (onClear)
            onClear();
        if (!gApp.m_bMsgDownloadInProgress.load())
            rows.clear();
    }
    void ShowCentredText(const QString& text, int market) override
    {
        if (rows.empty())
            rows.push_back({});
        rows[0] = {text, market, true};
    }
    QColor GetLineColour(int market) const override { return market == 0 ? Qt::blue : Qt::darkGreen; }
    void SetLineColour(int, const QColor&) override {}
    void RepaintLines() override {}
    int GetRowCount() const override { return int(rows.size()); }
    QString GetRowText(int row) const override { return rows.at(size_t(row)).text; }
    QColor GetRowColour(int row) const override { return GetLineColour(rows.at(size_t(row)).market); }
    bool IsRowCentred(int row) const override { return rows.at(size_t(row)).centred; }
    KzWindow* GetWindow() override { return this; }

    struct Row {
        QString text;
        int market = -1;
        bool centred = false;
    };
    std::vector<Row> rows;
    MESSAGE_WINDOW_RING ring;
    int refreshes = 0;
    std::function<void()> onClear;
};

#define KZ_FAKE_HANDLER(name) \
    void name(unsigned char*, size_t, MESSAGE_RECORD*, u16*) override {}

// A message class that records what the server hands it.
class FakeMessageClass : public CMessage {
public:
    explicit FakeMessageClass(int market) { m_nMarket = u32(market); }
    struct Processed {
        std::vector<uint8_t> message;
        u32 market;
        std::string firstLine;
    };
    struct Status {
        std::string text;
        u16 source;
        int length;
        i32 streamCount;
    };
    std::vector<Processed> processed;
    std::vector<Status> statuses;

    void ProcessMessage(const unsigned char* message, size_t length, MESSAGE_SERVER_BLOCK* block) override
    {
        processed.push_back({std::vector<uint8_t>(message, message + length), block->market,
                             std::string(block->record.lines[0])});
    }
    void ProcessStatusText(const char* text, u16 source, int length) override
    {
        statuses.push_back({std::string(text, size_t(length)), source, length, GetStreamCount()});
    }
    void ProcessMessageList(u16*, MESSAGE_RECORD*, const unsigned char*) override {}
    void ProcessMessageRecord(u16*, MESSAGE_RECORD*, u32, int) override {}
    void OnCode2012Line(unsigned char*, size_t) override {}
    KZ_MESSAGE_HANDLERS(KZ_FAKE_HANDLER)
};

// A clean session with the recording database, both interactive windows and both message
// windows registered, and the server's message classes replaced by recording ones.
class MsgServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gApp.ResetForTest();
        m_pOldDb = GetKovaPlusDB();
        SetKovaPlusDB(&db);
        gApp.m_pDB = &db;
        for (int m = 0; m < 2; ++m) {
            gApp.SetNetworkWindow(m, &interactive[m]);
            gApp.m_MarketSession[m].m_bDownloadDone = 1;
        }
        gApp.RegisterWindow(WindowType::MessageWindow, &windows[0]);
        gApp.RegisterWindow(WindowType::MessageWindow, &windows[1]);
        gApp.m_bMsgDownloadInProgress = 0;
        baselineBlocks = kz::LiveBlockCount();
    }
    void TearDown() override
    {
        // Requests still on their way reach the recording windows, which free them, before the
        // windows go: none is left in the queue for the next test to count or receive.
        kz::PumpMessages();
        EXPECT_EQ(kz::LiveBlockCount(), baselineBlocks) << "every block handed over is freed";
        SetKovaPlusDB(m_pOldDb);
        gApp.m_pDB = m_pOldDb;
        gApp.ResetForTest();
    }

    // A server whose message classes are FakeMessageClass.
    static CMessageServer::MessageClassFactory FakeClasses()
    {
        return [](int market, COnLineFilter**) { return static_cast<CMessage*>(new FakeMessageClass(market)); };
    }

    FakeMessageClass* Class(CMessageServer& server, int market)
    {
        return static_cast<FakeMessageClass*>(server.GetMessageProcessor(market));
    }

    static ldb_seq_no Seq(u64 v) { return ldb_seq_no{u32(v), u32(v >> 32)}; }

    // The 8 bytes of the start sequence of a request as a big-endian number.
    static u64 StartOf(const std::vector<uint8_t>& request)
    {
        u64 v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | request.at(size_t(38 + i));
        return v;
    }

    MsgServerDB db;
    RecordingWindow interactive[2] = {RecordingWindow("CM interactive"), RecordingWindow("ZORA interactive")};
    FakeMessageWindow windows[2];
    long long baselineBlocks = 0;

private:
    CKovaPlusDB* m_pOldDb = nullptr;
};
