/*
 * Writes archives with the zip writer into a temporary folder and has outside programs judge them:
 * Info-ZIP's test run and Python's zipfile, whose listing comes back as JSON in the order the
 * items were added. A test creates a writer handle, adds files whole or hands them over as begin,
 * write and end, closes the handle, and only then inspects the archive, because the central
 * directory is read from the finished file. Expected rows are matched to listed items by index, so
 * the item count is asserted before indexing. Dates are expected in UTC, which the support header
 * sets for the whole process.
 */
#include "foundation/ZipWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ZipPlatform.h"
#include "foundation/ZipReader.h"
#include "foundation/tests/ZipTestSupport.h"

using namespace ziptest;

namespace {

// Lists every item of an archive as Python's zipfile sees it, with the raw local header
// fields, after zipfile has checked every CRC-32.
const char* const kPythonLister = R"PY(
import json, struct, sys, zipfile
path = sys.argv[1]
data = open(path, 'rb').read()
items = []
with zipfile.ZipFile(path) as z:
    bad = z.testzip()
    if bad is not None:
        sys.exit('bad CRC in ' + bad)
    for i in z.infolist():
        o = i.header_offset
        sig, ver, flags, method, t, d, crc, csize, usize, nlen, xlen = struct.unpack('<IHHHHHIIIHH', data[o:o + 30])
        items.append(dict(name=i.filename, flags=i.flag_bits, method=i.compress_type, crc=i.CRC,
                          csize=i.compress_size, size=i.file_size, createVersion=i.create_version,
                          createSystem=i.create_system, extractVersion=i.extract_version,
                          external=i.external_attr, dateTime=list(i.date_time),
                          centralExtra=i.extra.hex(),
                          localExtra=data[o + 30 + nlen:o + 30 + nlen + xlen].hex(),
                          localFlags=flags, localVersion=ver, localCrc=crc, localCsize=csize,
                          localSize=usize, localName=data[o + 30:o + 30 + nlen].decode('utf-8'),
                          data=z.read(i).hex() if i.file_size <= 64 else ''))
print(json.dumps(items))
)PY";

// The script prints one JSON array, and RunPython mixes stderr into the same text, so a stray
// warning would also fail the parse. On failure the test is marked failed but the function still
// returns, possibly with an empty value. Callers therefore check the size before they index.
Json::Value ListWithPython(const TempDir& dir, const std::string& archive)
{
    std::string output;
    EXPECT_EQ(RunPython(dir, kPythonLister, "'" + archive + "'", &output), 0) << output;
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(output);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << output;
    return root;
}

// Gives the eight hex digits of a 32-bit value as it lies in a zip file, low byte first, to
// compare with Python's hex dumps. For example 1600000000 is 0x5F5E1000 and becomes "00105e5f".
std::string Hex32(uint32_t v)
{
    // Eight digits and the terminator.
    char b[9];
    std::snprintf(b, sizeof b, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
    return b;
}

// The reference checksum, computed by zlib over the source bytes and not taken from the writer.
// Zero is zlib's start value, so an empty string gives 0. The length must fit zlib's 32-bit uInt.
uint32_t Crc(const std::string& bytes)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Zips one one-byte file per case, modified at the case's `modification`, as the items "f0",
// "f1", ..., and lists the archive as Python sees it, one item per case.
template <typename Case>
void ZipFilesModifiedAt(const TempDir& dir, const std::vector<Case>& cases, Json::Value& items)
{
    // The listing goes out through `items` because ASSERT macros need a function returning void.
    // They leave this helper only, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as
    // well.
    const std::string archive = dir / "out.zip";
    ZipHandle* handle = CreateZipArchive(U(archive));
    ASSERT_NE(handle, nullptr);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string source = dir / ("src" + std::to_string(i));
        WriteBytes(source, "x");
        // Must follow the write, which would set the modification time to now. Access and
        // modification get the same value, so the tests can expect one number in both fields.
        SetTimes(source, cases[i].modification, cases[i].modification);
        EXPECT_EQ(AddToZipArchive(handle, U("f" + std::to_string(i)), U(source)), kZipOk);
    }
    EXPECT_EQ(CloseZipWriter(handle), kZipOk);
    items = ListWithPython(dir, archive);
    // Callers index `items` and `cases` side by side, which this makes valid.
    ASSERT_EQ(items.size(), cases.size());
}

}  // namespace

