/*
 * Exercises the zip reader from opening an archive to the files it leaves on disk. Archives come
 * from the project's own writer, Info-ZIP, Python scripts that patch header bytes, or stored
 * fixtures, and are extracted into a temporary folder. A test opens an archive together with its
 * destination, may ask index -1 for the number of items, extracts by index under a name it passes
 * in, and closes the handle. Results are judged by the returned codes, the last result or reason
 * kept by the reader, and a listing or byte comparison of the resulting tree. Loops that reuse one
 * destination empty it first, since a leftover file would pass for an extracted one.
 */
#include "foundation/ZipReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/ZipPlatform.h"
#include "foundation/ZipWriter.h"
#include "foundation/tests/ZipTestSupport.h"

using namespace ziptest;

namespace {

std::string Fixture(const std::string& name)
{
    return std::string(ORVEL_FIXTURES) + "/" + name;
}

// Extracts every item under its own name, as the platform services do; returns each result.
std::vector<uint32_t> ExtractAll(const std::string& archive, const std::string& folder,
                                 std::vector<std::string>* names = nullptr)
{
    // An archive that does not open gives an empty vector, the same as one without items, so a
    // caller that loops over the results must also check that there are some.
    std::vector<uint32_t> results;
    ZipHandle* handle = OpenZipArchive(U(archive), U(folder));
    if (handle == nullptr)
        return results;
    // Index -1 stands for the archive as a whole: the number of its items comes back in the index
    // field.
    ZipArchiveItem count;
    EXPECT_EQ(GetZipArchiveItem(handle, -1, count), kZipOk);
    for (int32_t i = 0; i < count.index; ++i) {
        ZipArchiveItem item;
        uint32_t result = GetZipArchiveItem(handle, i, item);
        // An item whose information cannot be read keeps that code and is not extracted. The loop
        // goes on after a failure, so a bad item does not hide the results of those behind it.
        if (result == kZipOk)
            result = ExtractZipArchiveItem(handle, i, item.name);
        // One result and one name are added per item, failed or not, so results[i] and names[i]
        // describe the same item. Names are appended: a caller that reuses the vector must clear
        // it.
        results.push_back(result);
        if (names != nullptr)
            names->push_back(WideToUtf8(item.name));
    }
    EXPECT_EQ(CloseZipReader(handle), kZipOk);
    return results;
}

// Paths below root, folders marked by a trailing "/", such as {"a/", "a/one.txt"}. They are sorted
// because directory iteration has no set order and callers compare the vectors directly. The
// iterator does not descend into links to folders.
std::vector<std::string> Listing(const fs::path& root)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

// Extracts the archive's items into `dest` (made empty) in order under `limits`, until one fails,
// which must fail as one past a limit does; the names extracted, and the limit reached.
std::vector<std::string> ExtractUntilRefused(const std::string& archive, const std::string& dest,
                                             const ZipExtractionLimits& limits, ZipLimit& reached)
{
    // The vector holds the items that succeeded before the first failure, so a caller can tell
    // from its length which item was refused.
    std::vector<std::string> extracted;
    fs::remove_all(dest);
    fs::create_directories(dest);
    ZipHandle* handle = OpenZipArchive(U(archive), U(dest));
    EXPECT_NE(handle, nullptr);
    if (handle == nullptr)
        return extracted;
    // Set before the first extraction, so that the limits cover the archive from its first item.
    EXPECT_EQ(SetZipExtractionLimits(handle, limits), kZipOk);
    ZipArchiveItem count;
    EXPECT_EQ(GetZipArchiveItem(handle, -1, count), kZipOk);
    for (int32_t i = 0; i < count.index; ++i) {
        ZipArchiveItem item;
        EXPECT_EQ(GetZipArchiveItem(handle, i, item), kZipOk);
        const uint32_t result = ExtractZipArchiveItem(handle, i, item.name);
        // Passing a limit gives the same code as damaged data. The code alone cannot tell them
        // apart, which is why the limit reached is asked for separately below.
        if (result != kZipOk) {
            EXPECT_EQ(result, kZipWriteError);
            break;
        }
        extracted.push_back(WideToUtf8(item.name));
    }
    // The limit belongs to the handle, so it has to be read before the handle is closed.
    reached = GetZipExtractionLimitReached(handle);
    EXPECT_EQ(CloseZipReader(handle), kZipOk);
    return extracted;
}

// A source tree with nested and empty folders, an empty file, text and random data.
void MakeTree(const TempDir& dir, const std::string& root)
{
    // Repetitive text shrinks well under deflate while the random bytes below hardly shrink, so
    // both kinds of data pass through the reader.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "{\"title\":\"Event " + std::to_string(i) + "\",\"lane\":3},\n";
    WriteBytes(dir / (root + "/docs/timeline.json"), text);
    WriteBytes(dir / (root + "/docs/empty.txt"), "");
    WriteBytes(dir / (root + "/docs/sub/deeper/image.png"), RandomBytes(200 * 1024, 7));
    // Nothing lies in this folder, so it can reappear after extraction only if the archive holds
    // an item for the folder itself and the reader creates it.
    fs::create_directories(dir / (root + "/emptydir"));
}

}  // namespace

