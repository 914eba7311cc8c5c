// Where the tests and benchmarks find the checkout's files. Put in front of their sources by the
// build (-include), so the compiled sources name no checkout: a compiler cache then serves every
// clone, while the programs still run from any folder without help from CTest.
//   ORVEL_SOURCE_DIR  the checkout's root
//   ORVEL_FIXTURES    the program's folder's tests/fixtures (test programs only)
// Both are C strings made at run time, not literals: write std::string(ORVEL_FIXTURES) + "/name".
// A built program or file a test needs comes the same way, from OrvelBuildPath (the build's
// orvel_built_path defines its name).
#pragma once

// The checkout's root joined with `relative` ("" for the root itself); the text lives as long
// as the program.
const char* OrvelTestPath(const char* relative);
// The same for the build folder.
const char* OrvelBuildPath(const char* relative);

#define ORVEL_SOURCE_DIR OrvelTestPath("")
#ifdef ORVEL_FIXTURES_FOLDER
#define ORVEL_FIXTURES OrvelTestPath(ORVEL_FIXTURES_FOLDER "/tests/fixtures")
#endif
