// CTEQ6.5/6.6 table backend: the CTEQ6 table evaluation on a larger table
// whose quark columns 1..mxval (mxval 3, 2 or 4 by the read variant) stand
// apart from the antiquark columns, so that s and sbar, or c and cbar, may
// differ. The t nodes are stored as t = ln ln(Q/Lambda) already. A set is its
// table; the backend has its own caller windows, counters and flag.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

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
struct kelvor_ctqco_block ctq65co;
}

namespace {

using kelvor::cteq::Table;

constexpr int nhess = 52;  // the member limit
constexpr kelvor::cteq::Limits limits{.nxtop = 204, .nttop = 25, .nmem = nhess, .points = 51000};
constexpr double pi = 3.141592653589793;

kelvor::cteq::SlotTables stores;
// s and c have columns of their own; b reads the column of bbar
constexpr int own_columns_below = 5;
constexpr int none = kelvor::cteq::no_flavour;
kelvor::cteq::Engine engine({"CtQxCtq65Pdf", "CtQxPartonX65", own_columns_below});
// The windows a caller keeps for CTEQ6.5/6.6 tables.
struct Cteq65Windows : kelvor::cteq::Windows {};
const kelvor::cteq::TableBackend<Cteq65Windows> backend{"CTEQ6.5/6.6", stores, engine, ctq65co};

// Each evolve variant: the codes in the order they are evaluated, and where
// each value lands in the density array.
using kelvor::cteq::Request;
constexpr Request plain_request = [] {  // s = sbar, c = cbar
    using namespace kelvor::frame;
    return kelvor::cteq::request({1, 2, -1, -2, -3, -4, -5, 0},
                                 {{up, none}, {down, none}, {ubar, none}, {dbar, none},
                                  {sbar, strange}, {cbar, charm}, {bbar, bottom}, {gluon, none}},
                                 own_columns_below);
}();
constexpr Request charm_request = [] {  // s and sbar apart, c and cbar apart
    using namespace kelvor::frame;
    return kelvor::cteq::request({1, 2, -1, -2, 3, -3, 4, -4, 5, 0},
                                 {{up, none}, {down, none}, {ubar, none}, {dbar, none},
                                  {strange, none}, {sbar, none}, {charm, none}, {cbar, none},
                                  {bottom, bbar}, {gluon, none}},
                                 own_columns_below);
}();
constexpr Request strange_request = [] {  // s and sbar apart
    using namespace kelvor::frame;
    return kelvor::cteq::request({1, 2, -1, -2, 3, -3, -4, 5, 0},
                                 {{up, none}, {down, none}, {ubar, none}, {dbar, none},
                                  {strange, none}, {sbar, none}, {cbar, charm}, {bottom, bbar},
                                  {gluon, none}},
                                 own_columns_below);
}();

// The read variant of mxval quark columns: its name in the messages.
constexpr const char* read_routine(int mxval) {
    return mxval == 2 ? "cteq66read" : mxval == 4 ? "cteq65cread" : "cteq65read";
}

// Reads the section into a new set whose quark columns end at mxval.
std::shared_ptr<const kelvor::core::SetData> read_section(int mxval, kelvor::frame::Reader& in) {
    const char* routine = read_routine(mxval);
    using namespace kelvor::cteq;
    namespace frame = kelvor::frame;
    const std::string& path = in.path();
    std::shared_ptr<Table> table = read_head(in, routine, nhess);
    Table& t = *table;
    t.top_column = mxval;

    std::int32_t ignored[5] = {}, nflmax = 0;
    in.free_items(ignored[0], ignored[1], ignored[2], nflmax, ignored[3], ignored[4]);
    text_line(in);
    std::int32_t nxtop = 0, nttop = 0;
    in.free_items(nxtop, nttop, ignored[0], ignored[1], ignored[2]);
    t.nxtop = nxtop;
    t.nttop = nttop;
    t.nflmax = nflmax;
    check_grid(routine, path, t, limits);
    t.columns = t.nflmax + 1 + t.top_column;
    text_lines(in, 4);

    // Q range, then per t node a real that is not used and the node
    t.tnode.resize(static_cast<std::size_t>(t.nttop) + 1);
    double unused = 0;
    {
        std::vector<frame::FreeItem> items{frame::item(t.qlow), frame::item(t.qhigh)};
        for (double& v : t.tnode) {
            items.push_back(frame::item(unused));
            items.push_back(frame::item(v));
        }
        in.free(items);
    }
    text_line(in);
    t.xnode.resize(static_cast<std::size_t>(t.nxtop) + 1);
    {
        std::vector<frame::FreeItem> items{frame::item(t.xlow), frame::item(unused)};
        for (std::size_t i = 1; i < t.xnode.size(); ++i) items.push_back(frame::item(t.xnode[i]));
        in.free(items);
    }
    t.xnode[0] = 0.0;
    finish_nodes(routine, path, t);

    read_members(in, t, routine);
    return table;
}

template <int mxval>
std::shared_ptr<const kelvor::core::SetData> open_variant(const kelvor::core::SetSource& source) {
    return read_section(mxval, source.reader);
}

void cteq65_attach(std::int32_t nset, std::shared_ptr<const kelvor::core::SetData> set) {
    backend.attach(nset, std::move(set));
}

void read_variant(int mxval, std::int32_t nset) {
    kelvor::frame::slot_index(nset, read_routine(mxval));
    cteq65_attach(nset, read_section(mxval, kelvor::core::slot_source(nset).reader));
}

template <const Request& request>
void xfx_variant(const kelvor::core::SetData& set, std::int32_t member, double x, double Q,
                 double* f, double*) {
    backend.xfx<request>(set, member, x, Q, f);
}

template <const Request& request>
void xfx_points_variant(const kelvor::core::SetData& set, std::int32_t member, std::size_t n,
                        const double* x, const double* Q, double* f, double*) {
    backend.xfx_points<request>(set, member, n, x, Q, f);
}

double cteq65_alphas(const kelvor::core::SetData& set, std::int32_t, double Q) {
    return kelvor::cteq::table_alphas(static_cast<const Table&>(set), Q);
}

}  // namespace

