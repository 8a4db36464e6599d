#pragma once
// A small owner window for the controls: records every notification (as a copy, read during
// the call) and posted message, and answers notification codes as a test asks.
#include "controls/ControlNotify.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <map>
#include <vector>

struct Recorded {
    WPARAM wParam = 0;
    NMHDR hdr;
    CTRLNOTIFYINFO ctrl;
    GCNOTIFY grid;
};

class TestOwner : public QWidget, public ControlOwner, public kz::controls::MessageReceiver {
public:
    TestOwner() { resize(800, 600); }
    std::vector<Recorded> notes;
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> messages;
    std::map<UINT, LRESULT> answers; // code -> answer; default 1
    std::function<void(GCNOTIFY*)> onGrid;

    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override
    {
        Recorded r;
        r.wParam = wParam;
        r.hdr = *pHdr;
        // The sender may be gone by now (posted copies): compare, never call through it.
        const auto grids = findChildren<CGridCtrl*>();
        if (std::find(grids.begin(), grids.end(), static_cast<QObject*>(pHdr->hwndFrom)) != grids.end()) {
            r.grid = *reinterpret_cast<GCNOTIFY*>(pHdr);
            if (onGrid)
                onGrid(reinterpret_cast<GCNOTIFY*>(pHdr));
        } else {
            r.ctrl = *reinterpret_cast<CTRLNOTIFYINFO*>(pHdr);
        }
        notes.push_back(r);
        auto it = answers.find(pHdr->code);
        return it == answers.end() ? 1 : it->second;
    }
    void OnControlMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.emplace_back(message, wParam, lParam);
    }
    int Count(UINT code) const
    {
        int n = 0;
        for (const auto& r : notes)
            n += r.hdr.code == code;
        return n;
    }
    const Recorded* Last(UINT code) const
    {
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->hdr.code == code)
                return &*it;
        return nullptr;
    }
};

inline void Pump(int times = 3)
{
    for (int i = 0; i < times; ++i)
        QApplication::processEvents();
}
