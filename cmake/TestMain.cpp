// The one main of every test program. The program runs under the user's locale (the toolkit sets
// it from the environment at start-up), so the tests do too: the run under a comma-decimal
// locale then really exercises the code under it. LC_NUMERIC is left as the environment names
// it, stricter than the program (which resets it to "C"): the libraries must not depend on it.
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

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
    // A program built from several test files runs, under each file's CTest name, only the
    // tests written in that file: the others join the filter's negative patterns, so a filter
    // given by hand still applies.
    constexpr std::string_view kTestsOf = "--tests-of=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with(kTestsOf))
            continue;
        const std::string_view file = arg.substr(kTestsOf.size());
        const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
        std::string others;
        int kept = 0;
        for (int s = 0; s < unit.total_test_suite_count(); ++s) {
            const testing::TestSuite& suite = *unit.GetTestSuite(s);
            for (int t = 0; t < suite.total_test_count(); ++t) {
                const testing::TestInfo& info = *suite.GetTestInfo(t);
                if (std::filesystem::path(info.file()).filename() == file) {
                    ++kept;
                    continue;
                }
                others += others.empty() ? "" : ":";
                others += std::string(suite.name()) + "." + info.name();
            }
        }
        // A file named wrongly, or renamed, must not pass by running nothing.
        if (kept == 0) {
            std::fprintf(stderr, "no tests written in %.*s in this program\n", static_cast<int>(file.size()),
                         file.data());
            return 1;
        }
        if (!others.empty()) {
            std::string filter = GTEST_FLAG_GET(filter);
            filter += filter.find('-') == std::string::npos ? "-" : ":";
            GTEST_FLAG_SET(filter, filter + others);
        }
    }
    return RUN_ALL_TESTS();
}
