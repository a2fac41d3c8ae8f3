# gfortran's list-directed READ of the same sections, as the comparison for
# the NNPDF load benchmarks. Built as a plain program (Fortran is not a
# language of this project) when gfortran is present.
find_program(GFORTRAN gfortran)
if(GFORTRAN)
  set(nnpdf_list_read_source ${CMAKE_CURRENT_SOURCE_DIR}/nnpdf_list_read.f90)
  set(nnpdf_list_read_program ${CMAKE_CURRENT_BINARY_DIR}/nnpdf_list_read)
  add_custom_command(
    OUTPUT ${nnpdf_list_read_program}
    COMMAND ${GFORTRAN} -O2 -Wall -Werror -o ${nnpdf_list_read_program} ${nnpdf_list_read_source}
    DEPENDS ${nnpdf_list_read_source}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Building the Fortran list-directed reader of NNPDF sections"
    VERBATIM)
  add_custom_target(nnpdf_fortran_list_read ALL DEPENDS ${nnpdf_list_read_program})
  add_dependencies(nnpdf_bench nnpdf_fortran_list_read)
  target_compile_definitions(nnpdf_bench PRIVATE
    KELVOR_NNPDF_LIST_READ="${nnpdf_list_read_program}")
else()
  message(STATUS "gfortran not found: the NNPDF load benchmark runs without its Fortran comparison")
endif()