// Takes files through the project's writer and back through its reader, and compares the metadata
// listed, the times set on disk and the content with what went in.
TEST(ZipReader, WriterArchivesRoundTrip)
{
    ASSERT_TRUE(kUtc);
    TempDir dir;
    // The mode is set on the source file before it is archived; the attributes are what the reader
    // must report for the item.
    struct Case {
        const char* name;
        std::string content;
        mode_t mode;
        uint32_t attributes;
    };
    // Covers a long run of one letter, random data of 1.5 MiB, nested folders, no content, and a
    // name that starts with a dot. That last one is expected to carry one bit more than the
    // others: 0xA2 is 0xA0 with 0x02 set.
    const std::vector<Case> cases = {
        {"timeline.json", std::string(100000, 'a') + "tail", 0644, 0xA0},
        {"attachments/photo.jpg", RandomBytes(1500 * 1024, 2), 0644, 0xA0},
        {"a/b/c.txt", "nested", 0644, 0xA0},
        {"empty.txt", "", 0644, 0xA0},
        {".hidden", "hidden", 0644, 0xA2},
        {"readonly.txt", "read only", 0444, 0xA0},  // read-only is not carried over
        {"backup.zip", "stored item", 0644, 0xA0},
    };
    const std::string archive = dir / "doc.zip";
    ZipHandle* writer = CreateZipArchive(U(archive));
    ASSERT_NE(writer, nullptr);
    // Both are odd numbers of seconds. The DOS time of a zip entry counts in steps of two seconds
    // and cannot hold them, so the exact matches below need a more precise timestamp from the
    // entry. Two different values also show up any mix-up of access and modification time.
    const int64_t atime = 1500000001, mtime = 1600000003;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string source = dir / ("src/" + std::string(cases[i].name));
        WriteBytes(source, cases[i].content);
        chmod(source.c_str(), cases[i].mode);
        // The times come after the content is written, because writing would move the modification
        // time again.
        SetTimes(source, atime, mtime);
        ASSERT_EQ(AddToZipArchive(writer, U(cases[i].name), U(source)), kZipOk);
    }
    ASSERT_EQ(CloseZipWriter(writer), kZipOk);

    const std::string dest = dir / "dest";
    fs::create_directories(dest);
    ZipHandle* reader = OpenZipArchive(U(archive), U(dest));
    ASSERT_NE(reader, nullptr);
    ZipArchiveItem count;
    EXPECT_EQ(GetZipArchiveItem(reader, -1, count), kZipOk);
    EXPECT_EQ(count.index, static_cast<int32_t>(cases.size()));
    // The answer for the whole archive describes no item, so its name stays empty.
    EXPECT_TRUE(count.name.empty());
    // Backwards: each step restarts the walk of the central directory.
    for (int32_t i = static_cast<int32_t>(cases.size()) - 1; i >= 0; --i) {
        const Case& c = cases[static_cast<size_t>(i)];
        SCOPED_TRACE(c.name);
        ZipArchiveItem item;
        ASSERT_EQ(GetZipArchiveItem(reader, i, item), kZipOk);
        EXPECT_EQ(item.index, i);
        EXPECT_EQ(WideToUtf8(item.name), c.name);
        EXPECT_EQ(item.attributes, c.attributes);
        EXPECT_EQ(item.uncompressedSize, c.content.size());
        EXPECT_EQ(item.modificationTime, UnixTimeToFileTime(mtime));
        EXPECT_EQ(item.accessTime, UnixTimeToFileTime(atime));
        ASSERT_EQ(ExtractZipArchiveItem(reader, i, item.name), kZipOk);
        const std::string target = dest + "/" + c.name;
        struct stat st {};  // before reading, which moves the access time
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, mtime);
        EXPECT_EQ(st.st_atim.tv_sec, atime);
        EXPECT_EQ(ReadBytes(target), c.content);
    }
    // An item may be extracted again, under another name.
    EXPECT_EQ(ExtractZipArchiveItem(reader, 0, u"copy/of/timeline.json"), kZipOk);
    EXPECT_EQ(ReadBytes(dest + "/copy/of/timeline.json"), cases[0].content);
    EXPECT_EQ(CloseZipReader(reader), kZipOk);
}

// Archives of other tools must unpack to the same tree, stored or deflated, with and without
// foreign bytes in front of the first item.
TEST(ZipReader, ReadsArchivesOfInfoZipAndPython)
{
    TempDir dir;
    MakeTree(dir, "src");
    // Method and stub length are passed as numbers: 0 stores and 8 deflates, and a stub of 100 is
    // padded with "#" to exactly 100 bytes. The zip is written through the same open file, so it
    // begins right behind the stub.
    const std::string python = R"PY(
import os, sys, zipfile
src, out, method, stub = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
with open(out, 'wb') as f:
    f.write(b'#!/bin/sh\necho self-extracting stub\n'.ljust(stub, b'#') if stub else b'')
    with zipfile.ZipFile(f, 'w', method) as z:
        for root, dirs, files in sorted(os.walk(src)):
            rel = os.path.relpath(root, src)
            if rel != '.':
                z.write(root, rel + '/')
            for name in sorted(files):
                z.write(os.path.join(root, name), os.path.join(rel, name) if rel != '.' else name)
)PY";
    const std::string src = dir / "src";
    struct Case {
        const char* label;
        std::string command;
    };
    // The two kinds of stub differ in their offsets. Putting 100 random bytes before a finished
    // p.zip leaves its recorded offsets counted from the start of p.zip, 100 too small for a.zip.
    // Python writes behind the stub in the same file and records offsets from the start of that
    // file. The reader has to find the items in both.
    const std::vector<Case> cases = {
        {"zip stored", "cd '" + src + "' && zip -q -r -0 '" + (dir / "a.zip") + "' ."},
        {"zip deflated", "cd '" + src + "' && zip -q -r -9 '" + (dir / "a.zip") + "' ."},
        {"zip with a stub", "cd '" + src + "' && zip -q -r '" + (dir / "p.zip") +
                                "' . && head -c 100 /dev/urandom > '" + (dir / "a.zip") + "' && cat '" +
                                (dir / "p.zip") + "' >> '" + (dir / "a.zip") + "'"},
        {"python stored", "/usr/bin/python3 '" + (dir / "make.py") + "' '" + src + "' '" + (dir / "a.zip") + "' 0 0"},
        {"python deflated", "/usr/bin/python3 '" + (dir / "make.py") + "' '" + src + "' '" + (dir / "a.zip") + "' 8 0"},
        {"python with a stub",
         "/usr/bin/python3 '" + (dir / "make.py") + "' '" + src + "' '" + (dir / "a.zip") + "' 8 100"},
    };
    WriteBytes(dir / "make.py", python);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The zip command updates an archive that already exists instead of starting a new one, so
        // the file of the case before must go.
        fs::remove(dir / "a.zip");
        fs::remove(dir / "p.zip");
        std::string output;
        ASSERT_EQ(RunCommand(c.command, &output), 0) << output;
        const std::string dest = dir / "dest";
        fs::remove_all(dest);
        fs::create_directories(dest);
        const std::vector<uint32_t> results = ExtractAll(dir / "a.zip", dest);
        // Without this an archive that failed to open would skip the loop below and no result
        // would be checked.
        EXPECT_FALSE(results.empty());
        for (uint32_t r : results)
            EXPECT_EQ(r, kZipOk);
        EXPECT_EQ(Listing(dest), Listing(src));
        EXPECT_EQ(RunCommand("diff -r '" + src + "' '" + dest + "'", &output), 0) << output;
    }
}

