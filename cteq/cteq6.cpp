// CTEQ6 table backend: all members of a set on x nodes and t = ln ln(Q/Lambda)
// nodes, with antiquark columns -nflmax..-1, the gluon, u and d; s, c and b
// read their antiquarks' columns. Each slot has its own table, read whole at
// load; evaluation is the shared engine (engine.hpp).
#include <array>
#include <cmath>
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
kelvor::cteq::Engine engine({"CtQxCtq6Pdf", "CtQxPartonX6", own_columns_below}, ctq6co);

const Table& table_for(const char* routine, std::int32_t iset, std::int32_t imem) {
    return stores.holding(routine, "CTEQ6", iset, imem);
}

void read_section(std::int32_t nset, kelvor::frame::Reader& in) {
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
    check_members(read_routine, path, t.nmem);
    text_lines(in, 2);

    double dr = 0, fl = 0;
    in.free_items(dr, fl, t.lambda, t.qmass[0], t.qmass[1], t.qmass[2], t.qmass[3], t.qmass[4],
                  t.qmass[5]);
    t.order = nearest_integer(dr, read_routine, path, "the order");
    t.flavours = nearest_integer(fl, read_routine, path, "the number of flavours");
    text_line(in);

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

    read_members(in, t);
    stores.put(nset, std::move(table));
}

}  // namespace

extern "C" {

void qxct6set(void) { engine.reset(); }

void cteq6read(std::int32_t* nset) {
    kelvor::cteq::EntriesGuard guard(*nset);
    ctqxbldat1();
    ctqxbldat2();
    qxct6set();
    read_section(*nset, kelvor::frame::channel());
    kelvor::cteq::publish(*nset, *stores.get(*nset));
    guard.commit();
}

void cteq6alfa(double* alfas, double* Q) { *alfas = pi * ctqxalpi(Q); }

void cteq6init(double*, double*) {}

void cteq6pdf(std::int32_t* mem) {
    std::int32_t iset = 0;
    getnset(&iset);
    setnmem(&iset, mem);
}

double CtQxPartonX6(std::int32_t* imem, std::int32_t* Iparton, double* x, double* Q) {
    std::int32_t iset = 0;
    getnset(&iset);
    getnmem(&iset, imem);
    const Table& t = table_for("CtQxPartonX6", iset, *imem);
    return engine.parton(t, *imem, *Iparton, *x, *Q);
}

double CtQxCtq6Pdf(std::int32_t* imem, std::int32_t* Iparton, double* x, double* Q) {
    std::int32_t iset = 0, member = 0;
    getnset(&iset);
    getnmem(&iset, &member);
    const Table& t = table_for("CtQxCtq6Pdf", iset, member);
    engine.check_range(t, *x, *Q);
    if (*x == 1) return 0.0;
    if (!engine.code_in_range(t, *Iparton)) return 0.0;
    return kelvor::cteq::clipped(CtQxPartonX6(imem, Iparton, x, Q));
}

void cteq6evolve(double* x, double* Q, double* f) {
    using namespace kelvor::frame;
    std::int32_t iset = 0, imem = 0;
    getnset(&iset);
    getnmem(&iset, &imem);
    const Table& t = table_for("cteq6evolve", iset, imem);
    // the codes in the order they are evaluated, and where each value lands
    static constexpr kelvor::cteq::Request request = kelvor::cteq::request(
        {1, 2, -1, -2, 3, 4, 5, 0},
        {{up, none}, {down, none}, {ubar, none}, {dbar, none}, {sbar, strange}, {cbar, charm},
         {bbar, bottom}, {gluon, none}},
        own_columns_below);
    f[0] = 0.0;
    f[12] = 0.0;
    engine.evaluate(t, imem, request, *x, *Q, f);
}

}  // extern "C"

namespace kelvor::core {

namespace {

void init(std::int32_t*) {
    double eorder = 0, q2fit = 0;
    cteq6init(&eorder, &q2fit);
}
void evolve(double* x, double* Q, double* f, double*) { cteq6evolve(x, Q, f); }
double alfa(double* Q) {
    double alfas = 0;
    cteq6alfa(&alfas, Q);
    return alfas;
}
std::shared_ptr<void> set_aside(std::int32_t nset) { return stores.set_aside(nset); }
void put_back(std::int32_t nset, std::shared_ptr<void> kept) {
    stores.put_back(nset, std::move(kept));
}

}  // namespace

extern const Backend cteq6_backend{.key = "cteq6",
                                   .read = cteq6read,
                                   .init = init,
                                   .pdf = cteq6pdf,
                                   .evolve = evolve,
                                   .alfa = alfa,
                                   .set_aside = set_aside,
                                   .put_back = put_back};

}  // namespace kelvor::core

const kelvor::cteq::Table* kelvor::cteq::cteq6_table(std::int32_t nset) { return stores.get(nset); }
