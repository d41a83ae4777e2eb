# Shared helpers for the project's libraries, tests and benchmarks.

set(ORVANEL_WARNINGS -Wall -Wextra)

# orvanel_library(<name> [DEPS <targets...>] [EXCLUDE <file names...>])
# A static library from every .cpp in the calling folder, with includes rooted at src/.
# EXCLUDE leaves out files of the folder by name (a program's main, for example).
function(orvanel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${ORVANEL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# orvanel_test(<subsystem> [DEPS <targets...>])
# One GoogleTest executable from every .cpp in tests/<subsystem>, registered with CTest.
function(orvanel_test subsystem)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target test_${subsystem})
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${ORVANEL_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} orvanel_test_support GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ORVANEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