// Damage shows at one of two stages. Some archives are refused on opening, with a null handle and
// the reason in the last result; others open and fail at their first item, either when its
// information is read or not until its data is extracted.
TEST(ZipReader, DamagedArchivesGiveTheirCodes)
{
    TempDir dir;
    WriteBytes(dir / "not-a-zip.zip", "This is plain text, long enough to be searched for an end record.\n");
    // An end record and nothing else: the 4-byte signature and 18 zero bytes make up its minimum
    // length of 22 and declare no entries. An archive without items counts as damaged here.
    WriteBytes(dir / "no-items.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    // A named pipe without a writer blocks a plain open for reading, so a reader that did not
    // guard against it would hang this test.
    ASSERT_EQ(mkfifo((dir / "pipe.zip").c_str(), 0600), 0);
    struct Case {
        std::string file;
        bool opens;
        uint32_t openResult;  // when it does not open
        uint32_t info;        // item 0
        uint32_t extract;     // item 0
    };
    // A wrong CRC-32 or broken deflate data leaves the headers readable, so the information
    // succeeds and extraction fails with kZipWriteError. An unknown method, a local header that
    // disagrees and a zip64 item are found in the headers, so both calls give kZipCorrupt.
    const std::vector<Case> cases = {
        {Fixture("zip_bad_crc.zip"), true, 0, kZipOk, kZipWriteError},
        {Fixture("zip_bad_deflate.zip"), true, 0, kZipOk, kZipWriteError},
        {Fixture("zip_unknown_method.zip"), true, 0, kZipCorrupt, kZipCorrupt},
        {Fixture("zip_encrypted.zip"), true, 0, kZipOk, kZipWriteError},
        {Fixture("zip_local_mismatch.zip"), true, 0, kZipCorrupt, kZipCorrupt},
        {Fixture("zip_zip64_item.zip"), true, 0, kZipCorrupt, kZipCorrupt},
        {Fixture("zip_truncated_central.zip"), false, kZipCorrupt, 0, 0},
        {Fixture("zip_zip64_end.zip"), false, kZipCorrupt, 0, 0},
        {Fixture("zip_multi_disk.zip"), false, kZipCorrupt, 0, 0},
        {dir / "not-a-zip.zip", false, kZipCorrupt, 0, 0},
        {dir / "no-items.zip", false, kZipCorrupt, 0, 0},
        {dir / "missing.zip", false, kZipCannotOpen, 0, 0},
        {dir / "pipe.zip", false, kZipCannotOpen, 0, 0},  // must not wait for a writer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string dest = dir / "dest";
        fs::remove_all(dest);
        fs::create_directories(dest);
        ZipHandle* handle = OpenZipArchive(U(c.file), U(dest));
        if (!c.opens) {
            // A soft expectation, so that one archive that opens by mistake does not end the loop;
            // its handle is then closed before the next case.
            EXPECT_EQ(handle, nullptr);
            EXPECT_EQ(GetZipReaderLastResult(), c.openResult);
            if (handle != nullptr)
                CloseZipReader(handle);
            continue;
        }
        ASSERT_NE(handle, nullptr);
        ZipArchiveItem item;
        EXPECT_EQ(GetZipArchiveItem(handle, 0, item), c.info);
        EXPECT_EQ(ExtractZipArchiveItem(handle, 0, u"item.txt"), c.extract);
        // The last result must agree with the code just returned.
        EXPECT_EQ(GetZipReaderLastResult(), c.extract);
        EXPECT_EQ(CloseZipReader(handle), kZipOk);
    }
    // Encrypted data is refused before anything is written.
    const std::string dest = dir / "dest";
    fs::remove_all(dest);
    fs::create_directories(dest);
    // The codes were checked in the table above; what matters here is that no file or folder
    // appears.
    ExtractAll(Fixture("zip_encrypted.zip"), dest);
    EXPECT_TRUE(fs::is_empty(dest));
}

// Checks both ways a path reaches the reader: names stored in the archive and target names passed
// by the caller.
TEST(ZipReader, HostileNamesNeverLeaveTheDestination)
{
    TempDir dir;
    // The destination lies two levels down on purpose. A name that climbs one level out of it
    // would land in "sandbox", still inside the temporary folder, where the listing below would
    // show it.
    const std::string dest = dir / "sandbox/dest";
    fs::create_directories(dest);
    std::vector<std::string> names;
    const std::vector<uint32_t> results = ExtractAll(Fixture("zip_hostile_names.zip"), dest, &names);
    ASSERT_EQ(results.size(), 9u);
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], kZipCorrupt) << names[i];
    // Lists the whole temporary folder and not just the destination, so a file written beside or
    // above the destination would be seen.
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"sandbox/", "sandbox/dest/"}));
    // An absolute path would land outside the listed tree and needs a check of its own.
    EXPECT_FALSE(fs::exists("/tmp/absolute.txt"));

    // A safe item asked to land outside is refused too, saying why, and EnsureZipFolder stays
    // inside.
    ZipHandle* handle = OpenZipArchive(U(Fixture("zip_backslash_names.zip")), U(dest));
    ASSERT_NE(handle, nullptr);
    // Separators of both kinds, a drive letter and names that climb are covered. "a/../../out.txt"
    // enters a, returns to the top and then steps above it, so looking at the first part alone
    // would not be enough. "././/" has parts, yet none of them names a file.
    const std::pair<const char16_t*, const char*> targets[] = {
        {u"../out.txt", "leaves the folder"},
        {u"/abs.txt", "leaves the folder"},
        {u"D:\\x.txt", "leaves the folder"},
        {u"a/../../out.txt", "leaves the folder"},
        {u"a\\..\\..\\out.txt", "leaves the folder"},
        {u"\\abs.txt", "leaves the folder"},
        {u"", "has no name"},
        {u"././/", "has no name"},
    };
    for (const auto& [target, why] : targets) {
        SCOPED_TRACE(WideToUtf8(target));
        EXPECT_EQ(ExtractZipArchiveItem(handle, 1, target), kZipCorrupt);
        const std::string reason = GetZipReaderLastReason();
        // Only the start and the end of the message are compared, so the text between them may
        // change freely.
        EXPECT_TRUE(reason.starts_with("Entry ") && reason.ends_with(std::string(" ") + why)) << reason;
    }
    EXPECT_EQ(CloseZipReader(handle), kZipOk);
    // No result is looked at for these calls; the unchanged listing below shows that nothing was
    // made in the temporary tree.
    EnsureZipFolder(U(dest), u"../escaped/folder");
    EnsureZipFolder(U(dest), u"/tmp/escaped");
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"sandbox/", "sandbox/dest/"}));
    // The backslash separates folders here too, so this makes two levels and not one folder with a
    // backslash in its name.
    EnsureZipFolder(U(dest), u"inner\\folder");
    EXPECT_TRUE(fs::is_directory(dest + "/inner/folder"));
}

