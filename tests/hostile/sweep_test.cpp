// Every family at hostile points through the public interface: x and Q
// crossed over {-1, 0, denormals, 1e-300, just below, at and just above every
// lattice edge, 1, 1 + ulp, 1e300, +-inf, NaN}, every member, the photon
// where the family has one, alpha_s at the same Q. Each point gives what the
// family's table entry says: numbers, NaN, the arithmetic of an infinity, or
// the family's message and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "frame/message.hpp"
#include "kelvor/kelvor.h"
#include "tests/hostile/hostile.hpp"

namespace kelvor::hostile {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double not_a_number = std::numeric_limits<double>::quiet_NaN();

// The sweep's values of one variable for a lattice with these edges, in
// increasing order, NaN last.
std::vector<double> sweep_values(const std::vector<double>& edges) {
    std::vector<double> v{-1.0, 0.0, std::numeric_limits<double>::denorm_min(), 1e-310, 1e-300,
                          1.0, std::nextafter(1.0, 2.0), 1e300, inf, -inf};
    for (double e : edges)
        for (double p : {e * (1 - 1e-6), std::nextafter(e, -inf), e, std::nextafter(e, inf),
                         e * (1 + 1e-6)})
            v.push_back(p);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end(),
                        [](double a, double b) {
                            return std::bit_cast<std::uint64_t>(a) ==
                                   std::bit_cast<std::uint64_t>(b);
                        }),
            v.end());
    v.push_back(not_a_number);
    return v;
}

std::string shown(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

// What one call gave.
struct Result {
    bool stopped = false;
    int status = 0;
    std::string output;
    std::array<double, 13> f{};
    double photon = 0.0;
    double alpha = 0.0;
};

Result densities_at(int slot, double x, double Q) {
    Result r;
    std::int32_t n = slot;
    frame::MessageLog log;
    try {
        evolvepdfphotonm(&n, &x, &Q, r.f.data(), &r.photon);
    } catch (const frame::Stopped& s) {
        r.stopped = true;
        r.status = s.status;
    }
    r.output = log.text();
    return r;
}

Result alphas_at(int slot, double Q) {
    Result r;
    std::int32_t n = slot;
    frame::MessageLog log;
    try {
        r.alpha = alphaspdfm(&n, &Q);
    } catch (const frame::Stopped& s) {
        r.stopped = true;
        r.status = s.status;
    }
    r.output = log.text();
    return r;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

// Splits off the counted warnings the output starts with (a subsequence of
// the outcome's, with the family's suppression line after any of them) and
// returns how many there were; -1 if a line is neither.
int take_counted(const Family& fam, const Outcome& want, std::vector<std::string>& lines) {
    std::size_t next = 0, taken = 0;
    int counted = 0;
    while (taken < lines.size()) {
        const std::string& l = lines[taken];
        if (!fam.counted_suppressed.empty() && l == fam.counted_suppressed && counted > 0) {
            ++taken;
            continue;
        }
        std::size_t k = next;
        while (k < want.counted.size() && want.counted[k] != l) ++k;
        if (k == want.counted.size()) break;
        next = k + 1;
        ++taken;
        ++counted;
    }
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(taken));
    return counted;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', from);
        out.push_back(text.substr(from, nl == std::string::npos ? nl : nl - from));
        if (nl == std::string::npos) return out;
        from = nl + 1;
    }
}

// Empty if the result is the outcome's stop or return with its lines;
// otherwise what differs. Counts the counted warnings printed into *counted.
std::string stop_mismatch(const Family& fam, const Outcome& want, const Result& got,
                          int* counted) {
    const std::string lines = joined(want.lines);
    if (want.kind == Outcome::Kind::stop) {
        if (!got.stopped) return "expected the stop after '" + lines + "', the call returned";
        if (got.status != want.status)
            return "stopped with status " + std::to_string(got.status) + ", expected " +
                   std::to_string(want.status);
    } else if (got.stopped) {
        return "stopped (status " + std::to_string(got.status) + ") after '" + got.output + "'";
    }
    std::vector<std::string> printed = split_lines(got.output);
    *counted += take_counted(fam, want, printed);
    if (joined(printed) != lines)
        return "printed '" + got.output + "', expected '" + joined(want.counted) +
               (want.counted.empty() ? "" : "' (any of them, in order) then '") + lines + "'";
    return {};
}

std::string densities_mismatch(const Family& fam, const Outcome& want, const Result& got,
                               int* counted) {
    if (std::string m = stop_mismatch(fam, want, got, counted);
        !m.empty() || want.kind == Outcome::Kind::stop)
        return m;
    std::vector<double> values(got.f.begin(), got.f.end());
    if (fam.photon) values.push_back(got.photon);
    auto always_zero = [&](std::size_t k) {
        return k < 13 && std::count(fam.always_zero.begin(), fam.always_zero.end(),
                                    static_cast<int>(k) - 6) != 0;
    };
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double v = values[k];
        const std::string entry =
            k == 13 ? std::string("the photon") : "flavour " + std::to_string(int(k) - 6);
        if (want.kind == Outcome::Kind::numbers && !std::isfinite(v))
            return entry + " is " + shown(v) + ", expected a finite number";
        if (want.kind == Outcome::Kind::numbers && always_zero(k) && v != 0.0)
            return entry + " is " + shown(v) + ", expected 0";
        // NaN in, NaN out: the gluon, which every family computes, is NaN; an
        // entry the family sets to 0 there (a heavy quark below its threshold,
        // top) may stay 0
        if (want.kind == Outcome::Kind::nan && !std::isnan(v) && (k == 6 || v != 0.0))
            return entry + " is " + shown(v) + ", expected NaN";
    }
    return {};
}