TEST(ZipWriter, ArchivePassesInfoZipAndPython)
{
    // The expected date fields below hold only when local time is UTC.
    ASSERT_TRUE(kUtc);
    TempDir dir;
    std::string text;
    // The running number varies the lines a little while the rest repeats, so the text deflates
    // well. The 2000 lines come to 72592 bytes, a little more than one 64 KiB segment.
    for (int i = 0; i < 2000; ++i)
        text += "{\"guid\":\"" + std::to_string(i * 7919) + "\",\"title\":\"Event\"},\n";
    // Random data followed by text: the compressor switches between stored and deflated blocks.
    const std::string mixed = RandomBytes(700 * 1024, 3) + text + RandomBytes(5000, 4);
    // Text over many segments, then with one random segment late in it: text judged as random
    // (or random as text) would be stored (or inflate the size) and miss the bounds below.
    std::string longText;
    // Whole copies are appended until the length is reached, and the surplus is cut off next.
    while (longText.size() < 5 * 64 * 1024 + 1)
        longText += text;
    // Five full segments and one byte, 327681 in total, so the last segment holds a single byte.
    longText.resize(5 * 64 * 1024 + 1);
    // The random part starts at a multiple of 64 KiB and is 64 KiB long, so it fills the fifth
    // segment exactly and the text around it shares no segment with it.
    const std::string lateRandom = longText.substr(0, 4 * 64 * 1024) + RandomBytes(64 * 1024, 6) + longText;
    struct Case {
        const char* name;    // as given to the writer
        const char* stored;  // as it must appear in the archive
        std::string content;
        int method;
    };
    // The size checks at the end pick rows by number, so a new row belongs at the end. The
    // expected method follows from the last extension of the last path component, whatever its
    // case: "backup.ZIP" is stored, while "a.zip.txt" and "dir.zip/readme" are deflated. Random
    // content under a ".png" name still has method 8, as the choice between stored and deflated
    // blocks is made inside the deflate stream. The backslash in one name must come out as a
    // slash.
    const std::vector<Case> cases = {
        {"timeline.json", "timeline.json", text, 8},
        {"attachments\\a.png", "attachments/a.png", RandomBytes(300 * 1024, 1), 8},
        {"backup.ZIP", "backup.ZIP", "zip bytes", 0},
        {"data.tgz", "data.tgz", "tgz bytes", 0},
        {"photo.Z", "photo.Z", "Z bytes", 0},
        {"x.z", "x.z", "z bytes", 0},
        {".gz", ".gz", "gz bytes", 0},
        {"notes.zipx", "notes.zipx", "zipx", 8},
        {"a.zip.txt", "a.zip.txt", "text", 8},
        {"dir.zip/readme", "dir.zip/readme", "readme", 8},
        {"Makefile", "Makefile", "all:\n", 8},
        {"empty.txt", "empty.txt", "", 8},
        {"Ünïcödé 日本/ß.txt", "Ünïcödé 日本/ß.txt", "unicode", 8},
        {"mixed.bin", "mixed.bin", mixed, 8},
        {"segment-and-one.txt", "segment-and-one.txt", longText.substr(0, 64 * 1024 + 1), 8},
        {"long.txt", "long.txt", longText, 8},
        {"late-random.bin", "late-random.bin", lateRandom, 8},
        {"random-segment.bin", "random-segment.bin", RandomBytes(64 * 1024, 7), 8},
        {"stored-long.zip", "stored-long.zip", longText, 0},
    };
    const std::string archive = dir / "out.zip";
    ZipHandle* handle = CreateZipArchive(U(archive));
    ASSERT_NE(handle, nullptr);
    // Two different values, so that swapped access and modification times would show.
    const int64_t mtime = 1600000000, atime = 1600001234;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string source = dir / ("src" + std::to_string(i));
        WriteBytes(source, cases[i].content);
        // Set after the content is written, since writing moves the modification time.
        SetTimes(source, atime, mtime);
        EXPECT_EQ(AddToZipArchive(handle, U(cases[i].name), U(source)), kZipOk) << cases[i].name;
    }
    EXPECT_EQ(CloseZipWriter(handle), kZipOk);

    // Info-ZIP exits with 0 only when it has found no error or warning, so its exit status is the
    // verdict and its output just explains a failure.
    std::string output;
    EXPECT_EQ(RunCommand("unzip -t '" + archive + "'", &output), 0) << output;

    const Json::Value items = ListWithPython(dir, archive);
    ASSERT_EQ(items.size(), cases.size());
    for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
        const Case& c = cases[i];
        const Json::Value& item = items[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(item["name"].asString(), c.stored);
        EXPECT_EQ(item["localName"].asString(), c.stored);
        EXPECT_EQ(item["method"].asInt(), c.method);
        // 0x0800 marks UTF-8 names and is expected even for plain ASCII ones. Deflated items also
        // carry 0x0002, one of the bits that tell the compression level. Bit 3 is clear, so no
        // data descriptor follows the data and the local header itself must hold the final CRC and
        // sizes, as checked below.
        EXPECT_EQ(item["flags"].asInt(), c.method == 8 ? 0x0802 : 0x0800);
        EXPECT_EQ(item["localFlags"].asInt(), item["flags"].asInt());
        EXPECT_EQ(item["createVersion"].asInt(), 0x17);
        EXPECT_EQ(item["createSystem"].asInt(), 11);
        // 20 means version 2.0 of the format, the one deflate needs; stored items get the same
        // number.
        EXPECT_EQ(item["extractVersion"].asInt(), 20);
        EXPECT_EQ(item["localVersion"].asInt(), 20);
        EXPECT_EQ(item["size"].asUInt64(), c.content.size());
        EXPECT_EQ(item["localSize"].asUInt64(), c.content.size());
        EXPECT_EQ(item["localCsize"].asUInt64(), item["csize"].asUInt64());
        EXPECT_EQ(item["crc"].asUInt(), Crc(c.content));
        EXPECT_EQ(item["localCrc"].asUInt(), Crc(c.content));
        // The same limit as in the Python script, which sends an empty string for larger items.
        // Those are covered by their size and CRC.
        if (c.content.size() <= 64) {
            std::string hex;
            // Hex32 puts the low byte first, so its first two digits are the byte itself: 'r' is
            // 0x72 and gives "72".
            for (unsigned char ch : c.content)
                hex += Hex32(ch).substr(0, 2);
            EXPECT_EQ(item["data"].asString(), hex);
        }
        // The upper half is a Unix mode, 0x8180 being a regular file with mode 0600, and the low
        // byte is the DOS archive bit 0x20.
        EXPECT_EQ(item["external"].asUInt(), 0x81800020u);
        // The creation time is the file's birth time, which cannot be set: it lies near now (or it
        // is the modification time where the file system keeps none).
        const std::string localExtra = item["localExtra"].asString();
        // These 26 digits are 13 bytes of the "UT" extra field: the tag, the data length 13, the
        // flags 7 for three times present, then modification and access time. The length is one
        // flag byte and three times of four bytes; the third time, creation, follows at digit 26.
        EXPECT_EQ(localExtra.substr(0, 26),
                  "5554"
                  "0d00"
                  "07" +
                      Hex32(mtime) + Hex32(atime));
        // Puts the four bytes in reverse order, as the field has the low byte first and stoll
        // reads the high digits first.
        const int64_t created = std::stoll(
            localExtra.substr(32, 2) + localExtra.substr(30, 2) + localExtra.substr(28, 2) + localExtra.substr(26, 2),
            nullptr, 16);
        // Ten minutes leave room for a slow run between writing the source and this check.
        EXPECT_TRUE(created == mtime || std::abs(created - static_cast<int64_t>(std::time(nullptr))) < 600) << created;
        // The central copy holds the modification time alone, hence the length 5, yet its flags
        // stay 7 because they tell which times the local copy has.
        EXPECT_EQ(item["centralExtra"].asString(),
                  "5554"
                  "0500"
                  "07" +
                      Hex32(mtime));
        const Json::Value& dt = item["dateTime"];  // 2020-09-13 12:26:40 UTC
        EXPECT_EQ(dt[0].asInt(), 2020);
        EXPECT_EQ(dt[1].asInt(), 9);
        EXPECT_EQ(dt[2].asInt(), 13);
        EXPECT_EQ(dt[3].asInt(), 12);
        EXPECT_EQ(dt[4].asInt(), 26);
        EXPECT_EQ(dt[5].asInt(), 40);
    }
    // An empty source is one empty final deflate block.
    EXPECT_EQ(items[11]["csize"].asInt(), 2);
    // The CRC-32 of no bytes is 0.
    EXPECT_EQ(items[11]["crc"].asUInt(), 0u);
    // Text shrinks; random data passes through with little overhead.
    EXPECT_LT(items[0]["csize"].asUInt64(), text.size() / 4);
    // One percent is allowed for block headers, so 307200 random bytes may grow by up to 3071.
    EXPECT_LT(items[1]["csize"].asUInt64(), 300 * 1024 + 300 * 1024 / 100);
    // The text in the middle must save at least half its own size, beyond whatever the random
    // parts add.
    EXPECT_LT(items[13]["csize"].asUInt64(), mixed.size() - text.size() / 2);
    // This text deflates to about an eighth: one text segment stored would pass a sixth.
    EXPECT_LT(items[14]["csize"].asUInt64(), (64 * 1024 + 1) / 6);
    EXPECT_LT(items[15]["csize"].asUInt64(), longText.size() / 6);
    // The random segment may pass whole with 1000 bytes to spare, and the other 589825 bytes must
    // shrink below a sixth, which gives a bound of 164840.
    EXPECT_LT(items[16]["csize"].asUInt64(), 64 * 1024 + 1000 + (lateRandom.size() - 64 * 1024) / 6);
    EXPECT_LT(items[17]["csize"].asUInt64(), 64 * 1024 + 64 * 1024 / 100);
    // Method 0 copies the bytes, so both sizes agree even though this text would deflate well.
    EXPECT_EQ(items[18]["csize"].asUInt64(), longText.size());
}

