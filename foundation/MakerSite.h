#pragma once

// The maker's web site: every address the program builds for the maker (update feed, home page,
// support and help pages) starts with this origin. The reserved domain "invalid" never
// resolves, so a build made before the maker names the site reaches no one's server. The page
// build reads the origin from this line too (web/CMakeLists.txt), so keep it on one line.
#define ORVEL_MAKER_ORIGIN "https://www.fernwicklabs.invalid"
