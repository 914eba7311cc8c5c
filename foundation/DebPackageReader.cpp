#include "foundation/DebPackageReader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string_view>

namespace {

using Result = DebPackageReader::Result;

constexpr char kArchiveMagic[] = "!<arch>\n";
constexpr size_t kArchiveMagicSize = 8;
constexpr size_t kMemberHeaderSize = 60;
constexpr size_t kTarBlock = 512;
// Members that dpkg skips between "debian-binary" and the control data (names beginning with
// "_"); more than a few is no package of ours.
constexpr int kMaxSkippedMembers = 16;
// A GNU long name or a pax header of the control data.
constexpr uint64_t kMaxExtendedHeaderSize = 64 * 1024;

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ReadExactly(std::istream& in, char* out, size_t size)
{
    in.read(out, static_cast<std::streamsize>(size));
    return static_cast<size_t>(in.gcount()) == size;
}

// Reads and drops `size` bytes; false when the stream ends first.
bool SkipExactly(std::istream& in, uint64_t size)
{
    std::array<char, 16384> scratch;
    while (size > 0) {
        const size_t step = static_cast<size_t>(std::min<uint64_t>(size, scratch.size()));
        if (!ReadExactly(in, scratch.data(), step))
            return false;
        size -= step;
    }
    return true;
}

struct MemberHeader {
    std::string name;
    uint64_t size = 0;
};

enum class HeaderRead { Read, End, Damaged };

// One ar member header: its name (without the padding or GNU's closing "/") and its size.
HeaderRead ReadMemberHeader(std::istream& in, MemberHeader& header)
{
    std::array<char, kMemberHeaderSize> raw;
    in.read(raw.data(), raw.size());
    const size_t got = static_cast<size_t>(in.gcount());
    if (got == 0)
        return HeaderRead::End;
    if (got != raw.size() || raw[58] != '`' || raw[59] != '\n')
        return HeaderRead::Damaged;
    std::string name(raw.data(), 16);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    if (!name.empty() && name.back() == '/')
        name.pop_back();
    // Ten decimal digits at most, padded with spaces.
    uint64_t size = 0;
    size_t i = 48;
    if (!IsDigit(raw[i]))
        return HeaderRead::Damaged;
    for (; i < 58 && IsDigit(raw[i]); ++i)
        size = size * 10 + static_cast<uint64_t>(raw[i] - '0');
    for (; i < 58; ++i) {
        if (raw[i] != ' ')
            return HeaderRead::Damaged;
    }
    header.name = std::move(name);
    header.size = size;
    return HeaderRead::Read;
}

// The bytes of the control data member, inflated when it is gzip-compressed, counted against
// the limit of control data.
class ControlData {
public:
    ControlData(std::istream& in, uint64_t memberSize, bool compressed)
        : in(in), memberLeft(memberSize), compressed(compressed)
    {
    }
    ~ControlData()
    {
        if (inflating)
            inflateEnd(&stream);
    }
    ControlData(const ControlData&) = delete;
    ControlData& operator=(const ControlData&) = delete;

    // True when nothing is left to read.
    bool AtEnd()
    {
        if (!compressed)
            return memberLeft == 0;
        return finished && stream.avail_in == 0 && memberLeft == 0;
    }

    // Exactly `size` bytes into out, or dropped when out is null.
    Result Read(char* out, uint64_t size)
    {
        if (size > DebPackageReader::kMaxControlDataSize - produced)
            return Result::TooLarge;
        produced += size;
        std::array<char, 16384> scratch;
        while (size > 0) {
            const size_t step = static_cast<size_t>(std::min<uint64_t>(size, scratch.size()));
            char* target = out != nullptr ? out : scratch.data();
            const Result result = compressed ? Inflate(target, step) : Copy(target, step);
            if (result != Result::Ok)
                return result;
            if (out != nullptr)
                out += step;
            size -= step;
        }
        return Result::Ok;
    }

private:
    Result Copy(char* out, size_t size)
    {
        if (size > memberLeft || !ReadExactly(in, out, size))
            return Result::Damaged;
        memberLeft -= size;
        return Result::Ok;
    }

