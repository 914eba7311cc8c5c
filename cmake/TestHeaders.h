// The headers nearly every test source parses, compiled once per build and reused by every test
// target (orvel_test_headers() in cmake/OrvelTargets.cmake): parsing the test framework alone
// costs each sanitized test source about as much as its own code. Only headers from outside the
// checkout belong here, so that a change to the program's own headers never rebuilds the whole
// suite through this one file, and none that reads a macro the build gives some targets only: the
// compiler refuses to reuse a precompiled header when such a macro differs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Last: it declares what the paths' macros expand to, and the precompiled header must be the first
// thing a source includes.
#include "cmake/TestPaths.h"