extern "C" {

void qxct65set(void) { backend.reset(); }

void cteq65read(std::int32_t* nset) { read_variant(3, *nset); }
void cteq66read(std::int32_t* nset) { read_variant(2, *nset); }
void cteq65cread(std::int32_t* nset) { read_variant(4, *nset); }

void cteq65alfa(double* alfas, double* Q) { *alfas = pi * ctqxalpi(Q); }

void cteq65init(double*, double*) {}

void cteq65pdf(std::int32_t* mem) { backend.select(mem); }

double CtQxPartonX65(std::int32_t* imem, std::int32_t* Iparton, double* x, double* Q) {
    return backend.parton("CtQxPartonX65", imem, Iparton, x, Q);
}

double CtQxCtq65Pdf(std::int32_t* imem, std::int32_t* Iparton, double* x, double* Q) {
    return backend.pdf("CtQxCtq65Pdf", CtQxPartonX65, imem, Iparton, x, Q);
}

void cteq65evolve(double* x, double* Q, double* f) {
    backend.densities<plain_request>("cteq65evolve", *x, *Q, f);
}

void cteq65cevolve(double* x, double* Q, double* f) {
    backend.densities<charm_request>("cteq65cevolve", *x, *Q, f);
}

void cteq65sevolve(double* x, double* Q, double* f) {
    backend.densities<strange_request>("cteq65sevolve", *x, *Q, f);
}

}  // extern "C"

const kelvor::cteq::Table* kelvor::cteq::cteq65_table(std::int32_t nset) { return stores.get(nset); }

namespace kelvor::core {

namespace {
// The descriptor of a pairing of a read variant (mxval) with an evolve
// variant (its request).
template <int mxval, const Request& request>
constexpr Backend variant(std::string_view key, void (*read)(std::int32_t*),
                          void (*evolve)(double*, double*, double*, double*)) {
    return {.key = key,
            .read = read,
            .init = frame::init_of<cteq65init>,
            .pdf = cteq65pdf,
            .evolve = evolve,
            .alfa = frame::alfa_of<cteq65alfa>,
            .set_aside = frame::set_aside_of<stores>,
            .put_back = frame::put_back_of<stores>,
            .open = open_variant<mxval>,
            .attach = cteq65_attach,
            .xfx = xfx_variant<request>,
            .alphas = cteq65_alphas,
            .xfx_points = xfx_points_variant<request>};
}
}  // namespace

extern constinit const Backend cteq65_backend =
    variant<3, plain_request>("cteq65", cteq65read, frame::evolve_of<cteq65evolve>);
extern constinit const Backend cteq66_backend =
    variant<2, plain_request>("cteq66", cteq66read, frame::evolve_of<cteq65evolve>);
extern constinit const Backend cteq65s_backend =
    variant<3, strange_request>("cteq65s", cteq65read, frame::evolve_of<cteq65sevolve>);
extern constinit const Backend cteq65c_backend =
    variant<4, charm_request>("cteq65c", cteq65cread, frame::evolve_of<cteq65cevolve>);

}  // namespace kelvor::core