std::string alphas_mismatch(const Family& fam, const Outcome& want, const Result& got,
                            int* counted) {
    if (std::string m = stop_mismatch(fam, want, got, counted);
        !m.empty() || want.kind == Outcome::Kind::stop)
        return m;
    if (want.kind == Outcome::Kind::numbers && !std::isfinite(got.alpha))
        return "alpha_s is " + shown(got.alpha) + ", expected a finite number";
    if (want.kind == Outcome::Kind::nan && !std::isnan(got.alpha))
        return "alpha_s is " + shown(got.alpha) + ", expected NaN";
    return {};
}

// Reports the first few mismatches in full and how many there were.
class Mismatches {
public:
    void add(const std::string& where, const std::string& what) {
        if (what.empty()) return;
        if (++count_ <= 12) ADD_FAILURE() << where << ": " << what;
    }
    ~Mismatches() {
        if (count_ > 12) ADD_FAILURE() << count_ << " points in all differ from the table";
    }

private:
    int count_ = 0;
};

std::vector<double> reference_point(int slot) {
    std::vector<double> out;
    const Result r = densities_at(slot, 0.1, 10.0);
    out.assign(r.f.begin(), r.f.end());
    out.push_back(r.photon);
    out.push_back(alphas_at(slot, 10.0).alpha);
    return out;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](double u, double v) {
               return std::bit_cast<std::uint64_t>(u) == std::bit_cast<std::uint64_t>(v);
           });
}

class Sweep : public ::testing::TestWithParam<const Family*> {};

TEST_P(Sweep, EveryMemberGivesItsTabulatedOutcomeAtEveryPoint) {
    const Family& fam = *GetParam();
    testing::TempDir dir;
    testing::load_set(1, write_family_set(dir, fam, "swept.set", fam.members));
    const std::vector<double> xs = sweep_values(fam.x_edges);
    const std::vector<double> qs = sweep_values(fam.q_edges);

    testing::CapturedOutput quiet;
    testing::StopsThrow stops;
    Mismatches mismatches;
    int counted = 0;
    for (int m = 0; m <= fam.members; ++m) {
        testing::select_member(1, m);
        const std::vector<double> before = reference_point(1);
        for (double Q : qs) {
            const std::string at_q = "member " + std::to_string(m) + ", Q = " + shown(Q);
            mismatches.add(at_q + ", alpha_s",
                           alphas_mismatch(fam, fam.alphas(fam, m, Q), alphas_at(1, Q), &counted));
            for (double x : xs)
                mismatches.add(at_q + ", x = " + shown(x),
                               densities_mismatch(fam, fam.densities(fam, m, x, Q),
                                                  densities_at(1, x, Q), &counted));
        }
        EXPECT_TRUE(same_bits(reference_point(1), before))
            << "member " << m << ": the sweep changed what a regular point gives";
    }
    EXPECT_LE(counted, fam.counted_limit) << "warnings past the family's limit";
}

// In a death test's child: the library's lines on standard error, stops
// ending the process.
void evaluate_without_handler(const std::string& path, double x, double Q) {
    frame::set_output(stderr);
    frame::set_stop_handler(nullptr);
    testing::load_set(1, path);
    double f[13], photon = 0.0;
    std::int32_t n = 1;
    evolvepdfphotonm(&n, &x, &Q, f, &photon);
}

// The first stop of each family's table, without a handler, ends the
// process with the family's status after its message.
TEST(SweepStops, EndTheProcessWithTheFamilysStatus) {
    for (const Family* family : families()) {
        const Family& fam = *family;
        const std::vector<double> xs = sweep_values(fam.x_edges);
        const std::vector<double> qs = sweep_values(fam.q_edges);
        bool found = false;
        for (double Q : qs) {
            for (double x : xs) {
                const Outcome want = fam.densities(fam, 0, x, Q);
                if (want.kind != Outcome::Kind::stop) continue;
                testing::TempDir dir;
                const std::string path = write_family_set(dir, fam, "stopping.set", 0);
                std::string pattern;
                for (char c : want.lines.back()) {
                    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
                        pattern += '\\';
                    pattern += c;
                }
                EXPECT_EXIT(evaluate_without_handler(path, x, Q),
                            ::testing::ExitedWithCode(want.status & 0xff), pattern)
                    << fam.what << " at x = " << shown(x) << ", Q = " << shown(Q);
                found = true;
                break;
            }
            if (found) break;
        }
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Sweep);
INSTANTIATE_TEST_SUITE_P(Families, Sweep, ::testing::ValuesIn(families()),
                         [](const auto& info) { return info.param->what; });

}  // namespace
}  // namespace kelvor::hostile
