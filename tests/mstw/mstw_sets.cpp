/*
 * Turns a recipe into a set file and reads densities back through the library's public call.
 * write_mstw_set passes the recipe on as text options and returns the path for load_set. The tests
 * then select a member, and evolve fetches the thirteen flavours and the photon at one point of
 * that slot.
 */
#include "tests/mstw/mstw_sets.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "frame/message.hpp"
#include "kelvor/kelvor.h"
#include "tools/set_writer.hpp"

namespace kelvor::testing {

std::string write_mstw_set(const TempDir& dir, const std::string& name, const MstwSetRecipe& recipe) {
    tools::SetOptions options;
    options.name = name;
    options.members = recipe.members;
    // the set's order-alphas is 0..2; the members may hold any order
    options.order_alphas = std::clamp(recipe.order, 0, 2);
    auto put = [&](const char* key, double v) {
        char buf[40];
        // Seventeen significant digits bring a double back exactly, which masses chosen to the
        // last digit, such as 1.7888543819998319, depend on.
        std::snprintf(buf, sizeof buf, "%.17g", v);
        options.extra[key] = buf;
    };
    put("mcharm", recipe.mcharm);
    put("mbottom", recipe.mbottom);
    put("extra-flavours", recipe.extra_flavours);
    put("max-flavours", recipe.max_flavours);
    put("asymmetry", recipe.asymmetry);
    put("alphas-order", recipe.order);
    if (recipe.alphas_q0) put("alphas-q0", *recipe.alphas_q0);
    const std::string path = dir.file(name + ".QXgrid");
    if (!tools::write_set("mstw", path, options)) throw std::runtime_error("cannot write " + path);
    return path;
}

Densities evolve(int nset, double x, double Q) {
    Densities d{};
    std::int32_t n = nset;
    evolvepdfphotonm(&n, &x, &Q, d.f.data(), &d.photon);
    return d;
}

void messages_to_stderr() { frame::set_output(stderr); }

}  // namespace kelvor::testing
