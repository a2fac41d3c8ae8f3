// libkelvor: the C++ interface. Sets load into slots 1..3 (the default slot is
// 1, or the place of the set pdfset selected last); densities are x*f for flavours -6..6 (tbar .. t), index 0..12. A fault
// throws KELVOR::Error carrying the library's message, where the C interface
// ends the process (unless a stop handler is set, kelvor/stop.h); after a
// caught error the library is as it was before the call, and the next load
// into the slot works.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelvor/kelvor.h"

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

std::string prefixPath();
// The first set directory: KELVOR_PDFSETS_PATH may list several, separated by
// ':' (a set name without '/' is looked up in each in turn); this is the
// first of them, where pdfsetsIndexPath() lies.
std::string pdfsetsPath();
std::string pdfsetsIndexPath();

}  // namespace KELVOR