TEST(ZipWriter, ArchiveWithoutItemsIsTheEndRecordAlone)
{
    TempDir dir;
    const std::string archive = dir / "empty.zip";
    ZipHandle* handle = CreateZipArchive(U(archive));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(CloseZipWriter(handle), kZipOk);
    // The length is given because the text contains zero bytes, at the first of which a plain C
    // string would end. After the four signature bytes come 18 zero ones: no disks, entries,
    // directory size, offset or comment.
    const std::string expected("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
    EXPECT_EQ(ReadBytes(archive), expected);
}

TEST(ZipWriter, ArchiveThatCannotBeCreatedGivesNull)
{
    TempDir dir;
    // The parent folders do not exist, and creating an archive does not make them. With no handle
    // to ask, the reason is read from the writer's last result.
    EXPECT_EQ(CreateZipArchive(U(dir / "missing/folder/a.zip")), nullptr);
    EXPECT_EQ(GetZipWriterLastResult(), kZipCannotOpen);
    // The path exists but is a folder, which cannot be opened as a file to write.
    EXPECT_EQ(CreateZipArchive(U(dir.path().string())), nullptr);
    EXPECT_EQ(GetZipWriterLastResult(), kZipCannotOpen);
}

TEST(ZipWriter, FailedAdditionsLeaveTheArchiveValid)
{
    TempDir dir;
    const std::string good = dir / "good.txt";
    WriteBytes(good, "good data\n");
    fs::create_directories(dir / "folder");
    // A sparse source just past 4 GiB does not fit the 32-bit format.
    const std::string huge = dir / "huge.bin";
    // truncate needs an existing file, so an empty one is made first.
    WriteBytes(huge, "");
    // Sets the length to 4 GiB plus one byte without writing data. The largest size a 32-bit field
    // holds is 4294967295, two less than this.
    ASSERT_EQ(truncate(huge.c_str(), 0x100000001LL), 0);
    struct Case {
        std::u16string name;
        std::string source;
        uint32_t expected;
    };
    // All rows go to one writer in this order, so good additions after the failures show that it
    // recovers. The two long names mark the limit: 259 characters are accepted and 260 refused.
    // The lone surrogate 0xD800 has no valid UTF-8 form, so that name is refused as well.
    const std::vector<Case> cases = {
        {u"first.txt", good, kZipOk},
        {u"missing.txt", dir / "no-such-file", kZipCannotOpen},
        {u"folder", dir / "folder", kZipCannotOpen},
        {u"", good, kZipBadArguments},
        {std::u16string(260, u'n'), good, kZipBadArguments},
        {std::u16string(u"bad\xD800name"), good, kZipBadArguments},
        {u"huge.bin", huge, kZipWriteError},
        // Reading fails after the local header was written: the item's bytes are dropped.
        {u"unreadable.bin", "/proc/self/mem", kZipWriteError},
        // The archive being written is no source of its own.
        {u"out.zip", dir / "out.zip", kZipCannotOpen},
        // A file that says it is empty but is not is read to its end.
        {u"cmdline", "/proc/self/cmdline", kZipOk},
        {std::u16string(259, u'n'), good, kZipOk},
        {u"last.txt", good, kZipOk},
    };
    const std::string archive = dir / "out.zip";
    ZipHandle* handle = CreateZipArchive(U(archive));
    ASSERT_NE(handle, nullptr);
    std::vector<std::string> added;
    for (const Case& c : cases) {
        // Just the first character of the name is printed: it keeps the long names short and stays
        // clear of the lone surrogate.
        EXPECT_EQ(AddToZipArchive(handle, c.name, U(c.source)), c.expected) << WideToUtf8(c.name.substr(0, 1));
        char message[100];
        // kZipWriterLastResult asks for the message of the latest call instead of a given code.
        // Comparing it after successes too shows that a success replaces an earlier failure.
        FormatZipResult(kZipWriterLastResult, message, sizeof message);
        char direct[100];
        FormatZipResult(c.expected, direct, sizeof direct);
        EXPECT_STREQ(message, direct);
        if (c.expected == kZipOk)
            added.push_back(WideToUtf8(c.name));
    }
    EXPECT_EQ(CloseZipWriter(handle), kZipOk);
    std::string output;
    EXPECT_EQ(RunCommand("unzip -t '" + archive + "'", &output), 0) << output;
    const Json::Value items = ListWithPython(dir, archive);
    // Refused items must leave no entry in the central directory, so the listing holds the
    // successful names alone.
    ASSERT_EQ(items.size(), added.size());
    for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]["name"].asString(), added[i]);
        if (added[i] == "cmdline") {
            EXPECT_GT(items[i]["size"].asUInt64(), 0u);
        }
    }
}

