# orvel_library(<folder> LINKS <targets...> [TEST_LINKS <targets...>] [PAGE_TESTS] [SOURCES_APART]
#               [ALONE <File>...])
# One library per folder: every .cpp beside the CMakeLists.txt; every tests/*Tests.cpp is
# its own test program, registered with CTest under "<folder>.<File>". PAGE_TESTS: the folder's
# test programs serve the page, so each carries its bundle (orvel_embed_page).
#
# ORVEL_GROUPED_TESTS (the test command turns it on) builds a folder's test files in groups
# instead, each group one source, and links the groups into as few programs as it can: most of a
# sanitized test source's compile is spent on the headers every test file includes, and each
# program is a link of the libraries below it. The groups are made by cmake/test_groups.py so that
# no two files of a group declare the same name, and two groups share a program only where no
# name outside their anonymous namespaces is written by two different files and no test suite is
# in both. Every file keeps its CTest name, which runs its program with "--tests-of=<File>.cpp"
# (only the tests written in that file; cmake/TestMain.cpp). ALONE names the files that stay programs of
# their own in either mode: the folder's CMakeLists.txt adds to their targets, or the tests check
# their program's name. SOURCES_APART keeps the library's sources one object each in either mode
# (the fuzz build aside): a program then links only the objects it reaches, where one of them
# needs what only some programs link.
#
# ORVEL_FILTER (a regular expression, empty by default) narrows every glob to the files whose
# names match it, so one piece can be built and tested while its neighbours are unfinished.
#
# ORVEL_GROUPED_SOURCES (the test command turns it on for its sanitized and fuzz builds) compiles a
# library's own sources the same way: each group of files is one generated source, kept apart by
# the same rules, so the headers they share are parsed once per group.
set(ORVEL_FILTER "" CACHE STRING "Build only the sources and tests whose file names match")
option(ORVEL_GROUPED_TESTS "Build each folder's test files in groups, one program per group" OFF)
option(ORVEL_GROUPED_SOURCES "Compile each library's sources in groups, one source per group" OFF)

function(orvel_filter var)
  if(ORVEL_FILTER)
    list(FILTER ${var} INCLUDE REGEX "/(${ORVEL_FILTER})[^/]*$")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# The checkout's paths for tests and benchmarks (cmake/TestPaths.h): the one source that names
# the checkout and the build folder is made in the build folder, so a compiler cache serves every
# other source to any clone. FIXTURES <folder> (relative to the root) also gives the target
# ORVEL_FIXTURES.
# orvel_source_paths(<target> [FIXTURES <folder>])
function(orvel_source_paths target)
  cmake_parse_arguments(ARG "" "FIXTURES" "" ${ARGN})
  if(NOT TARGET orvel_test_paths)
    string(REPLACE "\\" "\\\\" root "${CMAKE_SOURCE_DIR}")
    string(REPLACE "\"" "\\\"" root "${root}")
    string(REPLACE "\\" "\\\\" built "${CMAKE_BINARY_DIR}")
    string(REPLACE "\"" "\\\"" built "${built}")
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/orvel_source_dir.cpp
      CONTENT "extern const char kOrvelSourceDir[];\nconst char kOrvelSourceDir[] = \"${root}\";\nextern const char kOrvelBuildDir[];\nconst char kOrvelBuildDir[] = \"${built}\";\n")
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

# Defines <name> in <target>'s sources as the path of <file>, a file of the build folder, found at
# run time (cmake/TestPaths.h), so the sources name no build folder.
# orvel_built_path(<target> <name> <file>)
function(orvel_built_path target name file)
  orvel_built_path_definition(definition ${name} ${file})
  target_compile_definitions(${target} PRIVATE "${definition}")
endfunction()

# The definition orvel_built_path makes, in <var>.
function(orvel_built_path_definition var name file)
  set(${var} "${name}=OrvelBuildPath(\"$<PATH:RELATIVE_PATH,${file},${CMAKE_BINARY_DIR}>\")" PARENT_SCOPE)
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

