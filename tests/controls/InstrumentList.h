#pragma once
// The instrument list of the security-selection dialogs, as a test gives it (installed for its
// life; the one made last answers).
#include "controls/ControlSession.h"
#include "platform/KzServices.h"

#include <vector>

namespace kztest {

class InstrumentList : public kz::controls::InstrumentSource {
public:
    using Instrument = kz::controls::ControlSession::Instrument;
    explicit InstrumentList(std::vector<Instrument> list, int status = 0) : m_list(std::move(list)), m_status(status) {}
    int Read(std::vector<Instrument>& out) override
    {
        out = m_list;
        return m_status;
    }

private:
    std::vector<Instrument> m_list;
    int m_status;
    kz::Installed<kz::controls::InstrumentSource> m_installed{this};
};

} // namespace kztest
