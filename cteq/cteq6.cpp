// CTEQ6 table backend: all members of a set on x nodes and t = ln ln(Q/Lambda)
// nodes, with antiquark columns -nflmax..-1, the gluon, u and d; s, c and b
// read their antiquarks' columns. A set is its table, read whole at open;
// a slot holds one; evaluation is the shared engine (engine.hpp).
#include <array>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "core/backend.hpp"
#include "frame/adapters.hpp"
#include "frame/density.hpp"
#include "frame/fatal.hpp"
#include "cteq/blocks.hpp"
#include "cteq/engine.hpp"
#include "cteq/located.hpp"
#include "cteq/table.hpp"
#include "frame/message.hpp"
#include "frame/reader.hpp"
#include "frame/stop.hpp"
#include "kelvor/cteq.h"
#include "kelvor/kelvor.h"

extern "C" {
struct kelvor_ctqco_block ctq6co;
}

namespace {

using kelvor::cteq::Table;

constexpr int nhess = 40;  // the member limit
constexpr kelvor::cteq::Limits limits{.nxtop = 96, .nttop = 20, .nmem = nhess, .points = 15360};
constexpr double pi = 3.141592653589793;
constexpr const char* read_routine = "cteq6read";

kelvor::cteq::SlotTables stores;
// s, c and b read the columns of their antiquarks
constexpr int own_columns_below = 3;
constexpr int none = kelvor::cteq::no_flavour;
kelvor::cteq::Engine engine({"CtQxCtq6Pdf", "CtQxPartonX6", own_columns_below});
// The windows a caller keeps for CTEQ6 tables.
struct Cteq6Windows : kelvor::cteq::Windows {};
const kelvor::cteq::TableBackend<Cteq6Windows> backend{"CTEQ6", stores, engine, ctq6co};

// The codes of cteq6evolve in the order they are evaluated, and where each
// value lands.
constexpr kelvor::cteq::Request evolve_request = [] {
    using namespace kelvor::frame;
    return kelvor::cteq::request({1, 2, -1, -2, 3, 4, 5, 0},
                                 {{up, none}, {down, none}, {ubar, none}, {dbar, none},
                                  {sbar, strange}, {cbar, charm}, {bbar, bottom}, {gluon, none}},
                                 own_columns_below);
}();

// Reads the section into a new set.
std::shared_ptr<const kelvor::core::SetData> cteq6_open(const kelvor::core::SetSource& source) {
    kelvor::frame::Reader& in = source.reader;
    using namespace kelvor::cteq;
    namespace frame = kelvor::frame;
    const std::string& path = in.path();
    std::shared_ptr<Table> table = read_head(in, read_routine, nhess);
    Table& t = *table;

    std::int32_t nxtop = 0, nttop = 0, nflmax = 0;
    in.free_items(nxtop, nttop, nflmax);
    t.nxtop = nxtop;
    t.nttop = nttop;
    t.nflmax = nflmax;
    t.top_column = 2;
    check_grid(read_routine, path, t, limits);
    t.columns = t.nflmax + 3;
    text_line(in);

    // Q range, then the t nodes as Q in GeV
    std::vector<double> q(static_cast<std::size_t>(t.nttop) + 1);
    {
        std::vector<frame::FreeItem> items{frame::item(t.qlow), frame::item(t.qhigh)};
        for (double& v : q) items.push_back(frame::item(v));
        in.free(items);
    }
    text_line(in);
    t.xnode.resize(static_cast<std::size_t>(t.nxtop) + 1);
    {
        std::vector<frame::FreeItem> items{frame::item(t.xlow)};
        for (double& v : t.xnode) items.push_back(frame::item(v));
        in.free(items);
    }
    for (std::size_t i = 0; i < q.size(); ++i)
        if (!(q[i] > t.lambda))
            refuse(read_routine, path,
                   "Q node " + std::to_string(i) + " = " + shortest(q[i]) +
                       " GeV is not above Lambda = " + shortest(t.lambda) + " GeV");
    t.tnode.resize(q.size());
    for (std::size_t i = 0; i < q.size(); ++i) t.tnode[i] = std::log(std::log(q[i] / t.lambda));
    finish_nodes(read_routine, path, t);

    read_members(in, t, read_routine);
    return table;
}

void cteq6_attach(std::int32_t nset, std::shared_ptr<const kelvor::core::SetData> set) {
    backend.attach(nset, std::move(set));
}

void cteq6_xfx(const kelvor::core::SetData& set, std::int32_t member, double x, double Q,
               double* f, double*) {
    backend.xfx<evolve_request>(set, member, x, Q, f);
}

void cteq6_xfx_points(const kelvor::core::SetData& set, std::int32_t member, std::size_t n,
                      const double* x, const double* Q, double* f, double*) {
    backend.xfx_points<evolve_request>(set, member, n, x, Q, f);
}

double cteq6_alphas(const kelvor::core::SetData& set, std::int32_t, double Q) {
    return kelvor::cteq::table_alphas(static_cast<const Table&>(set), Q);
}

}  // namespace

extern "C" {

void qxct6set(void) { backend.reset(); }

void cteq6read(std::int32_t* nset) {
    kelvor::frame::slot_index(*nset, read_routine);
    cteq6_attach(*nset, cteq6_open(kelvor::core::slot_source(*nset)));
}

void cteq6alfa(double* alfas, double* Q) { *alfas = pi * ctqxalpi(Q); }

void cteq6init(double*, double*) {}

void cteq6pdf(std::int32_t* mem) { backend.select(mem); }

double CtQxPartonX6(std::int32_t* imem, std::int32_t* Iparton, double* x, double* Q) {
    return backend.parton("CtQxPartonX6", imem, Iparton, x, Q);
}

double CtQxCtq6Pdf(std::int32_t* imem, std::int32_t* Iparton, double* x, double* Q) {
    return backend.pdf("CtQxCtq6Pdf", CtQxPartonX6, imem, Iparton, x, Q);
}

void cteq6evolve(double* x, double* Q, double* f) {
    backend.densities<evolve_request>("cteq6evolve", *x, *Q, f);
}

}  // extern "C"

namespace kelvor::core {

extern const Backend cteq6_backend{.key = "cteq6",
                                   .read = cteq6read,
                                   .init = frame::init_of<cteq6init>,
                                   .pdf = cteq6pdf,
                                   .evolve = frame::evolve_of<cteq6evolve>,
                                   .alfa = frame::alfa_of<cteq6alfa>,
                                   .set_aside = frame::set_aside_of<stores>,
                                   .put_back = frame::put_back_of<stores>,
                                   .open = cteq6_open,
                                   .attach = cteq6_attach,
                                   .xfx = cteq6_xfx,
                                   .alphas = cteq6_alphas,
                                   .xfx_points = cteq6_xfx_points};

}  // namespace kelvor::core

const kelvor::cteq::Table* kelvor::cteq::cteq6_table(std::int32_t nset) { return stores.get(nset); }
