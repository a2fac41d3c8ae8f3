// kelvor._kelvor: the library's slot interface for Python. Every call runs with
// its fatal stops throwing: a call that stops raises kelvor.Error with the
// message the library printed (the interpreter goes on, the slot is as it was
// before the call); what a call that succeeds printed becomes Python warnings
// of the category kelvor.LibraryWarning, each distinct line once.
//
// The library is not re-entrant: every call holds the library lock (waiting
// for it without the GIL), and the long loops release the GIL while they run.
// The library's message sink is set once, at import, to a stream that hands
// what is written to the call holding the lock; it is never swapped, so no
// other thread can leave it pointing anywhere else.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/load.hpp"
#include "core/paths.hpp"
#include "core/set_index.hpp"
#include "core/slots.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/batch.h"
#include "kelvor/kelvor.h"
#include "python/reweight.hpp"

namespace py = pybind11;

namespace {

constexpr py::ssize_t flavours = 13;

// A fatal stop of the library, with what it printed before stopping.
struct LibraryStop : std::runtime_error {
    LibraryStop(const std::string& message, int status)
        : std::runtime_error(message), status(status) {}
    int status;
};

// The text without blanks and line ends around it.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \n\r\t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \n\r\t") - first + 1);
}

// ---- the library's output ---------------------------------------------------

// Serialises the module's library calls; the sink's collector belongs to the
// call that holds it.
std::mutex library_lock;
std::mutex sink_lock;              // the collector pointer and its text
std::string* collector = nullptr;  // the output of the call in progress

// The sink's write: into the collector of the call in progress; outside a
// module call (the library used directly in the same process), on to stdout.
ssize_t sink_write(void*, const char* data, std::size_t size) {
    std::lock_guard<std::mutex> guard(sink_lock);
    if (collector != nullptr)
        collector->append(data, size);
    else
        std::fwrite(data, 1, size, stdout);
    return static_cast<ssize_t>(size);
}

void install_sink() {
    cookie_io_functions_t functions{};
    functions.write = sink_write;
    std::FILE* sink = fopencookie(nullptr, "w", functions);
    if (sink == nullptr) throw std::bad_alloc();
    std::setvbuf(sink, nullptr, _IONBF, 0);  // every write reaches the collector at once
    kelvor::frame::set_output(sink);          // for the life of the process
}

// One library call in progress: holds the library lock (taken without the
// GIL when another thread has it) and collects what the library prints.
class LibraryCall {
public:
    LibraryCall() {
        if (!library_lock.try_lock()) {
            py::gil_scoped_release unlocked;
            library_lock.lock();
        }
        std::lock_guard<std::mutex> guard(sink_lock);
        collector = &text_;
    }
    ~LibraryCall() {
        {
            std::lock_guard<std::mutex> guard(sink_lock);
            collector = nullptr;
        }
        library_lock.unlock();
    }
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;

    // what has been printed so far (the lines of a stop)
    std::string printed() {
        std::lock_guard<std::mutex> guard(sink_lock);
        return text_;
    }
    std::string take() {
        std::lock_guard<std::mutex> guard(sink_lock);
        return std::move(text_);
    }

private:
    std::string text_;
};

// Distinct lines shown as warnings of one call; the rest are summed up in one.
constexpr std::size_t warned_lines = 20;

PyObject* library_warning = nullptr;

// The lines a successful call printed as Python warnings: each distinct line
// once, in the order of first appearance, with its count when repeated.
void warn(const std::string& text) {
    if (text.empty()) return;
    std::vector<std::string> order;
    std::map<std::string, std::size_t> counts;
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.empty()) continue;
        ++lines;
        if (counts[line]++ == 0) order.push_back(line);
    }
    std::size_t shown_lines = 0;
    for (std::size_t k = 0; k < order.size() && k < warned_lines; ++k) {
        const std::size_t n = counts[order[k]];
        shown_lines += n;
        std::string message = order[k];
        if (n > 1) message += " (printed " + std::to_string(n) + " times in this call)";
        if (PyErr_WarnEx(library_warning, message.c_str(), 2) != 0) throw py::error_already_set();
    }
    if (order.size() > warned_lines) {
        const std::string message = "and " + std::to_string(order.size() - warned_lines) +
                                    " more distinct lines (" + std::to_string(lines - shown_lines) +
                                    " lines) printed by the library in this call";
        if (PyErr_WarnEx(library_warning, message.c_str(), 2) != 0) throw py::error_already_set();
    }
}

