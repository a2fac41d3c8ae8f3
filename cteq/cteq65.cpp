// CTEQ6.5/6.6 table backend: the CTEQ6 table evaluation on a larger table
// whose quark columns 1..mxval (mxval 3, 2 or 4 by the read variant) stand
// apart from the antiquark columns, so that s and sbar, or c and cbar, may
// differ. The t nodes are stored as t = ln ln(Q/Lambda) already. Each slot
// has its own table; the backend has its own cache, counters and flag.
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "core/backend.hpp"
#include "frame/density.hpp"
#include "cteq/blocks.hpp"
#include "cteq/engine.hpp"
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
kelvor::cteq::Engine engine({"CtQxCtq65Pdf", "CtQxPartonX65", own_columns_below}, ctq65co);

const Table& table_for(const char* routine, std::int32_t iset, std::int32_t imem) {
    return stores.holding(routine, "CTEQ6.5/6.6", iset, imem);
}

void read_section(const char* routine, int mxval, std::int32_t nset, kelvor::frame::Reader& in) {
    using namespace kelvor::cteq;
    namespace frame = kelvor::frame;
    const std::string& path = in.path();
    std::shared_ptr<Table> table;
    try {
        table = std::make_shared<Table>();
    } catch (const std::bad_alloc&) {
        frame::allocation_failed();
    }
    Table& t = *table;
    t.id = next_table_id();

    in.free_items(t.nmem, t.ndef);
    if (t.nmem > nhess) {
        frame::message().text("fatal error:  nmem=").integer(t.nmem).text(" > nhess=").integer(nhess).emit();
        frame::stop();
    }
    check_members(routine, path, t.nmem);
    t.top_column = mxval;
    text_lines(in, 2);

    double dr = 0, fl = 0;
    in.free_items(dr, fl, t.lambda, t.qmass[0], t.qmass[1], t.qmass[2], t.qmass[3], t.qmass[4],
                  t.qmass[5]);
    t.order = nearest_integer(dr, routine, path, "the order");
    t.flavours = nearest_integer(fl, routine, path, "the number of flavours");
    text_line(in);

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

    read_members(in, t);
    stores.put(nset, std::move(table));
}

void read_variant(const char* routine, int mxval, std::int32_t nset) {
    kelvor::cteq::EntriesGuard guard(nset);
    ctqxbldat1();
    ctqxbldat2();
    qxct65set();
    read_section(routine, mxval, nset, kelvor::frame::channel());
    kelvor::cteq::publish(nset, *stores.get(nset));
    guard.commit();
}

void densities(const char* routine, const kelvor::cteq::Request& request, double x, double Q,
               double* f) {
    std::int32_t iset = 0, imem = 0;
    getnset(&iset);
    getnmem(&iset, &imem);
    const Table& t = table_for(routine, iset, imem);
    f[0] = 0.0;
    f[12] = 0.0;
    engine.evaluate(t, imem, request, x, Q, f);
}

}  // namespace

