// Prints, three times over, the parameters of three numbered sets and a table
// of x*gluon at Q = 100 GeV: from the photon interface for set numbers 300 to
// 399, from the density-array interface otherwise.
#include <cstdint>
#include <cstring>
#include <string>

#include "kelvor/kelvor.h"
#include "kelvor/numbered.h"

#include "free_format.hpp"
#include "pdfset_parameters.hpp"

int main() {
    // The control blocks get their starting contents (all blank) at their
    // first use; a word written before that would be blanked then.
    slot_init();
    std::memset(zepcontrol.words[18], ' ', sizeof zepcontrol.words[18]);
    std::memcpy(zepcontrol.words[18], "SILENT", 6);
    example::Parameters parameters;
    const std::int32_t numbers[3] = {20200, 20201, 231};

    for (int round = 0; round < 3; ++round) {
        for (std::int32_t j = 1; j <= 3; ++j) {
            const std::int32_t number = numbers[j - 1];
            example::line().text(std::string(45, '-')).print();
            parameters.select(static_cast<double>(number));
            double mz = 91.187;
            const double a = alphaspdf(&mz);
            std::int32_t place = j, member = 0;
            double lambda4 = 0.0, lambda5 = 0.0;
            getlam4m(&place, &member, &lambda4);
            getlam5m(&place, &member, &lambda5);
            example::line()
                .integer(number)
                .real(a)
                .real(W50513.xmin)
                .real(W50513.xmax)
                .real(W50513.q2min)
                .real(W50513.q2max)
                .real(lambda4)
                .real(lambda5)
                .print();
            for (int k = 1; k <= 9; ++k) {
                double x = static_cast<double>(10 * k) * 0.001;
                double scale = 100.0;
                double g;
                if (number >= 300 && number <= 399) {
                    double p2 = 0.0;
                    std::int32_t ip2 = 0;
                    double upv, dnv, usea, dsea, str, chm, bot, top, glu;
                    structp(&x, &scale, &p2, &ip2, &upv, &dnv, &usea, &dsea, &str, &chm, &bot,
                            &top, &glu);
                    g = glu;
                } else {
                    double f[13];
                    pftopdg(&x, &scale, f);
                    g = f[6];
                }
                example::line().real(x).real(g).print();
            }
        }
    }
    return 0;
}
