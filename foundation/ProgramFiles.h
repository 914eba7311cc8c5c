#pragma once

// Where the program finds the files it ships beside itself: the user manual and the update's
// install launcher. Run from a build folder they lie beside the program. Installed, the program
// sits in the prefix's "bin" folder and they follow the file system's layout instead: the manual
// in the package's documentation folder, the launcher in its folder of helper programs (the build
// gives both folders, as the install puts them there).

#include <string>

// A document of the program (the user manual), by file name.
std::string ProgramDocumentPath(const std::string& programFolder, const std::string& name);
// A helper program that only the program starts (the install launcher), by file name.
std::string ProgramHelperPath(const std::string& programFolder, const std::string& name);