// An item handed over in pieces, ended with the file that holds the same bytes, must be what
// adding that file gives, byte for byte, however the pieces are cut: the compressor sees the same
// segments (random data is stored, text deflated, each segment judged apart).
TEST(ZipWriter, AnItemHandedOverInPiecesIsTheFileAdded)
{
    TempDir dir;
    std::string text;
    for (int i = 0; i < 6000; ++i)
        text += "{\"guid\":\"" + std::to_string(i * 7919) + "\",\"title\":\"Event\"},\n";
    struct Source {
        const char* file;
        std::string content;
    };
    // The sizes lie around the 64 KiB segment: empty, below, exactly one, one byte more, and
    // several with random and text segments mixed. Rows 5 and 6 are picked by number at the end,
    // for the hidden attribute and the stored method.
    const std::vector<Source> sources = {
        {"timeline.json", text},
        {"empty.txt", ""},
        {"small.txt", text.substr(0, 700)},
        {"segment.txt", text.substr(0, 64 * 1024)},
        {"mixed.bin", RandomBytes(700 * 1024, 3) + text + RandomBytes(5000, 4) + text.substr(0, 3000)},
        {".hidden.json", text.substr(0, 70000)},
        {"copy.zip", RandomBytes(100000, 5)},
        {"segment-and-one.txt", text.substr(0, 64 * 1024 + 1)},
        {"random.bin", RandomBytes(3 * 64 * 1024 + 17, 8)},
        {"late-random.bin", text.substr(0, 2 * 64 * 1024) + RandomBytes(64 * 1024, 9) + text.substr(0, 64 * 1024)},
    };
    // Reading a source moves its access time, which the archive stores: each archive starts from
    // the same times.
    auto resetTimes = [&] {
        for (const Source& source : sources)
            SetTimes(dir / source.file, 1600001234, 1600000000);
    };
    for (const Source& source : sources)
        WriteBytes(dir / source.file, source.content);
    // Needed after the writes, which set both times to now.
    resetTimes();
    const std::string added = dir / "added.zip";
    ZipHandle* handle = CreateZipArchive(U(added));
    ASSERT_NE(handle, nullptr);
    for (const Source& source : sources)
        ASSERT_EQ(AddToZipArchive(handle, U(source.file), U(dir / source.file)), kZipOk);
    ASSERT_EQ(CloseZipWriter(handle), kZipOk);
    // The reference for the rounds below. They end their items with these same source files, so
    // times and attributes, the creation time included, match as well as the data.
    const std::string expected = ReadBytes(added);

    // 65535, 65536 and 65537 cut just before, at and just after a segment's end, so the cuts drift
    // against the segments. The last size exceeds the largest source, about 945 KB, so a whole
    // item goes in one call.
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{65535}, size_t{65536}, size_t{65537},
                               size_t{300000}, size_t{1} << 24}) {
        SCOPED_TRACE(piece);
        resetTimes();
        const std::string archive = dir / "handed.zip";
        // The same path is used in each round, so creating must replace the earlier archive. The
        // one left by the last round is what Info-ZIP and Python check afterwards.
        handle = CreateZipArchive(U(archive));
        ASSERT_NE(handle, nullptr);
        for (const Source& source : sources) {
            ASSERT_EQ(BeginZipArchiveItem(handle, U(source.file)), kZipOk);
            // One-byte pieces only for the small sources, to keep the test quick.
            const size_t size = piece == 1 && source.content.size() > 70000 ? 3 : piece;
            // substr shortens the last piece to what is left. For the empty source the loop does
            // not run, so its item is ended without a write.
            for (size_t at = 0; at < source.content.size(); at += size)
                ASSERT_EQ(WriteZipArchiveItem(handle, std::string_view(source.content).substr(at, size)), kZipOk);
            ASSERT_EQ(EndZipArchiveItem(handle, U(dir / source.file)), kZipOk) << source.file;
        }
        ASSERT_EQ(CloseZipWriter(handle), kZipOk);
        // A plain truth check, so that a mismatch does not print two binary archives.
        EXPECT_TRUE(ReadBytes(archive) == expected);
    }
    // What both are: Info-ZIP and Python's zipfile check every CRC, each against zlib's of the
    // source.
    std::string output;
    EXPECT_EQ(RunCommand("unzip -t '" + (dir / "handed.zip") + "'", &output), 0) << output;
    const Json::Value items = ListWithPython(dir, dir / "handed.zip");
    ASSERT_EQ(items.size(), sources.size());
    for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(sources[i].file);
        EXPECT_EQ(items[i]["name"].asString(), sources[i].file);
        EXPECT_EQ(items[i]["size"].asUInt64(), sources[i].content.size());
        EXPECT_EQ(items[i]["crc"].asUInt(), Crc(sources[i].content));
        // Skips the ten digits of tag, length and flags, then takes modification and access time.
        EXPECT_EQ(items[i]["localExtra"].asString().substr(10, 16), Hex32(1600000000) + Hex32(1600001234));
    }
    EXPECT_EQ(items[5]["external"].asUInt(), 0x81800022u);  // hidden, as its source
    EXPECT_EQ(items[6]["method"].asInt(), 0);
}

