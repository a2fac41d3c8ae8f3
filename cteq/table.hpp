// A CTEQ table, the set as the CTEQ6 and CTEQ6.5/6.6 backends hold it, and
// the reading steps their sections share. A table is allocated when a set is
// read, sized by the set, and never changes once read; slots and handles
// share it, and a slot's previous table is replaced only once the new one has
// been read completely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/backend.hpp"
#include "cteq/four_point.hpp"
#include "frame/page_array.hpp"
#include "frame/reader.hpp"
#include "frame/slot_stores.hpp"

namespace kelvor::cteq {

// Where a point lies among rising nodes: the largest i with nodes[i] <= v,
// or -1 below the first node (and for NaN), as the bisection between -1 and
// top + 1 finds it. A table of bins, even in a coordinate that rises with v,
// gives the node to start from; the walk from there compares v with the nodes
// themselves, so the bin only saves steps and never decides.
class NodeIndex {
public:
    NodeIndex() = default;
    // nodes[0..top] and the coordinate of each node (the same as nodes, or
    // x^0.3 of the x nodes).
    NodeIndex(const double* coordinates, int top);

    int locate(const double* nodes, int top, double v, double coordinate) const {
        const double u = (coordinate - origin_) * scale_;
        const int b = u > 0 ? (u < bins ? static_cast<int>(u) : bins - 1) : 0;
        int i = start_[static_cast<std::size_t>(b)];
        while (i < top && nodes[i + 1] <= v) ++i;
        while (i >= 0 && !(nodes[i] <= v)) --i;
        return i;
    }

private:
    static constexpr int bins = 1024;
    double origin_ = 0, scale_ = 0;
    std::vector<int> start_ = std::vector<int>(bins, -1);
};

// nmem and ndef of the set, and its id, are SetData's.
struct Table : core::SetData {
    int nxtop = 0, nttop = 0, nflmax = 0;
    int top_column = 2;             // highest quark column: 2, or mxval
    int columns = 0;                // nflmax + 1 + top_column
    double lambda = 0;              // qcdlam, GeV
    double qlow = 0, qhigh = 0, xlow = 0;
    double qmass[6] = {};           // u d s c b t, GeV
    std::int32_t order = 0;         // qcdorder
    std::int32_t flavours = 0;      // qcdnfl
    std::vector<double> xnode;      // 0..nxtop
    std::vector<double> xvpow;      // 0 at node 0, xnode^0.3 beyond
    std::vector<double> tnode;      // 0..nttop, t = ln ln(Q/Lambda)
    // the four-point constants of the windows starting at each node
    std::vector<FourPointNodes> x_cells;  // on xvpow, 0..nxtop-3
    std::vector<FourPointNodes> t_cells;  // on tnode, 0..nttop-3
    NodeIndex x_index;              // x nodes, binned in x^0.3
    NodeIndex t_index;              // t nodes, binned in t
    // f at [member][t node][x node][column], columns -nflmax..top_column from 0
    frame::PageArray<double> values;

    std::size_t row_size() const { return static_cast<std::size_t>(nxtop + 1) * columns; }
    // npts: the values of one member
    std::size_t points() const { return row_size() * static_cast<std::size_t>(nttop + 1); }
    const double* member(int m) const {
        return values.data() + static_cast<std::size_t>(m) * points();
    }
    std::size_t bytes() const { return values.bytes(); }
};

// The limits of a format.
struct Limits {
    int nxtop, nttop, nmem;
    std::int64_t points;
};

// A fatal stop with "ROUTINE: FILE: WHAT" as a free-format message line.
[[noreturn]] void refuse(std::string_view routine, const std::string& path, const std::string& what);

// The shortest text that reads back as v.
std::string shortest(double v);

// One text line: a fixed-layout statement of one 80-character text item.
void text_line(frame::Reader& in);
// count text lines, one 80-character text item each, in one statement.
void text_lines(frame::Reader& in, int count);

// The nearest integer to v, halves away from zero; a value beyond 32 bits is
// refused, naming what it is.
std::int32_t nearest_integer(double v, std::string_view routine, const std::string& path,
                             const char* what);

// The counts of statement 1 and of the grid statements, against the format's
// limits (the member limit is the caller's, with its own message).
void check_members(std::string_view routine, const std::string& path, std::int32_t nmem);
void check_grid(std::string_view routine, const std::string& path, const Table& t,
                const Limits& limits);

// x nodes and t nodes that the interpolation can use: finite, rising strictly
// (x nodes also as x^0.3 from node 1 on, with node 1 above 0); fills xvpow
// and the four-point constants of the cells.
void finish_nodes(std::string_view routine, const std::string& path, Table& t);

// A new table for a section being read, and the section's first
// statements: nmem and ndef (nmem above nhess is "fatal error:  nmem=N >
// nhess=M", then the member count's checks), two text lines, the order, the
// number of flavours, Lambda and the six quark masses, and one text line.
std::shared_ptr<Table> read_head(frame::Reader& in, std::string_view routine, int nhess);

// The member blocks 0..nmem: two text lines, then one free-format statement of
// npts reals in the file's order (x node fastest, then t node, then column).
// A statement that gives fewer than npts values (ended by a '/', or with null
// values) is refused, naming the routine, file and line.
void read_members(frame::Reader& in, Table& t, std::string_view routine);

// The slot's entries of ctqpar2, xqrange, masstbl and qcdtable, its nmem and
// ndef in NAME, and its charm, bottom and top masses in masses_ZEP.
void publish(std::int32_t nset, const Table& t);

// A backend's tables of the three slots. A slot's table goes aside with the
// slot's entries of the shared blocks and comes back with them.
class SlotTables {
public:
    const Table* get(std::int32_t nset) const { return stores_.get(nset); }
    void put(std::int32_t nset, std::shared_ptr<const Table> table) { stores_.put(nset, std::move(table)); }
    std::shared_ptr<void> set_aside(std::int32_t nset);
    void put_back(std::int32_t nset, std::shared_ptr<void> kept);
    // The table of slot iset, which must hold member imem; otherwise a fatal
    // stop naming the routine (the core never asks for another).
    const Table& holding(const char* routine, const char* family, std::int32_t iset,
                         std::int32_t imem) const;

private:
    frame::SlotStores<const Table> stores_;
};

// The table a backend holds for a slot (nullptr if none), for tests and
// benchmarks.
const Table* cteq6_table(std::int32_t nset);
const Table* cteq65_table(std::int32_t nset);

}  // namespace kelvor::cteq
