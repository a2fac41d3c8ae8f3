// CTEQ and GJR08 sets as objects: the windows a caller keeps belong to one
// table and one thread, a set evaluated through a handle writes nothing the
// slots share, and the GJR08 variant comes from the name in the header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cteq/blocks.hpp"
#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"
#include "kelvor/set.h"
#include "tests/cteq/cteq_sets.hpp"

namespace kelvor::cteqtest {
namespace {

// A handle, closed at the end of the scope.
struct Handle {
    explicit Handle(const std::string& path) : set(kelvor_open(path.c_str())) {}
    ~Handle() { kelvor_close(set); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Densities xfx(int member, double x, double Q) const {
        Densities f{};
        EXPECT_EQ(kelvor_xfx(set, member, x, Q, f.data()), 0) << kelvor_error();
        return f;
    }
    kelvor_set* set;
};

struct Point {
    double x, Q;
};

// Points inside the model tables' ranges: nothing is printed for them.
std::vector<Point> inside_points(int count, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> lx(std::log(2e-5), std::log(0.95)), lq(std::log(2.5), std::log(5e4));
    std::vector<Point> p;
    for (int n = 0; n < count; ++n) p.push_back({std::exp(lx(rng)), std::exp(lq(rng))});
    return p;
}

TEST(CteqSets, HandlesOfTablesAlternatingAtOnePointAnswerEachFromItsOwnTable) {
    testing::TempDir dir;
    // the same node counts, different nodes and Lambda: a window of one table
    // would give the other a wrong value
    const std::string a = write_model_set(dir, "a.cteq6", "cteq6", 1);
    const std::string b = write_model_set(dir, "b.cteq6", "cteq6", 1, {{"xmin", "1e-5"}, {"qmin", "2"}}, "", 0);
    const std::string c = write_model_set(dir, "c.cteq65", "cteq65s", 1, {{"asymmetry", "0.2"}});
    const ParsedTable ta = parse_cteq_file(a, "cteq6"), tb = parse_cteq_file(b, "cteq6"),
                      tc = parse_cteq_file(c, "cteq65s");
    ASSERT_EQ(ta.nxtop, tb.nxtop);
    ASSERT_NE(ta.x[3], tb.x[3]);
    const Handle ha(a), hb(b), hc(c), ha_again(a);
    testing::load_set(1, b);  // a slot of the same family beside them
    testing::select_member(1, 1);
    struct Case {
        const char* what;
        const Handle& handle;
        const ParsedTable& table;
        int member, code, flavour, own_below;
    };
    const std::vector<Case> cases = {
        {"a, gluon", ha, ta, 0, 0, 0, 3},       {"b, u", hb, tb, 1, 1, 2, 3},
        {"a again, d", ha_again, ta, 1, 2, 1, 3}, {"cteq65s, s", hc, tc, 1, 3, 3, 5},
        {"cteq65s, sbar", hc, tc, 0, -3, -3, 5},
    };
    for (const Point& p : inside_points(200, 29))
        for (int round = 0; round < 2; ++round) {
            for (const Case& k : cases) {
                const double expected = p.x * std::max(0.0, plain_value(k.table, k.member, k.code, p.x, p.Q, k.own_below));
                ASSERT_EQ(at(k.handle.xfx(k.member, p.x, p.Q), k.flavour), expected)
                    << k.what << " at x = " << p.x << ", Q = " << p.Q;
            }
            ASSERT_EQ(at(evolve(1, p.x, p.Q), 2), p.x * std::max(0.0, plain_value(tb, 1, 1, p.x, p.Q, 3)));
        }
}

// What the slots share with one another: the blocks of the CTEQ backends,
// NAME's counts and the masses, for all three slots.
struct SharedBlocks {
    cteq::SlotEntries entries[3];
    kelvor_ctqco_block co6{}, co65{};
    std::int32_t nmem[3] = {}, ndef[3] = {};
    double charm[3] = {}, bottom[3] = {}, top[3] = {};