// Links already present in the destination must not carry an item's data elsewhere. A link to a
// folder on the way to the target and a link at the target itself are handled differently.
TEST(ZipReader, SymbolicLinksInTheDestinationAreNotFollowed)
{
    TempDir dir;
    const std::string outside = dir / "outside";
    const std::string dest = dir / "dest";
    WriteBytes(outside + "/victim.txt", "original");
    fs::create_directories(dest);
    fs::create_directory_symlink(outside, dest + "/link");
    fs::create_symlink(outside + "/victim.txt", dest + "/victim.txt");

    WriteBytes(dir / "evil.txt", "evil");
    const std::string archive = dir / "a.zip";
    ZipHandle* writer = CreateZipArchive(U(archive));
    ASSERT_NE(writer, nullptr);
    // This item has to pass through the link to a folder, while the next one ends exactly on the
    // link to a file.
    EXPECT_EQ(AddToZipArchive(writer, u"link/evil.txt", U(dir / "evil.txt")), kZipOk);
    EXPECT_EQ(AddToZipArchive(writer, u"victim.txt", U(dir / "evil.txt")), kZipOk);
    EXPECT_EQ(CloseZipWriter(writer), kZipOk);

    // The item behind the linked folder fails to open. The second succeeds, because a link at the
    // final name is replaced instead of written through, which leaves the file it pointed to
    // unchanged.
    EXPECT_EQ(ExtractAll(archive, dest), (std::vector<uint32_t>{kZipCannotOpen, kZipOk}));
    EXPECT_EQ(Listing(outside), (std::vector<std::string>{"victim.txt"}));
    EXPECT_EQ(ReadBytes(outside + "/victim.txt"), "original");
    // The link at the target was replaced by the item's own file.
    EXPECT_FALSE(fs::is_symlink(dest + "/victim.txt"));
    EXPECT_EQ(ReadBytes(dest + "/victim.txt"), "evil");
}

// Names must come back as the same Unicode text whichever code page the archive used, and with
// forward slashes whichever separator it stored.
TEST(ZipReader, NamesInOtherEncodingsAndSeparators)
{
    TempDir dir;
    std::vector<std::string> names;
    EXPECT_EQ(ExtractAll(Fixture("zip_cp437_name.zip"), dir.path().string(), &names), (std::vector<uint32_t>{kZipOk}));
    EXPECT_EQ(names, (std::vector<std::string>{"café.txt"}));
    EXPECT_TRUE(fs::exists(dir / "café.txt"));

    // The same byte from a Windows archiver of version 2.x is the ANSI code page's "é".
    names.clear();
    // The file from the archive before would otherwise satisfy the existence check below.
    fs::remove(dir / "café.txt");
    EXPECT_EQ(ExtractAll(Fixture("zip_ansi_name.zip"), dir.path().string(), &names), (std::vector<uint32_t>{kZipOk}));
    EXPECT_EQ(names, (std::vector<std::string>{"café.txt"}));
    EXPECT_TRUE(fs::exists(dir / "café.txt"));

    names.clear();
    EXPECT_EQ(ExtractAll(Fixture("zip_backslash_names.zip"), dir.path().string(), &names),
              (std::vector<uint32_t>{kZipOk, kZipOk}));
    // The listed name has its backslashes already turned into slashes, so ExtractAll, which passes
    // that name on as the target, creates real folders.
    EXPECT_EQ(names, (std::vector<std::string>{"folder/inner/file.txt", "top.txt"}));
    EXPECT_TRUE(fs::is_regular_file(dir / "folder/inner/file.txt"));
}

