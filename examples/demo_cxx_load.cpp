// Loads one set by name through the C++ interface and ends.
#include <exception>
#include <iostream>
#include <string>

#include "kelvor/kelvor.hpp"

int main() {
    try {
        const std::string name("NNPDF10_100.QXgrid");
        KELVOR::initPDFSetByName(name);
    } catch (const KELVOR::Error& e) {
        // The library has printed its message; the string is released by now.
        return e.status();
    } catch (const std::exception& e) {
        std::cerr << "demo_cxx_load: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
