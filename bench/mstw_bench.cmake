# GSL's 2-D bicubic as the comparison for the MSTW evolve benchmark.
find_package(GSL REQUIRED)
target_link_libraries(mstw_bench PRIVATE GSL::gsl)
target_compile_definitions(mstw_bench PRIVATE KELVOR_BENCH_WITH_GSL)