// The DOS field holds a single time, so it has to serve as modification, access and creation time
// alike when the entry brings no others.
TEST(ZipReader, ItemWithoutExtendedTimestampUsesItsDosTime)
{
    TempDir dir;
    ZipHandle* handle = OpenZipArchive(U(Fixture("zip_cp437_name.zip")), U(dir.path().string()));
    ASSERT_NE(handle, nullptr);
    ZipArchiveItem item;
    ASSERT_EQ(GetZipArchiveItem(handle, 0, item), kZipOk);
    const int64_t expected = 1589723130;  // 2020-05-17 13:45:30, taken as local time (UTC here)
    EXPECT_EQ(item.modificationTime, UnixTimeToFileTime(expected));
    EXPECT_EQ(item.accessTime, UnixTimeToFileTime(expected));
    EXPECT_EQ(item.creationTime, UnixTimeToFileTime(expected));
    EXPECT_EQ(ExtractZipArchiveItem(handle, 0, u"x.txt"), kZipOk);
    struct stat st {};
    ASSERT_EQ(stat((dir / "x.txt").c_str(), &st), 0);
    // The fallback time is also set on the extracted file, not merely reported.
    EXPECT_EQ(st.st_mtim.tv_sec, expected);
    EXPECT_EQ(CloseZipReader(handle), kZipOk);
}

// Covers the limits of the arguments, a null handle, and a writer's handle given to the reader.
TEST(ZipReader, ArgumentsAndHandlesAreChecked)
{
    TempDir dir;
    const std::string archive = Fixture("zip_backslash_names.zip");
    const std::string base = dir.path().string();
    EXPECT_EQ(OpenZipArchive(U(archive), u""), nullptr);
    EXPECT_EQ(GetZipReaderLastResult(), kZipBadArguments);
    // The lengths add up to one past the longest folder accepted. With a base of 20 characters,
    // 258 - 20 = 238 letters follow the slash, 20 + 1 + 238 = 259 in all, which is refused; the
    // 257 used below gives 258, which is accepted. The base must be shorter than 257 or the
    // unsigned subtraction would wrap.
    EXPECT_EQ(OpenZipArchive(U(archive), U(base + "/" + std::string(258 - base.size(), 'x'))), nullptr);
    EXPECT_EQ(GetZipReaderLastResult(), kZipBadArguments);
    ZipHandle* longest = OpenZipArchive(U(archive), U(base + "/" + std::string(257 - base.size(), 'x')));
    EXPECT_NE(longest, nullptr);
    EXPECT_EQ(CloseZipReader(longest), kZipOk);

    ZipHandle* handle = OpenZipArchive(U(archive), U(base));
    ASSERT_NE(handle, nullptr);
    ZipArchiveItem item;
    struct Case {
        int32_t index;
        uint32_t info;
        uint32_t extract;
    };
    // The fixture holds two items, so 1 is the last valid index and 2 the first beyond it. Index
    // -1 is good for information about the whole archive but names nothing that could be
    // extracted.
    for (const Case& c : {Case{-2, kZipBadArguments, kZipBadArguments}, Case{-1, kZipOk, kZipBadArguments},
                          Case{2, kZipBadArguments, kZipBadArguments}, Case{1, kZipOk, kZipOk}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetZipArchiveItem(handle, c.index, item), c.info);
        EXPECT_EQ(ExtractZipArchiveItem(handle, c.index, u"t.txt"), c.extract);
    }
    EXPECT_EQ(GetZipArchiveItem(nullptr, 0, item), kZipBadArguments);
    EXPECT_EQ(ExtractZipArchiveItem(nullptr, 0, u"t.txt"), kZipBadArguments);
    EXPECT_EQ(SetZipExtractionLimits(nullptr, {.bytes = 1}), kZipBadArguments);
    // This query returns a limit and not a result code, so a handle it cannot use gives kNone.
    EXPECT_EQ(GetZipExtractionLimitReached(nullptr), ZipLimit::kNone);
    EXPECT_EQ(CloseZipReader(nullptr), kZipBadArguments);
    EXPECT_EQ(CloseZipReader(handle), kZipOk);

    // Reader and writer share the type ZipHandle, so the compiler cannot catch a mix-up; it has to
    // be found at run time, with a code different from that of a null handle.
    ZipHandle* writer = CreateZipArchive(U(dir / "w.zip"));
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(GetZipArchiveItem(writer, 0, item), kZipMixedHandles);
    EXPECT_EQ(ExtractZipArchiveItem(writer, 0, u"t.txt"), kZipMixedHandles);
    EXPECT_EQ(SetZipExtractionLimits(writer, {.bytes = 1}), kZipMixedHandles);
    EXPECT_EQ(GetZipExtractionLimitReached(writer), ZipLimit::kNone);
    EXPECT_EQ(CloseZipReader(writer), kZipMixedHandles);
    // The refused CloseZipReader must leave the writer intact, so closing it the proper way still
    // succeeds.
    EXPECT_EQ(CloseZipWriter(writer), kZipOk);
}

