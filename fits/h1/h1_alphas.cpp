// alpha_s of the H1 backend: interpolation in ln Q^2 of one of two tables
// built into the backend (leading and next-to-leading order), chosen by the
// alpha_s order the core reports for the slot. The set plays no part.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fits/h1/h1_alphas.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"

namespace {

// Returns alpha_s for a given Q by interpolating in one of two fixed tables that share one list of
// Q^2 nodes. alphah1 asks the core for the current slot and its order, then hands over to
// alphah1lo or alphah1nlo, and both of these run interpolate on their own table. The tables are
// state that lasts between calls: the first call for an order rewrites that order's nodes as
// logarithms, and later calls only read them. This constant sizes the nodes and both value lists,
// so the three change together.
constexpr std::size_t alphas_nodes = 102;
using FloatTable = std::array<float, alphas_nodes>;
using Table = std::array<double, alphas_nodes>;

// Every table entry is the single-precision number nearest to its decimal,
// widened to double.
constexpr Table widened(const FloatTable& t) {
    Table out{};
    // Widening is exact, so the rounding of the float stays in the double: 1.6f becomes about
    // 1.6000000238, not the double nearest to 1.6. Writing the tables directly as double literals
    // would change the results in the trailing digits.
    for (std::size_t n = 0; n < alphas_nodes; ++n) out[n] = static_cast<double>(t[n]);
    return out;
}

// Q^2 nodes in GeV^2, the same for both orders; nodes 6-8 and 27-29 bracket
// the charm and bottom thresholds closely.
constexpr FloatTable q2_nodes = {
    1.5f, 1.6f, 1.7f, 1.8f, 1.9f,                                      // 1-5
    1.959902f, 1.96f, 1.960098f,                                       // 6-8
    2.0f, 2.1f, 2.2f, 2.3f, 2.4f, 2.5f,                                // 9-14
    3.0f, 3.5f, 4.0f, 4.5f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f,       // 15-24
    15.0f, 20.0f,                                                      // 25-26
    20.24899f, 20.25f, 20.25101f,                                      // 27-29
    25.0f, 30.0f, 35.0f, 40.0f, 45.0f, 50.0f, 55.0f, 60.0f,            // 30-37
    65.0f, 70.0f, 75.0f, 80.0f, 85.0f, 90.0f, 95.0f, 100.0f,           // 38-45
    150.0f, 200.0f, 250.0f, 300.0f, 350.0f, 400.0f, 450.0f, 500.0f,    // 46-53
    550.0f, 600.0f, 650.0f, 700.0f, 750.0f, 800.0f, 850.0f, 900.0f,    // 54-61
    950.0f, 1000.0f,                                                   // 62-63
    1500.0f, 2000.0f, 2500.0f, 3000.0f, 3500.0f, 4000.0f,              // 64-69
    4500.0f, 5000.0f, 5500.0f, 6000.0f, 6500.0f, 7000.0f,              // 70-75
    7500.0f, 8000.0f, 8500.0f, 9000.0f, 9500.0f, 10000.0f,             // 76-81
    15000.0f, 20000.0f, 25000.0f, 30000.0f, 35000.0f, 40000.0f,        // 82-87
    45000.0f, 50000.0f, 55000.0f, 60000.0f, 65000.0f, 70000.0f,        // 88-93
    75000.0f, 80000.0f, 85000.0f, 90000.0f, 95000.0f, 100000.0f,       // 94-99
    150000.0f, 200000.0f, 1000000.0f,                                  // 100-102
};

// Entry n belongs to entry n of q2_nodes, so a node added or removed there needs the same change
// here and in nlo_alphas. The static_assert below compares last entries only and does not notice
// two values swapped in the middle.
constexpr FloatTable lo_alphas = {
    0.4395646f, 0.4308115f, 0.4229009f, 0.4157042f, 0.4091185f,         // 1-5
    0.405431f, 0.4054251f, 0.4054197f, 0.4032349f, 0.3980418f,          // 6-10
    0.3932134f, 0.3887078f, 0.3844897f, 0.380529f, 0.3637916f,          // 11-15
    0.3507479f, 0.3401822f, 0.3313772f, 0.3238784f, 0.3116737f,         // 16-20
    0.3020502f, 0.2941818f, 0.287574f, 0.2819097f, 0.2620464f,          // 21-25
    0.24957f, 0.2490599f, 0.2490579f, 0.249056f, 0.2413308f,            // 26-30
    0.2350218f, 0.2299395f, 0.2257114f, 0.2221089f, 0.2189825f,         // 31-35
    0.2162291f, 0.2137753f, 0.2115667f, 0.2095621f, 0.2077297f,         // 36-40
    0.2060444f, 0.2044861f, 0.2030382f, 0.2016875f, 0.2004225f,         // 41-45
    0.1909551f, 0.1847628f, 0.1802294f, 0.1766873f, 0.1737993f,         // 46-50
    0.1713728f, 0.1692881f, 0.1674658f, 0.1658508f, 0.1644033f,         // 51-55
    0.1630939f, 0.1619001f, 0.1608043f, 0.1597925f, 0.1588537f,         // 56-60
    0.1579785f, 0.1571596f, 0.1563904f, 0.1505657f, 0.1466892f,         // 61-65
    0.1438172f, 0.1415527f, 0.139693f, 0.1381211f, 0.1367637f,          // 66-70
    0.1355719f, 0.1345115f, 0.1335578f, 0.1326924f, 0.1319011f,         // 71-75
    0.1311728f, 0.1304988f, 0.1298719f, 0.1292864f, 0.1287374f,         // 76-80
    0.1282208f, 0.1242789f, 0.1216259f, 0.1196449f, 0.1180735f,         // 81-85
    0.1167767f, 0.1156763f, 0.1147226f, 0.1138828f, 0.1131336f,         // 86-90
    0.1124583f, 0.111844f, 0.1112813f, 0.1107625f, 0.1102815f,          // 91-95
    0.1098335f, 0.1094145f, 0.109021f, 0.1086503f, 0.1058065f,          // 96-100
    0.1038775f, 0.09426288f,                                            // 101-102
};

constexpr FloatTable nlo_alphas = {
    0.3935326f, 0.3849873f, 0.3773198f, 0.3703884f, 0.3640814f,         // 1-5
    0.3605647f, 0.3605591f, 0.360554f, 0.358522f, 0.3537029f,           // 6-10
    0.3492356f, 0.3450786f, 0.3411967f, 0.3375601f, 0.3222805f,         // 11-15
    0.3104663f, 0.3009529f, 0.2930611f, 0.2863649f, 0.2755124f,         // 16-20
    0.2669931f, 0.2600508f, 0.2542359f, 0.2492618f, 0.231889f,          // 21-25
    0.2210261f, 0.2205828f, 0.220581f, 0.2205794f, 0.2139838f,          // 26-30
    0.2085977f, 0.2042587f, 0.2006485f, 0.1975722f, 0.194902f,          // 31-35
    0.1925502f, 0.1904538f, 0.1885667f, 0.1868536f, 0.1852875f,         // 36-40
    0.1838468f, 0.1825145f, 0.1812765f, 0.1801214f, 0.1790394f,         // 41-45
    0.1709373f, 0.1656324f, 0.1617456f, 0.1587067f, 0.1562275f,         // 46-50
    0.1541435f, 0.1523521f, 0.1507856f, 0.1493968f, 0.1481517f,         // 51-55
    0.147025f, 0.1459974f, 0.145054f, 0.1441827f, 0.143374f,            // 56-60
    0.14262f, 0.1419142f, 0.1412513f, 0.1362263f, 0.1328778f,           // 61-65
    0.1303943f, 0.1284347f, 0.1268244f, 0.1254625f, 0.1242858f,         // 66-70
    0.1232522f, 0.1223323f, 0.1215046f, 0.1207533f, 0.1200661f,         // 71-75
    0.1194337f, 0.118848f, 0.1183032f, 0.1177942f, 0.1173169f,          // 76-80
    0.1168677f, 0.1134367f, 0.1111245f, 0.1093963f, 0.1080244f,         // 81-85
    0.1068916f, 0.1059298f, 0.1050959f, 0.1043613f, 0.1037057f,         // 86-90
    0.1031144f, 0.1025766f, 0.1020837f, 0.1016292f, 0.1012077f,         // 91-95
    0.100815f, 0.1004476f, 0.1001026f, 0.09977747f, 0.09728142f,        // 96-100
    0.0955862f, 0.08711093f,                                            // 101-102
};

// A short initialiser list would leave trailing zeros.
static_assert(q2_nodes.back() == 1000000.0f && lo_alphas.back() == 0.09426288f &&
              nlo_alphas.back() == 0.08711093f);

// One order's table with its own copy of the nodes, which becomes
// logarithmic (in double precision) on the order's first call.
struct AlphasTable {
    // Holds Q^2 until the first interpolate call and ln Q^2 afterwards; logarithmic tells which.
    // Code that reads it must check the flag first.
    Table q;
    Table a;
    bool logarithmic = false;
};

// Not const, because interpolate overwrites the nodes. The flag is left out of the initialiser and
// so starts false.
AlphasTable lo_table{widened(q2_nodes), widened(lo_alphas)};
AlphasTable nlo_table{widened(q2_nodes), widened(nlo_alphas)};

// Linear in ln Q^2 between the two nodes around it; the end segments are
// continued below the first node and above the last.
double interpolate(AlphasTable& t, double Q) {
    // Without the flag a second call would take the logarithm of a logarithm. It belongs to one
    // table, so a leading-order call leaves the next-to-leading nodes untouched.
    if (!t.logarithmic) {
        for (double& q : t.q) q = std::log(q);
        t.logarithmic = true;
    }
    const double L = std::log(Q * Q);
    // These defaults stand when no node lies above L, that is from Q^2 = 1000000 (Q = 1000)
    // upwards, so the last segment is continued there. A NaN L fails each comparison, ends here
    // too and gives NaN.
    std::size_t lo = alphas_nodes - 2, hi = alphas_nodes - 1;
    // Starting at 1 keeps n - 1 valid and makes the first segment serve points below the first
    // node: Q = 1 gives L = 0, picks nodes 0 and 1, and yields about 0.4946 at leading order.
    for (std::size_t n = 1; n < alphas_nodes; ++n) {
        // The first node above L closes the segment, which relies on increasing nodes. The
        // comparison is strict, so a point on a node becomes the lower end: Q = 10 gives Q^2 =
        // 100, lo = 44, hi = 45, and the result is the table value there, 0.2004225 at leading
        // order.
        if (t.q[n] > L) {
            lo = n - 1;
            hi = n;
            break;
        }
    }
    // Neighbouring nodes differ even in the close groups around the thresholds, so the divisor is
    // not zero.
    return t.a[lo] + (t.a[hi] - t.a[lo]) * (L - t.q[lo]) / (t.q[hi] - t.q[lo]);
}

}  // namespace

extern "C" {

// Fixes the order itself, without asking the core, so it needs no current slot.
void alphah1lo(double* alfas, double* Q) { *alfas = interpolate(lo_table, *Q); }

void alphah1nlo(double* alfas, double* Q) { *alfas = interpolate(nlo_table, *Q); }

void alphah1(double* alfas, double* Q) {
    std::int32_t iset = 0, iord = 0;
    getnset(&iset);
    getorderasm(&iset, &iord);
    *alfas = kelvor::h1::alphas_of_order(iord, *Q);
}

}  // extern "C"

namespace kelvor::h1 {

double alphas_of_order(int iord, double Q) {
    if (iord == 1) return interpolate(nlo_table, Q);
    if (iord == 0) return interpolate(lo_table, Q);
    frame::message().text("iord = ").integer(iord).emit();
    frame::stop();
}

}  // namespace kelvor::h1