// A handed-over item that fails, is refused or is left open takes nothing into the archive, and
// the writer goes on with the next.
TEST(ZipWriter, AFailedHandedOverItemLeavesTheArchiveValid)
{
    TempDir dir;
    const std::string good = dir / "good.txt";
    WriteBytes(good, "good data\n");
    fs::create_directories(dir / "folder");
    // Files compressed whole (text) and segment by segment (random, then text), each handed over
    // with one byte changed in the middle.
    std::string text;
    // The 8000 lines give about 290 KB, several segments.
    for (int i = 0; i < 8000; ++i)
        text += "{\"guid\":\"" + std::to_string(i * 7919) + "\",\"title\":\"Event\"},\n";
    const std::string big = dir / "big.txt";
    WriteBytes(big, text);
    std::string bigChanged = text;
    // Flips one bit and keeps the length, so that comparing sizes cannot find the change; the
    // content itself has to be compared.
    bigChanged[text.size() / 2] ^= 1;
    const std::string mixedBytes = RandomBytes(200 * 1024, 10) + text;
    const std::string mixed = dir / "mixed.bin";
    WriteBytes(mixed, mixedBytes);
    std::string mixedChanged = mixedBytes;
    // The changed byte is 100 bytes before the end, in the text that follows the random data, so
    // the segments before it are unaltered.
    mixedChanged[mixedBytes.size() - 100] ^= 0x20;
    const std::string archive = dir / "out.zip";
    ZipHandle* handle = CreateZipArchive(U(archive));
    ASSERT_NE(handle, nullptr);
    // Steps share one writer and run in order. Some leave an item open for the next ones, so
    // moving a step changes what the others test.
    struct Step {
        const char* what;
        std::function<uint32_t()> run;
        uint32_t expected;
    };
    // Makes a step that begins, writes and ends one item. The returned function runs later, when
    // the temporaries passed here are gone, so it keeps copies of the bytes and the source path.
    auto handOver = [&](const char* name, const std::string& bytes, const std::string& source) {
        return [&handle, name, bytes, source] {
            // The first failing call decides the result and the later ones are skipped. A failed
            // end must also close its item, or the begin of the next step would give
            // kZipBadArguments.
            uint32_t code = BeginZipArchiveItem(handle, U(name));
            if (code == kZipOk)
                code = WriteZipArchiveItem(handle, bytes);
            return code == kZipOk ? EndZipArchiveItem(handle, U(source)) : code;
        };
    };
    const std::vector<Step> steps = {
        {"first", handOver("first.txt", "good data\n", good), kZipOk},
        {"shorter than its file", handOver("short.txt", "good", good), kZipWriteError},
        {"longer than its file", handOver("long.txt", std::string(100000, 'g'), good), kZipWriteError},
        {"one byte longer than its file", handOver("long1.txt", "good data\n!", good), kZipWriteError},
        {"one byte shorter than its file", handOver("short1.txt", "good data", good), kZipWriteError},
        {"one byte changed", handOver("changed.txt", "good dbta\n", good), kZipWriteError},
        {"one byte changed in a large text", handOver("big.txt", bigChanged, big), kZipWriteError},
        {"one byte changed in mixed data", handOver("mixed.bin", mixedChanged, mixed), kZipWriteError},
        {"no such file", handOver("missing.txt", "x", dir / "missing"), kZipCannotOpen},
        {"a folder", handOver("folder", "", dir / "folder"), kZipCannotOpen},
        {"the archive itself", handOver("out.zip", "", archive), kZipCannotOpen},
        {"a bad name", handOver("", "x", good), kZipBadArguments},
        {"bytes with no item open", [&] { return WriteZipArchiveItem(handle, "x"); }, kZipBadArguments},
        {"an end with no item open", [&] { return EndZipArchiveItem(handle, U(good)); }, kZipBadArguments},
        {"a second item while one is open",
         [&] {
             // If the set-up fails, kZipOk is returned because this step expects kZipBadArguments,
             // so the failure shows.
             if (BeginZipArchiveItem(handle, U("open.txt")) != kZipOk ||
                 WriteZipArchiveItem(handle, "good data\n") != kZipOk)
                 return kZipOk;
             // The refusal must leave "open.txt" open and unharmed: a later step ends it, and its
             // content is checked in the listing.
             return BeginZipArchiveItem(handle, U("second.txt"));
         },
         kZipBadArguments},
        {"a file added while one is open", [&] { return AddToZipArchive(handle, U("added.txt"), U(good)); },
         kZipBadArguments},
        {"the open item ends", [&] { return EndZipArchiveItem(handle, U(good)); }, kZipOk},
        {"abandoned",
         [&] {
             const uint32_t code = BeginZipArchiveItem(handle, U("abandoned.txt"));
             // More than three segments, so abandoning is tried on an item that is well under way.
             WriteZipArchiveItem(handle, std::string(200000, 'a'));
             AbandonZipArchiveItem(handle);
             // Reports how the begin went; that the item is gone is seen from the listing and the
             // archive's size.
             return code;
         },
         kZipOk},
        {"a file after it", [&] { return AddToZipArchive(handle, U("last.txt"), U(good)); }, kZipOk},
        {"left open at the close",
         [&] {
             // The item is not ended on purpose. Closing must still succeed and drop it.
             BeginZipArchiveItem(handle, U("unended.txt"));
             return WriteZipArchiveItem(handle, "good data\n");
         },
         kZipOk},
    };
    for (const Step& step : steps)
        EXPECT_EQ(step.run(), step.expected) << step.what;
    EXPECT_EQ(CloseZipWriter(handle), kZipOk);
    std::string output;
    EXPECT_EQ(RunCommand("unzip -t '" + archive + "'", &output), 0) << output;
    const Json::Value items = ListWithPython(dir, archive);
    std::vector<std::string> names;
    // Joins name and content, so that one comparison finds missing, extra, reordered and damaged
    // items.
    for (const Json::Value& item : items)
        names.push_back(item["name"].asString() + "=" + item["data"].asString());
    const std::string hex = "676f6f6420646174610a";  // "good data\n"
    EXPECT_EQ(names, (std::vector<std::string>{"first.txt=" + hex, "open.txt=" + hex, "last.txt=" + hex}));
    // Nothing of the dropped items stays behind the last entry.
    EXPECT_LT(fs::file_size(archive), 600u);
}