    Result Inflate(char* out, size_t size)
    {
        if (!inflating) {
            // 16 + window bits: a gzip wrapper, its header and trailer checked.
            if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
                return Result::Damaged;
            inflating = true;
        }
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = static_cast<uInt>(size);
        while (stream.avail_out > 0) {
            if (stream.avail_in == 0 && memberLeft > 0) {
                const size_t step = static_cast<size_t>(std::min<uint64_t>(memberLeft, input.size()));
                if (!ReadExactly(in, reinterpret_cast<char*>(input.data()), step))
                    return Result::Damaged;
                memberLeft -= step;
                stream.next_in = input.data();
                stream.avail_in = static_cast<uInt>(step);
            }
            if (finished) {
                // gzip allows several members one after another; only data may follow an end.
                if (stream.avail_in == 0)
                    return Result::Damaged;
                if (inflateReset(&stream) != Z_OK)
                    return Result::Damaged;
                finished = false;
            }
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                finished = true;
            } else if (status == Z_BUF_ERROR) {
                // No progress: the member ended inside the compressed data.
                if (stream.avail_in == 0 && memberLeft == 0)
                    return Result::Damaged;
            } else if (status != Z_OK) {
                return Result::Damaged;
            }
        }
        return Result::Ok;
    }

    std::istream& in;
    uint64_t memberLeft;
    const bool compressed;
    uint64_t produced = 0;
    z_stream stream{};
    bool inflating = false;
    bool finished = false;
    std::array<Bytef, 16384> input;
};

// An octal number of a tar header field: optional leading spaces, at least one digit, then
// only spaces or NULs. GNU's base-256 form (for sizes beyond 8 GiB) is no control data's.
bool ParseOctal(const char* field, size_t length, uint64_t& value)
{
    size_t i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    if (i == length || field[i] < '0' || field[i] > '7')
        return false;
    value = 0;
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i)
        value = value * 8 + static_cast<uint64_t>(field[i] - '0');
    for (; i < length; ++i) {
        if (field[i] != ' ' && field[i] != '\0')
            return false;
    }
    return true;
}

// The sum over the header with its checksum field taken as spaces; tar writers differ in
// whether bytes count as signed, so either sum is accepted.
bool ChecksumHolds(const std::array<char, kTarBlock>& header)
{
    uint64_t stored = 0;
    if (!ParseOctal(header.data() + 148, 8, stored))
        return false;
    int64_t unsignedSum = 0;
    int64_t signedSum = 0;
    for (size_t i = 0; i < header.size(); ++i) {
        const char c = i >= 148 && i < 156 ? ' ' : header[i];
        unsignedSum += static_cast<unsigned char>(c);
        signedSum += static_cast<signed char>(c);
    }
    return static_cast<int64_t>(stored) == unsignedSum || static_cast<int64_t>(stored) == signedSum;
}

std::string FieldText(const char* field, size_t length)
{
    return std::string(field, strnlen(field, length));
}

// The entry's name: ustar's prefix and name joined.
std::string HeaderName(const std::array<char, kTarBlock>& header)
{
    std::string name = FieldText(header.data(), 100);
    if (std::memcmp(header.data() + 257, "ustar", 5) == 0) {
        const std::string prefix = FieldText(header.data() + 345, 155);
        if (!prefix.empty())
            name = prefix + "/" + name;
    }
    return name;
}

// The "path" record of a pax extended header ("<length> path=<value>\n" records); empty when
// it has none.
std::string PaxPath(const std::string& records)
{
    std::string path;
    size_t at = 0;
    while (at < records.size()) {
        size_t digits = at;
        uint64_t length = 0;
        while (digits < records.size() && IsDigit(records[digits]) && length <= records.size())
            length = length * 10 + static_cast<uint64_t>(records[digits++] - '0');
        if (digits == at || length == 0 || length > records.size() - at || digits >= records.size() ||
            records[digits] != ' ' || records[at + length - 1] != '\n')
            break;
        const std::string record = records.substr(digits + 1, at + length - 1 - (digits + 1));
        const size_t equals = record.find('=');
        if (equals != std::string::npos && record.compare(0, equals, "path") == 0)
            path = record.substr(equals + 1);
        at += length;
    }
    return path;
}

