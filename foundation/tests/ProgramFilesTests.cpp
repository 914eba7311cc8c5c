// Where the program looks for the manual and the install launcher: beside itself unless its folder
// is an install prefix's "bin", whose package keeps them in the documentation and helper folders.
#include "foundation/ProgramFiles.h"

#include <gtest/gtest.h>

TEST(ProgramFilesTest, InstalledProgramLooksInThePrefixElseBesideItself)
{
    struct Case {
        const char* programFolder;
        const char* document;
        const char* helper;
    };
    const Case cases[] = {
        {"/usr/bin", "/usr/share/doc/orvel-timeline2/a b.pdf", "/usr/libexec/orvel-timeline2/x"},
        {"/usr/bin/", "/usr/share/doc/orvel-timeline2/a b.pdf", "/usr/libexec/orvel-timeline2/x"},
        {"/opt/my bin/bin", "/opt/my bin/share/doc/orvel-timeline2/a b.pdf", "/opt/my bin/libexec/orvel-timeline2/x"},
        {"/bin", "/share/doc/orvel-timeline2/a b.pdf", "/libexec/orvel-timeline2/x"},
        // Build folders, and folders whose name only ends in "bin".
        {"/work/build/asan/main", "/work/build/asan/main/a b.pdf", "/work/build/asan/main/x"},
        {"/bin/build/main", "/bin/build/main/a b.pdf", "/bin/build/main/x"},
        {"/home/u/cabin", "/home/u/cabin/a b.pdf", "/home/u/cabin/x"},
        {"/usr/bin/tools", "/usr/bin/tools/a b.pdf", "/usr/bin/tools/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programFolder);
        EXPECT_EQ(ProgramDocumentPath(c.programFolder, "a b.pdf"), c.document);
        EXPECT_EQ(ProgramHelperPath(c.programFolder, "x"), c.helper);
    }
}
