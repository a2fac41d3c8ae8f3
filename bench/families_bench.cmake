# GSL's 2-D bicubic as the yardstick of every family in the table.
find_package(GSL)
if(GSL_FOUND)
  target_link_libraries(families_bench PRIVATE GSL::gsl)
  target_compile_definitions(families_bench PRIVATE KELVOR_BENCH_WITH_GSL)
endif()
