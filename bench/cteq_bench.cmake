# GSL's 2-D bicubic as the comparison for the CTEQ and GJR08 evolve
# benchmarks. Built when GSL is present.
find_package(GSL)
if(GSL_FOUND)
  target_link_libraries(cteq_bench PRIVATE GSL::gsl)
  target_compile_definitions(cteq_bench PRIVATE KELVOR_BENCH_WITH_GSL)
endif()
