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
        // A stop caught as an error is not printed by the library: its
        // message is the error's. The string is released by now.
        std::cout << e.what() << std::endl;
        return e.status();
    } catch (const std::exception& e) {
        std::cerr << "demo_cxx_load: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
