// kelvor._kelvor: the library's slot interface for Python. Every call runs with
// the library's messages going into a buffer and its fatal stops throwing: a
// call that stops raises kelvor.Error with the message the library printed
// (the interpreter goes on, the slot is as it was before the call); a call
// that succeeds passes what the library printed on to sys.stdout.
//
// The library is not re-entrant: every call holds the GIL.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/load.hpp"
#include "core/paths.hpp"
#include "core/set_index.hpp"
#include "core/slots.hpp"
#include "frame/message.hpp"
#include "frame/stop.hpp"
#include "kelvor/batch.h"
#include "kelvor/kelvor.h"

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

// While alive: the library's message sink is a memory buffer.
class Capture {
public:
    Capture() : stream_(open_memstream(&buffer_, &size_)), previous_(kelvor::frame::output()) {
        if (!stream_) throw std::bad_alloc();
        kelvor::frame::set_output(stream_);
    }
    ~Capture() {
        kelvor::frame::set_output(previous_);
        std::fclose(stream_);
        std::free(buffer_);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::string text() {
        std::fflush(stream_);
        std::fflush(stdout);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
    std::FILE* previous_;
};

void pass_on(const std::string& text) {
    if (text.empty()) return;
    py::object out = py::module_::import("sys").attr("stdout");
    if (out.is_none()) return;
    out.attr("write")(text);
}

// Runs one library call: its stops become LibraryStop, its output goes on to
// sys.stdout when it succeeds.
template <class F>
auto guarded(F&& call) {
    Capture capture;
    try {
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            std::string text = capture.text();
            pass_on(text);
        } else {
            auto result = call();
            std::string text = capture.text();
            pass_on(text);
            return result;
        }
    } catch (const kelvor::frame::Stopped& stop) {
        throw LibraryStop(trimmed(capture.text()), stop.status);
    }
}

// The loaded slot; a slot outside 1..3 or holding no set stops as the
// library's own calls do.
const kelvor::core::Slot& loaded(int nset) {
    return *guarded([&]() -> const kelvor::core::Slot* {
        const auto& s = kelvor::core::slot(nset, "kelvor");
        if (!s.loaded) {
            kelvor::frame::write_diagnostic("slot " + std::to_string(nset) + " holds no set");
            kelvor::frame::stop();
        }
        return &s;
    });
}

// Makes member the slot's current one unless it is already.
void ensure_member(int nset, int member) {
    guarded([&] {
        std::int32_t n = nset, current = -1;
        getnmem(&n, &current);
        if (current != member) {
            std::int32_t m = member;
            initpdfm(&n, &m);
        }
    });
}

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// x*f at the points (x[i], Q[i]) of member `member` of slot nset: an array of
// shape (n, 13), and the photon densities (n) when asked.
py::object evolve(int nset, int member, const Doubles& x, const Doubles& Q, bool with_photon) {
    if (x.ndim() != 1 || Q.ndim() != 1 || x.shape(0) != Q.shape(0))
        throw py::value_error("x and Q must be one-dimensional arrays of one length");
    const py::ssize_t n = x.shape(0);
    ensure_member(nset, member);
    Doubles f({n, flavours});
    Doubles photon(n);
    // entries a backend does not write read as zero
    std::fill_n(f.mutable_data(), n * flavours, 0.0);
    guarded([&] {
        std::int32_t s = nset;
        if (with_photon)
            kelvor_evolve_points_photon(&s, static_cast<std::size_t>(n), x.data(), Q.data(),
                                        f.mutable_data(), photon.mutable_data());
        else
            kelvor_evolve_points(&s, static_cast<std::size_t>(n), x.data(), Q.data(),
                                 f.mutable_data());
    });
    if (with_photon) return py::make_tuple(f, photon);
    return py::object(std::move(f));
}

Doubles alphas(int nset, int member, const Doubles& Q) {
    if (Q.ndim() != 1) throw py::value_error("Q must be a one-dimensional array");
    ensure_member(nset, member);
    const py::ssize_t n = Q.shape(0);
    Doubles a(n);
    guarded([&] {
        std::int32_t s = nset;
        for (py::ssize_t i = 0; i < n; ++i) {
            double q = Q.data()[i];
            a.mutable_data()[i] = alphaspdfm(&s, &q);
        }
    });
    return a;
}

py::dict header(int nset) {
    const kelvor::core::Slot& s = loaded(nset);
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
    py::dict parameters;
    for (const auto& [member, values] : h.parameters) parameters[py::int_(member)] = values;
    d["parameters"] = parameters;
    d["has_photon"] = s.backend->has_photon;
    return d;
}

// What the core answers for member `member` of the slot: x and Q^2 ranges,
// the masses in use, the highest member number.
py::dict state(int nset, int member) {
    loaded(nset);
    ensure_member(nset, member);
    return guarded([&] {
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
    m.def("evolve", &evolve, py::arg("slot"), py::arg("member"), py::arg("x"), py::arg("Q"),
          py::arg("photon") = false,
          "x*f at the points (x[i], Q[i]) as an (n, 13) array through the batch call; with "
          "photon=True also the photon densities.");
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
