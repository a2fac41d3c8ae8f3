# GSL's 2-D bicubic as the comparison for the MRST-family evolve benchmarks.
# Built when GSL is present.
find_package(GSL)
if(GSL_FOUND)
  target_link_libraries(mrst_bench PRIVATE GSL::gsl)
  target_compile_definitions(mrst_bench PRIVATE KELVOR_BENCH_WITH_GSL)
endif()
