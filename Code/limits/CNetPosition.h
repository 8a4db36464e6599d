#pragma once
// The operations of a net position engine that its page calls: the page forwards its buttons,
// its combo boxes and the host's replies here and the engine fills the page.
#include <cstddef>
#include <cstdint>
#include <QString>

class CNetPosition
{
public:
    virtual ~CNetPosition() = default;

    virtual void OnInvitation() {}
    virtual void SetStatusText(const QString&) {}
    virtual void OnMarketInquiryReply(const uint8_t*, std::size_t) {}
    virtual int Init() { return 1; }
    virtual int OnHostReply(const uint8_t*, std::size_t) { return 1; }
    virtual void ShowAwaitedRows() {}
    virtual void OnClientTypeChange() {}
    virtual void OnMarketChange() {}
    virtual void Refresh() {}
    virtual void Print() {}
    virtual void Save() {}
    virtual void Exit() {}
    virtual void ApplyFonts() {}
    virtual void FillClientTypes(int) {}
    virtual void FillMarkets(int) {}
    virtual void Compute() {}
    virtual void ShowTotals() {}
    virtual int SendLastPriceRequest(const char*, const char*, int16_t) { return 1; }
    virtual int32_t LookUpToken(const char*, const char*) { return 0; }
    virtual void SaveAs() {}
    virtual int LoadSaveFolder() { return 1; }
    virtual int StoreSaveFolder() { return 1; }
    virtual int SaveToFile(const QString&) { return 1; }
    virtual void PrintReport() {}
};
