# orvel_library(<folder> LINKS <targets...> [TEST_LINKS <targets...>] [PAGE_TESTS])
# One library per folder: every .cpp beside the CMakeLists.txt; every tests/*Tests.cpp is
# its own test program, registered with CTest under "<folder>.<File>". PAGE_TESTS: the folder's
# test programs serve the page, so each carries its bundle (orvel_embed_page).
#
# ORVEL_FILTER (a regular expression, empty by default) narrows every glob to the files whose
# names match it, so one piece can be built and tested while its neighbours are unfinished.
set(ORVEL_FILTER "" CACHE STRING "Build only the sources and tests whose file names match")

function(orvel_filter var)
  if(ORVEL_FILTER)
    list(FILTER ${var} INCLUDE REGEX "/(${ORVEL_FILTER})[^/]*$")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# The checkout's paths for tests and benchmarks (cmake/TestPaths.h): the one source that names
# the checkout is made in the build folder, so a compiler cache serves every other source to any
# clone. FIXTURES <folder> (relative to the root) also gives the target ORVEL_FIXTURES.
# orvel_source_paths(<target> [FIXTURES <folder>])
function(orvel_source_paths target)
  cmake_parse_arguments(ARG "" "FIXTURES" "" ${ARGN})
  if(NOT TARGET orvel_test_paths)
    string(REPLACE "\\" "\\\\" root "${CMAKE_SOURCE_DIR}")
    string(REPLACE "\"" "\\\"" root "${root}")
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/orvel_source_dir.cpp
      CONTENT "extern const char kOrvelSourceDir[];\nconst char kOrvelSourceDir[] = \"${root}\";\n")
    add_library(orvel_test_paths STATIC ${CMAKE_SOURCE_DIR}/cmake/TestPaths.cpp
      ${CMAKE_BINARY_DIR}/orvel_source_dir.cpp)
    target_include_directories(orvel_test_paths PUBLIC ${CMAKE_SOURCE_DIR})
  endif()
  target_link_libraries(${target} PRIVATE orvel_test_paths)
  target_compile_options(${target} PRIVATE "SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/TestPaths.h")
  if(ARG_FIXTURES)
    target_compile_definitions(${target} PRIVATE ORVEL_FIXTURES_FOLDER="${ARG_FIXTURES}")
  endif()
endfunction()

# Every test program starts through cmake/TestMain.cpp (the user's locale in effect, the log and
# date-format services made), one library shared by all of them.
function(orvel_test_main)
  if(NOT TARGET orvel_test_main)
    add_library(orvel_test_main STATIC ${CMAKE_SOURCE_DIR}/cmake/TestMain.cpp)
    target_link_libraries(orvel_test_main PUBLIC GTest::gtest orvel_foundation)
  endif()
endfunction()

# orvel_embed_page(<target>...)
# The page's compiled-in bundle (host/CMakeLists.txt) goes into each program that serves it: the
# program, and the tests and benchmarks that reach the resource store. It is no part of the host
# library, so that a change of the page relinks only these; a program that reaches the store
# without it fails to link, naming orvel_web_get_resource.
function(orvel_embed_page)
  foreach(target ${ARGN})
    target_link_libraries(${target} PRIVATE orvel_web_resources)
  endforeach()
endfunction()

function(orvel_library folder)
  cmake_parse_arguments(ARG "PAGE_TESTS" "" "LINKS;TEST_LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  orvel_filter(sources)
  if(NOT sources)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp "")
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp)
  endif()
  # The fuzz build compiles a library only when a fuzz target links it.
  if(ORVEL_FUZZ)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  add_library(orvel_${folder} STATIC ${exclude} ${sources})
  target_include_directories(orvel_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(orvel_${folder} PUBLIC ${ARG_LINKS})

  if(ORVEL_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Tests.cpp)
    list(REMOVE_ITEM helpers ${tests} "")
    orvel_filter(tests)
    orvel_filter(helpers)
    if(helpers)
      add_library(orvel_${folder}_testsupport STATIC ${helpers})
      target_link_libraries(orvel_${folder}_testsupport PUBLIC orvel_${folder} GTest::gtest ${ARG_TEST_LINKS})
      set(support orvel_${folder}_testsupport)
    endif()
    orvel_test_main()
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(test ${tests})
      get_filename_component(name ${test} NAME_WE)
      add_executable(${folder}_${name} ${test})
      target_link_libraries(${folder}_${name} PRIVATE orvel_${folder} ${support} GTest::gtest orvel_test_main ${ARG_TEST_LINKS})
      orvel_source_paths(${folder}_${name} FIXTURES ${relative})
      if(ARG_PAGE_TESTS)
        orvel_embed_page(${folder}_${name})
      endif()
      add_test(NAME ${folder}.${name} COMMAND ${folder}_${name} --gtest_brief=1)
      set_tests_properties(${folder}.${name} PROPERTIES
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        ENVIRONMENT "ORVEL_BUILD_DIR=${CMAKE_BINARY_DIR}")
    endforeach()
  endif()
endfunction()