extern "C" {

void qxct65set(void) { engine.reset(); }

void cteq65read(std::int32_t* nset) { read_variant("cteq65read", 3, *nset); }
void cteq66read(std::int32_t* nset) { read_variant("cteq66read", 2, *nset); }
void cteq65cread(std::int32_t* nset) { read_variant("cteq65cread", 4, *nset); }

void cteq65alfa(double* alfas, double* Q) { *alfas = pi * ctqxalpi(Q); }

void cteq65init(double*, double*) {}

void cteq65pdf(std::int32_t* mem) {
    std::int32_t iset = 0;
    getnset(&iset);
    setnmem(&iset, mem);
}

double CtQxPartonX65(std::int32_t* imem, std::int32_t* Iparton, double* x, double* Q) {
    std::int32_t iset = 0;
    getnset(&iset);
    getnmem(&iset, imem);
    const Table& t = table_for("CtQxPartonX65", iset, *imem);
    return engine.parton(t, *imem, *Iparton, *x, *Q);
}

double CtQxCtq65Pdf(std::int32_t* imem, std::int32_t* Iparton, double* x, double* Q) {
    std::int32_t iset = 0, member = 0;
    getnset(&iset);
    getnmem(&iset, &member);
    const Table& t = table_for("CtQxCtq65Pdf", iset, member);
    engine.check_range(t, *x, *Q);
    if (*x == 1) return 0.0;
    if (!engine.code_in_range(t, *Iparton)) return 0.0;
    return kelvor::cteq::clipped(CtQxPartonX65(imem, Iparton, x, Q));
}

// Each variant: the codes in the order they are evaluated, and where each
// value lands in the density array.
void cteq65evolve(double* x, double* Q, double* f) {
    using namespace kelvor::frame;
    static constexpr kelvor::cteq::Request request = kelvor::cteq::request(
        {1, 2, -1, -2, -3, -4, -5, 0},
        {{up, none}, {down, none}, {ubar, none}, {dbar, none}, {sbar, strange}, {cbar, charm},
         {bbar, bottom}, {gluon, none}},
        own_columns_below);
    densities("cteq65evolve", request, *x, *Q, f);
}

void cteq65cevolve(double* x, double* Q, double* f) {
    using namespace kelvor::frame;
    static constexpr kelvor::cteq::Request request = kelvor::cteq::request(
        {1, 2, -1, -2, 3, -3, 4, -4, 5, 0},
        {{up, none}, {down, none}, {ubar, none}, {dbar, none}, {strange, none}, {sbar, none},
         {charm, none}, {cbar, none}, {bottom, bbar}, {gluon, none}},
        own_columns_below);
    densities("cteq65cevolve", request, *x, *Q, f);
}

void cteq65sevolve(double* x, double* Q, double* f) {
    using namespace kelvor::frame;
    static constexpr kelvor::cteq::Request request = kelvor::cteq::request(
        {1, 2, -1, -2, 3, -3, -4, 5, 0},
        {{up, none}, {down, none}, {ubar, none}, {dbar, none}, {strange, none}, {sbar, none},
         {cbar, charm}, {bottom, bbar}, {gluon, none}},
        own_columns_below);
    densities("cteq65sevolve", request, *x, *Q, f);
}

}  // extern "C"

const kelvor::cteq::Table* kelvor::cteq::cteq65_table(std::int32_t nset) { return stores.get(nset); }

namespace kelvor::core {

namespace {

void init(std::int32_t*) {
    double eorder = 0, q2fit = 0;
    cteq65init(&eorder, &q2fit);
}
void evolve(double* x, double* Q, double* f, double*) { cteq65evolve(x, Q, f); }
void evolve_c(double* x, double* Q, double* f, double*) { cteq65cevolve(x, Q, f); }
void evolve_s(double* x, double* Q, double* f, double*) { cteq65sevolve(x, Q, f); }
double alfa(double* Q) {
    double alfas = 0;
    cteq65alfa(&alfas, Q);
    return alfas;
}
std::shared_ptr<void> set_aside(std::int32_t nset) { return stores.set_aside(nset); }
void put_back(std::int32_t nset, std::shared_ptr<void> kept) {
    stores.put_back(nset, std::move(kept));
}

}  // namespace

// One descriptor per pairing of a read variant with an evolve variant.
extern const Backend cteq65_backend{.key = "cteq65",
                                    .read = cteq65read,
                                    .init = init,
                                    .pdf = cteq65pdf,
                                    .evolve = evolve,
                                    .alfa = alfa,
                                    .set_aside = set_aside,
                                    .put_back = put_back};
extern const Backend cteq66_backend{.key = "cteq66",
                                    .read = cteq66read,
                                    .init = init,
                                    .pdf = cteq65pdf,
                                    .evolve = evolve,
                                    .alfa = alfa,
                                    .set_aside = set_aside,
                                    .put_back = put_back};
extern const Backend cteq65s_backend{.key = "cteq65s",
                                     .read = cteq65read,
                                     .init = init,
                                     .pdf = cteq65pdf,
                                     .evolve = evolve_s,
                                     .alfa = alfa,
                                     .set_aside = set_aside,
                                     .put_back = put_back};
extern const Backend cteq65c_backend{.key = "cteq65c",
                                     .read = cteq65cread,
                                     .init = init,
                                     .pdf = cteq65pdf,
                                     .evolve = evolve_c,
                                     .alfa = alfa,
                                     .set_aside = set_aside,
                                     .put_back = put_back};

}  // namespace kelvor::core
