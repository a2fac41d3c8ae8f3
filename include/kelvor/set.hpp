// libkelvor: sets as objects in C++ (C++17). A KELVOR::Set is a value that
// shares one immutable set: copies are cheap and refer to the same set, which
// lives as long as any copy. Faults throw KELVOR::Error (kelvor/kelvor.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelvor/kelvor.hpp"
#include "kelvor/set.h"

#include "kelvor/export.h"

KELVOR_EXPORT_BEGIN

namespace KELVOR {

class Set {
public:
    // A path (a name with '/'), or a name in the set directories.
    explicit Set(const std::string& name) : held_(open(name)) {}

    int members() const { return kelvor_members(get()); }  // nmem + 1
    std::string family() const { return kelvor_family(get()); }
    std::string name() const { return kelvor_name(get()); }
    std::string path() const { return kelvor_path(get()); }

    // x*f for flavours -6..6 (index 0..12) of the member at (x, Q).
    Densities xfx(int member, double x, double Q) const {
        Densities f{};
        check(kelvor_xfx(get(), member, x, Q, f.data()));
        return f;
    }
    double xfx(int member, double x, double Q, int flavour) const {
        if (flavour < -6 || flavour > 6)
            throw Error("xfx: flavour " + std::to_string(flavour) + " is outside -6..6", 1);
        return xfx(member, x, Q)[static_cast<std::size_t>(flavour + 6)];
    }
    // The densities and, through photon, the photon density (0 for families
    // without one).
    Densities xfxPhoton(int member, double x, double Q, double& photon) const {
        Densities f{};
        check(kelvor_xfx_photon(get(), member, x, Q, f.data(), &photon));
        return f;
    }
    double alphas(int member, double Q) const {
        double a = 0;
        check(kelvor_alphas(get(), member, Q, &a));
        return a;
    }
    // Every member at one point: [13*m + 6 + flavour].
    std::vector<double> xfxMembers(double x, double Q) const {
        std::vector<double> f(13 * static_cast<std::size_t>(members()));
        check(kelvor_xfx_members(get(), x, Q, f.data()));
        return f;
    }
    // n points of one member: f[13*i + 6 + flavour], f of 13*n.
    void xfxPoints(int member, std::size_t n, const double* x, const double* Q, double* f) const {
        check(kelvor_xfx_points(get(), member, n, x, Q, f));
    }

    // The C handle, for calls of kelvor/set.h; valid while this Set lives.
    const kelvor_set* handle() const { return get(); }

private:
    static std::shared_ptr<kelvor_set> open(const std::string& name) {
        kelvor_set* s = kelvor_open(name.c_str());
        if (!s) throw Error(kelvor_error(), 1);
        return std::shared_ptr<kelvor_set>(s, kelvor_close);
    }
    static void check(int status) {
        if (status != 0) throw Error(kelvor_error(), status);
    }
    const kelvor_set* get() const { return held_.get(); }

    std::shared_ptr<kelvor_set> held_;
};

}  // namespace KELVOR

KELVOR_EXPORT_END
