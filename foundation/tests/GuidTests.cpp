#include "foundation/Guid.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> BytesOf(const Guid& guid)
{
    return std::vector<uint8_t>(guid.Bytes(), guid.Bytes() + guid.Size());
}

TEST(Guid, ParsingTable)
{
    const std::string kUpper = "6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF";
    const std::vector<uint8_t> kBytes = {0x6C, 0x85, 0x70, 0x17, 0x8B, 0x69, 0x43, 0xD5,
                                         0xBD, 0x6A, 0xB4, 0xA9, 0xB0, 0xA4, 0xA2, 0xEF};
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
        const char* printed;
    };
    const Case kCases[] = {
        {"6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF", kBytes, "6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF"},
        {"6c857017-8b69-43d5-bd6a-b4a9b0a4a2ef", kBytes, "6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF"},
        {"6C8570178B6943D5BD6AB4A9B0A4A2EF", kBytes, "6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF"},
        {"6C-857017-8B6943D5BD6A--B4A9B0A4A2EF-", kBytes, "6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF"},
        {"", std::vector<uint8_t>(16, 0), "00000000-0000-0000-0000-000000000000"},
        // Characters that are not hexadecimal count as 0.
        {"GFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
         {0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "0FFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
        // Braces are read as digits, so the identifier inside them is not what comes out.
        {"{6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF}",
         {0x06, 0xC8, 0x57, 0x01, 0x78, 0xB6, 0x94, 0x3D, 0x5B, 0xD6, 0xAB, 0x4A, 0x9B, 0x0A, 0x4A, 0x2E, 0xF0},
         "06C85701-78B6-943D-5BD6-AB4A9B0A4A2EF0"},
        // 31 digits: the last unpaired digit is dropped.
        {"6C857017-8B69-43D5-BD6A-B4A9B0A4A2E",
         {0x6C, 0x85, 0x70, 0x17, 0x8B, 0x69, 0x43, 0xD5, 0xBD, 0x6A, 0xB4, 0xA9, 0xB0, 0xA4, 0xA2},
         "6C857017-8B69-43D5-BD6A-B4A9B0A4A2"},
        {"-", {}, ""},
        // The usual length and dashes, with one more dash in place of a digit: read as any text.
        {"6C85701--8B69-43D5-BD6A-B4A9B0A4A2EF",
         {0x6C, 0x85, 0x70, 0x18, 0xB6, 0x94, 0x3D, 0x5B, 0xD6, 0xAB, 0x4A, 0x9B, 0x0A, 0x4A, 0x2E},
         "6C857018-B694-3D5B-D6AB-4A9B0A4A2E"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const Guid guid(c.text);
        EXPECT_EQ(BytesOf(guid), c.bytes);
        EXPECT_EQ(guid.ToString(), c.printed);
        std::ostringstream stream;
        WriteGuid(stream, guid);
        EXPECT_EQ(stream.str(), c.printed);
        // The printed text reads back as the same value, whatever its length.
        if (*c.printed != '\0') {
            EXPECT_EQ(Guid(guid.ToString()), guid);
        }
    }
    EXPECT_EQ(Guid(kUpper), Guid("6c857017-8b69-43d5-bd6a-b4a9b0a4a2ef"));
}

TEST(Guid, NullAndComparison)
{
    EXPECT_TRUE(Guid().IsNull());
    EXPECT_TRUE(Guid("").IsNull());
    EXPECT_TRUE(Guid("-").IsNull());  // no bytes at all
    EXPECT_TRUE(Guid("00000000-0000-0000-0000-000000000000").IsNull());
    EXPECT_FALSE(Guid("00000000-0000-0000-0000-000000000001").IsNull());
    EXPECT_EQ(Guid(), Guid(""));
    EXPECT_NE(Guid(), Guid("-"));  // equal bytes are not enough: the lengths differ

    const Guid full("6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF");
    const Guid short15("6C857017-8B69-43D5-BD6A-B4A9B0A4A2E");
    const Guid short15Bigger("6C857017-8B69-43D5-BD6A-B4A9B0A4A3");
    EXPECT_NE(full, short15);
    EXPECT_TRUE(short15 < full);  // a prefix sorts first
    EXPECT_FALSE(full < short15);
    EXPECT_TRUE(full < short15Bigger);  // bytes decide before length
    EXPECT_FALSE(full < full);

    // Bytes compare as unsigned values, so 0x80 sorts after 0x7F, in every byte: the first
    // difference decides, wherever it lies.
    struct Case {
        const char* lower;
        const char* higher;
    };
    const Case cases[] = {
        {"7F000000-0000-0000-0000-000000000000", "80000000-0000-0000-0000-000000000000"},
        {"00000000-0000-007F-0000-000000000000", "00000000-0000-0080-0000-000000000000"},
        {"00000000-0000-0000-7F00-000000000000", "00000000-0000-0000-8000-000000000000"},
        {"00000000-0000-0000-0000-00000000007F", "00000000-0000-0000-0000-000000000080"},
        {"12345678-9ABC-DEF0-FFFF-FFFFFFFFFFFF", "12345678-9ABC-DEF1-0000-000000000000"},
        {"FFFFFFFF-FFFF-FFFF-0000-0000000000FE", "FFFFFFFF-FFFF-FFFF-0000-0000000000FF"},
        {"01FFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "02000000-0000-0000-0000-000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lower) + " < " + c.higher);
        const Guid lower(c.lower);
        const Guid higher(c.higher);
        EXPECT_TRUE(lower < higher);
        EXPECT_FALSE(higher < lower);
        EXPECT_FALSE(lower == higher);
        EXPECT_TRUE(lower != higher);
        std::string lowerCase = c.lower;
        std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(), [](char ch) { return std::tolower(ch); });
        EXPECT_TRUE(lower == Guid(lowerCase));
        EXPECT_FALSE(lower < Guid(c.lower));
        EXPECT_EQ(std::memcmp(lower.Bytes(), higher.Bytes(), 16) < 0, true);
    }
}

