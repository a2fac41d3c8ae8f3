// The lists a numbered-set program hands to pdfset: twenty texts of twenty
// characters and twenty values, of which only entry 1 is filled ("DEFAULT"
// and the set number).
#pragma once

#include <cstring>

#include "kelvor/numbered.h"

namespace example {

struct Parameters {
    char text[20][20];
    double value[20] = {};
    Parameters() {
        std::memset(text, ' ', sizeof text);
        std::memcpy(text[0], "DEFAULT", 7);
    }
    // Selects the set of that number (its file and member from the set index).
    void select(double number) {
        value[0] = number;
        pdfset(&text[0][0], value, sizeof text[0]);
    }
};

}  // namespace example