// Central-directory entries that share one stream of data would multiply the output (a small
// archive writing gigabytes): such an archive is refused as damaged, as Info-ZIP refuses it.
TEST(ZipReader, ArchivesWhoseEntriesOverlapAreRefused)
{
    TempDir dir;
    const std::string make = R"PY(
import struct, sys, zipfile
out, kind = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('a.txt', bytes(1 << 20))
    z.writestr('b.txt', b'second item', zipfile.ZIP_STORED)
data = bytearray(open(out, 'rb').read())
cd = data.index(b'PK\x01\x02')
second = data.index(b'PK\x01\x02', cd + 4)
end = data.index(b'PK\x05\x06')
first_entry, second_entry = data[cd:second], data[second:end]
if kind == 'shared':
    # Ten entries, all pointing at the first item's data.
    entries, count = first_entry * 10, 10
elif kind == 'inside':
    # The second item's header claims to start inside the first item's data.
    moved = bytearray(second_entry)
    struct.pack_into('<I', moved, 42, 40)
    entries, count = first_entry + bytes(moved), 2
elif kind == 'into-directory':
    # The last item's recorded size, in its local and its central header, runs 10 bytes into the
    # central directory.
    local = struct.unpack_from('<I', second_entry, 42)[0]
    for at in (local + 18, second + 20):
        struct.pack_into('<I', data, at, struct.unpack_from('<I', data, at)[0] + 10)
    entries, count = data[cd:end], 2
elif kind == 'comment-past-directory':
    # The last central header's comment runs 16 bytes past the directory, into the end record.
    moved = bytearray(second_entry)
    struct.pack_into('<H', moved, 32, 16)
    entries, count = first_entry + moved, 2
else:
    entries, count = first_entry + second_entry, 2
record = bytearray(data[end:end + 22])
struct.pack_into('<HHII', record, 8, count, count, len(entries), cd)
open(out, 'wb').write(data[:cd] + entries + bytes(record))
)PY";
    // The script builds a valid archive, then rewrites the central directory and the end record's
    // entry count, directory size and offset to suit. "shared" would turn one stream into ten
    // files of 1 MiB. "inside" sets an entry's offset to 40: the first local header takes 30 bytes
    // plus 5 for "a.txt", so 40 is 5 bytes into that item's data. "into-directory" changes the
    // size in both headers, so they still agree and only the overrun is wrong.
    WriteBytes(dir / "make.py", make);
    const bool haveUnzip = RunCommand("unzip -v", nullptr) == 0;
    // "sound" goes through the same rewriting with nothing moved, which shows that the refusals
    // come from the overlaps and not from the way the script rebuilds the directory.
    for (const char* kind : {"shared", "inside", "into-directory", "comment-past-directory", "sound"}) {
        SCOPED_TRACE(kind);
        const std::string archive = dir / (std::string(kind) + ".zip");
        std::string output;
        ASSERT_EQ(RunCommand("/usr/bin/python3 '" + (dir / "make.py") + "' '" + archive + "' " + kind, &output), 0)
            << output;
        const bool sound = std::string(kind) == "sound";
        if (haveUnzip) {  // Info-ZIP agrees on which archives are damaged
            EXPECT_EQ(RunCommand("unzip -tqq '" + archive + "'", &output) == 0, sound) << output;
        }
        const std::string dest = dir / "dest";
        fs::remove_all(dest);
        fs::create_directories(dest);
        ZipHandle* handle = OpenZipArchive(U(archive), U(dest));
        if (sound) {
            ASSERT_NE(handle, nullptr);
            EXPECT_EQ(CloseZipReader(handle), kZipOk);
            continue;
        }
        // Overlaps are found while opening, before an item can be asked for, so no part of such an
        // archive reaches the disk.
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(GetZipReaderLastResult(), kZipCorrupt);
        if (handle != nullptr)
            CloseZipReader(handle);
        EXPECT_TRUE(fs::is_empty(dest));
    }
}

// A failed extraction must leave the destination as it was, whether or not the target already
// existed, apart from folders made on the way.
TEST(ZipReader, FailedItemsLeaveNoPartialFileAndKeepTheOldOne)
{
    TempDir dir;
    // Damaged in ways only found while the data is read: each fails with 0x400 after bytes were
    // already produced.
    const std::string make = R"PY(
import struct, sys, zipfile, zlib
out, kind = sys.argv[1], sys.argv[2]
info = zipfile.ZipInfo('item.txt', (2020, 5, 17, 13, 45, 30))
info.compress_type = zipfile.ZIP_DEFLATED
with zipfile.ZipFile(out, 'w') as z:
    with z.open(info, 'w') as f:
        for _ in range(64 if kind == 'bomb' else 1):
            f.write(bytes(1 << 20) if kind == 'bomb' else b'text of the item\n' * 65536)
data = bytearray(open(out, 'rb').read())
cd = data.index(b'PK\x01\x02')
if kind == 'bomb':
    # 64 MiB of zeros declared as 1000 bytes, with the CRC-32 of those 1000 bytes.
    crc, size = zlib.crc32(bytes(1000)), 1000
else:
    # The data ends 5 bytes early: the CRC-32 and the size no longer match it.
    crc, size = struct.unpack_from('<I', data, 14)[0], struct.unpack_from('<I', data, 22)[0] + 5
for at in (14, cd + 16):
    struct.pack_into('<I', data, at, crc)
for at in (22, cd + 24):
    struct.pack_into('<I', data, at, size)
open(out, 'wb').write(data)
)PY";
    // "bomb" records the size and CRC-32 of its first 1000 bytes, so a reader that stopped there
    // would find both correct; it must notice that the stream goes on. "long" keeps the CRC-32 and
    // raises the size by 5: the stream yields 17 * 65536 = 1114112 bytes where 1114117 are
    // declared. Local and central headers get the same values, so the fault shows only in the
    // data.
    WriteBytes(dir / "make.py", make);
    struct Case {
        std::string archive;
        const char* kind;  // for the generator; empty for a fixture
    };
    const std::vector<Case> cases = {
        {Fixture("zip_bad_crc.zip"), ""},
        {Fixture("zip_bad_deflate.zip"), ""},
        {dir / "bomb.zip", "bomb"},
        {dir / "long.zip", "long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        if (*c.kind != '\0') {
            std::string output;
            ASSERT_EQ(RunCommand("/usr/bin/python3 '" + (dir / "make.py") + "' '" + c.archive + "' " + c.kind, &output),
                      0)
                << output;
        }
        const std::string dest = dir / "dest";
        fs::remove_all(dest);
        // The destination was just removed and is not created separately: WriteBytes has to make
        // the folder along with the file.
        WriteBytes(dest + "/item.txt", "saved before");
        ZipHandle* handle = OpenZipArchive(U(c.archive), U(dest));
        ASSERT_NE(handle, nullptr);
        // First onto a file that exists, then into a folder that does not, since replacing a file
        // and creating one could fail in different ways.
        EXPECT_EQ(ExtractZipArchiveItem(handle, 0, u"item.txt"), kZipWriteError);
        EXPECT_EQ(ExtractZipArchiveItem(handle, 0, u"fresh/item.txt"), kZipWriteError);
        EXPECT_EQ(CloseZipReader(handle), kZipOk);
        // The old content survives only if the target is left alone until the new data has passed
        // its checks.
        EXPECT_EQ(ReadBytes(dest + "/item.txt"), "saved before");
        // The folder of the target may be made; no file, finished or not, is left behind.
        EXPECT_EQ(Listing(dest), (std::vector<std::string>{"fresh/", "item.txt"}));
    }
}

