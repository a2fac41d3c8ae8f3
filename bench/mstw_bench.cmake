# GSL's 2-D bicubic as the comparison for the MSTW evolve benchmark.
# Built when GSL is present.
find_package(GSL)
if(GSL_FOUND)
  target_link_libraries(mstw_bench PRIVATE GSL::gsl)
  target_compile_definitions(mstw_bench PRIVATE KELVOR_BENCH_WITH_GSL)
endif()
