#!/usr/bin/env python3
"""cmake/test_groups.py puts two test files into one group only when they compile as one source,
and two groups into one program only when the program still does what each file says.

    test_groups_test.py CXX

Each case is a pair of small files. For groups the compiler is the judge: the pair concatenated,
in either order, is compiled with -fsyntax-only -Werror; a pair it refuses must land in two
groups. For programs the judge is the program itself: the two files compiled apart, linked into
one program with checks of what each file's code returns, and run. The pairs the judges accept
that a case marks as plain must be put together, so neither check can pass by separating
everything.
"""

import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
import test_groups  # noqa: E402

# A header of helpers that one file brings in with a using-directive.
ZIP_HEADER = """#pragma once
namespace ziptest {
inline int ReadBytes() { return 1; }
}
"""

# A header that uses a name of its own; another file may declare the same name.
RECORDER_HEADER = """#pragma once
struct Recorder {
    int calls;
};
inline int Calls() { Recorder recorder{1}; return recorder.calls; }
"""

# Two classes with members of the same names, defined out of line in the files that use it.
SHAPES_HEADER = """#pragma once
struct Circle {
    int Size() const;
    bool operator==(const Circle& other) const;
};
struct Square {
    int Size() const;
    bool operator==(const Square& other) const;
};
"""

# Two classes of one name in different namespaces.
TIMELINES_HEADER = """#pragma once
namespace one {
struct Timeline {
    int a;
};
}
namespace two {
struct Timeline {
    long b;
};
}
"""

# A variable and a function of one name in different namespaces: found by ordinary lookup, the
# variable hides the function that argument-dependent lookup would find.
READS_HEADER = """#pragma once
namespace one {
inline int Read = 1;
}
namespace two {
struct Page {};
inline int Read(Page) { return 2; }
}
"""

# A header that calls the function by argument-dependent lookup.
PAGING_HEADER = """#pragma once
#include "reads.h"
inline int Paged() { return Read(two::Page{}); }
"""

# A header that names the variable only qualified.
QUALIFIED_HEADER = """#pragma once
#include "reads.h"
inline int Qualified() { return one::Read; }
"""

# Overloads of one name, global and in two namespaces, and a header whose constant calls the
# name: what it finds depends on whether the better overload was brought in before it.
PICKS_HEADER = """#pragma once
constexpr int Pick(long) { return 1; }
namespace one {
constexpr int Pick(int) { return 2; }
}
namespace three {
constexpr int Pick(long) { return 3; }
}
"""
PICKED_HEADER = """#pragma once
#include "picks.h"
constexpr int Picked() { return Pick(0); }
"""

# Functions and a class a header declares, defined in the files that include it.
SCALE_HEADER = """#pragma once
int Scale(int value);
int Scale(int value, int factor);
namespace units {
long Scale(double value);
}
struct Engine;
int Power(const Engine& engine);
"""

