#include "cteq/table.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <span>

#include "cteq/blocks.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/kelvor.h"

namespace kelvor::cteq {

// Callers go on with the checked value straight after their test, so this must not return.
void refuse(std::string_view routine, const std::string& path, const std::string& what) {
    frame::message().text(std::string(routine) + ": " + path + ": " + what).emit();
    frame::stop();
}

std::shared_ptr<Table> read_head(frame::Reader& in, std::string_view routine, int nhess) {
    const std::string& path = in.path();
    std::shared_ptr<Table> table;
    try {
        table = std::make_shared<Table>();
    } catch (const std::bad_alloc&) {
        frame::allocation_failed();
    }
    Table& t = *table;

    in.free_items(t.nmem, t.ndef);
    if (t.nmem > nhess) {
        // the family's own line, then where
        frame::begin_stop_message();
        frame::message().text("fatal error:  nmem=").integer(t.nmem).text(" > nhess=").integer(nhess).emit();
        frame::write_diagnostic(std::string(routine) + ": " + path + ": nmem = " +
                                std::to_string(t.nmem) + " is more members than the table holds");
        frame::stop();
    }
    check_members(routine, path, t.nmem);
    text_lines(in, 2);

    double dr = 0, fl = 0;
    in.free_items(dr, fl, t.lambda, t.qmass[0], t.qmass[1], t.qmass[2], t.qmass[3], t.qmass[4],
                  t.qmass[5]);
    t.order = nearest_integer(dr, routine, path, "the order");
    t.flavours = nearest_integer(fl, routine, path, "the number of flavours");
    text_line(in);
    return table;
}

std::string shortest(double v) {
    // The longest shortest form of a double has 24 characters, so the buffer suffices; to_chars
    // writes no terminator, hence the length from r.ptr.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

namespace {

const frame::Layout& text_layout() {
    static const frame::Layout layout{{frame::Field{frame::Field::Kind::Character, 80}}};
    return layout;
}

}  // namespace

// Needs coordinates[top] above coordinates[0], or the scale is not finite and positive;
// finish_nodes builds the indexes only after its checks.
NodeIndex::NodeIndex(const double* coordinates, int top) {
    origin_ = coordinates[0];
    scale_ = bins / (coordinates[top] - coordinates[0]);
    int i = 0;
    for (int b = 0; b < bins; ++b) {
        // Each bin stores the last node at or below its lower edge, and i never moves back as the
        // edges rise. With coordinates 0, 0.3, 1, node 1 falls at 307.2 bins, so bins 0 to 307
        // start at node 0 and bin 308 is the first to start at node 1.
        const double edge = origin_ + b / scale_;
        while (i < top && coordinates[i + 1] <= edge) ++i;
        start_[static_cast<std::size_t>(b)] = i;
    }
}

void text_line(frame::Reader& in) { text_lines(in, 1); }

// The text is dropped on return: the call serves to move the reader past the lines. count must be
// 0 to 4, the room in items.
void text_lines(frame::Reader& in, int count) {
    char text[4][80];
    frame::FixedItem items[4];
    for (int i = 0; i < count && i < 4; ++i) items[i] = frame::fixed_item(frame::Text{text[i], 80});
    in.fixed(text_layout(), std::span<const frame::FixedItem>(items, static_cast<std::size_t>(count)));
}

std::int32_t nearest_integer(double v, std::string_view routine, const std::string& path,
                             const char* what) {
    const double r = std::round(v);  // halves away from zero
    // The range test is negated so that NaN, which fails both comparisons, is refused too. It
    // looks at the rounded value, so 2147483647.4 still passes, and the cast below is always in
    // range.
    if (!(r >= std::numeric_limits<std::int32_t>::min() &&
          r <= std::numeric_limits<std::int32_t>::max()))
        refuse(routine, path, std::string(what) + " " + shortest(v) + " is not a 32-bit integer");
    return static_cast<std::int32_t>(r);
}

void check_members(std::string_view routine, const std::string& path, std::int32_t nmem) {
    if (nmem < 0) refuse(routine, path, "nmem = " + std::to_string(nmem) + " is negative");
}

void check_grid(std::string_view routine, const std::string& path, const Table& t,
                const Limits& limits) {
    // At least four nodes, 0 to 3, are needed in each direction to fill one four-point window.
    if (t.nxtop < 3 || t.nxtop > limits.nxtop)
        refuse(routine, path, "nxtop = " + std::to_string(t.nxtop) + " is outside 3.." +
                                  std::to_string(limits.nxtop));
    if (t.nttop < 3 || t.nttop > limits.nttop)
        refuse(routine, path, "nttop = " + std::to_string(t.nttop) + " is outside 3.." +
                                  std::to_string(limits.nttop));
    if (t.nflmax < 0)
        refuse(routine, path, "nflmax = " + std::to_string(t.nflmax) + " is negative");
    // top_column must be set by now. Widening nflmax before adding 1 avoids overflow at the
    // largest 32-bit value. For nxtop = nttop = 3, nflmax = 1 and top_column = 2 this gives 4 * 4
    // * 4 = 64.
    const std::int64_t points = std::int64_t{t.nxtop + 1} * (t.nttop + 1) *
                                (std::int64_t{t.nflmax} + 1 + t.top_column);
    if (points > limits.points)
        refuse(routine, path, "npts = " + std::to_string(points) + " exceeds " +
                                  std::to_string(limits.points));
}

// Expects xnode, tnode, nxtop and nttop to be filled in already. Run it once per table, since the
// cells are appended.
void finish_nodes(std::string_view routine, const std::string& path, Table& t) {
    if (!(t.lambda > 0.0 && std::isfinite(t.lambda)))
        refuse(routine, path, "Lambda = " + shortest(t.lambda) + " GeV is not a positive number");
    try {
        t.xvpow.assign(t.xnode.size(), 0.0);
    } catch (const std::bad_alloc&) {
        frame::allocation_failed();
    }
    for (std::size_t i = 1; i < t.xnode.size(); ++i) t.xvpow[i] = std::pow(t.xnode[i], 0.3);
    for (std::size_t i = 0; i < t.xnode.size(); ++i) {
        const bool finite = std::isfinite(t.xnode[i]);
        // Distinct x nodes can share one power: 1 and the next double above it both give 1. That
        // would put a zero spacing into the window constants, so the powers must rise as well.
        // Node 1 is compared with 0, the value xvpow keeps at node 0; a negative node 1 gives NaN
        // and fails.
        const bool rises = i == 0 || (t.xnode[i] > t.xnode[i - 1] &&
                                      (i == 1 ? t.xvpow[1] > 0.0 : t.xvpow[i] > t.xvpow[i - 1]));
        if (!finite || !rises)
            refuse(routine, path, "x node " + std::to_string(i) + " = " + shortest(t.xnode[i]) +
                                      (finite ? " does not rise above the node before it"
                                              : " is not a finite number"));
    }
    for (std::size_t i = 0; i < t.tnode.size(); ++i) {
        const bool finite = std::isfinite(t.tnode[i]);
        if (!finite || (i > 0 && !(t.tnode[i] > t.tnode[i - 1])))
            refuse(routine, path, "t node " + std::to_string(i) + " = " + shortest(t.tnode[i]) +
                                      (finite ? " does not rise above the node before it"
                                              : " is not a finite number (a Q node not above "
                                                "Lambda?)"));
    }
    try {
        // Writing j + 3 < size instead of subtracting keeps the unsigned bound from wrapping on
        // short lists; n nodes give n - 3 windows.
        for (std::size_t j = 0; j + 3 < t.xvpow.size(); ++j) t.x_cells.push_back(four_point_nodes(&t.xvpow[j]));
        for (std::size_t j = 0; j + 3 < t.tnode.size(); ++j) t.t_cells.push_back(four_point_nodes(&t.tnode[j]));
        t.x_index = NodeIndex(t.xvpow.data(), t.nxtop);
        t.t_index = NodeIndex(t.tnode.data(), t.nttop);
    } catch (const std::bad_alloc&) {
        frame::allocation_failed();
    }
}

namespace {

// Stands in the places of a member's block not yet read: the reader never
// gives a NaN, so one left after the statement marks a value the statement
// did not reach (it ended at a '/') or left empty (a null value).
constexpr double unread = std::numeric_limits<double>::quiet_NaN();

// Stops for a member statement that left places of the block unread, naming
// the statement's last line (from first_line on): the first such place in the
// file's order, and whether the statement ended there.
[[noreturn, gnu::cold]] void member_not_full(std::string_view routine, const frame::Reader& in,
                                             int first_line, int member, const double* block,
                                             const frame::PageArray<std::size_t>& place) {
    const std::size_t n = place.size();
    std::size_t first = 0;
    while (first < n && !std::isnan(block[place[first]])) ++first;
    bool ended = true;
    for (std::size_t p = first; p < n; ++p) ended = ended && std::isnan(block[place[p]]);
    const int last_line = in.line() - 1;
    const std::string where = in.path() + ":" + std::to_string(last_line);
    refuse(routine, where,
           ended ? "the values of member " + std::to_string(member) + " end after " + std::to_string(first) +
                       " of " + std::to_string(n) + " (a '/' before the table is full)"
                 : "value " + std::to_string(first + 1) + " of the " + std::to_string(n) + " of member " +
                       std::to_string(member) + " is left empty (a null value in its statement, lines " +
                       std::to_string(first_line) + ".." + std::to_string(last_line) + ")");
}

}  // namespace

void read_members(frame::Reader& in, Table& t, std::string_view routine) {
    const std::size_t n = t.points();
    const std::size_t nx = static_cast<std::size_t>(t.nxtop) + 1;
    const std::size_t nt = static_cast<std::size_t>(t.nttop) + 1;
    const std::size_t nc = static_cast<std::size_t>(t.columns);
    // work areas in pages of their own: given back to the system when the read ends
    frame::PageArray<std::size_t> place;
    frame::PageArray<frame::FreeItem> items;
    place.resize(n);
    items.resize(n);
    // file position p = ix + nx (it + nt c), from 0, to the store's place
    for (std::size_t c = 0; c < nc; ++c)
        for (std::size_t it = 0; it < nt; ++it)
            for (std::size_t ix = 0; ix < nx; ++ix)
                place[ix + nx * (it + nt * c)] = (it * nx + ix) * nc + c;
    for (int m = 0; m <= t.nmem; ++m) {
        text_lines(in, 2);
        double* block = t.values.grow(n);
        std::fill(block, block + n, unread);
        for (std::size_t p = 0; p < n; ++p) items[p] = frame::item(block[place[p]]);
        const int first_line = in.line();
        in.free(items.span());
        bool unread_left = false;
        for (std::size_t i = 0; i < n; ++i) unread_left |= std::isnan(block[i]);
        if (unread_left) member_not_full(routine, in, first_line, m, block, place);
    }
}

namespace {
// What set_aside hands out as an untyped pointer: the table and the entries that belong to it.
struct Kept {
    std::shared_ptr<void> table;
    SlotEntries entries;
};
}  // namespace

std::shared_ptr<void> SlotTables::set_aside(std::int32_t nset) {
    std::shared_ptr<Kept> kept;
    try {
        kept = std::make_shared<Kept>();
    } catch (const std::bad_alloc&) {
        frame::allocation_failed();
    }
    kept->table = stores_.set_aside(nset);
    kept->entries = SlotEntries::of(nset);
    return kept;
}

// kept must come from set_aside, since the cast back to Kept is unchecked. A null kept passes
// nullptr to the store and leaves the shared entries untouched.
void SlotTables::put_back(std::int32_t nset, std::shared_ptr<void> kept) {
    if (!kept) {
        stores_.put_back(nset, nullptr);
        return;
    }
    const auto k = std::static_pointer_cast<Kept>(std::move(kept));
    stores_.put_back(nset, k->table);
    k->entries.store(nset);
}

const Table& SlotTables::holding(const char* routine, const char* family, std::int32_t iset,
                                 std::int32_t imem) const {
    const Table* t = stores_.get(iset);
    // The null test must come first, as the last one reads the table. Members run from 0 to nmem
    // inclusive. The returned reference shares no ownership, so it should not outlive the table's
    // stay in the slot.
    if (t == nullptr || imem < 0 || imem > t->nmem) {
        frame::message()
            .text(std::string(routine) + ": slot " + std::to_string(iset) + " holds no " + family +
                  " member " + std::to_string(imem))
            .emit();
        frame::stop();
    }
    return *t;
}

void publish(std::int32_t nset, const Table& t) {
    SlotEntries e;
    e.nxtop = t.nxtop;
    e.nttop = t.nttop;
    e.nflmax = t.nflmax;
    e.qlow = t.qlow;
    e.qhigh = t.qhigh;
    e.xlow = t.xlow;
    for (int i = 0; i < 6; ++i) e.qmass[i] = t.qmass[i];
    e.qcdlambda = t.lambda;
    e.qcdnfl = t.flavours;
    e.qcdorder = t.order;
    e.store(nset);
    // Slots count from 1 and these arrays from 0: slot 3 is index 2.
    const auto i = static_cast<std::size_t>(nset - 1);
    NAME.nmem[i] = t.nmem;
    NAME.ndef[i] = t.ndef;
    masses_ZEP.charm[i] = t.qmass[3];
    masses_ZEP.bottom[i] = t.qmass[4];
    masses_ZEP.top[i] = t.qmass[5];
}

}  // namespace kelvor::cteq
