/*
 * Checks the text differ and the change markup built on it. A thousand seeded pairs of texts go
 * through DiffMain and CleanupSemantic and are compared with what a Node script returns for the
 * same pairs, passed to it in a temporary file. The markup tests compare fixed outputs, and also
 * undo the markup with Unmark to get both texts back. The deadline test replaces the clock with a
 * lambda, so it depends on how often the clock is read and not on real time. The comparison needs
 * node on the path.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "sync/DiffMatchPatch.h"

namespace {

using Operation = DiffMatchPatch::Operation;
using Diffs = DiffMatchPatch::Diffs;

const char* const kInsertOpen = "[orvel-insert]";
const char* const kInsertClose = "[/orvel-insert]";
const char* const kDeleteOpen = "[orvel-delete]";
const char* const kDeleteClose = "[/orvel-delete]";

// Equal pieces belong to both texts, so keeping Delete gives the old text and keeping Insert the
// new one: from equal "abc", delete "X", insert "Y", equal "def" they are "abcXdef" and "abcYdef".
std::string Side(const Diffs& diffs, Operation keep)
{
    std::string text;
    for (const auto& diff : diffs) {
        if (diff.operation == Operation::Equal || diff.operation == keep) {
            text += diff.text;
        }
    }
    return text;
}

// The text with one kind of marked passage left out and every marker removed.
std::string Unmark(std::string text, const std::string& dropOpen, const std::string& dropClose,
                   const std::string& keepOpen, const std::string& keepClose)
{
    // Both loops search again from the same place after erasing, as the rest of the text has moved
    // up to it. Each dropOpen needs its dropClose later in the text. Dropping insertions turns
    // "[orvel-delete]cat[/orvel-delete][orvel-insert]dog[/orvel-insert]" into "cat".
    for (size_t at = text.find(dropOpen); at != std::string::npos; at = text.find(dropOpen, at)) {
        const size_t end = text.find(dropClose, at);
        text.erase(at, end + dropClose.size() - at);
    }
    for (const std::string& marker : {keepOpen, keepClose}) {
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
            text.erase(at, marker.size());
        }
    }
    return text;
}

// Checks how bytes are grouped, not which code points they give: a lead byte must have its full
// number of continuation bytes. A lone C3, which a marker placed inside é would leave, asks for
// two bytes and fails.
bool ValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Every stretch between two markers is whole UTF-8.
bool MarkersSplitNoCharacter(const std::string& marked)
{
    std::string rest = marked;
    for (const char* marker : {kInsertOpen, kInsertClose, kDeleteOpen, kDeleteClose}) {
        for (size_t at = rest.find(marker); at != std::string::npos; at = rest.find(marker, at)) {
            // A line break takes the marker's place because merely removing it would join the
            // halves of a split character again and hide the split. As an ASCII byte it occurs in
            // no multi-byte character, so cutting at it splits none.
            rest.replace(at, std::string(marker).size(), "\n");
        }
    }
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('\n', start);
        end = end == std::string::npos ? rest.size() : end;
        if (!ValidUtf8(rest.substr(start, end - start))) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

TEST(MarkupTextChanges, MarksEachChangedLine)
{
    struct Case {
        const char* oldText;
        const char* newText;
        const char* marked;
    };
    // Each line of a changed passage has its own pair of markers, and a line break that ends the
    // passage is not written: an added "a\nb\n" gives two marked lines with no break after the
    // second, an added "\n" an empty pair.
    const Case cases[] = {
        {"The cat sat.", "The dog sat.", "The [orvel-delete]cat[/orvel-delete][orvel-insert]dog[/orvel-insert] sat."},
        {"x\n", "x\na\nb\n", "x\n[orvel-insert]a[/orvel-insert]\n[orvel-insert]b[/orvel-insert]"},
        {"ab", "a\nb", "a[orvel-insert][/orvel-insert]b"},
        {"Same text\nhere", "Same text\nhere", "Same text\nhere"},
        {"", "one\ntwo", "[orvel-insert]one[/orvel-insert]\n[orvel-insert]two[/orvel-insert]"},
        {"one\ntwo", "", "[orvel-delete]one[/orvel-delete]\n[orvel-delete]two[/orvel-delete]"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldText + std::string(" -> ") + c.newText);
        EXPECT_EQ(MarkupTextChanges(c.oldText, c.newText), c.marked);
    }
}

// Short random texts over a small alphabet, so that they share much; some long enough (and with
// enough lines) for line mode, some unrelated.
std::vector<std::pair<std::string, std::string>> SeededPairs(size_t count)
{
    std::mt19937 random(20261213);
    // The letter a, the space and the line break stand twice among the 11 characters, so about 2
    // in 11 characters end a line.
    const std::string alphabet = "aab c.\n\nxy ";
    const auto text = [&](size_t length) {
        std::string out;
        for (size_t i = 0; i < length; ++i) {
            out += alphabet[random() % alphabet.size()];
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < count; ++i) {
        const bool longer = i % 5 == 0;
        std::string oldText = text(longer ? 120 + random() % 300 : random() % 40);
        std::string newText = oldText;
        // Here the old text can be long and the new one short: index 85 is a multiple of 5 and of
        // 17, so 120 to 419 characters meet at most 39.
        if (i % 17 == 0) {
            newText = text(random() % 40);
        } else {
            const size_t edits = 1 + random() % 4;
            for (size_t e = 0; e < edits; ++e) {
                const size_t at = newText.empty() ? 0 : random() % (newText.size() + 1);
                switch (random() % 3) {
                    case 0:
                        newText.insert(at, text(1 + random() % (longer ? 30 : 6)));
                        break;
                    case 1:
                        newText.erase(at, 1 + random() % 6);
                        break;
                    default:
                        newText.replace(at, 1 + random() % 4, text(1 + random() % 4));
                        break;
                }
            }
        }
        pairs.emplace_back(std::move(oldText), std::move(newText));
    }
    return pairs;
}

std::string RunNode(const std::string& script, const std::string& argument)
{
    std::string said;
    // Error output is merged in, so a failed start of Node shows in the caller's parse message.
    // Both texts go between single quotes as they are and must contain none.
    const std::string command = "node '" + script + "' '" + argument + "' 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            said.append(buffer, count);
        }
        pclose(pipe);
    }
    return said;
}

// The published implementation, run by Node, gives the same diffs; every diff stands for both
// texts.
TEST(DiffMatchPatch, SameDiffsAsThePublishedImplementation)
{
    const std::vector<std::pair<std::string, std::string>> pairs = SeededPairs(1000);
    Json::Value input(Json::arrayValue);
    for (const auto& [oldText, newText] : pairs) {
        Json::Value pair(Json::arrayValue);
        pair.append(oldText);
        pair.append(newText);
        input.append(pair);
    }
    char path[] = "/tmp/orvel_dmp_pairsXXXXXX";
    const int handle = mkstemp(path);
    ASSERT_GE(handle, 0);
    const std::string text = Json::writeString(Json::StreamWriterBuilder(), input);
    ASSERT_EQ(write(handle, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(handle);
    const std::string said = RunNode(std::string(ORVEL_FIXTURES) + "/dmp_oracle.js", path);
    std::remove(path);

    Json::Value expected;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    ASSERT_TRUE(reader->parse(said.data(), said.data() + said.size(), &expected, &errors)) << said.substr(0, 500);
    ASSERT_EQ(expected.size(), pairs.size());

    const DiffMatchPatch& differ = DiffMatchPatch::Shared();
    size_t lineModePairs = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto& [oldText, newText] = pairs[i];
        SCOPED_TRACE(Json::valueToQuotedString(oldText.c_str()) + " -> " + Json::valueToQuotedString(newText.c_str()));
        Diffs diffs = differ.DiffMain(oldText, newText, true);
        EXPECT_EQ(Side(diffs, Operation::Delete), oldText);
        EXPECT_EQ(Side(diffs, Operation::Insert), newText);
        differ.CleanupSemantic(diffs);
        EXPECT_EQ(Side(diffs, Operation::Delete), oldText);
        EXPECT_EQ(Side(diffs, Operation::Insert), newText);
        Diffs published;
        for (const Json::Value& entry : expected[static_cast<Json::ArrayIndex>(i)]) {
            // The script's operation numbers must equal the values of Operation, as they are cast
            // without translation.
            published.push_back({static_cast<Operation>(entry[0].asInt()), entry[1].asString()});
        }
        EXPECT_EQ(diffs, published);
        lineModePairs += oldText.size() > 100 && newText.size() > 100 ? 1 : 0;
    }
    // Of 1000 pairs, 200 have a long old text, and 12 of those, at multiples of 85, get a short
    // new one. Among the other 188, four erasures of 6 can bring 120 characters down to 96, so the
    // bound leaves room for pairs that miss the count.
    EXPECT_GT(lineModePairs, 100u);
}

// Passages start and end on whole characters, and the marked text still gives both texts.
TEST(MarkupTextChanges, MarkersSplitNoCharacter)
{
    struct Case {
        const char* oldText;
        const char* newText;
    };
    // The changed characters share bytes with those they replace or stand beside. Compared by
    // bytes, the fourth case has the common start C3 A9 C3 and the common end A9, leaving A8 C3 as
    // the insertion, which begins in the middle of one character and ends in the middle of the
    // next.
    const Case cases[] = {
        {"caf\xC3\xA9", "caf\xC3\xA8"},                            // é -> è: the same first byte
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xA8"},  // 日本 -> 日木
        {"a\xE6\x97\xA5z", "a\xE6\x97\xA6z"},
        {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA8\xC3\xA9"},
        {"x\xF0\x9F\x98\x80y", "x\xF0\x9F\x98\x81y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newText);
        const std::string marked = MarkupTextChanges(c.oldText, c.newText);
        EXPECT_TRUE(MarkersSplitNoCharacter(marked)) << marked;
        EXPECT_EQ(Unmark(marked, kInsertOpen, kInsertClose, kDeleteOpen, kDeleteClose), c.oldText);
        EXPECT_EQ(Unmark(marked, kDeleteOpen, kDeleteClose, kInsertOpen, kInsertClose), c.newText);
    }
    EXPECT_EQ(MarkupTextChanges("caf\xC3\xA9", "caf\xC3\xA8"),
              "caf[orvel-delete]\xC3\xA9[/orvel-delete][orvel-insert]\xC3\xA8[/orvel-insert]");

    // Random texts of one-, two-, three- and four-byte characters without line breaks.
    const char* const pieces[] = {"a", " ", "\xC3\xA9", "\xC3\xA8", "\xE6\x97\xA5", "\xE6\x97\xA6", "\xF0\x9F\x98\x80"};
    std::mt19937 random(53);
    const auto text = [&](size_t count) {
        std::vector<std::string> out;
        for (size_t i = 0; i < count; ++i) {
            out.push_back(pieces[random() % std::size(pieces)]);
        }
        return out;
    };
    const auto join = [](const std::vector<std::string>& characters) {
        std::string out;
        for (const std::string& character : characters) {
            out += character;
        }
        return out;
    };
    for (int round = 0; round < 300; ++round) {
        const std::vector<std::string> oldCharacters = text(random() % 30);
        std::vector<std::string> newCharacters = round % 3 == 0 ? text(random() % 30) : oldCharacters;
        // An empty text is left alone, since the remainder by its size would divide by zero. The
        // edits work on whole characters, so both texts stay valid UTF-8.
        if (round % 3 != 0 && !newCharacters.empty()) {
            const std::vector<std::string> added = text(1 + random() % 3);
            newCharacters.insert(newCharacters.begin() + static_cast<ptrdiff_t>(random() % newCharacters.size()),
                                 added.begin(), added.end());
            newCharacters.erase(newCharacters.begin() + static_cast<ptrdiff_t>(random() % newCharacters.size()));
        }
        const std::string oldText = join(oldCharacters);
        const std::string newText = join(newCharacters);
        SCOPED_TRACE(oldText + " -> " + newText);
        const std::string marked = MarkupTextChanges(oldText, newText);
        ASSERT_TRUE(MarkersSplitNoCharacter(marked)) << marked;
        ASSERT_EQ(Unmark(marked, kInsertOpen, kInsertClose, kDeleteOpen, kDeleteClose), oldText);
        ASSERT_EQ(Unmark(marked, kDeleteOpen, kDeleteClose, kInsertOpen, kInsertClose), newText);
    }
}

// Past the deadline the bisection gives up: two unrelated texts become one deletion and one
// insertion. The clock jumps past the deadline after the diff has read its start.
TEST(DiffMatchPatch, WholeReplacementAtTheDeadline)
{
    std::mt19937 random(7);
    const auto text = [&](char first) {
        std::string out(1, first);
        // Makes 20 KiB: the first character, 20478 letters and the first character again. The
        // different ends leave the two texts no common start or end to trim, and there is no line
        // break to divide them at.
        for (int i = 1; i < 20 * 1024 - 1; ++i) {
            out += static_cast<char>('a' + random() % 26);
        }
        return out + first;
    };
    const std::string oldText = text('<');
    const std::string newText = text('>');
    int reads = 0;
    // The first read of each call starts it; every later one is past its deadline.
    const DiffMatchPatch late([&reads] { return reads++ == 0 ? int64_t{0} : int64_t{1001}; });
    const Diffs diffs = late.DiffMain(oldText, newText, true);
    EXPECT_EQ(diffs, (Diffs{{Operation::Delete, oldText}, {Operation::Insert, newText}}));
    EXPECT_EQ(reads, 2);
    // Without the reset the next diff would read 1001 as its start and 1001 later, so no time
    // would seem to pass and the deadline would not come.
    reads = 0;
    EXPECT_EQ(MarkupTextChanges(oldText, newText, late),
              kDeleteOpen + oldText + kDeleteClose + kInsertOpen + newText + kInsertClose);

    // Up to the deadline it goes on: the same short texts with a clock that stands still.
    const DiffMatchPatch still([] { return int64_t{0}; });
    const Diffs fine = still.DiffMain("abcXdef", "abcYdef", false);
    EXPECT_EQ(
        fine,
        (Diffs{
            {Operation::Equal, "abc"}, {Operation::Delete, "X"}, {Operation::Insert, "Y"}, {Operation::Equal, "def"}}));
}

}  // namespace