// Compares the reader with Python on one deflated item and on damaged variants of it, each aimed
// at a different check of length or CRC-32.
TEST(ZipReader, DeflatedItemsInflateToExactlyTheirRecordedData)
{
    TempDir dir;
    // One deflated item, made by Python's zipfile and then damaged as `kind` asks, with the local
    // header and the central directory agreeing. Python's own reading of the result, when it
    // succeeds, is written beside the archive as the expected content.
    const std::string make = R"PY(
import struct, sys, zipfile, zlib
out, kind = sys.argv[1], sys.argv[2]
if kind == 'empty':
    text = b''
elif kind == 'large':
    text = None
else:
    text = b''.join(b'{"title":"Event %d","lane":%d},\n' % (i, i % 7) for i in range(20000))
info = zipfile.ZipInfo('item.txt', (2020, 5, 17, 13, 45, 30))
info.compress_type = zipfile.ZIP_DEFLATED
with zipfile.ZipFile(out, 'w') as z:
    with z.open(info, 'w') as f:
        if text is None:
            for _ in range(6):
                f.write(bytes(1 << 20))
        else:
            f.write(text)
data = bytearray(open(out, 'rb').read())
cd = data.index(b'PK\x01\x02')
crc, csize, usize = struct.unpack_from('<III', data, 14)
if kind == 'truncated':
    csize //= 2
elif kind == 'shorter':
    usize += 5
elif kind == 'longer':
    usize -= 5
    crc = zlib.crc32(text[:usize])
elif kind == 'crc':
    crc ^= 0x10
elif kind == 'inflated size zero':
    usize = 0
    crc = 0
for at in (14, cd + 16):
    struct.pack_into('<III', data, at, crc, csize, usize)
open(out, 'wb').write(data)
if kind != 'large':
    try:
        with zipfile.ZipFile(out) as z:
            read = z.read('item.txt')
        open(out + '.python', 'wb').write(read)
    except Exception:
        pass
)PY";
    // Offset 14 of the local header and 16 of the central one hold CRC-32, compressed size and
    // uncompressed size in a row, so one patch serves both. "longer" recomputes the CRC-32 over
    // the shortened text, and "inflated size zero" records 0, the CRC-32 of no data. In both, a
    // reader that stopped at the recorded size would find nothing wrong, so it must check that the
    // stream ends there.
    WriteBytes(dir / "make.py", make);
    struct Case {
        const char* kind;
        uint32_t result;
    };
    const std::vector<Case> cases = {
        {"good", kZipOk},
        {"empty", kZipOk},
        // The stream goes on past the compressed size recorded for it.
        {"truncated", kZipWriteError},
        // The recorded size is larger than the stream's data, whose CRC-32 matches.
        {"shorter", kZipWriteError},
        // The stream holds more than the recorded size, whose CRC-32 matches the part recorded.
        {"longer", kZipWriteError},
        {"crc", kZipWriteError},
        {"inflated size zero", kZipWriteError},
        // Larger than an item inflated in one call: it streams, with the same checks.
        {"large", kZipOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Some kinds contain spaces, which end up in the archive's name; the command therefore
        // quotes both the path and the kind.
        const std::string archive = dir / (std::string(c.kind) + ".zip");
        std::string output;
        ASSERT_EQ(
            RunCommand("/usr/bin/python3 '" + (dir / "make.py") + "' '" + archive + "' '" + c.kind + "'", &output), 0)
            << output;
        const std::string dest = dir / "dest";
        fs::remove_all(dest);
        fs::create_directories(dest);
        ZipHandle* handle = OpenZipArchive(U(archive), U(dest));
        ASSERT_NE(handle, nullptr);
        ZipArchiveItem item;
        // The information can be read even for the damaged kinds, because their two headers agree;
        // the fault lies in the data.
        ASSERT_EQ(GetZipArchiveItem(handle, 0, item), kZipOk);
        EXPECT_EQ(ExtractZipArchiveItem(handle, 0, u"item.txt"), c.result);
        EXPECT_EQ(CloseZipReader(handle), kZipOk);
        if (c.result != kZipOk) {
            EXPECT_TRUE(fs::is_empty(dest));
            continue;
        }
        // The script writes no Python reading for this kind, so there is no file to compare with.
        if (std::string(c.kind) == "large") {
            // 6 MiB of zeros: the size, and the recorded CRC-32 the reader checked.
            EXPECT_EQ(fs::file_size(dest + "/item.txt"), uintmax_t{6} << 20);
            continue;
        }
        // What is accepted reads the same in Python.
        ASSERT_TRUE(fs::exists(archive + ".python"));
        // The ".python" file exists only if Python could read the archive, so an item the reader
        // accepts but Python refuses fails at the check above.
        EXPECT_EQ(ReadBytes(dest + "/item.txt"), ReadBytes(archive + ".python"));
        EXPECT_EQ(fs::file_size(dest + "/item.txt"), item.uncompressedSize);
    }
}