# (what the case is about, first file, second file, whether the pair must share a group)
CASES = [
    ("a helper function in both", "namespace {\nint ReadBytes() { return 1; }\n}\n",
     "namespace {\nint ReadBytes() { return 2; }\n}\n", False),
    ("a constant and a using-declaration of the same name",
     "namespace {\nconst int kDate = 1;\n}\n",
     "namespace other {\ninline const int kDate = 2;\n}\nnamespace {\nusing other::kDate;\n}\n", False),
    ("a fixture struct in both", "struct Fixture {\n    int a;\n};\n", "struct Fixture {\n    long b;\n};\n", False),
    ("an enum class in both", "namespace {\nenum class Level { Low };\n}\n",
     "namespace {\nenum class Level { High };\n}\n", False),
    ("a macro defined twice", "#define LIMIT 3\n", "#define LIMIT 4\n", False),
    ("the same test in both", "#include <gtest/gtest.h>\nTEST(Suite, Name) {}\n",
     "#include <gtest/gtest.h>\nTEST(Suite, Name) {}\n", False),
    ("a constant whose name is on its second line",
     "#include <vector>\nconst std::vector<int>\n    kValues = {1};\n",
     "#include <set>\nconst std::set<int>\n    kValues = {2};\n", False),
    ("an output operator for one type",
     "#include <ostream>\nstruct Tag {};\nstd::ostream& operator<<(std::ostream& out, Tag) { return out; }\n",
     "#include <ostream>\nstruct Tag;\nstd::ostream& operator<<(std::ostream& out, Tag) { return out; }\n", False),
    ("two aliases of one name for different namespaces",
     "#include <chrono>\nnamespace fs = std::chrono;\n", "#include <filesystem>\nnamespace fs = std::filesystem;\n",
     False),
    ("a using-directive and a helper of the same name in the other",
     '#include "zip.h"\nnamespace {\nusing namespace ziptest;\nint UseA() { return ReadBytes(); }\n}\n',
     # Placed first, the other file's helper is the one the directive's file calls.
     'namespace {\nconst char* ReadBytes() { return "2"; }\nconst char* UseB() { return ReadBytes(); }\n}\n', False),
    ("a name one file declares and the other's header uses", "namespace {\nstruct Recorder {};\n}\n",
     '#include "recorder.h"\nint Twice() { return 2 * Calls(); }\n', False),
    ("different helpers", "namespace {\nint ReadBytes() { return 1; }\n}\n",
     "namespace {\nint WriteBytes() { return 2; }\n}\n", True),
    ("one alias for one namespace in both", "#include <filesystem>\nnamespace fs = std::filesystem;\n",
     "#include <filesystem>\nnamespace fs = std::filesystem;\n", True),
    ("different tests of one suite", "#include <gtest/gtest.h>\nTEST(Suite, One) {}\n",
     "#include <gtest/gtest.h>\nTEST(Suite, Two) {}\n", True),
    ("using-declarations of one name from two namespaces",
     '#include "timelines.h"\nusing one::Timeline;\n', '#include "timelines.h"\nusing two::Timeline;\n', False),
    ("one using-declaration in both",
     '#include "timelines.h"\nusing one::Timeline;\nint First() { Timeline t{1}; return t.a; }\n',
     '#include "timelines.h"\nusing ::one::Timeline;\nint Second() { return Timeline{2}.a; }\n', True),
    ("one using-declaration in both, one of them in an anonymous namespace",
     '#include "timelines.h"\nnamespace {\nusing one::Timeline;\nint First() { return Timeline{1}.a; }\n}\n',
     '#include "timelines.h"\nusing one::Timeline;\nint Second() { return Timeline{2}.a; }\n', True),
    ("a using-declaration in one, the name used without one in the other",
     '#include "reads.h"\nusing one::Read;\nint First() { return Read; }\n',
     '#include "reads.h"\nint Second() { return Read(two::Page{}); }\n', False),
    ("one using-declaration in both, the name used before it in one",
     '#include "reads.h"\nusing one::Read;\nint First() { return Read; }\n',
     '#include "reads.h"\nint Second() { return Read(two::Page{}); }\nusing one::Read;\nint Later() { return Read; }\n',
     False),
    ("one using-declaration in both, the name used by a header only one includes",
     '#include "reads.h"\nusing one::Read;\nint First() { return Read; }\n',
     '#include "paging.h"\nusing one::Read;\nint Second() { return Read + Paged(); }\n', False),
    ("one using-declaration in both, the name written qualified by a header only one includes",
     '#include "reads.h"\nusing one::Read;\nint First() { return Read; }\n',
     '#include "qualified.h"\nusing one::Read;\nint Second() { return Read + Qualified(); }\n', True),
    ("a using-declaration in one, the name used by a header only the other includes",
     '#include "reads.h"\nusing one::Read;\nint First() { return Read; }\n',
     '#include "paging.h"\nint Second() { return Paged(); }\n', False),
    ("a using-declaration in one, the name written only by a header both include first",
     '#include "reads.h"\nusing one::Read;\nint First() { return Read; }\n',
     '#include "reads.h"\nint Second() { return sizeof(two::Page); }\n', True),
    ("a using-declaration in one, the name written qualified in the other",
     '#include "reads.h"\nusing one::Read;\nint First() { return Read; }\n',
     '#include "reads.h"\nint Second() { return one::Read + two::Read(two::Page{}); }\n', True),
    ("a using-declaration in one, the name qualified by the global namespace in the other",
     '#include "picks.h"\nusing one::Pick;\nstatic_assert(Pick(0) == 2);\n',
     '#include "picks.h"\nstatic_assert(::Pick(0) == 1);\n', False),
    ("a using-declaration in a named namespace, the name qualified by it in the other",
     '#include "picks.h"\nnamespace three {\nusing one::Pick;\n}\nstatic_assert(three::Pick(0) == 2);\n',
     '#include "picks.h"\nstatic_assert(three::Pick(0) == 3);\n', False),
    ("a using-declaration in one, before a header both include that uses the name",
     '#include "picks.h"\nusing one::Pick;\n#include "picked.h"\nstatic_assert(Picked() == 2);\n',
     '#include "picked.h"\nstatic_assert(Picked() == 1);\n', False),
    ("a function whose return type is qualified, in both",
     "#include <string>\nstd::string Label() { return \"a\"; }\n",
     "#include <string>\nstd::string Label() { return \"b\"; }\n", False),
    ("members of the same name in different classes, defined out of line",
     '#include "shapes.h"\nint Circle::Size() const { return 1; }\n'
     "bool Circle::operator==(const Circle&) const { return true; }\n",
     '#include "shapes.h"\nint Square::Size() const { return 2; }\n'
     "bool Square::operator==(const Square&) const { return true; }\n", True),
    ("members of the same name in different classes",
     "namespace {\nstruct A {\n    int Size() const { return 1; }\n};\n}\n",
     "namespace {\nstruct B {\n    int Size() const { return 2; }\n};\n}\n", True),
    ("a function its header declares, defined in one and called in the other",
     '#include "scale.h"\nint Scale(int value)\n{\n    return 2 * value;\n}\n',
     '#include "scale.h"\nint Twice() { return Scale(1); }\n', True),
    ("overloads its header declares, defined in one with other parameter names",
     '#include "scale.h"\nint Scale(int v) { return 2 * v; }\nint Scale(int v, int f) { return f * v; }\n'
     "namespace units {\nlong Scale(double) { return 3; }\n}\n",
     '#include "scale.h"\nlong Both() { return Scale(1) + Scale(1, 3) + units::Scale(0.5); }\n', True),
    ("a class its header names ahead, defined in one",
     '#include "scale.h"\nstruct Engine {\n    int power;\n};\nint Power(const Engine& engine) { return engine.power; }\n',
     '#include "scale.h"\nint Doubled(const Engine& engine) { return 2 * Power(engine); }\n', True),
    ("an overload its header does not declare",
     '#include "scale.h"\nint Scale(long value) { return static_cast<int>(value); }\n',
     '#include "scale.h"\nint Unsigned() { return Scale(1u); }\n', False),
    ("a function of a name its header declares, defined in an anonymous namespace",
     '#include "scale.h"\nnamespace {\nint Scale(int value) { return value; }\n}\n',
     '#include "scale.h"\nint Once() { return Scale(1); }\n', False),
    ("a function its header declares in a namespace, defined outside it",
     '#include "scale.h"\nlong Scale(double value) { return static_cast<long>(value); }\n',
     # Placed first, the global definition is what the other file's call finds.
     '#include <type_traits>\n#include "scale.h"\nstatic_assert(std::is_same_v<decltype(Scale(0.5)), int>);\n', False),
    ("a helper whose return type holds a function type, and a use of a name inside it",
     "#include <cstdint>\n#include <functional>\n"
     "std::function<uint8_t(int)> Narrowing() { return [](int v) { return static_cast<uint8_t>(v); }; }\n",
     "#include <cstdint>\nuint8_t Narrow() { return 2; }\n", True),
    ("helpers of one name whose return type holds a function type",
     "#include <functional>\nstd::function<int(int)> Make() { return [](int v) { return v; }; }\n",
     "#include <functional>\nstd::function<int(int)> Make() { return [](int v) { return -v; }; }\n", False),
    ("scripts in raw strings with lines at column 0",
     'const char* kFirstScript = R"PY(\ndata = 1\nfor item in data:\n)PY";\n',
     'const char* kSecondScript = R"(\ndata = 2\n)";\n', True),
    ("a helper of one name after a raw string",
     'const char* kFirstScript = R"(\nHelper = 1\n)";\nint Helper() { return 1; }\n',
     "int Helper() { return 2; }\n", False),
]