// Whether the entry lands on "control" where dpkg unpacks the control data: "control",
// "./control", "././control/" and the like.
bool IsControlFileName(const std::string& name)
{
    bool control = false;
    size_t at = 0;
    while (at <= name.size()) {
        size_t slash = name.find('/', at);
        if (slash == std::string::npos)
            slash = name.size();
        const std::string_view step = std::string_view(name).substr(at, slash - at);
        if (!step.empty() && step != ".") {
            if (control || step != "control")
                return false;
            control = true;
        }
        at = slash + 1;
    }
    return control;
}

// Walks the control data's tar entries to its end. dpkg unpacks them all, so a later entry of
// the "control" file replaces an earlier one: the last decides, and when it is no regular file
// (a link, a folder) there is no control file to read.
Result ReadControlEntry(ControlData& data, std::string& control)
{
    std::string overridingName;
    bool nameOverridden = false;
    std::string last;
    bool found = false;
    while (true) {
        if (data.AtEnd())
            break;
        std::array<char, kTarBlock> header;
        if (const Result result = data.Read(header.data(), header.size()); result != Result::Ok)
            return result;
        if (std::all_of(header.begin(), header.end(), [](char c) { return c == '\0'; }))
            break;
        uint64_t size = 0;
        if (!ChecksumHolds(header) || !ParseOctal(header.data() + 124, 12, size))
            return Result::Damaged;
        if (size > DebPackageReader::kMaxControlDataSize)
            return Result::TooLarge;
        const uint64_t padded = (size + kTarBlock - 1) / kTarBlock * kTarBlock;
        const char type = header[156];
        if (type == 'L' || type == 'x') {
            // A long name (GNU) or extended attributes (pax) for the entry that follows.
            if (size > kMaxExtendedHeaderSize)
                return Result::TooLarge;
            std::string extended(static_cast<size_t>(padded), '\0');
            if (const Result result = data.Read(extended.data(), padded); result != Result::Ok)
                return result;
            extended.resize(static_cast<size_t>(size));
            if (type == 'L') {
                overridingName = FieldText(extended.data(), extended.size());
                nameOverridden = true;
            } else if (std::string path = PaxPath(extended); !path.empty()) {
                overridingName = std::move(path);
                nameOverridden = true;
            }
            continue;
        }
        const std::string name = nameOverridden ? overridingName : HeaderName(header);
        nameOverridden = false;
        const bool regular = type == '0' || type == '\0' || type == '7';
        if (IsControlFileName(name)) {
            found = regular;
            // Only one text is held, however many entries the data repeats.
            std::string().swap(last);
            if (regular) {
                if (size > DebPackageReader::kMaxControlFileSize)
                    return Result::TooLarge;
                last.resize(static_cast<size_t>(size));
                if (const Result result = data.Read(last.data(), size); result != Result::Ok)
                    return result;
                if (const Result result = data.Read(nullptr, padded - size); result != Result::Ok)
                    return result;
                continue;
            }
        }
        if (const Result result = data.Read(nullptr, padded); result != Result::Ok)
            return result;
    }
    if (!found)
        return Result::NoControlFile;
    control = std::move(last);
    return Result::Ok;
}

// The content of "debian-binary": "<major>.<minor>\n" and maybe more lines; only major 2 is
// read.
Result CheckFormat(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == 0 || i >= text.size() || text[i] != '.')
        return Result::NotAPackage;
    const std::string major = text.substr(0, i);
    ++i;
    const size_t minorStart = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == minorStart || i >= text.size() || text[i] != '\n')
        return Result::NotAPackage;
    return major == "2" ? Result::Ok : Result::UnsupportedFormat;
}

}  // namespace

