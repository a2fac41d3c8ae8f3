// libkelvor: the C++ interface. Sets load into slots 1..3 (the default slot is
// 1); densities are x*f for flavours -6..6 (tbar .. t). Faults end the process
// with a message and status 1, unless kelvor::frame::throwing_stops() is active.
#pragma once

#include <array>
#include <string>

#include "kelvor/kelvor.h"

namespace KELVOR {

// Loads a set by file name (a name with '/' is a path, otherwise it is looked
// up in pdfsetsPath()) into the default slot, or into slot nset.
void initPDFSetByName(const std::string& name);
void initPDFSetByName(int nset, const std::string& name);
// Selects a member of the default slot's set, or of slot nset's.
void initPDF(int member);
void initPDF(int nset, int member);
// Highest member number of the default slot's set, or of slot nset's.
int numberPDF();
int numberPDF(int nset);
// The thirteen densities x*f(x, Q) of the current member, index 0..12 = -6..6.
std::array<double, 13> xfx(double x, double Q);
std::array<double, 13> xfx(int nset, double x, double Q);
double xfx(double x, double Q, int flavour);
double alphasPDF(double Q);
double alphasPDF(int nset, double Q);

std::string prefixPath();
std::string pdfsetsPath();
std::string pdfsetsIndexPath();

}  // namespace KELVOR
