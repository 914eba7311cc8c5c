// The one main of every test program. The program runs under the user's locale (the toolkit sets
// it from the environment at start-up), so the tests do too: the run under a comma-decimal
// locale then really exercises the code under it. LC_NUMERIC is left as the environment names
// it, stricter than the program (which resets it to "C"): the libraries must not depend on it.
#include <clocale>

#include <gtest/gtest.h>

#include "foundation/OVGTKDateFormatService.h"
#include "foundation/OVGTKSystemInfo.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    // The two services every floor may reach without installing its own, as the program's
    // global objects provide them; tests that need others install fakes.
    if (gSystemInfo == nullptr)
        gSystemInfo = new OVGTKSystemInfo();
    if (gDateFormatService == nullptr)
        gDateFormatService = new OVGTKDateFormatService();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