# Two headers that define one class name differently.
LEFT_HEADER = """#pragma once
struct Counter {
    int Step() const { return 1; }
};
"""
# A header of one program's own replacement, like a counting operator new: one object may include it.
COUNTED_HEADER = """#pragma once
int Counted()
{
    return 1;
}
"""
RIGHT_HEADER = """#pragma once
struct Counter {
    int Step() const { return 2; }
};
"""

# (what the case is about, first file, second file, whether the pair must share a program)
# Each file is its own object; the first defines FirstOk() and the second SecondOk(), true where
# the file's code behaves as written. The judge links the two into one program and runs it: a
# pair it refuses (no link, or either check false, or a test failing) must land in two programs.
PROGRAM_CASES = [
    ("an inline helper of one name outside anonymous namespaces",
     "inline int Helper() { return 1; }\nbool FirstOk() { return Helper() == 1; }\n",
     "inline int Helper() { return 2; }\nbool SecondOk() { return Helper() == 2; }\n", False),
    ("a fixture class of one name outside anonymous namespaces",
     "struct Fixture {\n    int Value() const { return 1; }\n};\nbool FirstOk() { return Fixture().Value() == 1; }\n",
     "struct Fixture {\n    int Value() const { return 2; }\n};\nbool SecondOk() { return Fixture().Value() == 2; }\n",
     False),
    ("a template helper of one name on one line",
     "template <typename T> T Scale(T v) { return v * 2; }\nbool FirstOk() { return Scale(3) == 6; }\n",
     "template <typename T> T Scale(T v) { return v * 3; }\nbool SecondOk() { return Scale(3) == 9; }\n", False),
    ("one class name defined by two headers", '#include "left.h"\nbool FirstOk() { return Counter().Step() == 1; }\n',
     '#include "right.h"\nbool SecondOk() { return Counter().Step() == 2; }\n', False),
    ("helpers of one name in anonymous namespaces",
     "namespace {\ninline int Helper() { return 1; }\nstruct Fixture {\n    int Value() const { return 1; }\n};\n}  // namespace\n"
     "bool FirstOk() { return Helper() + Fixture().Value() == 2; }\n",
     "namespace {\ninline int Helper() { return 2; }\nstruct Fixture {\n    int Value() const { return 2; }\n};\n}  // namespace\n"
     "bool SecondOk() { return Helper() + Fixture().Value() == 4; }\n", True),
    ("a class one header defines, used by both", '#include "left.h"\nbool FirstOk() { return Counter().Step() == 1; }\n',
     '#include "left.h"\nbool SecondOk() { return Counter().Step() == 1; }\n', True),
    ("a class named ahead and a prototype in both",
     "struct Later;\nint Count(const Later*);\nbool FirstOk() { return true; }\n",
     "struct Later;\nint Count(const Later*);\nbool SecondOk() { return true; }\n", True),
    ("one test suite with a fixture in each file's anonymous namespace",
     "#include <gtest/gtest.h>\nnamespace {\nstruct Shared : testing::Test {\n    int value = 1;\n};\n"
     "TEST_F(Shared, One) { EXPECT_EQ(value, 1); }\n}  // namespace\nbool FirstOk() { return true; }\n",
     "#include <gtest/gtest.h>\nnamespace {\nstruct Shared : testing::Test {\n    int value = 2;\n};\n"
     "TEST_F(Shared, Two) { EXPECT_EQ(value, 2); }\n}  // namespace\nbool SecondOk() { return true; }\n", False),
    ("a function a header defines without inline, included by both",
     '#include "counted.h"\nbool FirstOk() { return Counted() == 1; }\n',
     '#include "counted.h"\nbool SecondOk() { return Counted() == 1; }\n', False),
    ("a function a header defines without inline, included by one",
     "namespace {\nint Counted() { return 2; }\n}  // namespace\nbool FirstOk() { return Counted() == 2; }\n",
     '#include "counted.h"\nbool SecondOk() { return Counted() == 1; }\n', True),
    ("different test suites with fixtures in anonymous namespaces",
     "#include <gtest/gtest.h>\nnamespace {\nstruct Left : testing::Test {\n    int value = 1;\n};\n"
     "TEST_F(Left, One) { EXPECT_EQ(value, 1); }\n}  // namespace\nbool FirstOk() { return true; }\n",
     "#include <gtest/gtest.h>\nnamespace {\nstruct Right : testing::Test {\n    int value = 2;\n};\n"
     "TEST_F(Right, Two) { EXPECT_EQ(value, 2); }\n}  // namespace\nbool SecondOk() { return true; }\n", True),
]

