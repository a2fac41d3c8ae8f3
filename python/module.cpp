// kelvor._kelvor: the library's sets as objects for Python. A Handle shares
// one set opened by kelvor_open; any number may be open, copies share it, and
// the set is released with the last of them. A call that fails raises
// kelvor.Error with the library's message (the interpreter goes on, the set
// stays usable); what a call that succeeds printed becomes Python warnings of
// the category kelvor.LibraryWarning, each distinct line once.
//
// Evaluation runs without the GIL, from as many Python threads as call it:
// the library's handles are safe from many threads. The library's message
// sink is set once, at import, to a stream that hands what a thread writes to
// that thread's call in progress; it is never swapped.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kelvor/kelvor.h"
#include "kelvor/kelvor.hpp"
#include "python/reweight.hpp"

namespace py = pybind11;

namespace {

constexpr py::ssize_t flavours = 13;

// A failed call of the library, with its message and status.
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

// The output of this thread's call in progress; null outside one.
thread_local std::string* collector = nullptr;

// The sink's write: into the collector of the writing thread's call; outside
// a module call (the library used directly in the same process), on to stdout.
ssize_t sink_write(void*, const char* data, std::size_t size) {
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
    kelvor_set_output(sink);                  // for the life of the process
}

// While alive: what this thread's library calls print is collected.
class Collected {
public:
    Collected() : outer_(collector) { collector = &text_; }
    ~Collected() { collector = outer_; }
    Collected(const Collected&) = delete;
    Collected& operator=(const Collected&) = delete;
    std::string take() { return std::move(text_); }

private:
    std::string text_;
    std::string* outer_;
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

// Runs calls of the library without the GIL: call() returns the status of
// the last one (non-zero: failed, the reason in kelvor_error()). A failure
// raises LibraryStop; what a successful call printed becomes warnings.
template <class Call>
void run(Call&& call) {
    std::string printed, failure;
    int status = 0;
    {
        py::gil_scoped_release unlocked;
        Collected output;
        status = call();
        if (status != 0) failure = kelvor_error();
        printed = output.take();
    }
    if (status != 0) throw LibraryStop(failure, status);
    warn(printed);
}

// A call of the library's C++ interface (the paths, the index): its faults
// as LibraryStop.
template <class Call>
auto guarded(Call&& call) -> decltype(call()) {
    try {
        return std::forward<Call>(call)();
    } catch (const KELVOR::Error& e) {
        throw LibraryStop(e.what(), e.status());
    }
}

// ---- handles ----------------------------------------------------------------

// One reference to an open set; closing it lets go of this reference only.
struct Handle {
    std::shared_ptr<kelvor_set> set;
    const kelvor_set* get() const {
        if (!set) throw LibraryStop("the set is closed", 1);
        return set.get();
    }
};

Handle open(const std::string& name) {
    kelvor_set* opened = nullptr;
    run([&] { return (opened = kelvor_open(name.c_str())) != nullptr ? 0 : 1; });
    return Handle{std::shared_ptr<kelvor_set>(opened, kelvor_close)};
}

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Members = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;
using Codes = py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>;

void check_points(const Doubles& x, const Doubles& Q) {
    if (x.ndim() != 1 || Q.ndim() != 1 || x.shape(0) != Q.shape(0))
        throw py::value_error("x and Q must be one-dimensional arrays of one length");
}

// x*f of the listed members at the points (x[i], Q[i]): an array of shape
// (members, n, 13), and the photon densities (members, n) when asked.
py::object evolve_members(const Handle& h, const Members& members, const Doubles& x,
                          const Doubles& Q, bool with_photon) {
    check_points(x, Q);
    if (members.ndim() != 1) throw py::value_error("members must be a one-dimensional array");
    const kelvor_set* set = h.get();
    const py::ssize_t n = x.shape(0), count = members.shape(0);
    Doubles f({count, n, flavours});
    Doubles photon(with_photon ? std::vector<py::ssize_t>{count, n} : std::vector<py::ssize_t>{0});
    const std::int64_t* wanted = members.data();
    const double *xs = x.data(), *Qs = Q.data();
    double* out = f.mutable_data();
    double* photon_out = photon.mutable_data();
    run([&] {
        for (py::ssize_t k = 0; k < count; ++k) {
            const std::int64_t m = wanted[k];
            const auto member = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(m, INT32_MIN, INT32_MAX));  // the library refuses it
            double* to = out + k * n * flavours;
            if (!with_photon) {
                if (const int s = kelvor_xfx_points(set, member, static_cast<std::size_t>(n), xs, Qs, to))
                    return s;
                continue;
            }
            for (py::ssize_t i = 0; i < n; ++i)
                if (const int s = kelvor_xfx_photon(set, member, xs[i], Qs[i], to + i * flavours,
                                                    photon_out + k * n + i))
                    return s;
        }
        return 0;
    });
    if (with_photon) return py::make_tuple(f, photon);
    return py::object(std::move(f));
}

Doubles alphas(const Handle& h, int member, const Doubles& Q) {
    if (Q.ndim() != 1) throw py::value_error("Q must be a one-dimensional array");
    const kelvor_set* set = h.get();
    const py::ssize_t n = Q.shape(0);
    Doubles a(n);
    const double* qs = Q.data();
    double* out = a.mutable_data();
    run([&] {
        for (py::ssize_t i = 0; i < n; ++i)
            if (const int s = kelvor_alphas(set, member, qs[i], out + i)) return s;
        return 0;
    });
    return a;
}

// ---- per-event weights ------------------------------------------------------

// Every member of a set (or member 0 alone) at a batch of points, one point
// at a time, all members in one call.
kelvor::python::MemberSource members_of(const kelvor_set* set, bool central_only) {
    kelvor::python::MemberSource source;
    const int all = kelvor_members(set);
    source.members = central_only ? 1 : all;
    source.photon = kelvor_has_photon(set) != 0;
    source.at = [set, all, members = source.members, f = std::vector<double>(),
                 photons = std::vector<double>()](std::size_t n, const double* x, const double* Q,
                                                  double* out) mutable {
        f.resize(static_cast<std::size_t>(all) * flavours);
        photons.resize(static_cast<std::size_t>(all));
        for (std::size_t i = 0; i < n; ++i) {
            const int status = members == all
                                   ? kelvor_xfx_photon_members(set, x[i], Q[i], f.data(), photons.data())
                                   : kelvor_xfx_photon(set, 0, x[i], Q[i], f.data(), photons.data());
            if (status != 0) throw LibraryStop(kelvor_error(), status);
            for (int k = 0; k < members; ++k) {
                double* to = out + (i * static_cast<std::size_t>(members) + static_cast<std::size_t>(k)) *
                                       kelvor::python::channels;
                std::copy_n(&f[static_cast<std::size_t>(k) * flavours], flavours, to);
                to[kelvor::python::photon_channel] = photons[static_cast<std::size_t>(k)];
            }
        }
    };
    return source;
}

// Events per thread below which more threads do not pay.
constexpr std::size_t events_per_thread = 2048;

// The weights of every member of the set for the events (shape (n, members))
// and the number of events whose denominator is zero; reference: member 0 of
// another set in the denominator, or none for the set's own. The events are
// shared out over the machine's cores.
py::tuple reweight(const Handle& h, const Handle* reference, const Doubles& x1, const Doubles& x2,
                   const Doubles& Q, const Codes& id1, const Codes& id2) {
    for (const auto* a : {&x1, &x2, &Q})
        if (a->ndim() != 1) throw py::value_error("x1, x2 and Q must be one-dimensional arrays");
    if (id1.ndim() != 1 || id2.ndim() != 1)
        throw py::value_error("id1 and id2 must be one-dimensional arrays");
    const py::ssize_t n = x1.shape(0);
    for (py::ssize_t len : {x2.shape(0), Q.shape(0), id1.shape(0), id2.shape(0)})
        if (len != n) throw py::value_error("x1, x2, Q, id1 and id2 must be of one length");
    const kelvor_set* set = h.get();
    const kelvor_set* central = reference ? reference->get() : nullptr;
    kelvor::python::Events events;
    events.n = static_cast<std::size_t>(n);
    events.x1 = x1.data();
    events.x2 = x2.data();
    events.Q = Q.data();
    events.id1 = id1.data();
    events.id2 = id2.data();
    const bool photon = kelvor_has_photon(set) && (!central || kelvor_has_photon(central));
    try {
        kelvor::python::check_codes(events, photon);
    } catch (const std::invalid_argument& e) {
        throw py::value_error(e.what());
    }

    const int members = kelvor_members(set);
    Doubles weights(std::vector<py::ssize_t>{n, members});
    double* out = weights.mutable_data();
    std::size_t zero = 0;
    std::string failure, printed;
    {
        py::gil_scoped_release unlocked;
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t threads =
            std::clamp<std::size_t>(events.n / events_per_thread, 1, std::min<std::size_t>(cores, 64));
        const std::size_t per = (events.n + threads - 1) / threads;
        std::vector<std::size_t> zeros(threads, 0);
        std::vector<std::string> outputs(threads);
        std::mutex failed;
        const auto part = [&](std::size_t t) {
            Collected output;
            kelvor::python::Events e = events;
            const std::size_t begin = std::min(events.n, t * per);
            e.n = std::min(events.n, begin + per) - begin;
            e.x1 += begin;
            e.x2 += begin;
            e.Q += begin;
            e.id1 += begin;
            e.id2 += begin;
            try {
                const kelvor::python::MemberSource own = members_of(set, false);
                const kelvor::python::MemberSource ref =
                    central ? members_of(central, true) : kelvor::python::MemberSource{};
                zeros[t] = kelvor::python::reweight(own, central ? &ref : nullptr, e,
                                                    out + begin * static_cast<std::size_t>(members));
            } catch (const std::exception& error) {
                std::lock_guard<std::mutex> lock(failed);
                if (failure.empty()) failure = error.what();
            }
            outputs[t] = output.take();
        };
        std::vector<std::thread> pool;
        for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(part, t);
        part(0);
        for (auto& th : pool) th.join();
        for (std::size_t z : zeros) zero += z;
        for (const std::string& o : outputs) printed += o;
    }
    if (!failure.empty()) throw LibraryStop(failure, 1);
    warn(printed);
    return py::make_tuple(std::move(weights), zero);
}

// ---- the set's header -------------------------------------------------------

double number(const kelvor_set* set, const char* key, int index) {
    double v = 0.0;
    if (kelvor_header_number(set, key, index, &v) != 0) throw LibraryStop(kelvor_error(), 1);
    return v;
}

py::dict header(const Handle& h) {
    const kelvor_set* set = h.get();
    py::dict d;
    d["name"] = std::string(kelvor_header_text(set, "name", 0));
    d["backend"] = std::string(kelvor_header_text(set, "backend", 0));
    d["file"] = std::string(kelvor_path(set));
    py::list description;
    for (int i = 0; const char* line = kelvor_header_text(set, "description", i); ++i)
        description.append(std::string(line));
    d["description"] = description;
    d["order_pdf"] = static_cast<int>(number(set, "order-pdf", 0));
    d["order_alphas"] = static_cast<int>(number(set, "order-alphas", 0));
    d["q2fit"] = number(set, "q2fit", 0);
    d["alphas_ref"] = py::make_tuple(number(set, "alphas-ref", 0), number(set, "alphas-ref", 1));
    d["lambda4"] = number(set, "lambda4", 0);
    d["lambda5"] = number(set, "lambda5", 0);
    d["header_masses"] =
        py::make_tuple(number(set, "masses", 0), number(set, "masses", 1), number(set, "masses", 2));
    d["errors"] = std::string(kelvor_header_text(set, "errors", 0));
    d["errors_cl"] = number(set, "errors", 0);
    d["x_range"] = py::make_tuple(number(set, "x-range", 0), number(set, "x-range", 1));
    d["q2_range"] = py::make_tuple(number(set, "q2-range", 0), number(set, "q2-range", 1));
    // the header's parameter lines, each a numpy array
    py::dict parameters;
    const int members = kelvor_members(set);
    std::vector<double> values;
    for (int m = 0; m < members; ++m) {
        const int count = kelvor_parameters(set, m, nullptr, 0);
        if (count == 0) continue;
        values.resize(static_cast<std::size_t>(count));
        kelvor_parameters(set, m, values.data(), count);
        parameters[py::int_(m)] = Doubles(count, values.data());
    }
    d["parameters"] = parameters;
    d["has_photon"] = kelvor_has_photon(set) != 0;
    d["members"] = members;
    return d;
}

py::tuple masses(const Handle& h, int member) {
    double m[3];
    const kelvor_set* set = h.get();
    run([&] { return kelvor_masses(set, member, m); });
    return py::make_tuple(m[0], m[1], m[2]);
}

}  // namespace

