// Loads one NNPDF set into the default slot and ends.
#include <cstring>

#include "kelvor/kelvor.h"

int main() {
    char name[64];
    std::memset(name, ' ', sizeof name);
    const char set_file[] = "NNPDF10_100.QXgrid";
    std::memcpy(name, set_file, sizeof set_file - 1);
    initpdfsetbyname(name, sizeof name);
    return 0;
}