    static SharedBlocks now() {
        SharedBlocks s;
        for (int i = 0; i < 3; ++i) {
            s.entries[i] = cteq::SlotEntries::of(i + 1);
            s.nmem[i] = NAME.nmem[i];
            s.ndef[i] = NAME.ndef[i];
            s.charm[i] = masses_ZEP.charm[i];
            s.bottom[i] = masses_ZEP.bottom[i];
            s.top[i] = masses_ZEP.top[i];
        }
        s.co6 = ctq6co;
        s.co65 = ctq65co;
        return s;
    }
    bool operator==(const SharedBlocks& o) const {
        return std::equal(entries, entries + 3, o.entries) &&
               std::memcmp(&co6, &o.co6, sizeof co6) == 0 && std::memcmp(&co65, &o.co65, sizeof co65) == 0 &&
               std::equal(nmem, nmem + 3, o.nmem) && std::equal(ndef, ndef + 3, o.ndef) &&
               std::equal(charm, charm + 3, o.charm) && std::equal(bottom, bottom + 3, o.bottom) &&
               std::equal(top, top + 3, o.top);
    }
};

TEST(CteqSets, AHandleWritesNothingTheSlotsShare) {
    testing::TempDir dir;
    const std::string a = write_model_set(dir, "a.cteq6", "cteq6", 1);
    const std::string b = write_model_set(dir, "b.cteq65c", "cteq65c", 1, {{"asymmetry", "0.1"}});
    const std::string c = write_model_set(dir, "c.gjr08", "gjr08", 1, {}, "GJR08VFnlo");
    testing::load_set(1, a);
    testing::load_set(2, b);
    testing::load_set(3, c);
    evolve(1, 0.1, 10.0);
    evolve(2, 0.2, 20.0);
    const SharedBlocks before = SharedBlocks::now();
    for (const std::string& path : {a, b, c}) {
        SCOPED_TRACE(path);
        const Handle h(path);
        ASSERT_NE(h.set, nullptr) << kelvor_error();
        testing::CapturedOutput warnings;  // x = 1e-7 lies below xlow
        for (const Point& p : {Point{0.01, 5.0}, Point{0.3, 100.0}, Point{1e-7, 3.0}, Point{1.0, 10.0}}) h.xfx(1, p.x, p.Q);
        double a_s = 0;
        EXPECT_EQ(kelvor_alphas(h.set, 1, 91.1876, &a_s), 0);
        EXPECT_TRUE(SharedBlocks::now() == before);
    }
    // the family's own routines keep their block: the last x and Q
    // evaluated, and the reset values after qxct6set
    double x = 0.05, Q = 7.0, f[13];
    std::int32_t one = 1;
    evolvepdfm(&one, &x, &Q, f);  // slot 1 current
    const Densities through_slot = evolve(1, x, Q);
    cteq6evolve(&x, &Q, f);
    EXPECT_EQ(ctq6co.xprev, x);
    EXPECT_EQ(ctq6co.qprev, Q);
    EXPECT_EQ(ctq6co.nxprev, parse_cteq_file(a, "cteq6").nxtop);
    qxct6set();
    EXPECT_EQ(ctq6co.xprev, -2.0);
    EXPECT_EQ(ctq6co.qprev, -2.0);
    EXPECT_EQ(ctq6co.nxprev, -1000);
    cteq6evolve(&x, &Q, f);
    EXPECT_EQ(std::memcmp(f, through_slot.data(), sizeof f), 0);
}

TEST(CteqSets, ThreadsEvaluatingHandlesAtOnceAnswerWhatOneThreadAnswers) {
    testing::TempDir dir;
    const std::vector<std::string> paths = {
        write_model_set(dir, "a.cteq6", "cteq6", 2),
        write_model_set(dir, "b.cteq65c", "cteq65c", 2, {{"asymmetry", "0.1"}}),
        write_model_set(dir, "c.cteq66", "cteq66", 2),
        write_model_set(dir, "d.gjr08", "gjr08", 2, {}, "GJR08VFnlo"),
    };
    std::vector<kelvor_set*> sets;
    for (const auto& p : paths) sets.push_back(kelvor_open(p.c_str()));
    for (kelvor_set* s : sets) ASSERT_NE(s, nullptr) << kelvor_error();
    // each point of each set of each member, the same point several times
    // running so that the windows are reused
    const std::vector<Point> points = inside_points(300, 31);
    struct Call {
        std::size_t set;
        int member;
        Point at;
    };
    std::vector<Call> calls;
    for (const Point& p : points)
        for (std::size_t s = 0; s < sets.size(); ++s)
            for (int m = 0; m < 3; ++m) calls.push_back({s, m, p});
    auto run = [&](const std::vector<std::size_t>& order, std::vector<Densities>& out) {
        out.assign(calls.size(), Densities{});
        for (std::size_t i : order) {
            const Call& c = calls[i];
            if (kelvor_xfx(sets[c.set], c.member, c.at.x, c.at.Q, out[i].data()) != 0) out[i].fill(-1.0);
        }
    };
    std::vector<std::size_t> in_order(calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) in_order[i] = i;
    std::vector<Densities> expected;
    run(in_order, expected);

    constexpr int threads = 6;
    std::vector<std::vector<Densities>> got(threads);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        // even threads in order, odd ones shuffled: windows of one thread
        // never answer for another's point
        std::vector<std::size_t> order = in_order;
        if (t % 2 == 1) std::shuffle(order.begin(), order.end(), std::mt19937_64(static_cast<unsigned>(t)));
        running.emplace_back([&, t, order] { run(order, got[static_cast<std::size_t>(t)]); });
    }
    for (auto& r : running) r.join();
    for (int t = 0; t < threads; ++t)
        for (std::size_t i = 0; i < calls.size(); ++i)
            ASSERT_EQ(std::memcmp(got[static_cast<std::size_t>(t)][i].data(), expected[i].data(), sizeof(Densities)), 0)
                << "thread " << t << ", " << paths[calls[i].set] << " member " << calls[i].member
                << " at x = " << calls[i].at.x << ", Q = " << calls[i].at.Q;
    for (kelvor_set* s : sets) kelvor_close(s);
}

TEST(Gjr08Sets, TheNameInTheHeaderPicksTheVariant) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        bool heavy;
    };
    for (const Case& c : {Case{"GJR08VFnlo", true}, Case{"GJR08LO", true}, Case{"GJR08FFnloE", false},
                          Case{"GJR08", false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = write_model_set(dir, std::string(c.name) + ".gjr08", "gjr08", 0, {}, c.name);
        testing::load_set(1, path);
        const Handle h(path);
        ASSERT_NE(h.set, nullptr) << kelvor_error();
        const Densities slot = evolve(1, 0.01, 10.0), handle = h.xfx(0, 0.01, 10.0);
        EXPECT_EQ(std::memcmp(slot.data(), handle.data(), sizeof slot), 0);
        for (int flavour : {-5, -4, 4, 5}) EXPECT_EQ(at(handle, flavour) != 0.0, c.heavy) << flavour;
    }
}

}  // namespace
}  // namespace kelvor::cteqtest