PYBIND11_MODULE(_kelvor, m) {
    m.doc() = "libkelvor's sets as objects (use the kelvor package)";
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

    py::class_<Handle>(m, "Handle", "One reference to an open set; copies share the set.");
    m.def("open", &open, py::arg("name"), "Opens a set (file name or path): a new Handle.");
    m.def("header", &header, py::arg("handle"), "The set-file header of the set.");
    m.def("masses", &masses, py::arg("handle"), py::arg("member"),
          "The charm, bottom and top masses a member uses.");
    m.def("evolve_members", &evolve_members, py::arg("handle"), py::arg("members"), py::arg("x"),
          py::arg("Q"), py::arg("photon") = false,
          "x*f of the members at the points (x[i], Q[i]) as a (members, n, 13) array; with "
          "photon=True also the photon densities (members, n).");
    m.def("reweight", &reweight, py::arg("handle"), py::arg("reference"), py::arg("x1"),
          py::arg("x2"), py::arg("Q"), py::arg("id1"), py::arg("id2"),
          "Per-event weights of every member of the set, (n, members), and the number of "
          "events whose denominator is zero; reference: a Handle whose member 0 is the "
          "denominator, or None for the set's own member 0.");
    m.def("alphas", &alphas, py::arg("handle"), py::arg("member"), py::arg("Q"),
          "alpha_s at the scales Q of a member of the set.");
    m.def("pdfsets_path", [] { return guarded([] { return KELVOR::pdfsetsPath(); }); });
    m.def("pdfsets_index_path", [] { return guarded([] { return KELVOR::pdfsetsIndexPath(); }); });
    m.def("prefix_path", [] { return guarded([] { return KELVOR::prefixPath(); }); });
    m.def(
        "read_set_index",
        [](const std::string& path) {
            return guarded([&] {
                py::list entries;
                for (const auto& e : KELVOR::readSetIndex(path))
                    entries.append(py::make_tuple(e.first, e.last, e.file, e.path));
                return entries;
            });
        },
        py::arg("path"), "The entries of a set index, by the numbered-set interface's rules.");
}