// Runs one library call under the lock: its stops become LibraryStop, what it
// printed becomes warnings once the lock is given back.
template <class F>
auto guarded(F&& call) {
    using Result = decltype(call());
    std::string printed;
    if constexpr (std::is_void_v<Result>) {
        {
            LibraryCall library;
            try {
                call();
            } catch (const kelvor::frame::Stopped& stop) {
                throw LibraryStop(trimmed(library.printed()), stop.status);
            }
            printed = library.take();
        }
        warn(printed);
    } else {
        std::optional<Result> result;
        {
            LibraryCall library;
            try {
                result.emplace(call());
            } catch (const kelvor::frame::Stopped& stop) {
                throw LibraryStop(trimmed(library.printed()), stop.status);
            }
            printed = library.take();
        }
        warn(printed);
        return std::move(*result);
    }
}

// The loaded slot; a slot outside 1..3 or holding no set stops as the
// library's own calls do. Inside a guarded call.
const kelvor::core::Slot& loaded_slot(int nset) {
    const auto& s = kelvor::core::slot(nset, "kelvor");
    if (!s.loaded) {
        kelvor::frame::write_diagnostic("slot " + std::to_string(nset) + " holds no set");
        kelvor::frame::stop();
    }
    return s;
}

// Makes member the slot's current one unless it is already. Inside a guarded
// call, so that no other call can select another before the evaluation.
void select_member(int nset, int member) {
    std::int32_t n = nset, current = -1;
    getnmem(&n, &current);
    if (current != member) {
        std::int32_t m = member;
        initpdfm(&n, &m);
    }
}

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Members = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;
using Codes = py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>;

void check_points(const Doubles& x, const Doubles& Q) {
    if (x.ndim() != 1 || Q.ndim() != 1 || x.shape(0) != Q.shape(0))
        throw py::value_error("x and Q must be one-dimensional arrays of one length");
}

// x*f of the listed members of slot nset at the points (x[i], Q[i]): an array
// of shape (members, n, 13), and the photon densities (members, n) when asked.
// The members loop runs without the GIL.
py::object evolve_members(int nset, const Members& members, const Doubles& x, const Doubles& Q,
                          bool with_photon) {
    check_points(x, Q);
    if (members.ndim() != 1) throw py::value_error("members must be a one-dimensional array");
    const py::ssize_t n = x.shape(0), count = members.shape(0);
    Doubles f({count, n, flavours});
    Doubles photon(with_photon ? std::vector<py::ssize_t>{count, n} : std::vector<py::ssize_t>{0});
    // entries a backend does not write read as zero
    std::fill_n(f.mutable_data(), count * n * flavours, 0.0);
    const std::int64_t* wanted = members.data();
    double* out = f.mutable_data();
    double* photon_out = photon.mutable_data();
    guarded([&] {
        py::gil_scoped_release unlocked;
        for (py::ssize_t k = 0; k < count; ++k) {
            if (wanted[k] < 0 || wanted[k] > std::numeric_limits<std::int32_t>::max()) {
                std::int32_t s = nset, nmem = 0;
                numberpdfm(&s, &nmem);
                kelvor::frame::write_diagnostic("member " + std::to_string(wanted[k]) +
                                                " is outside 0.." + std::to_string(nmem) +
                                                " of set " + loaded_slot(nset).header.name);
                kelvor::frame::stop();
            }
            select_member(nset, static_cast<int>(wanted[k]));
            std::int32_t s = nset;
            if (with_photon)
                kelvor_evolve_points_photon(&s, static_cast<std::size_t>(n), x.data(), Q.data(),
                                            out + k * n * flavours, photon_out + k * n);
            else
                kelvor_evolve_points(&s, static_cast<std::size_t>(n), x.data(), Q.data(),
                                     out + k * n * flavours);
        }
    });
    if (with_photon) return py::make_tuple(f, photon);
    return py::object(std::move(f));
}

Doubles alphas(int nset, int member, const Doubles& Q) {
    if (Q.ndim() != 1) throw py::value_error("Q must be a one-dimensional array");
    const py::ssize_t n = Q.shape(0);
    Doubles a(n);
    guarded([&] {
        select_member(nset, member);
        std::int32_t s = nset;
        for (py::ssize_t i = 0; i < n; ++i) {
            double q = Q.data()[i];
            a.mutable_data()[i] = alphaspdfm(&s, &q);
        }
    });
    return a;
}

// ---- per-event weights ------------------------------------------------------