TEST(Guid, ValueOrderIsTextOrder)
{
    std::vector<Guid> guids;
    for (int i = 0; i < 2000; ++i)
        guids.push_back(Guid::NewGuid());
    std::vector<Guid> byValue = guids;
    std::sort(byValue.begin(), byValue.end());
    std::vector<Guid> byText = guids;
    std::sort(byText.begin(), byText.end(), [](const Guid& a, const Guid& b) { return a.ToString() < b.ToString(); });
    EXPECT_TRUE(byValue == byText);
}

TEST(Guid, NewGuidsAreVersion4AndDistinct)
{
    std::set<Guid> seen;
    std::string texts;
    for (int i = 0; i < 5000; ++i) {
        const Guid guid = Guid::NewGuid();
        EXPECT_EQ(guid.Size(), 16u);
        EXPECT_FALSE(guid.IsNull());
        EXPECT_TRUE(seen.insert(guid).second);
        if (i < 200)
            texts += guid.ToString() + "\n";
    }
    EXPECT_EQ(Guid::NewGuidString().size(), 36u);

    // Python's uuid module reads the text the way every other tool does: version 4, RFC variant,
    // and its own upper-case rendering equals ours.
    char path[] = "/tmp/orvel-guids-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = ::fdopen(fd, "w");
    ASSERT_NE(file, nullptr);
    std::fwrite(texts.data(), 1, texts.size(), file);
    std::fclose(file);
    const std::string command = std::string(
                                    "/usr/bin/python3 -c \"import sys, uuid\n"
                                    "bad = [l for l in open(sys.argv[1]).read().split() if not (\n"
                                    "  uuid.UUID(l).version == 4 and uuid.UUID(l).variant == uuid.RFC_4122\n"
                                    "  and str(uuid.UUID(l)).upper() == l)]\n"
                                    "print(len(bad))\" ") +
                                path;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[64] = {};
    const size_t got = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    EXPECT_EQ(::pclose(pipe), 0);
    ::unlink(path);
    EXPECT_EQ(std::string(buffer, got), "0\n");
}

TEST(Guid, WriteToUsesTheCallersBuffer)
{
    const Guid guid("6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF");
    char buffer[Guid::kTextLength + 1];
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    EXPECT_EQ(guid.WriteTo(buffer, 10), 36u);  // too small: nothing written
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(guid.WriteTo(buffer, sizeof buffer), 36u);
    EXPECT_EQ(std::string(buffer, 36), "6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF");
    EXPECT_EQ(buffer[36], 'x');  // no terminator written
}

// Every byte value at every place is written as its two upper-case digits (printf's "%02X"),
// with the dashes after bytes 4, 6, 8 and 10.
TEST(Guid, EveryByteAtEveryPlaceIsWrittenAsPrintfWritesIt)
{
    for (int start = 0; start < 256; ++start) {
        std::string expected;
        for (int place = 0; place < 16; ++place) {
            if (place == 4 || place == 6 || place == 8 || place == 10)
                expected += '-';
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02X", (start + place * 17) % 256);
            expected += pair;
        }
        SCOPED_TRACE(expected);
        const Guid guid(expected);
        EXPECT_EQ(guid.ToString(), expected);
        char buffer[Guid::kTextLength];
        ASSERT_EQ(guid.WriteTo(buffer, sizeof buffer), Guid::kTextLength);
        EXPECT_EQ(std::string_view(buffer, sizeof buffer), expected);
    }
}

TEST(Guid, StreamKeepsHexSettings)
{
    std::ostringstream stream;
    WriteGuid(stream, Guid("0A0B0C0D-0000-0000-0000-0000000000FF"));
    stream << ' ' << std::setw(4) << 255;
    EXPECT_EQ(stream.str(), "0A0B0C0D-0000-0000-0000-0000000000FF 00FF");
}