TEST(ZipWriter, ExternalAttributesFollowTheSource)
{
    TempDir dir;
    std::string pe(200, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    // A program's first header keeps the offset of its "PE" header at byte 60, low byte first, so
    // this one byte sets it to 128.
    pe[60] = static_cast<char>(128);
    // The length 4 keeps the two zero bytes of the signature.
    pe.replace(128, 4, std::string("PE\0\0", 4));
    std::string fakePe = pe;
    fakePe.replace(128, 4, "XX\0\0");
    struct Case {
        const char* file;
        std::string content;
        mode_t mode;
        uint32_t expected;
    };
    // The upper half follows the owner's rights: 0x8180 is mode 0600, 0x8100 is 0400 and 0x81C0 is
    // 0700. The low byte adds 1 for read-only and 2 for hidden to the archive bit 0x20.
    // "program.exe" has no execute right on disk and gets it from its content, as the same
    // extension without the signature does not.
    const std::vector<Case> cases = {
        {"plain.txt", "text", 0644, 0x81800020},        {"readonly.txt", "text", 0444, 0x81000021},
        {"program.exe", pe, 0644, 0x81C00020},          {"not-a-program.exe", fakePe, 0644, 0x81800020},
        {"script.sh", "#!/bin/sh\n", 0755, 0x81C00020}, {".hidden", "text", 0644, 0x81800022},
    };
    const std::string archive = dir / "out.zip";
    ZipHandle* handle = CreateZipArchive(U(archive));
    ASSERT_NE(handle, nullptr);
    for (const Case& c : cases) {
        const std::string source = dir / c.file;
        WriteBytes(source, c.content);
        // After the write, since a file with mode 0444 could not normally be opened for writing.
        chmod(source.c_str(), c.mode);
        EXPECT_EQ(AddToZipArchive(handle, U(c.file), U(source)), kZipOk);
    }
    EXPECT_EQ(CloseZipWriter(handle), kZipOk);
    const Json::Value items = ListWithPython(dir, archive);
    ASSERT_EQ(items.size(), cases.size());
    for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(items[i]["external"].asUInt(), cases[i].expected);
    }
}