# orvel_test_costs()
# Gives each test of the current folder that cmake/test_costs.txt names its COST. ctest starts
# tests in order of cost, and with no record of earlier runs (a fresh clone) every other test
# costs the same and runs in declaration order: a long test declared late would start last and
# stretch the stage on few cores. Once ctest has timed a run of its own, its record takes over.
function(orvel_test_costs)
  set(table ${CMAKE_SOURCE_DIR}/cmake/test_costs.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} lines REGEX "^[0-9]+ [^ ]+$")
  foreach(line ${lines})
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 seconds)
    list(GET fields 1 name)
    if(TEST ${name})
      set_tests_properties(${name} PROPERTIES COST ${seconds})
    endif()
  endforeach()
endfunction()

# orvel_group_files(<var> <max files> <files...> [PROGRAMS])
# The groups cmake/test_groups.py makes of the files, one list element a group, its files separated
# by "|". PROGRAMS joins the groups into test programs, one list element a program, its groups
# separated by "||". The groups depend on what the files declare, so configure runs again when one
# changes.
function(orvel_group_files var max)
  cmake_parse_arguments(ARG "PROGRAMS" "" "" ${ARGN})
  set(files ${ARG_UNPARSED_ARGUMENTS})
  set(mode "")
  if(ARG_PROGRAMS)
    set(mode --programs)
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/test_groups.py)
  execute_process(COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/cmake/test_groups.py ${mode} ${max} ${files}
    OUTPUT_VARIABLE lines RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake/test_groups.py could not group ${files}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${lines}")
  set(${var} ${lines} PARENT_SCOPE)
endfunction()

# orvel_group_source(<output> <files...>)
# One generated source that includes each file by its path from the checkout's root (on the
# include path), so it is the same text in every clone and the compiler cache serves it to all.
function(orvel_group_source output)
  set(content "")
  foreach(file ${ARGN})
    file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${file})
    string(APPEND content "#include \"${path}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${output} CONTENT "${content}")
endfunction()

# orvel_grouped_sources(<var> <prefix> <files...>)
# The files compiled in groups (ORVEL_GROUPED_SOURCES): a group of one stays its file, a larger one
# becomes the generated source <prefix><n>.cpp.
function(orvel_grouped_sources var prefix)
  orvel_group_files(groups 10 ${ARGN})
  set(sources "")
  set(index 0)
  foreach(group ${groups})
    string(REPLACE "|" ";" files "${group}")
    list(LENGTH files count)
    if(count GREATER 1)
      math(EXPR index "${index} + 1")
    endif()
    orvel_unit_source(source ${CMAKE_CURRENT_BINARY_DIR}/${prefix}${index}.cpp ${files})
    list(APPEND sources ${source})
  endforeach()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# orvel_unit_source(<var> <output> <files...>)
# The source that compiles <files...> as one unit: a lone file itself, several the generated
# <output>, which includes them.
function(orvel_unit_source var output)
  list(LENGTH ARGN count)
  if(count EQUAL 1)
    set(${var} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  orvel_group_source(${output} ${ARGN})
  # GCC warns of a class whose member's or base's type lies in an anonymous namespace of an
  # included file; here each such file is a source of its own, only put into one.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${output} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  set(${var} ${output} PARENT_SCOPE)
endfunction()

# orvel_program_of_line(<program var> <files var> <lone stem> <group stem> <line> <index var>)
# Adds the program of one line of orvel_group_files(... PROGRAMS): a lone file becomes
# <lone stem><File>, a group <group stem><n>, counting n in <index var>. Gives the program's name
# and its files.
function(orvel_program_of_line program_var files_var lone_stem group_stem line index_var)
  string(REPLACE "|" ";" files "${line}")
  list(REMOVE_ITEM files "")
  list(LENGTH files count)
  if(count EQUAL 1)
    get_filename_component(name ${files} NAME_WE)
    set(program ${lone_stem}${name})
    add_executable(${program} ${files})
  else()
    math(EXPR index "${${index_var}} + 1")
    set(program ${group_stem}${index})
    orvel_program_sources(sources ${program} "${line}")
    add_executable(${program} ${sources})
    set(${index_var} ${index} PARENT_SCOPE)
  endif()
  set(${program_var} ${program} PARENT_SCOPE)
  set(${files_var} ${files} PARENT_SCOPE)
endfunction()

# orvel_program_sources(<var> <program> <line>)
# The sources of one test program from a line of orvel_group_files(... PROGRAMS): each group of
# more than one file becomes the generated source <program>_<n>.cpp.
function(orvel_program_sources var program line)
  string(REPLACE "||" ";" units "${line}")
  set(sources "")
  set(part 0)
  foreach(unit ${units})
    string(REPLACE "|" ";" unit_files "${unit}")
    list(LENGTH unit_files unit_count)
    if(unit_count GREATER 1)
      math(EXPR part "${part} + 1")
    endif()
    orvel_unit_source(source ${CMAKE_CURRENT_BINARY_DIR}/${program}_${part}.cpp ${unit_files})
    list(APPEND sources ${source})
  endforeach()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

function(orvel_library folder)
  cmake_parse_arguments(ARG "PAGE_TESTS;SOURCES_APART" "" "LINKS;TEST_LINKS;ALONE" ${ARGN})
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
  # A fuzz target links only its own floor and those below it, and the host's carry the page's
  # bundle (fuzz/CMakeLists.txt), so the fuzz build groups the sources kept apart too.
  if(ORVEL_GROUPED_SOURCES AND (NOT ARG_SOURCES_APART OR ORVEL_FUZZ))
    orvel_grouped_sources(sources orvel_${folder}_sources ${sources})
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
      orvel_source_paths(orvel_${folder}_testsupport)
      set(support orvel_${folder}_testsupport)
    endif()
    orvel_test_main()
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    # One line a program: its objects separated by "||", each object's files by "|".
    set(programs "")
    if(ORVEL_GROUPED_TESTS)
      set(grouped ${tests})
      foreach(name ${ARG_ALONE})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.cpp)
          list(REMOVE_ITEM grouped ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.cpp)
          list(APPEND programs ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name}.cpp)
        endif()
      endforeach()
      if(grouped)
        orvel_group_files(lines 10 ${grouped} PROGRAMS)
        list(APPEND programs ${lines})
      endif()
    else()
      set(programs ${tests})
    endif()
    set(index 0)
    foreach(line ${programs})
      orvel_program_of_line(program files ${folder}_ ${folder}_tests "${line}" index)
      list(LENGTH files count)
      target_link_libraries(${program} PRIVATE orvel_${folder} ${support} GTest::gtest orvel_test_main ${ARG_TEST_LINKS})
      orvel_source_paths(${program} FIXTURES ${relative})
      if(ARG_PAGE_TESTS)
        orvel_embed_page(${program})
      endif()
      foreach(file ${files})
        get_filename_component(name ${file} NAME_WE)
        set(command ${program} --gtest_brief=1)
        if(NOT count EQUAL 1)
          list(APPEND command --tests-of=${name}.cpp)
        endif()
        add_test(NAME ${folder}.${name} COMMAND ${command})
        set_tests_properties(${folder}.${name} PROPERTIES
          WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
          ENVIRONMENT "ORVEL_BUILD_DIR=${CMAKE_BINARY_DIR}")
      endforeach()
    endforeach()
    orvel_test_costs()
  endif()
endfunction()

# orvel_program_allocator(<target>...)
# With ORVEL_MIMALLOC, mimalloc serves every allocation of each program: linked as a shared library
# ahead of the C and C++ runtimes, its malloc, free and operator new take the place of glibc's for
# all the code the process runs, GTK's and the web engine's included. cmake/ProgramAllocator.cpp
# sets its options before any library starts; each link is checked (cmake/CheckAllocatorLink.cmake), so a
# program that would quietly run on glibc's allocator fails to build.
function(orvel_program_allocator)
  if(NOT ORVEL_MIMALLOC)
    return()
  endif()
  foreach(target ${ARGN})
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/ProgramAllocator.cpp)
    target_link_libraries(${target} PRIVATE mimalloc)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF} -DPROGRAM=$<TARGET_FILE:${target}>
              -P ${CMAKE_SOURCE_DIR}/cmake/CheckAllocatorLink.cmake
      VERBATIM)
  endforeach()
endfunction()