PROGRAM_MAIN = """#include <gtest/gtest.h>
bool FirstOk();
bool SecondOk();
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!FirstOk() || !SecondOk())
        return 1;
    return RUN_ALL_TESTS();
}
"""


def compile_alone(compiler, folder, name):
    output = folder / (name + ".o")
    result = subprocess.run([compiler, "-std=c++20", "-O0", "-c", "-I", str(folder), str(folder / name), "-o",
                             str(output)], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{name} does not compile alone: {result.stderr}")
    return str(output)


def runs_as_one_program(compiler, folder, first, second, main_object):
    """Whether the two files, each compiled as its own object, link into one program that runs
    clean. Without optimisation an inline function stays a call, so the linker's choice of one
    copy shows."""
    objects = [compile_alone(compiler, folder, first), compile_alone(compiler, folder, second), main_object]
    program = folder / "program"
    result = subprocess.run([compiler, *objects, "-o", str(program), "-lgtest", "-pthread"], capture_output=True,
                            text=True)
    if result.returncode != 0:
        return False
    return subprocess.run([str(program)], capture_output=True, text=True).returncode == 0


def case_failures(about, together, accepted, joined, messages):
    """What is wrong with one case: the judge refused a pair the case calls plain, or accepted one
    it does not (so the case shows nothing), or the tool joined a pair the judge refused, or kept
    apart a plain one. `messages` says each of the four in the judge's words."""
    refused_plain, shows_nothing, joined_refused, kept_apart = messages
    failures = []
    if together and not accepted:
        failures.append(f"{about}: {refused_plain}")
    if not together and accepted:
        failures.append(f"{about}: {shows_nothing}")
    if joined and not accepted:
        failures.append(f"{about}: {joined_refused}")
    if together and not joined:
        failures.append(f"{about}: {kept_apart}")
    return failures


def check_program_case(compiler, folder, main_object, case):
    """The failures of one program case, judged in its own folder."""
    about, first_text, second_text, together = case
    (folder / "left.h").write_text(LEFT_HEADER)
    (folder / "right.h").write_text(RIGHT_HEADER)
    (folder / "counted.h").write_text(COUNTED_HEADER)
    first = folder / "FirstTests.cpp"
    second = folder / "SecondTests.cpp"
    first.write_text(first_text)
    second.write_text(second_text)
    accepted = runs_as_one_program(compiler, folder, first.name, second.name, main_object)
    joined = len(test_groups.programs([[str(first)], [str(second)]])) == 1
    return case_failures(about, together, accepted, joined, (
        "one program of the pair fails, though the case calls it plain",
        "one program of the pair runs clean, so the case shows nothing",
        "put in one program, which fails",
        "kept in two programs, though one runs clean"))


def compiles(compiler, folder, first, second):
    for order in ((first, second), (second, first)):
        source = folder / "together.cpp"
        source.write_text("".join(f'#include "{name}"\n' for name in order))
        # A helper a fixture defines and never calls is no clash between the files; clang reports
        # it even when it only checks the syntax, where GCC waits until it makes code.
        result = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", "-Wall", "-Werror", "-Wno-unused-function",
                                 "-I", str(folder), str(source)], capture_output=True, text=True)
        if result.returncode != 0:
            return False
    return True