TEST(ZipWriter, TimesOutsideTheTimestampRangeAreClamped)
{
    TempDir dir;
    struct Case {
        int64_t modification;
        int64_t storedModification;
        std::vector<int> dosDateTime;
    };
    // -1000000 plus twelve days of 86400 seconds is 36800, which is 10:13:20.
    const int64_t kTimeOfDay = 10 * 3600 + 13 * 60 + 20;
    // The timestamp field is clamped by day and keeps the time of day, while the DOS date has
    // limits of its own. 2200000000 is past the signed 32-bit range; 83200 seconds, or 23:06:40,
    // remain of its day and are added to the start of 2037-12-31, giving 2145913600. Its DOS date
    // stays in 2039.
    const std::vector<Case> cases = {
        // 1969-12-20 10:13:20: same time of day on 1970-01-01; DOS dates start in 1980.
        {-1000000, kTimeOfDay, {1980, 1, 1, 0, 0, 0}},
        // 2039-09-18 ...: same time of day on 2037-12-31.
        {2200000000LL,
         2145830400LL + (2200000000LL % 86400),
         {2039, 9, 18, 2200000000LL % 86400 / 3600, 2200000000LL % 3600 / 60, 2200000000LL % 60}},
        // An odd second rounds down in the DOS time.
        {1600000001, 1600000001, {2020, 9, 13, 12, 26, 40}},
    };
    Json::Value items;
    ASSERT_NO_FATAL_FAILURE(ZipFilesModifiedAt(dir, cases, items));
    for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].modification);
        const uint32_t stored = static_cast<uint32_t>(cases[i].storedModification);
        EXPECT_EQ(items[i]["centralExtra"].asString(),
                  "5554"
                  "0500"
                  "07" +
                      Hex32(stored));
        EXPECT_EQ(items[i]["localExtra"].asString().substr(10, 16),
                  Hex32(stored) + Hex32(stored));  // modification, access
        // zipfile's tuple is year, month, day, hour, minute and second.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(items[i]["dateTime"][k].asInt(), cases[i].dosDateTime[k]) << k;
    }
}