// Every member of slot nset (or member 0 alone) at a batch of points, member
// by member through the batch call. The one place that knows how a set's
// members are reached; it runs inside a guarded call.
kelvor::python::MemberSource slot_members(int nset, bool central_only) {
    kelvor::python::MemberSource source;
    const kelvor::core::Slot& slot = loaded_slot(nset);
    std::int32_t s = nset, nmem = 0;
    numberpdfm(&s, &nmem);
    source.members = central_only ? 1 : nmem + 1;
    source.photon = slot.backend->has_photon;
    // the photon variant always where the family has a photon, so that a
    // point's values never depend on the other events of its batch
    source.at = [nset, members = source.members, photon = source.photon,
                 buffer = std::vector<double>(), photons = std::vector<double>()](
                    std::size_t n, const double* x, const double* Q, double* f) mutable {
        buffer.assign(n * flavours, 0.0);
        photons.assign(n, 0.0);
        for (int k = 0; k < members; ++k) {
            select_member(nset, k);
            std::int32_t s = nset;
            if (photon)
                kelvor_evolve_points_photon(&s, n, x, Q, buffer.data(), photons.data());
            else
                kelvor_evolve_points(&s, n, x, Q, buffer.data());
            for (std::size_t i = 0; i < n; ++i) {
                double* to = f + (i * members + k) * kelvor::python::channels;
                std::copy_n(&buffer[i * flavours], flavours, to);
                to[kelvor::python::photon_channel] = photons[i];
            }
        }
    };
    return source;
}

// The weights of every member of slot nset for the events (shape (n,
// members)) and the number of events whose denominator is zero; reference
// slot 0 for member 0 of the set itself.
py::tuple reweight(int nset, int reference, const Doubles& x1, const Doubles& x2,
                   const Doubles& Q, const Codes& id1, const Codes& id2) {
    for (const auto* a : {&x1, &x2, &Q})
        if (a->ndim() != 1) throw py::value_error("x1, x2 and Q must be one-dimensional arrays");
    if (id1.ndim() != 1 || id2.ndim() != 1)
        throw py::value_error("id1 and id2 must be one-dimensional arrays");
    const py::ssize_t n = x1.shape(0);
    for (py::ssize_t len : {x2.shape(0), Q.shape(0), id1.shape(0), id2.shape(0)})
        if (len != n) throw py::value_error("x1, x2, Q, id1 and id2 must be of one length");
    kelvor::python::Events events;
    events.n = static_cast<std::size_t>(n);
    events.x1 = x1.data();
    events.x2 = x2.data();
    events.Q = Q.data();
    events.id1 = id1.data();
    events.id2 = id2.data();

    std::optional<Doubles> weights;
    std::string invalid;
    const std::size_t zero = guarded([&] {
        kelvor::python::MemberSource set = slot_members(nset, false);
        std::optional<kelvor::python::MemberSource> central;
        if (reference != 0) central = slot_members(reference, true);
        weights.emplace(std::vector<py::ssize_t>{n, set.members});
        double* out = weights->mutable_data();
        py::gil_scoped_release unlocked;
        try {
            return kelvor::python::reweight(set, central ? &*central : nullptr, events, out);
        } catch (const std::invalid_argument& e) {
            invalid = e.what();
            return std::size_t{0};
        }
    });
    if (!invalid.empty()) throw py::value_error(invalid);
    return py::make_tuple(std::move(*weights), zero);
}

// ---- the set's header and state ---------------------------------------------

py::dict header(int nset) {
    return guarded([&] {
    const kelvor::core::Slot& s = loaded_slot(nset);
    const kelvor::core::SetHeader& h = s.header;
    py::dict d;
    d["name"] = h.name;
    d["backend"] = h.backend;
    d["file"] = s.file;
    d["description"] = h.description;
    d["order_pdf"] = h.order_pdf;
    d["order_alphas"] = h.order_alphas;
    d["q2fit"] = h.q2fit;
    d["alphas_ref"] = py::make_tuple(h.alphas_ref, h.alphas_ref_q);
    d["lambda4"] = h.lambda4;
    d["lambda5"] = h.lambda5;
    d["header_masses"] = py::make_tuple(h.charm_mass, h.bottom_mass, h.top_mass);
    d["errors"] = h.errors;
    d["errors_cl"] = h.errors_cl;
    // the header's parameter lines, each a numpy array
    py::dict parameters;
    for (const auto& [member, values] : h.parameters)
        parameters[py::int_(member)] = Doubles(static_cast<py::ssize_t>(values.size()), values.data());
    d["parameters"] = parameters;
    d["has_photon"] = s.backend->has_photon;
    return d;
    });
}

