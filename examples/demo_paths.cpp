// Prints the three installation paths of the library.
#include <exception>
#include <iostream>
#include <string>

#include "kelvor/kelvor.hpp"

int main() {
    try {
        {
            const std::string prefix = KELVOR::prefixPath();
            std::cout << "Prefix path:   " << prefix << std::endl;
        }
        {
            const std::string index = KELVOR::pdfsetsIndexPath();
            std::cout << "Index path:    " << index << std::endl;
        }
        {
            const std::string sets = KELVOR::pdfsetsPath();
            std::cout << "PDF sets path: " << sets << std::endl;
        }
    } catch (const KELVOR::Error& e) {
        // The library has printed its message; the strings held so far are
        // released by now.
        return e.status();
    } catch (const std::exception& e) {
        std::cerr << "demo_paths: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
