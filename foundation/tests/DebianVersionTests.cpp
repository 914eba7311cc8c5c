#include "foundation/DebianVersion.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/tests/DebPackageTestSupport.h"

namespace {

// Versions the program's feed and packages may carry, and the forms around them that order
// differently (leading zeros, epochs, revisions, "~" before a release, "+" after one, letters),
// in ascending order as this test's writer reads Debian's rules; versions of one group are equal.
const std::vector<std::vector<std::string>> kAscending = {
    // clang-format off
    {"1.0-1~bpo1"},
    {"1.0-1"},
    {"1.0-1+deb12u1"},
    {"1.0-1.1"},
    {"2.3.16"},
    {"2.3.16.99"},
    {"2.3.17~~"},
    {"2.3.17~rc1"},
    {"2.3.17", "2.3.017", "0:2.3.17", "2.3.17-0"},
    {"2.3.17-1"},
    {"2.3.17a"},
    {"2.3.17+b1"},
    {"2.3.17.0"},
    {"2.4.0"},
    {"2.10.0"},
    {"10.0.0"},
    {"99.0.0"},
    {"1:0.1"},
    // clang-format on
};

}  // namespace

// dpkg confirms each step of the list; every pair of versions must then order as their places
// in it do.
TEST(DebianVersion, OrdersVersionsAsDpkgDoes)
{
    std::string script =
        "previous=; for group in \"$@\"; do first=${group%% *}; "
        "for v in $group; do dpkg --compare-versions \"$first\" eq \"$v\" || echo \"$first != $v\"; "
        "done; if [ -n \"$previous\" ]; then dpkg --compare-versions \"$previous\" lt \"$first\" || "
        "echo \"$previous >= $first\"; fi; previous=$first; done";
    std::vector<std::string> command = {"sh", "-c", script, "sh"};
    for (const std::vector<std::string>& group : kAscending) {
        std::string joined;
        for (const std::string& version : group)
            joined += (joined.empty() ? "" : " ") + version;
        command.push_back(joined);
    }
    EXPECT_EQ(deb_test::Run(command), "") << "dpkg orders the list otherwise";

    for (size_t i = 0; i < kAscending.size(); ++i) {
        for (const std::string& a : kAscending[i]) {
            DebianVersion left;
            ASSERT_TRUE(DebianVersion::Parse(a, left)) << a;
            for (size_t j = 0; j < kAscending.size(); ++j) {
                for (const std::string& b : kAscending[j]) {
                    SCOPED_TRACE(a + " against " + b);
                    DebianVersion right;
                    ASSERT_TRUE(DebianVersion::Parse(b, right));
                    const int compared = DebianVersion::Compare(left, right);
                    EXPECT_EQ((compared > 0) - (compared < 0), (i > j) - (i < j));
                }
            }
        }
    }
}

// What dpkg refuses, or warns about, is no version here; dpkg --validate-version is the judge.
TEST(DebianVersion, ReadsOnlyWhatDpkgAccepts)
{
    struct Case {
        const char* text;
        int32_t epoch;
        const char* upstream;
        const char* revision;
    };
    const Case valid[] = {
        {"2.3.17", 0, "2.3.17", ""},
        {" 2.3.17 ", 0, "2.3.17", ""},
        {"1:2.3-4", 1, "2.3", "4"},
        {"1:1:1", 1, "1:1", ""},
        {"1.0-1-2", 0, "1.0-1", "2"},
        {"0:1~rc1+b2.x", 0, "1~rc1+b2.x", ""},
        {"2147483647:1", 2147483647, "1", ""},
    };
    for (const Case& c : valid) {
        SCOPED_TRACE(c.text);
        DebianVersion version;
        ASSERT_TRUE(DebianVersion::Parse(c.text, version));
        EXPECT_EQ(version.GetEpoch(), c.epoch);
        EXPECT_EQ(version.GetUpstream(), c.upstream);
        EXPECT_EQ(version.GetRevision(), c.revision);
        EXPECT_EQ(deb_test::Run({"sh", "-c", "dpkg --validate-version \"$1\" && echo valid", "sh", c.text}), "valid\n");
    }
    const char* invalid[] = {
        "",       "   ",          "a1.0",          "1.0-",    "1:",    ":1.0",    "1.0 2", "1.0_x", "1.0-a_b",
        "-1:1.0", "2147483648:1", "99999999999:1", "1.0-a:b", "x:1.0", "1.0-1:2", "1.0/2", "~1",
    };
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        DebianVersion version;
        ASSERT_TRUE(DebianVersion::Parse("9:9-9", version));
        EXPECT_FALSE(DebianVersion::Parse(text, version));
        EXPECT_EQ(version.GetEpoch(), 9) << "the version is left as it was";
        EXPECT_EQ(deb_test::Run({"sh", "-c", "dpkg --validate-version \"$1\" 2>/dev/null || echo refused", "sh", text}),
                  "refused\n");
    }
}
