// Prints the three installation paths of the library.
#include <iostream>
#include <string>

#include "kelvor/kelvor.hpp"

int main() {
    {
        std::string prefix = KELVOR::prefixPath();
        std::cout << "Prefix path:   " << prefix << std::endl;
    }
    {
        std::string index = KELVOR::pdfsetsIndexPath();
        std::cout << "Index path:    " << index << std::endl;
    }
    {
        std::string sets = KELVOR::pdfsetsPath();
        std::cout << "PDF sets path: " << sets << std::endl;
    }
    return 0;
}
