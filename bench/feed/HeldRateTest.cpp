// The rule that takes a rate: a receiver that passes a short screen or a single trial above
// what it sustains must not have that rate taken.
#include "HeldRate.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace flood {
namespace {

struct SearchRun {
    double held = 0;
    double failedAbove = 0;
    std::vector<HeldRateSearch::Trial> trials;
};

// Runs a search against a receiver whose outcome for the n-th trial (0-based) at a rate is
// given by `passes`.
SearchRun Search(const HeldRateRule& rule, const std::function<bool(int n, const HeldRateSearch::Trial&)>& passes)
{
    HeldRateSearch search(rule);
    SearchRun run;
    for (int n = 0; !search.Done() && n < 200; ++n) {
        const HeldRateSearch::Trial t = search.Next();
        run.trials.push_back(t);
        search.Tell(passes(n, t));
    }
    EXPECT_TRUE(search.Done()) << "the search never ended";
    run.held = search.Held();
    run.failedAbove = search.FailedAbove();
    return run;
}

int HoldTrialsAt(const SearchRun& run, double rate)
{
    int n = 0;
    for (const auto& t : run.trials)
        n += t.kind == HeldRateSearch::Kind::Hold && t.rate == rate;
    return n;
}

struct Case {
    std::string name;
    HeldRateRule rule;
    // The receiver: every trial passes at or below `sustains`; above it, screening trials pass
    // up to `screensUpTo` and full trials up to `holdsOnceUpTo` pass only their first time.
    double sustains, screensUpTo, holdsOnceUpTo;
    double wantHeld, wantFailedAbove;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HeldRateCases : public ::testing::TestWithParam<Case> {};

TEST_P(HeldRateCases, TakesOnlyARateHeldInEveryTrialOfItsSet)
{
    const Case& c = GetParam();
    std::map<double, int> holdsSeen;
    const SearchRun run = Search(c.rule, [&](int, const HeldRateSearch::Trial& t) {
        if (t.rate <= c.sustains)
            return true;
        switch (t.kind) {
        case HeldRateSearch::Kind::Screen: return t.rate <= c.screensUpTo;
        case HeldRateSearch::Kind::WarmUp: return false;
        case HeldRateSearch::Kind::Hold: return t.rate <= c.holdsOnceUpTo && holdsSeen[t.rate]++ == 0;
        }
        return false;
    });
    EXPECT_DOUBLE_EQ(run.held, c.wantHeld);
    EXPECT_DOUBLE_EQ(run.failedAbove, c.wantFailedAbove);
    EXPECT_LE(run.held, c.sustains) << "a rate above what the receiver sustains was taken";
    if (run.held > 0) {
        EXPECT_EQ(HoldTrialsAt(run, run.held), c.rule.trialsToHold) << "the taken rate was not held in a whole set";
    }
    // Every set of full trials begins with its warm-up at the same rate.
    for (std::size_t i = 0; i < run.trials.size(); ++i) {
        const auto& t = run.trials[i];
        const auto* before = i > 0 ? &run.trials[i - 1] : nullptr;
        if (t.kind != HeldRateSearch::Kind::Hold || (before && before->kind == t.kind && before->rate == t.rate))
            continue;
        if (!before || before->kind != HeldRateSearch::Kind::WarmUp || before->rate != t.rate)
            ADD_FAILURE() << "full trials at " << t.rate << " without a warm-up before them";
    }
}

HeldRateRule Fixed(double rate)
{
    HeldRateRule r;
    r.fixed = rate;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, HeldRateCases,
    ::testing::Values(
        // Screens 8k..64k pass, 128k fails, 96k passes, 112k and 104k fail: 96k is held.
        Case{"steady", {}, 100000, 100000, 100000, 96000, 0},
        // Short screens pass up to 120k: the screen proposes 120k, whose full trials fail, and
        // 105k's too; 91.875k (two steps of 7/8 down) is held.
        Case{"screen_flatters", {}, 100000, 120000, 100000, 91875, 105000},
        // The first full trial passes at every rate; the second fails above 90k: 120k,
        // 105k and 91.875k are refused, 80.39k is held.
        Case{"single_passes", {}, 90000, 120000, 120000, 80390.625, 91875},
        // Nothing passes at all, not even far below the start.
        Case{"never", {}, 0, 0, 0, 0, 0},
        // A receiver faster than the search's highest rate is held at the highest.
        Case{"ceiling", {}, 2e6, 2e6, 2e6, 1024000, 0},
        // A fixed rate is held or not; it is never stepped down.
        Case{"fixed_held", Fixed(50000), 60000, 60000, 60000, 50000, 0},
        Case{"fixed_fails", Fixed(50000), 40000, 60000, 60000, 0, 50000}),
    [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

} // namespace
} // namespace flood
