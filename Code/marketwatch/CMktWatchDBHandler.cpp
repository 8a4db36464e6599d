#include "marketwatch/CMktWatchDBHandler.h"

#include "shell/CAppFactory.h"
#include "session/CUtilBlocks.h"
#include "platform/KzGlobalMem.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/LdbWriteGroup.h"

#include <algorithm>
#include <cstring>

CMktWatchDBHandler::CMktWatchDBHandler()
{
    SetWindowType(kWindowType);
}

CMktWatchDBHandler::~CMktWatchDBHandler()
{
    EndWriteGroup();
}

void CMktWatchDBHandler::EndWriteGroup()
{
    if (!m_writeGroup)
        return;
    // The database object may have gone first (its tasks went with it).
    if (GetKovaPlusDB() != &m_writeGroup->Database())
        m_writeGroup->Abandon();
    m_writeGroup.reset();
}

void CMktWatchDBHandler::GetDefaultPlacement() {}

LRESULT CMktWatchDBHandler::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DATA_BLOCK) {
        CKovaPlusDB* db = GetKovaPlusDB();
        if (!m_writeGroup && db)
            m_writeGroup = std::make_unique<LdbWriteGroup>(*db, std::initializer_list<int16_t>{-1});
        const LRESULT r = OnDataBlock(wParam, lParam);
        if (m_writeGroup)
            m_writeGroup->MessageDone();
        kz::Msg next{};
        if (!kz::PeekPostedMessage(GetSafeHwnd(), WM_DATA_BLOCK, WM_DATA_BLOCK, &next))
            EndWriteGroup();
        return r;
    }
    // The handler keeps no settings of its own: a save asks nothing of it, and answering 0 would
    // refuse every save and with it the log-off.
    if (message == WM_APPLY_SETTINGS)
        return 1;
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

LRESULT CMktWatchDBHandler::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* message, size_t length) {
        if (length >= size_t(hostmsg::kHeaderSize) && hostmsg::GetTransactionCode(message) == kOpenInterest)
            StoreOpenInterest(message, length);
    });
    return 0;
}

int CMktWatchDBHandler::StoreOpenInterest(const unsigned char* message, size_t length)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || !message || length < size_t(hostmsg::kHeaderSize))
        return 0;
    const int declared = hostmsg::GetErrorCode(message);
    const size_t whole = (length - hostmsg::kHeaderSize) / 8;
    const size_t count = std::min<size_t>(declared > 0 ? size_t(declared) : 0, whole);
    hostmsg::ByteReader in(message, length);
    int stored = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t r = hostmsg::kHeaderSize + i * 8;
        const u32 token = in.U32(r);
        ldb_oi_info source;
        std::memset(&source, 0xFF, sizeof(source));
        source.token = token;
        std::memset(source.text, 0, sizeof(source.text));
        source.current_oi = in.I32(r + 4);
        if (db->UpdateFOMktWatchDB(token, &source, int32_t(0)) == 0)
            ++stored;
    }
    return stored;
}

void RegisterMktWatchDBHandlerView()
{
    RegisterViewClass(CMktWatchDBHandler::kWindowType, "CMktWatchDBHandler",
                      [] { return static_cast<CMDIChildView*>(new CMktWatchDBHandler); });
}
