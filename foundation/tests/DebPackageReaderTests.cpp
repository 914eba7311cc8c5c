#include "foundation/DebPackageReader.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/tests/DebPackageTestSupport.h"

namespace {

using Result = DebPackageReader::Result;

Result ReadBytes(const std::string& bytes, std::string& control)
{
    std::istringstream in(bytes);
    return DebPackageReader::ReadControlFile(in, control);
}

// An ar archive of members made by the test: a control member whose tar the shell's tar makes
// from files given by name and content, compressed with gzip unless the name is "control.tar".
std::string PackWithControl(const deb_test::Folder& folder, const std::string& name, const std::string& member,
                            const std::vector<std::pair<std::string, std::string>>& files)
{
    const std::string parts = folder.Path() + "/" + name + ".parts";
    const std::string tree = parts + "/tree";
    std::vector<std::string> tarCommand = {"tar", "-C", tree, "-cf", parts + "/control.tar"};
    for (const auto& [file, content] : files) {
        deb_test::Write(tree + "/" + file, content);
        tarCommand.push_back("./" + file);
    }
    deb_test::Run(tarCommand);
    if (member != "control.tar")
        deb_test::Run({"gzip", "-n", parts + "/control.tar"});
    deb_test::Write(parts + "/debian-binary", "2.0\n");
    const std::string path = folder.Path() + "/" + name;
    deb_test::Run({"sh", "-c", "cd \"$1\" && ar rcD \"$2\" debian-binary \"$3\"", "sh", parts, path, member});
    return path;
}

// The bytes of packages the refusal test changes or reads, made once per run of the program.
struct MadeBytes {
    std::string gzip;           // dpkg-deb's, control data in gzip
    std::string plain;          // dpkg-deb's, no compression
    std::string xz;             // dpkg-deb's, control data in xz
    std::string zstd;           // dpkg-deb's, control data in zstd
    std::string noControl;      // control data without a control file
    std::string bigControl;     // a control file of 2 MB
    std::string zerosFirst;     // 80 MB of zeros before the control file, 100 kB compressed
    std::string controlSecond;  // the control file after another file, in a tar of the shell's
    std::string controlLinked;  // a control file, then a link of that name, in a tar of the shell's
};

const MadeBytes& Made()
{
    static const MadeBytes made = [] {
        deb_test::Folder folder;
        MadeBytes bytes;
        deb_test::Package package;
        bytes.gzip = deb_test::Bytes(package);
        for (auto [compression, target] : {std::pair{"none", &bytes.plain}, {"xz", &bytes.xz}, {"zstd", &bytes.zstd}}) {
            package.compression = compression;
            *target = deb_test::Bytes(package);
        }
        bytes.noControl =
            deb_test::Read(PackWithControl(folder, "nocontrol.deb", "control.tar.gz", {{"md5sums", "x\n"}}));
        bytes.bigControl =
            deb_test::Read(PackWithControl(folder, "big.deb", "control.tar", {{"control", std::string(2 << 20, 'a')}}));
        bytes.controlSecond = deb_test::Read(PackWithControl(folder, "second.deb", "control.tar.gz",
                                                             {{"md5sums", "x\n"}, {"control", "Version: 2.3.17\n"}}));
        // The shell's own commands in the folder, then the package they made there.
        const auto madeByShell = [&folder](const std::string& commands, const std::string& name) {
            deb_test::Run({"sh", "-c", "cd \"$1\" && " + commands, "sh", folder.Path()});
            return deb_test::Read(folder.Path() + "/" + name);
        };
        bytes.zerosFirst = madeByShell(
            "mkdir tree && cd tree && truncate -s 40M zeros1 zeros2 && "
            "printf 'Version: 2.3.17\\n' > control && tar -cf - ./zeros1 ./zeros2 ./control | "
            "gzip -1 -n > ../control.tar.gz && cd .. && printf '2.0\\n' > debian-binary && "
            "ar rcD zeros.deb debian-binary control.tar.gz",
            "zeros.deb");
        bytes.controlLinked = madeByShell(
            "mkdir -p link/a link/b && printf 'Version: 2.3.17\\n' > link/a/control && "
            "ln -s /etc/hostname link/b/control && cd link && "
            "tar -cf control.tar -C a ./control && tar -rf control.tar -C b ./control && "
            "gzip -n control.tar && printf '2.0\\n' > debian-binary && "
            "ar rcD ../linked.deb debian-binary control.tar.gz",
            "linked.deb");
        return bytes;
    }();
    return made;
}

constexpr const char* kFields[] = {"Package", "Version", "version", "Depends", "Description"};

// The package with the control member of `other` (a package of dpkg-deb's, control data in gzip)
// added after its own, by GNU ar: the path of the new archive.
std::string WithSecondControlMember(const deb_test::Folder& folder, const std::string& package,
                                    const std::string& other, const std::string& name)
{
    const std::string parts = folder.Path() + "/" + name + ".parts";
    const std::string path = folder.Path() + "/" + name;
    deb_test::Run({"sh", "-c",
                   "mkdir -p \"$1/other\" && cd \"$1\" && ar x \"$2\" && (cd other && ar x \"$3\") && "
                   "ar rcD \"$4\" debian-binary control.tar.gz && ar qD \"$4\" other/control.tar.gz && "
                   "ar qD \"$4\" data.tar.gz",
                   "sh", parts, package, other, path});
    return path;
}

// Packages made by dpkg-deb (with and without compression), by CPack (which makes the program's
// own package), and repacked by GNU ar and changed by the shell's tar, with what dpkg-deb reads
// from them: made once per run of the program, in a folder removed at its end.
struct KnownPackage {
    std::string name;
    std::string path;
    std::string control;
    std::vector<std::string> fields;  // dpkg-deb's values of kFields, empty where missing
};

const std::vector<KnownPackage>& KnownPackages()
{
    static deb_test::Folder folder;
    static const std::vector<KnownPackage> packages = [] {
        deb_test::Package gzip;
        gzip.version = "1:2.3.17-1~rc1";
        gzip.extraFields = "depends: libc6 (>= 2.36)\n";
        deb_test::Package plain;
        plain.compression = "none";
        plain.payload.assign(300000, 'x');
        const std::string built = deb_test::Build(folder, "gzip.deb", gzip);
        deb_test::Package other;
        other.version = "9.9.9";
        const std::string otherBuilt = deb_test::Build(folder, "other.deb", other);
        const std::string secondControl =
            "Package: orvel-timeline2\nVersion: 2.3.18\nArchitecture: all\nDescription: Second\n";
        std::vector<KnownPackage> made = {
            {"dpkg-deb, gzip", built, {}, {}},
            {"dpkg-deb, no compression", deb_test::Build(folder, "plain.deb", plain), {}, {}},
            {"CPack", std::string(ORVEL_FIXTURES) + "/deb/cpack-2.3.17.deb", {}, {}},
            {"GNU ar",
             deb_test::Repack(folder, built, {"debian-binary", "control.tar.gz", "data.tar.gz"}, "gnu.deb"),
             {},
             {}},
            {"a member dpkg skips before the control data",
             deb_test::Repack(folder, built, {"debian-binary", "_extra", "control.tar.gz", "data.tar.gz"}, "extra.deb"),
             {},
             {}},
            // Its padding byte must be skipped too, or the next header is read one byte early.
            {"a member of odd size dpkg skips before the control data",
             deb_test::Repack(folder, built, {"debian-binary", "_extra", "control.tar.gz", "data.tar.gz"}, "odd.deb",
                              "skipped"),
             {},
             {}},
            // dpkg unpacks every entry of the control data: the last "control" is the one it reads.
            {"a second control file in the control data",
             deb_test::WithSecondControlFile(folder, built, secondControl, "second-file.deb"),
             {},
             {}},
            // dpkg-deb reads the first of two control members (and dpkg installs neither).
            {"a second control member",
             WithSecondControlMember(folder, built, otherBuilt, "second-member.deb"),
             {},
             {}},
        };
        for (KnownPackage& package : made) {
            package.control = deb_test::DpkgControl(package.path);
            for (const char* field : kFields)
                package.fields.push_back(deb_test::DpkgField(package.path, field));
        }
        return made;
    }();
    return packages;
}

}  // namespace