// What the core answers for member `member` of the slot: x and Q^2 ranges,
// the masses in use, the highest member number.
py::dict state(int nset, int member) {
    return guarded([&] {
        loaded_slot(nset);
        select_member(nset, member);
        std::int32_t n = nset, m = member, nmem = 0;
        double xmin, xmax, q2min, q2max, mass[3];
        getxminm(&n, &m, &xmin);
        getxmaxm(&n, &m, &xmax);
        getq2minm(&n, &m, &q2min);
        getq2maxm(&n, &m, &q2max);
        for (std::int32_t q = 4; q <= 6; ++q) getqmassm(&n, &q, &mass[q - 4]);
        numberpdfm(&n, &nmem);
        py::dict d;
        d["x_range"] = py::make_tuple(xmin, xmax);
        d["q2_range"] = py::make_tuple(q2min, q2max);
        d["masses"] = py::make_tuple(mass[0], mass[1], mass[2]);
        d["nmem"] = nmem;
        return d;
    });
}

}  // namespace

PYBIND11_MODULE(_kelvor, m) {
    m.doc() = "The slot interface of libkelvor (use the kelvor package)";
    kelvor::frame::throwing_stops();
    install_sink();

    static py::object warning_category = py::reinterpret_steal<py::object>(
        PyErr_NewExceptionWithDoc("kelvor.LibraryWarning",
                                  "What the library printed during a call that succeeded "
                                  "(its warnings), each distinct line once.",
                                  PyExc_UserWarning, nullptr));
    if (!warning_category) throw py::error_already_set();
    library_warning = warning_category.ptr();
    m.attr("LibraryWarning") = warning_category;

    static py::exception<LibraryStop> error(m, "Error", PyExc_RuntimeError);
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const LibraryStop& e) {
            py::object instance = py::reinterpret_borrow<py::object>(error)(e.what());
            instance.attr("status") = e.status;
            PyErr_SetObject(error.ptr(), instance.ptr());
        }
    });

    m.attr("slot_count") = kelvor::core::slot_count;
    m.def(
        "load",
        [](int nset, const std::string& name) {
            guarded([&] {
                std::int32_t n = nset;
                initpdfsetbynamem(&n, name.data(), name.size());
            });
        },
        py::arg("slot"), py::arg("name"), "Loads the set (file name or path) into the slot.");
    m.def(
        "select", [](int nset, int member) { guarded([&] {
            std::int32_t n = nset, m = member;
            initpdfm(&n, &m);
        }); },
        py::arg("slot"), py::arg("member"), "Makes the member the slot's current one.");
    m.def("header", &header, py::arg("slot"), "The set-file header of the slot's set.");
    m.def("state", &state, py::arg("slot"), py::arg("member"),
          "Ranges, masses and member count for a member of the slot's set.");
    m.def("evolve_members", &evolve_members, py::arg("slot"), py::arg("members"), py::arg("x"),
          py::arg("Q"), py::arg("photon") = false,
          "x*f of the members at the points (x[i], Q[i]) as a (members, n, 13) array through "
          "the batch call; with photon=True also the photon densities (members, n).");
    m.def("reweight", &reweight, py::arg("slot"), py::arg("reference"), py::arg("x1"),
          py::arg("x2"), py::arg("Q"), py::arg("id1"), py::arg("id2"),
          "Per-event weights of every member of the slot's set, (n, members), and the number "
          "of events whose denominator is zero; reference: a slot whose member 0 is the "
          "denominator, or 0 for the set's own member 0.");
    m.def("alphas", &alphas, py::arg("slot"), py::arg("member"), py::arg("Q"),
          "alpha_s at the scales Q of a member of the slot's set.");
    m.def("pdfsets_path", [] { return guarded([] { return kelvor::core::pdfsets_path(); }); });
    m.def("pdfsets_index_path",
          [] { return guarded([] { return kelvor::core::pdfsets_index_path(); }); });
    m.def("prefix_path", [] { return guarded([] { return kelvor::core::prefix_path(); }); });
    m.def(
        "read_set_index",
        [](const std::string& path) {
            return guarded([&] {
                py::list entries;
                for (const auto& e : kelvor::core::read_set_index(path, "kelvor.sets"))
                    entries.append(py::make_tuple(e.first, e.last, e.file, e.path));
                return entries;
            });
        },
        py::arg("path"), "The entries of a set index, by the numbered-set interface's rules.");
    m.def("resolve", [](const std::string& name) { return kelvor::core::resolve_set_name(name); },
          py::arg("name"), "The path a set name stands for.");
}