// The documented reading, written plainly: dashes skipped, pairs of digits in order, any
// other character a digit of value 0, a last unpaired digit dropped.
std::vector<uint8_t> ReadPlainly(const std::string& text)
{
    std::vector<int> digits;
    for (char c : text) {
        if (c == '-')
            continue;
        const char piece[2] = {c, '\0'};
        digits.push_back(
            std::isxdigit(static_cast<unsigned char>(c)) ? static_cast<int>(std::strtol(piece, nullptr, 16)) : 0);
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(digits[i] * 16 + digits[i + 1]));
    return bytes;
}

TEST(Guid, TextsOfTheUsualShapeReadAsTheDocumentedReading)
{
    // 36 characters with the four dashes in place, the rest drawn from digits of both cases,
    // other printable and high bytes, and sometimes a dash more; every byte value in turn at
    // every place once as well.
    const std::string kAlphabet = std::string("0123456789abcdefABCDEF-gGzZ {}\x7f\x80\xff") + '\0';
    std::mt19937 random(36);
    std::vector<std::string> texts;
    for (int round = 0; round < 4000; ++round) {
        std::string text(36, '0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = kAlphabet[random() % kAlphabet.size()];
        for (size_t dash : {8, 13, 18, 23})
            text[dash] = '-';
        // Most texts hold no dash more, so the usual reading is reached often.
        if (round % 4 != 0) {
            for (char& c : text) {
                if (c == '-')
                    c = 'b';
            }
            for (size_t dash : {8, 13, 18, 23})
                text[dash] = '-';
        }
        texts.push_back(text);
    }
    for (int value = 0; value < 256; ++value) {
        std::string text = "00000000-0000-0000-0000-000000000000";
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '-')
                text[i] = static_cast<char>((value + static_cast<int>(i)) % 256);
        }
        texts.push_back(text);
    }
    int wellFormed = 0;
    for (const std::string& text : texts) {
        const std::vector<uint8_t> expected = ReadPlainly(text);
        wellFormed += expected.size() == 16;
        ASSERT_EQ(BytesOf(Guid(text)), expected) << std::quoted(text);
    }
    EXPECT_GT(wellFormed, 3000);
    EXPECT_LT(wellFormed, static_cast<int>(texts.size()));
}

TEST(Guid, LongMalformedTextKeepsEveryPair)
{
    // More than 16 pairs spill past the inline bytes; copies stay independent.
    const std::string text(100, 'A');
    Guid guid(text);
    EXPECT_EQ(guid.Size(), 50u);
    Guid copy = guid;
    guid = Guid();
    EXPECT_EQ(copy.Size(), 50u);
    EXPECT_EQ(copy.Bytes()[49], 0xAA);
    EXPECT_EQ(Guid(copy.ToString()), copy);
    EXPECT_TRUE(guid.IsNull());
}

TEST(Guid, LongValuesAssignAndMoveWithoutSharingBytes)
{
    // Assignment between spilled and inline values in every direction, and moves: each value
    // keeps bytes of its own (a shared block would be freed twice or change under a copy).
    const std::string usual = "01234567-89AB-CDEF-0123-456789ABCDEF";
    Guid a(std::string(100, 'A'));
    const Guid b(std::string(80, 'B'));
    Guid c(usual);
    a = b;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Size(), 40u);
    EXPECT_NE(a.Bytes(), b.Bytes());
    c = a;
    a = Guid(usual);
    EXPECT_EQ(a.ToString(), usual);
    EXPECT_EQ(c, b);
    Guid& same = c;
    c = same;
    EXPECT_EQ(c, b);
    Guid moved(std::move(c));
    EXPECT_EQ(moved, b);
    EXPECT_TRUE(c.IsNull());
    Guid target(usual);
    target = std::move(moved);
    EXPECT_EQ(target, b);
    EXPECT_EQ(target.Bytes()[39], 0xBB);
    EXPECT_TRUE(moved.IsNull());
    EXPECT_EQ(b.Bytes()[0], 0xBB);
}

TEST(Guid, Lists)
{
    const Guid a("11111111-2222-3333-4444-555555555555");
    const Guid b("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<Guid> guids;
    };
    const Case kCases[] = {
        {"11111111-2222-3333-4444-555555555555,aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee,", ",", {a, b}},
        {",11111111-2222-3333-4444-555555555555;;AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", ",;", {a, b}},
        {"", ",", {}},
        {",,", ",", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(ParseGuidList(c.text, c.delimiters) == c.guids);
    }
    EXPECT_EQ(JoinGuidList({a}), "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(JoinGuidList({a, b}), "11111111-2222-3333-4444-555555555555,AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
    EXPECT_EQ(JoinGuidList({}), "");
    EXPECT_TRUE(ParseGuidList(JoinGuidList({b, a, b}), ",") == (std::vector<Guid>{b, a, b}));

    // Lower-case ids from a stored file find the same map entries.
    std::map<Guid, int> byId{{a, 1}, {b, 2}};
    EXPECT_EQ(byId.at(Guid("AAAAAAAA-bbbb-CCCC-dddd-EEEEEEEEEEEE")), 2);
}

}  // namespace