HEADERS = {"zip.h": ZIP_HEADER, "recorder.h": RECORDER_HEADER, "shapes.h": SHAPES_HEADER,
           "timelines.h": TIMELINES_HEADER, "reads.h": READS_HEADER, "paging.h": PAGING_HEADER,
           "picks.h": PICKS_HEADER, "qualified.h": QUALIFIED_HEADER, "picked.h": PICKED_HEADER,
           "scale.h": SCALE_HEADER}


def check_group_case(compiler, folder, case):
    """The failures of one group case, judged in its own folder."""
    about, first_text, second_text, together = case
    for name, text in HEADERS.items():
        (folder / name).write_text(text)
    first = folder / "FirstTests.cpp"
    second = folder / "SecondTests.cpp"
    first.write_text(first_text)
    second.write_text(second_text)
    accepted = compiles(compiler, folder, first.name, second.name)
    grouped = len(test_groups.groups([str(first), str(second)], 10)) == 1
    return case_failures(about, together, accepted, grouped, (
        "the compiler refuses the pair the case calls plain",
        "the compiler accepts the pair, so the case shows nothing",
        "grouped, but the compiler refuses them together",
        "kept apart, though they compile together"))


def main():
    compiler = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as temp:
        root = Path(temp)
        (root / "main.cpp").write_text(PROGRAM_MAIN)
        main_object = compile_alone(compiler, root, "main.cpp")
        # Each case in a folder of its own, a few at a time: one after another, the compiler's
        # starts made this the suite's longest test on a loaded machine.
        jobs = []
        with ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
            for index, case in enumerate(CASES):
                folder = root / f"group{index}"
                folder.mkdir()
                jobs.append(pool.submit(check_group_case, compiler, folder, case))
            for index, case in enumerate(PROGRAM_CASES):
                folder = root / f"program{index}"
                folder.mkdir()
                jobs.append(pool.submit(check_program_case, compiler, folder, main_object, case))
            for job in jobs:
                failures.extend(job.result())

        # The size limit: three plain files and a limit of two make two groups.
        paths = []
        for index in range(3):
            path = root / f"Plain{index}Tests.cpp"
            path.write_text(f"namespace {{\nint Helper{index}() {{ return {index}; }}\n}}\n")
            paths.append(str(path))
        sizes = sorted(len(group) for group in test_groups.groups(paths, 2))
        if sizes != [1, 2]:
            failures.append(f"three files with a limit of two made groups of {sizes}")

    print(f"{len(CASES)} pairs checked for groups, {len(PROGRAM_CASES)} for programs")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