DebPackageReader::Result DebPackageReader::ReadControlFile(const std::string& path, std::string& control)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Result::CannotOpen;
    return ReadControlFile(in, control);
}

DebPackageReader::Result DebPackageReader::ReadControlFile(std::istream& in, std::string& control)
{
    char magic[kArchiveMagicSize];
    if (!ReadExactly(in, magic, sizeof magic) || std::memcmp(magic, kArchiveMagic, kArchiveMagicSize) != 0)
        return Result::NotAPackage;
    MemberHeader member;
    switch (ReadMemberHeader(in, member)) {
        case HeaderRead::End:
            return Result::NotAPackage;
        case HeaderRead::Damaged:
            return Result::Damaged;
        case HeaderRead::Read:
            break;
    }
    // A few bytes in every package there is; more is no package.
    if (member.name != "debian-binary" || member.size > 64)
        return Result::NotAPackage;
    std::string format(static_cast<size_t>(member.size), '\0');
    if (!ReadExactly(in, format.data(), format.size()) || !SkipExactly(in, member.size % 2))
        return Result::Damaged;
    if (const Result result = CheckFormat(format); result != Result::Ok)
        return result;

    for (int skipped = 0; skipped <= kMaxSkippedMembers; ++skipped) {
        switch (ReadMemberHeader(in, member)) {
            case HeaderRead::End:
                return Result::NoControlFile;
            case HeaderRead::Damaged:
                return Result::Damaged;
            case HeaderRead::Read:
                break;
        }
        if (member.name.rfind('_', 0) == 0) {
            if (!SkipExactly(in, member.size + member.size % 2))
                return Result::Damaged;
            continue;
        }
        const bool plain = member.name == "control.tar";
        if (!plain && member.name != "control.tar.gz")
            return member.name.rfind("control.tar.", 0) == 0 ? Result::UnsupportedCompression : Result::NoControlFile;
        if (member.size > kMaxControlMemberSize)
            return Result::TooLarge;
        ControlData data(in, member.size, !plain);
        return ReadControlEntry(data, control);
    }
    return Result::NoControlFile;
}

bool DebPackageReader::GetField(std::string_view control, std::string_view name, std::string& value)
{
    bool inParagraph = false;
    bool found = false;
    std::string text;
    size_t at = 0;
    while (at < control.size()) {
        size_t end = control.find('\n', at);
        if (end == std::string_view::npos)
            end = control.size();
        const std::string_view line = control.substr(at, end - at);
        at = end + 1;
        const bool blank = std::all_of(line.begin(), line.end(), IsAsciiSpace);
        if (blank) {
            // Blank lines before the paragraph are skipped; one after it ends it.
            if (inParagraph)
                break;
            continue;
        }
        inParagraph = true;
        if (line[0] == ' ' || line[0] == '\t') {
            if (found)
                text += "\n" + std::string(line);
            continue;
        }
        if (found)
            break;
        const size_t colon = line.find(':');
        if (colon != name.size() || !std::equal(name.begin(), name.end(), line.begin(),
                                                [](char a, char b) { return AsciiLower(a) == AsciiLower(b); }))
            continue;
        text = std::string(line.substr(colon + 1));
        found = true;
    }
    if (!found)
        return false;
    const auto first = std::find_if_not(text.begin(), text.end(), IsAsciiSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), IsAsciiSpace).base();
    value = first < last ? std::string(first, last) : std::string();
    return true;
}

const char* DebPackageReader::Describe(Result result)
{
    switch (result) {
        case Result::Ok:
            return "read";
        case Result::CannotOpen:
            return "the file cannot be opened";
        case Result::NotAPackage:
            return "not a Debian package";
        case Result::UnsupportedFormat:
            return "a package format other than 2.x";
        case Result::UnsupportedCompression:
            return "control data compressed other than with gzip";
        case Result::Damaged:
            return "the package is damaged";
        case Result::NoControlFile:
            return "the package has no control file";
        case Result::TooLarge:
            return "the package's control data is too large";
    }
    return "unknown";
}
