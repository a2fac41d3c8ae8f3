# GSL's 2-D bicubic as the common yardstick of the set benchmark.
find_package(GSL)
if(GSL_FOUND)
  target_link_libraries(set_bench PRIVATE GSL::gsl)
  target_compile_definitions(set_bench PRIVATE KELVOR_BENCH_WITH_GSL)
endif()
