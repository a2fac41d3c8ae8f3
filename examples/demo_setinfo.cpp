// Prints the parameters of three numbered sets, then a table of x*gluon at
// Q = 100 GeV for the three, and the core's statistics.
#include <cstdint>
#include <cstring>
#include <string>

#include "kelvor/kelvor.h"
#include "kelvor/numbered.h"

#include "free_format.hpp"
#include "pdfset_parameters.hpp"

int main() {
    setzepparm("SILENT", 6);
    example::Parameters parameters;
    const std::int32_t numbers[3] = {20200, 391, 231};

    for (std::int32_t i = 1; i <= 3; ++i) {
        const std::int32_t number = numbers[i - 1];
        example::line().text("PDF set ").integer(i).text(" is PDF set number ").integer(number).print();
        parameters.select(static_cast<double>(number));
        std::int32_t place = i, member = 0;
        getdescm(&place);
        double lambda4 = 0.0, lambda5 = 0.0;
        getlam4m(&place, &member, &lambda4);
        getlam5m(&place, &member, &lambda5);
        double mz = 91.18;
        const double a = alphaspdf(&mz);
        example::line().text("PDF number, alpha_s(mz), xmin, xmax, q2min, q2max, lambda4, lambda5").print();
        example::line()
            .real(static_cast<double>(number))
            .real(a)
            .real(W50513.xmin)
            .real(W50513.xmax)
            .real(W50513.q2min)
            .real(W50513.q2max)
            .real(lambda4)
            .real(lambda5)
            .print();
        example::line().text(std::string(45, '-')).print();
    }

    example::line().text("x*gluon at Q = 100 GeV").print();
    example::line().text("PDF sets: ").integer(numbers[0]).integer(numbers[1]).integer(numbers[2]).print();
    example::line().text(std::string(45, '-')).print();
    for (int k = 1; k <= 9; ++k) {
        double x = static_cast<double>(10 * k) * 0.001;
        double g[3];
        for (int j = 0; j < 3; ++j) {
            parameters.select(static_cast<double>(numbers[j]));
            double scale = 100.0;
            double upv, dnv, usea, dsea, str, chm, bot, top, glu;
            structm(&x, &scale, &upv, &dnv, &usea, &dsea, &str, &chm, &bot, &top, &glu);
            g[j] = glu;
        }
        example::line().real(x).real(g[0]).real(g[1]).real(g[2]).print();
    }
    pdfsta();
    return 0;
}
