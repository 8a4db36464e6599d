#include "tickers/CIndexDBHandler.h"

#include "shell/CAppFactory.h"
#include "session/CUtilBlocks.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzGlobalMem.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/LdbWriteGroup.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kCountOffset = 38;
constexpr size_t kRecordsOffset = 40;

// Copies a fixed-width text without its trailing blanks (the target holds width + 1).
void CopyTrimmed(char* out, const unsigned char* field, size_t width)
{
    size_t n = width;
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0'))
        --n;
    std::memcpy(out, field, n);
    out[n] = '\0';
}
} // namespace

CIndexDBHandler::CIndexDBHandler()
{
    SetWindowType(kWindowType);
}

CIndexDBHandler::~CIndexDBHandler()
{
    EndWriteGroup();
}

void CIndexDBHandler::EndWriteGroup()
{
    if (!m_writeGroup)
        return;
    // The database object may have gone first (its tasks went with it).
    if (GetKovaPlusDB() != &m_writeGroup->Database())
        m_writeGroup->Abandon();
    m_writeGroup.reset();
}

void CIndexDBHandler::GetDefaultPlacement() {}

LRESULT CIndexDBHandler::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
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
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

LRESULT CIndexDBHandler::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [this](const unsigned char* message, size_t length) {
        if (length < size_t(hostmsg::kHeaderSize))
            return;
        const i16 code = hostmsg::GetTransactionCode(message);
        if (code == kBroadcastMap)
            StoreBroadcastMap(message, length);
        else if (code == kIndexBroadcast)
            StoreIndexBroadcast(message, length);
    });
    return 0;
}

int CIndexDBHandler::StoreBroadcastMap(const unsigned char* message, size_t length)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || !message || length < kRecordsOffset)
        return 0;
    hostmsg::ByteReader in(message, length);
    const i16 declared = in.I16(kCountOffset);
    const size_t whole = (length - kRecordsOffset) / kMapRecordSize;
    const size_t count = std::min<size_t>(declared > 0 ? size_t(declared) : 0, whole);
    int stored = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = kRecordsOffset + i * kMapRecordSize;
        const unsigned char* r = message + at;
        ldb_bcastmap_info rec{};
        CopyTrimmed(rec.index_name, r, 26);
        CopyTrimmed(rec.bcast_name, r + 26, 10);
        rec.code = static_cast<char>(r[36]);
        rec.value = in.U32(at + 38);
        if (db->UpdateBcastMapTable(&rec) != 0)
            break;
        ++stored;
    }
    return stored;
}

int CIndexDBHandler::StoreIndexBroadcast(const unsigned char* message, size_t length)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || !message || length < kRecordsOffset)
        return -2;
    // The database reads as many records as the count says: hand it only a count it can read.
    const i16 declared = hostmsg::ByteReader(message, length).I16(kCountOffset);
    const size_t whole = (length - kRecordsOffset) / kIndexRecordSize;
    if (declared < 0 || size_t(declared) > whole)
        return -2;
    return db->UpdtIndexOnBcast(message, length);
}

void RegisterIndexDBHandlerView()
{
    RegisterViewClass(CIndexDBHandler::kWindowType, "CIndexDBHandler",
                      [] { return static_cast<CMDIChildView*>(new CIndexDBHandler); });
}