// The control file is read byte for byte as dpkg-deb reads it, and its fields as dpkg-deb gives
// them.
TEST(DebPackageReader, ReadsTheControlFileAsDpkgDebDoes)
{
    // The rows with two control files or members are what they say: dpkg-deb reads the second
    // file, and the first member.
    for (const KnownPackage& package : KnownPackages()) {
        if (package.name == "a second control file in the control data") {
            EXPECT_EQ(package.fields[1], "2.3.18");
        }
        if (package.name == "a second control member") {
            EXPECT_EQ(package.fields[1], "1:2.3.17-1~rc1");
        }
    }
    for (const KnownPackage& package : KnownPackages()) {
        SCOPED_TRACE(package.name);
        std::string control;
        ASSERT_EQ(DebPackageReader::ReadControlFile(package.path, control), Result::Ok);
        EXPECT_EQ(control, package.control);
        for (size_t i = 0; i < std::size(kFields); ++i) {
            SCOPED_TRACE(kFields[i]);
            std::string value;
            EXPECT_EQ(DebPackageReader::GetField(control, kFields[i], value), !package.fields[i].empty());
            EXPECT_EQ(value, package.fields[i]);
        }
    }
}

TEST(DebPackageReader, FieldsComeFromTheFirstParagraphOnly)
{
    struct Case {
        const char* control;
        const char* name;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {"Package: a\nVersion: 1.0\n", "Version", true, "1.0"},
        {"\n\nVersion:   1.0  \t\n", "VERSION", true, "1.0"},
        {"Description: short\n long\n .\n more\nVersion: 2\n", "Description", true, "short\n long\n .\n more"},
        {"Package: a\n\nVersion: 1.0\n", "Version", false, ""},
        {"Package: a\n Version: 1.0\n", "Version", false, ""},
        {"Versions: 1.0\nVersion 1.0\n", "Version", false, ""},
        {"Version:\n", "Version", true, ""},
        {"", "Version", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        std::string value;
        EXPECT_EQ(DebPackageReader::GetField(c.control, c.name, value), c.found);
        EXPECT_EQ(value, c.value);
    }
}

// What dpkg-deb makes but the program's packages never use, and damaged or hostile packages:
// each ends with its result, reading nothing beyond the data and allocating nothing large.
TEST(DebPackageReader, RefusesPackagesItCannotRead)
{
    const MadeBytes& made = Made();
    const std::string& good = made.gzip;
    const std::string& plain = made.plain;
    // The members' offsets in a package of dpkg-deb: the archive's magic (8 bytes), the header of
    // "debian-binary" (60) and its content "2.0\n" (4), then the control member's header.
    constexpr size_t kFormat = 8 + 60;
    constexpr size_t kControlHeader = kFormat + 4;
    constexpr size_t kControlData = kControlHeader + 60;
    ASSERT_EQ(good.substr(kFormat, 4), "2.0\n");
    ASSERT_EQ(good.substr(kControlHeader, 16), "control.tar.gz  ");
    ASSERT_EQ(plain.substr(kControlHeader, 16), "control.tar     ");
    const auto changed = [](std::string bytes, size_t at, const std::string& with) {
        return bytes.replace(at, with.size(), with);
    };

    struct Case {
        const char* name;
        std::string bytes;
        Result expected;
    };
    const Case cases[] = {
        {"empty", "", Result::NotAPackage},
        {"only the magic", "!<arch>\n", Result::NotAPackage},
        {"a text", "Package: orvel-timeline2\nVersion: 2.3.17\n", Result::NotAPackage},
        {"another first member", changed(good, 8, "debian-binarx"), Result::NotAPackage},
        {"format 3.0", changed(good, kFormat, "3.0\n"), Result::UnsupportedFormat},
        {"no format", changed(good, kFormat, "x.0\n"), Result::NotAPackage},
        {"xz", made.xz, Result::UnsupportedCompression},
        {"zstd", made.zstd, Result::UnsupportedCompression},
        {"a header's end mark", changed(good, kControlHeader + 58, "``"), Result::Damaged},
        {"a size that is no number", changed(good, kControlHeader + 48, "12x"), Result::Damaged},
        {"a size beyond the limit", changed(good, kControlHeader + 48, "9999999999"), Result::TooLarge},
        {"cut in the control data", good.substr(0, kControlData + 40), Result::Damaged},
        {"cut in an uncompressed tar", plain.substr(0, kControlData + 700), Result::Damaged},
        {"cut after the format", good.substr(0, kControlHeader), Result::NoControlFile},
        {"gzip's magic", changed(good, kControlData, "\x1e"), Result::Damaged},
        {"a tar header's checksum", changed(plain, kControlData + 3, "X"), Result::Damaged},
        {"no control member", changed(good, kControlHeader, "data.tar.gz   "), Result::NoControlFile},
        {"no control file", made.noControl, Result::NoControlFile},
        {"a control file of 2 MB", made.bigControl, Result::TooLarge},
        {"80 MB before the control file", made.zerosFirst, Result::TooLarge},
        // dpkg would read the file the link names.
        {"a control file replaced by a link", made.controlLinked, Result::NoControlFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string control = "kept";
        EXPECT_EQ(ReadBytes(c.bytes, control), c.expected);
        EXPECT_EQ(control, "kept") << "nothing is read from a package that is refused";
    }
    // A tar of the shell's (not dpkg-deb's) with the control file after another one is read.
    std::string control;
    EXPECT_EQ(ReadBytes(made.controlSecond, control), Result::Ok);
    EXPECT_EQ(control, "Version: 2.3.17\n");
    deb_test::Folder folder;
    EXPECT_EQ(DebPackageReader::ReadControlFile(folder.Path() + "/missing.deb", control), Result::CannotOpen);
}
