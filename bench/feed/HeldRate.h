#pragma once
// The rule by which a rate is taken: the highest rate a receiver holds with nothing lost in every
// one of several full-length trials after a warm-up, not the best single pass.
//
// The search first screens with short trials (doubling from `start` until a trial fails, then
// halving the gap `bisections` times), which only proposes a candidate. The candidate is then
// held: a warm-up (not judged), then `trialsToHold` full trials, all of which must pass; the
// first failure steps the candidate down by `stepDown` and starts the warm-up and the count
// again. A fixed rate (`fixed` > 0) skips the screening and is held or not, with no step down.
//
// The search only says which trial to run next and takes each outcome, so that two receivers'
// searches can run interleaved, one trial each in turn, under the same load.
#include <algorithm>

namespace flood {

struct HeldRateRule {
    double start = 8000;    // first screening rate
    double highest = 1024000;
    double lowest = 250;    // below this nothing is held
    int bisections = 3;
    int trialsToHold = 3;
    double stepDown = 0.875;
    int maxStepsDown = 16;
    bool warmUp = true;
    double fixed = 0;
};

class HeldRateSearch {
public:
    enum class Kind { Screen, WarmUp, Hold };
    struct Trial {
        Kind kind = Kind::Screen;
        double rate = 0;
    };

    explicit HeldRateSearch(HeldRateRule rule) : m_rule(rule)
    {
        if (m_rule.fixed > 0) {
            m_rule.maxStepsDown = 0;
            BeginHolding(m_rule.fixed);
        } else {
            m_rate = m_rule.start;
        }
    }

    bool Done() const { return m_phase == Phase::Done; }
    Trial Next() const { return {m_phase == Phase::Screen ? Kind::Screen : m_warmPending ? Kind::WarmUp : Kind::Hold, m_rate}; }

    // The outcome of the trial Next() named. A warm-up's outcome is not judged.
    void Tell(bool passed)
    {
        switch (m_phase) {
        case Phase::Screen: Screened(passed); break;
        case Phase::Hold:
            if (m_warmPending) {
                m_warmPending = false;
            } else if (!passed) {
                m_failedAbove = m_failedAbove > 0 ? std::min(m_failedAbove, m_rate) : m_rate;
                if (++m_stepsDown > m_rule.maxStepsDown || m_rate * m_rule.stepDown < m_rule.lowest)
                    m_phase = Phase::Done;
                else
                    BeginHolding(m_rate * m_rule.stepDown);
            } else if (++m_passes >= m_rule.trialsToHold) {
                m_held = m_rate;
                m_phase = Phase::Done;
            }
            break;
        case Phase::Done: break;
        }
    }

    // The rate held in every trial of its set; 0 when none was.
    double Held() const { return m_held; }
    // The lowest rate above the held one that failed a full trial (0 when none did): the rate
    // the terminal did not hold, for the report.
    double FailedAbove() const { return m_failedAbove; }
    // The screening's first failing rate above its candidate (0 when the screening reached the
    // highest rate, or did not run).
    double ScreenFailed() const { return m_bad; }

private:
    enum class Phase { Screen, Hold, Done };

    void Screened(bool passed)
    {
        if (m_bad == 0) {
            // Doubling.
            if (passed) {
                m_good = m_rate;
                if (m_rate * 2 > m_rule.highest) {
                    BeginHolding(m_good);
                    return;
                }
                m_rate *= 2;
                return;
            }
            m_bad = m_rate;
        } else if (passed) {
            m_good = m_rate;
        } else {
            m_bad = m_rate;
        }
        if (m_bisected < m_rule.bisections || m_good == 0) {
            ++m_bisected;
            m_rate = m_good > 0 ? (m_good + m_bad) / 2 : m_bad / 2;
            if (m_good == 0 && m_rate < m_rule.lowest)
                m_phase = Phase::Done;
            return;
        }
        BeginHolding(m_good);
    }

    void BeginHolding(double rate)
    {
        m_phase = Phase::Hold;
        m_rate = rate;
        m_passes = 0;
        m_warmPending = m_rule.warmUp;
    }

    HeldRateRule m_rule;
    Phase m_phase = Phase::Screen;
    double m_rate = 0, m_good = 0, m_bad = 0, m_held = 0, m_failedAbove = 0;
    int m_bisected = 0, m_passes = 0, m_stepsDown = 0;
    bool m_warmPending = false;
};

} // namespace flood
