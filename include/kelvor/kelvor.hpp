// libkelvor: the C++ interface. Sets load into slots 1..3 (the default slot is
// 1, or the place of the set pdfset selected last); densities are x*f for flavours -6..6 (tbar .. t), index 0..12. A fault
// throws KELVOR::Error carrying the library's message, where the C interface
// ends the process (unless a stop handler is set, kelvor/stop.h); after a
// caught error the library is as it was before the call, and the next load
// into the slot works.
#pragma once
// Compiles as C++17 and C++20 (the batch form over spans, batch.h, as C++20).

#include <array>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "kelvor/kelvor.h"

#include "kelvor/export.h"

KELVOR_EXPORT_BEGIN

namespace KELVOR {

// What went wrong: the fault's own message line(s) first, then the warnings
// the call printed before it (which, unlike the fault's lines, went to
// standard output), and the exit status the C interface would have ended the
// process with.
class Error : public std::runtime_error {
public:
    Error(const std::string& message, int status) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

using Densities = std::array<double, 13>;

// Loads a set by file name (a name with '/' is a path, otherwise it is looked
// up in the set directories, see pdfsetsPath()) into the default slot, or
// into slot nset; member 0 is selected.
void initPDFSetByName(const std::string& name);
void initPDFSetByName(int nset, const std::string& name);
// Selects a member of the default slot's set, or of slot nset's.
void initPDF(int member);
void initPDF(int nset, int member);
// Highest member number of the default slot's set, or of slot nset's.
int numberPDF();
int numberPDF(int nset);
// The thirteen densities x*f(x, Q) of the selected member.
Densities xfx(double x, double Q);
Densities xfx(int nset, double x, double Q);
double xfx(double x, double Q, int flavour);
double xfx(int nset, double x, double Q, int flavour);
// Three numbers of other types: a first number of integer type is the slot
// (xfx(1, 0.01, 10) is slot 1 at x = 0.01, Q = 10 GeV), one of floating type
// is x, followed by Q and an integer flavour (xfx(0.01, 10, 2)). The two
// functions above take the calls whose types they match exactly.
namespace detail {
template <class Slot, class X, class Q>
Densities xfx_of(std::true_type, Slot nset, X x, Q q) {
    return KELVOR::xfx(static_cast<int>(nset), static_cast<double>(x), static_cast<double>(q));
}
template <class X, class Q, class Flavour>
double xfx_of(std::false_type, X x, Q q, Flavour flavour) {
    return KELVOR::xfx(static_cast<double>(x), static_cast<double>(q), static_cast<int>(flavour));
}
template <class A, class B, class C>
struct three_numbers
    : std::integral_constant<bool, std::is_arithmetic<A>::value && std::is_arithmetic<B>::value &&
                                       std::is_arithmetic<C>::value &&
                                       (std::is_integral<A>::value || std::is_integral<C>::value)> {};
}  // namespace detail
template <class A, class B, class C,
          class = typename std::enable_if<detail::three_numbers<A, B, C>::value>::type>
auto xfx(A a, B b, C c) -> decltype(detail::xfx_of(std::is_integral<A>{}, a, b, c)) {
    return detail::xfx_of(std::is_integral<A>{}, a, b, c);
}
// x*photon(x, Q), for families that have one (0 for the others).
double xfxPhoton(int nset, double x, double Q);
double alphasPDF(double Q);
double alphasPDF(int nset, double Q);
// The ranges (x; Q^2 in GeV^2) and description lines of the default slot's
// set, or of slot nset's.
double getXmin();
double getXmin(int nset);
double getXmax();
double getXmax(int nset);
double getQ2min();
double getQ2min(int nset);
double getQ2max();
double getQ2max(int nset);
std::vector<std::string> getDescription();
std::vector<std::string> getDescription(int nset);

// The entries of a set index file (numbers first..last select members
// 0..last-first of file; path is the file itself), in file order.
struct SetIndexEntry {
    long long first, last;
    std::string file, path;
};
std::vector<SetIndexEntry> readSetIndex(const std::string& indexPath);

std::string prefixPath();
// The first set directory: KELVOR_PDFSETS_PATH may list several, separated by
// ':' (a set name without '/' is looked up in each in turn); this is the
// first of them, where pdfsetsIndexPath() lies.
std::string pdfsetsPath();
std::string pdfsetsIndexPath();

}  // namespace KELVOR

KELVOR_EXPORT_END