// The limit counts what extraction writes, not the size of the archive, and an item that would
// pass it is refused whole.
TEST(ZipReader, ExtractionStopsAtItsLimit)
{
    TempDir dir;
    // Zeros deflate about a thousand to one: the bomb's shape. "d.bin" is large enough to stream.
    const std::string make = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('a.bin', bytes(1 << 20))
    z.writestr('b.txt', b'x' * 1000, zipfile.ZIP_STORED)
    z.writestr('c.bin', bytes(1 << 20))
    z.writestr('d.bin', bytes(6 << 20))
)PY";
    const std::string archive = dir / "bomb.zip";
    std::string output;
    ASSERT_EQ(RunPython(dir, make, "'" + archive + "'", &output), 0) << output;
    constexpr uint64_t kMiB = 1 << 20;
    // The stored item of 1000 bytes takes a whole block.
    constexpr uint64_t kWhole = 8 * kMiB + kZipBlockSize;
    // The largest possible value cannot be exceeded, so it acts as no limit.
    constexpr uint64_t kNone = UINT64_MAX;
    struct Case {
        const char* name;
        uint64_t limit;
        std::vector<std::string> left;  // the items extracted, in order; the next one fails
    };
    // The totals after each item are 1 MiB, 1 MiB and a block, 2 MiB and a block, then 8 MiB and a
    // block. Each limit that ends in "- 1" lies one byte below such a total, so exactly the item
    // that reaches it fails. "within the stored item" would pass if the 1000 bytes were counted as
    // they are and not as a block.
    const std::vector<Case> cases = {
        {"no limit", kNone, {"a.bin", "b.txt", "c.bin", "d.bin"}},
        {"exactly the whole", kWhole, {"a.bin", "b.txt", "c.bin", "d.bin"}},
        {"one byte less", kWhole - 1, {"a.bin", "b.txt", "c.bin"}},
        {"within the third item", 2 * kMiB + kZipBlockSize - 1, {"a.bin", "b.txt"}},
        {"within the stored item", kMiB + kZipBlockSize - 1, {"a.bin"}},
        {"nothing", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dest = dir / "dest";
        ZipLimit reached = ZipLimit::kNone;
        EXPECT_EQ(ExtractUntilRefused(archive, dest, {.bytes = c.limit}, reached), c.left);
        // Four is the number of items in the archive: a shorter list means that one was refused,
        // and the byte limit must be the reason.
        EXPECT_EQ(reached, c.left.size() < 4 ? ZipLimit::kBytes : ZipLimit::kNone);
        // No part of the item that would pass the limit is left.
        EXPECT_EQ(Listing(dest), c.left);
    }
}

// What an extraction makes counts as it takes room on disk: each file its size in whole blocks, at
// least one, each folder one block, and each file and folder an inode; folders have a limit of
// their own. Made by Python's zipfile, in this order: "a/b/one.txt" (1 byte, making the folders a
// and a/b), "a/two.txt" (1 byte), the folder item "c/" and "three.txt" (5000 bytes, two blocks):
// 7 blocks, 6 inodes, 3 folders in all.
TEST(ZipReader, EveryFileAndFolderMadeCountsAgainstTheLimits)
{
    TempDir dir;
    const std::string make = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:
    z.writestr('a/b/one.txt', b'1')
    z.writestr('a/two.txt', b'2')
    z.writestr('c/', b'')
    z.writestr('three.txt', b'3' * 5000)
)PY";
    const std::string archive = dir / "small.zip";
    std::string output;
    ASSERT_EQ(RunPython(dir, make, "'" + archive + "'", &output), 0) << output;
    // The items in archive order. Extraction stops at the first failure, so the expected names are
    // the first `extracted` entries of this list.
    const std::vector<std::string> all = {"a/b/one.txt", "a/two.txt", "c/", "three.txt"};
    struct Case {
        const char* name;
        ZipExtractionLimits limits;
        ZipLimit reached;
        size_t extracted;               // items extracted before the one that fails
        std::vector<std::string> tree;  // what is left in the folder
    };
    // The running totals of blocks, inodes and folders are 3, 3, 2 after "a/b/one.txt"; 4, 4, 2
    // after "a/two.txt"; 5, 5, 3 after "c/"; and 7, 6, 3 after "three.txt". Five inodes therefore
    // fail at the last item and two folders at "c/". With one folder allowed, "a" is made and
    // "a/b" refused, so the first item fails and "a/" remains. Past the first case a single limit
    // is set, the other fields keeping their defaults, so that limit alone decides.
    const Case cases[] = {
        {"exactly enough",
         {.bytes = 7 * kZipBlockSize, .inodes = 6, .folders = 3},
         ZipLimit::kNone,
         4,
         {"a/", "a/b/", "a/b/one.txt", "a/two.txt", "c/", "three.txt"}},
        {"one byte short",
         {.bytes = 7 * kZipBlockSize - 1},
         ZipLimit::kBytes,
         3,
         {"a/", "a/b/", "a/b/one.txt", "a/two.txt", "c/"}},
        {"one inode short", {.inodes = 5}, ZipLimit::kInodes, 3, {"a/", "a/b/", "a/b/one.txt", "a/two.txt", "c/"}},
        {"two folders", {.folders = 2}, ZipLimit::kFolders, 2, {"a/", "a/b/", "a/b/one.txt", "a/two.txt"}},
        {"one folder", {.folders = 1}, ZipLimit::kFolders, 0, {"a/"}},
        {"nothing", {.bytes = 0}, ZipLimit::kBytes, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dest = dir / "dest";
        ZipLimit reached = ZipLimit::kNone;
        EXPECT_EQ(ExtractUntilRefused(archive, dest, c.limits, reached),
                  std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(c.extracted)));
        EXPECT_EQ(reached, c.reached);
        // Unlike a file that fails, a folder made before the refusal stays, so the tree can hold
        // more than the extracted items account for.
        EXPECT_EQ(Listing(dest), c.tree);
    }
}
