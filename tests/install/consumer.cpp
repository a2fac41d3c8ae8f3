// A C++ user's program against an installed libkelvor, found with
// find_package: prints the prefix the library finds for itself.
#include <iostream>

#include "kelvor/kelvor.hpp"

int main() {
    std::cout << KELVOR::prefixPath() << "\n";
    return 0;
}