TEST(ZipWriter, HandlesOfTheWrongKindAreRefused)
{
    TempDir dir;
    const std::string archive = dir / "out.zip";
    const std::string source = dir / "a.txt";
    WriteBytes(source, "a");
    ZipHandle* writer = CreateZipArchive(U(archive));
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(AddToZipArchive(writer, u"a.txt", U(source)), kZipOk);
    // The kind is asked while the handle is open, as closing ends its use.
    EXPECT_FALSE(IsZipReadHandle(writer));
    EXPECT_EQ(CloseZipWriter(writer), kZipOk);

    // Needs the writer closed first, so that the archive is complete.
    ZipHandle* reader = OpenZipArchive(U(archive), U(dir.path().string()));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(AddToZipArchive(reader, u"b.txt", U(source)), kZipMixedHandles);
    // A refused close must not release the handle: the reader is still recognised below and then
    // closed by the right function.
    EXPECT_EQ(CloseZipWriter(reader), kZipMixedHandles);
    EXPECT_EQ(GetZipWriterLastResult(), kZipMixedHandles);
    EXPECT_TRUE(IsZipReadHandle(reader));
    EXPECT_EQ(CloseZipReader(reader), kZipOk);

    EXPECT_EQ(AddToZipArchive(nullptr, u"a.txt", U(source)), kZipBadArguments);
    EXPECT_EQ(CloseZipWriter(nullptr), kZipBadArguments);
    // A null handle counts as a read handle, though the writer's functions answer it with
    // kZipBadArguments and not kZipMixedHandles.
    EXPECT_TRUE(IsZipReadHandle(nullptr));
}

TEST(ZipWriter, FormatZipResultKnowsEveryCode)
{
    struct Case {
        uint32_t code;
        const char* message;
    };
    // The texts are compared letter for letter, so a wording changed on one side alone fails. The
    // last row has no message of its own and gets the general one.
    const Case cases[] = {
        {0, "Success"},
        {0x100, "Culdn't duplicate handle"},
        {0x200, "Couldn't create/open file"},
        {0x300, "Failed to allocate memory"},
        {0x400, "Error writing to file"},
        {0x500, "File not found in the zipfile"},
        {0x600, "Still more data to unzip"},
        {0x700, "Zipfile is corrupt or not a zipfile"},
        {0x800, "Error reading file"},
        {0x10000, "Caller: faulty arguments"},
        {0x20000, "Caller: can only get memory of a memory zipfile"},
        {0x30000, "Caller: not enough space allocated for memory zipfile"},
        {0x40000, "Caller: there was a previous error"},
        {0x50000, "Caller: additions to the zip have already been ended"},
        {0x60000, "Zip-bug: the anticipated size turned out wrong"},
        {0x70000, "Caller: the file had already been partially unzipped"},
        {0x80000, "Caller: mixing creation and opening of zip"},
        {0x1000000, "Zip-bug: internal initialisation not completed"},
        {0x2000000, "Zip-bug: trying to seek the unseekable"},
        {0x4000000, "Zip-bug: tried to change mind, but not allowed"},
        {0x5000000, "Zip-bug: an internal error during flation"},
        {0x900, "unknown zip result code"},
    };
    for (const Case& c : cases) {
        char buffer[100];
        // The result is the message's length without the terminator.
        EXPECT_EQ(FormatZipResult(c.code, buffer, sizeof buffer), std::strlen(c.message));
        EXPECT_STREQ(buffer, c.message);
    }
    // Truncated copies keep their terminator; a null buffer only measures.
    char small[8];
    // The full length of 35 is returned even though eight bytes hold just seven characters and the
    // terminator, so a caller can tell that the text was cut.
    EXPECT_EQ(FormatZipResult(0x700, small, sizeof small), 35u);
    EXPECT_STREQ(small, "Zipfile");
    EXPECT_EQ(FormatZipResult(0x700, nullptr, 0), 35u);
    // Sets the last result directly, with no failing write needed. The special code must then give
    // the 21 characters of "Error writing to file", cut in the same way.
    SetZipWriterLastResult(0x400);
    EXPECT_EQ(FormatZipResult(kZipWriterLastResult, small, sizeof small), 21u);
    EXPECT_STREQ(small, "Error w");
}

TEST(ZipWriter, DosTimesUseTheUtcOffsetOfTheirOwnDate)
{
    // Each time takes the offset in force on its own date, as Info-ZIP and Python do, so that a
    // winter file added in summer is not an hour off.
    struct Tz {
        // The zone belongs to the whole process, and tzset makes the C library take up the changed
        // variable.
        Tz()
        {
            setenv("TZ", "Europe/Berlin", 1);
            tzset();
        }
        // Runs also when a failed assertion leaves the test early, so that later tests get UTC
        // back.
        ~Tz()
        {
            setenv("TZ", "UTC", 1);
            tzset();
        }
    } tz;
    TempDir dir;
    struct Case {
        int64_t modification;
        std::vector<int> dosDateTime;
    };
    const std::vector<Case> cases = {
        {1578830400, {2020, 1, 12, 13, 0, 0}},  // 12:00 UTC, winter time (+1)
        {1594555200, {2020, 7, 12, 14, 0, 0}},  // 12:00 UTC, summer time (+2)
    };
    Json::Value items;
    ASSERT_NO_FATAL_FAILURE(ZipFilesModifiedAt(dir, cases, items));
    for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].modification);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(items[i]["dateTime"][k].asInt(), cases[i].dosDateTime[k]) << k;
        // Read back as local time, the DOS time gives the same instant.
        uint16_t date = 0, time = 0;
        // Goes through the conversions directly, without an archive. Both times have even seconds,
        // so the two-second steps of DOS time lose nothing and the result must be exact.
        UnixTimeToDosDateTime(cases[i].modification, date, time);
        EXPECT_EQ(DosDateTimeToUnixTime(date, time), cases[i].modification);
    }
}
