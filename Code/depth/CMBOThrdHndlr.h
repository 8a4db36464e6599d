#pragma once
// The market-by-order thread handler (window type 43, worker 3): keeps the registered
// market-by-order windows and hands each the decoded form of every market-by-order reply,
// broadcast and status message it receives. Every post carries its own copy, so the handler can
// rewrite its entries for the next message at once.
#include "depth/MBOTypes.h"
#include "core/WindowTypes.h"
#include "platform/KzWindow.h"

#include <cstddef>
#include <memory>
#include <vector>

class CMBOThrdHndlr : public KzWindow
{
public:
    static constexpr int kWindowType = WindowType::MBOThrdHndlr;

    CMBOThrdHndlr();
    ~CMBOThrdHndlr() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Registers the window or updates its entry. 1.
    int Register(const MBO_REGISTRATION& registration);
    // 1 when the message was decoded and posted, else 0. The block is freed on every path.
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    // One message of the capital market as received; the number of windows posted to.
    int Process(const uint8_t* message, std::size_t length, int market);

    std::size_t EntryCount() const { return m_arrMembData.size(); }
    const MBO_THRDHNDLR_MEMBDATA& Entry(std::size_t i) const { return *m_arrMembData[i]; }

private:
    bool Unpack(const uint8_t* message, std::size_t length);
    int PostToWindows();

    std::vector<std::unique_ptr<MBO_THRDHNDLR_MEMBDATA>> m_arrMembData;
    // The last trading status letter: a status without a letter keeps it.
    char m_cTradingStatus = ' ';
    uint16_t m_nCode = 0;
};

void InstallMBOThreadHandler();
