# What `cmake --install` puts under the prefix: the library with its SONAME
# link, the headers (C, C++ and the Fortran module source), a pkg-config file
# whose prefix follows the file when the tree is moved, a CMake package
# (find_package(kelvor CONFIG) -> kelvor::kelvor), the tools (tools/) and the
# sets directory with the demo sets and their index (examples/).
include(CMakePackageConfigHelpers)

install(TARGETS kelvor EXPORT kelvorTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
target_include_directories(kelvor INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(DIRECTORY include/kelvor DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp" PATTERN "*.f90")

set(kelvor_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kelvor)
install(EXPORT kelvorTargets NAMESPACE kelvor:: DESTINATION ${kelvor_cmake_dir})
file(WRITE ${PROJECT_BINARY_DIR}/kelvorConfig.cmake
     "include(\${CMAKE_CURRENT_LIST_DIR}/kelvorTargets.cmake)\n")
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kelvorConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kelvorConfig.cmake
              ${PROJECT_BINARY_DIR}/kelvorConfigVersion.cmake
        DESTINATION ${kelvor_cmake_dir})

# The prefix is found from the file's own place: pc files live in
# <prefix>/<libdir>/pkgconfig.
set(kelvor_pc_up "")
set(kelvor_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
while(NOT kelvor_pc_dir STREQUAL "" AND NOT kelvor_pc_dir STREQUAL ".")
  string(APPEND kelvor_pc_up "/..")
  get_filename_component(kelvor_pc_dir ${kelvor_pc_dir} DIRECTORY)
endwhile()
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelvor.pc.in ${PROJECT_BINARY_DIR}/kelvor.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kelvor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# pkg-config prefers kelvor-uninstalled.pc where it finds one: the build tree's
# (PKG_CONFIG_PATH=<build>).
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelvor-uninstalled.pc.in
               ${PROJECT_BINARY_DIR}/kelvor-uninstalled.pc @ONLY)

# The sets directory, share/kelvor/pdfsets, with the demo sets and their index:
# examples/CMakeLists.txt.
