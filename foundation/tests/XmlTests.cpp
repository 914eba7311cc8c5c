/*
 * Checks the XML layer from both ends: trees built in memory must come out as exact markup, and
 * markup from strings, fixture files or special files must give the expected tree or the expected
 * error record. Expectations are mostly tables of cases run in a loop, with a trace naming the
 * failing row. Reader and writer are also played against each other, so that text written and read
 * again has to match. Parsing and file access report through an OVDocumentError passed in by the
 * caller, where code 1 stands for refused content and code 7 for a file that could not be opened
 * or written.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/FLData.h"
#include "foundation/Guid.h"
#include "foundation/TextUtils.h"
#include "foundation/XmlDocument.h"

namespace {

namespace fs = std::filesystem;

// Ends in a slash, so a bare file name can be appended. Appending an empty name gives the folder
// itself, which one of the reading cases relies on.
const std::string kFixtures = std::string(ORVEL_FIXTURES) + "/xml/";
// Matches what the writer puts in front of the root element, line feed included, so it serves both
// as the start of parser input and as part of expected output.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Binary mode keeps line ends untouched, which byte-for-byte comparisons need. A file that cannot
// be opened yields an empty string rather than an error.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives a test its own folder and deletes it with its contents when the test's scope ends, also
// after a failed ASSERT, because that only returns from the test body.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "orvel-xml-XXXXXX").string();
        // The returned pointer leads into the pattern's own buffer; assigning it to the member
        // copies the name before that buffer goes away.
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        // With an error code argument remove_all reports a failed deletion here instead of
        // throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // Joins the names and creates nothing, so the result may also point into subfolders that do
    // not exist.
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    const std::string& Path() const { return path; }

private:
    std::string path;
};

// The EXPECT checks record a failure but do not stop the test, so null can still be returned.
// Callers therefore assert on the pointer themselves before using it.
std::unique_ptr<XmlDocument> ParseOk(const std::string& text)
{
    OVDocumentError error;
    auto document = XmlDocument::Parse(text, error);
    EXPECT_EQ(error.code, 0) << error.message;
    EXPECT_NE(document, nullptr);
    return document;
}

// The dictionary example of the file format, built through the layer.
std::unique_ptr<XmlDocument> BuildDictionaryExample()
{
    auto root = XmlElement::Create("Dictionary");
    // AddChild returns a plain pointer to a node the tree owns. It stays valid when the root is
    // later moved into the document, since only the owning pointer moves and not the node.
    XmlElement* item = root->AddChild("DictionaryItem");
    item->AddChild("key", "Example");
    XmlElement* value = item->AddChild("value", "1");
    value->AddAttribute("type", "number");
    return std::make_unique<XmlDocument>(std::move(root));
}

}  // namespace

// ---- Writing the file format ----

TEST(XmlGolden, DictionaryExampleIsWrittenByteForByteAndSurvivesRoundTrips)
{
    const std::string golden = ReadBytes(kFixtures + "dictionary_example.xml");
    // Without this check a missing fixture would read as an empty string, and the comparisons
    // below would fail with a misleading difference.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(BuildDictionaryExample()->ToString(), golden);

    TempFolder folder;
    const std::string first = folder / "first.xml";
    OVDocumentError error;
    ASSERT_TRUE(BuildDictionaryExample()->WriteFile(first, error)) << error.message;
    EXPECT_EQ(ReadBytes(first), golden);

    // Read what was written, write it again: the same bytes.
    auto reread = XmlDocument::ReadFile(first, error);
    ASSERT_NE(reread, nullptr) << error.message;
    const std::string second = folder / "second.xml";
    ASSERT_TRUE(reread->WriteFile(second, error));
    EXPECT_EQ(ReadBytes(second), golden);

    // And the golden file itself reads into the same tree.
    auto fromFixture = XmlDocument::ReadFile(kFixtures + "dictionary_example.xml", error);
    ASSERT_NE(fromFixture, nullptr);
    EXPECT_EQ(fromFixture->ToString(), golden);
    EXPECT_EQ(
        fromFixture->GetRoot()->FindChild("DictionaryItem")->FindChild("value")->FindAttribute("type")->GetValue(),
        "number");
}

TEST(XmlWriter, LayoutRules)
{
    struct Case {
        const char* what;
        // A captureless lambda converts to this function pointer, so each tree is built only when
        // its row runs.
        std::unique_ptr<XmlElement> (*build)();
        int depth;
        const char* markup;
    };
    const Case cases[] = {
        {"empty element is never self-closing", [] { return XmlElement::Create("a"); }, 0, "<a></a>\n"},
        {"depth indents with tabs", [] { return XmlElement::Create("a", "x"); }, 2, "\t\t<a>x</a>\n"},
        {"negative depth indents nothing", [] { return XmlElement::Create("a"); }, -3, "<a></a>\n"},
        {"text before children, end tag on own line",
         [] {
             auto e = XmlElement::Create("a", "t");
             e->AddChild("b");
             return e;
         },
         0, "<a>t\n\t<b></b>\n</a>\n"},
        {"attributes in order, duplicates kept",
         [] {
             auto e = XmlElement::Create("a");
             e->AddAttribute("id", "1");
             e->AddAttribute("x");
             e->AddAttribute("id", "2");
             return e;
         },
         0, "<a id=\"1\" x=\"\" id=\"2\"></a>\n"},
        {"escaping of text and attributes",
         [] {
             // Quotes are escaped in text as well as in attributes, while the apostrophe stays
             // plain in both. Text that already looks escaped gets no special treatment: "&amp;"
             // is five characters of content and comes out as "&amp;amp;". The tab and the two
             // UTF-8 bytes pass through unchanged.
             auto e = XmlElement::Create("a", "<&>\"' &amp;\t\xC3\xA9");
             e->AddAttribute("v", "\"<'&>");
             return e;
         },
         0, "<a v=\"&quot;&lt;'&amp;&gt;\">&lt;&amp;&gt;&quot;' &amp;amp;\t\xC3\xA9</a>\n"},
        {"raw value verbatim",
         [] {
             // This value is markup already. With the raw flag set it is copied without escaping,
             // so its "&amp;" does not become "&amp;amp;" and its tags stay tags.
             auto e = XmlElement::Create("value", "<Array><ArrayItem type=\"string\">a&amp;b</ArrayItem></Array>");
             e->SetRaw(true);
             return e;
         },
         0, "<value><Array><ArrayItem type=\"string\">a&amp;b</ArrayItem></Array></value>\n"},
        {"nesting indents 0,1,2,1,0",
         [] {
             auto e = XmlElement::Create("r");
             // AddChild returns the new child, so the chained call puts "g" inside "c" and not
             // beside it.
             e->AddChild("c")->AddChild("g", "x");
             return e;
         },
         0, "<r>\n\t<c>\n\t\t<g>x</g>\n\t</c>\n</r>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.build()->ToString(c.depth), c.markup);
    }
    // An attribute is written inline: the depth of 5 adds no tabs and no line feed follows, unlike
    // with an element.
    EXPECT_EQ(XmlAttribute::Create("n", "a\"b")->ToString(5), "n=\"a&quot;b\"");
    XmlDocument empty(XmlElement::Create("Root"));
    EXPECT_EQ(empty.ToString(), kDecl + "<Root></Root>\n");
}

TEST(XmlWriter, TypedConstructorsAndSetters)
{
    // Given in lower case on purpose: the text form expected below is upper case, and reading it
    // back must still compare equal.
    const Guid guid("6c857017-8b69-43d5-bd6a-b4a9b0a4a2ef");
    struct Case {
        std::unique_ptr<XmlElement> element;
        const char* text;
    };
    // Floating-point values are written with six decimals and no exponent, so 1e-7 becomes
    // "0.000000" and 1e20 is spelled out in full. The smallest int64_t is written as a subtraction
    // because 9223372036854775808 does not fit the literal's type. The "literal" row guards
    // overload choice: a character pointer converts to bool more readily than to std::string,
    // which would give "1".
    Case cases[] = {
        {XmlElement::Create("n", 0.1), "0.100000"},
        {XmlElement::Create("n", 1e-7), "0.000000"},
        {XmlElement::Create("n", 1234.5), "1234.500000"},
        {XmlElement::Create("n", -2.5), "-2.500000"},
        {XmlElement::Create("n", 0.25f), "0.250000"},
        {XmlElement::Create("n", 1e20), "100000000000000000000.000000"},
        {XmlElement::Create("n", int32_t{-42}), "-42"},
        {XmlElement::Create("n", int64_t{-9223372036854775807LL - 1}), "-9223372036854775808"},
        {XmlElement::Create("n", true), "1"},
        {XmlElement::Create("n", false), "0"},
        {XmlElement::Create("n", "literal"), "literal"},
        {XmlElement::Create("n", guid), "6C857017-8B69-43D5-BD6A-B4A9B0A4A2EF"},
        {XmlElement::Create("n", FLLibrary::FLData(std::string("a<b"))), "a<b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.element->GetText(), c.text);
        EXPECT_EQ(c.element->GetParent(), nullptr);
    }
    // Six decimals lose small numbers for good: 1e-7 was stored as "0.000000", so zero is what
    // comes back.
    EXPECT_EQ(XmlElement::Create("n", 1e-7)->GetFloat(), 0.0f);
    EXPECT_TRUE(XmlElement::Create("n", true)->GetBool());
    EXPECT_FALSE(XmlElement::Create("n", false)->GetBool());
    EXPECT_EQ(XmlElement::Create("n", guid)->GetGuid(), guid);

    auto attribute = XmlAttribute::Create("a");
    attribute->SetInt(-7);
    EXPECT_EQ(attribute->GetValue(), "-7");
    // 1 << 40 needs more than 32 bits, so a setter that narrowed its argument would not give
    // 1099511627776. Each setter also replaces the previous value rather than adding to it.
    attribute->SetInt64(int64_t{1} << 40);
    EXPECT_EQ(attribute->GetValue(), "1099511627776");
    attribute->SetBool(true);
    EXPECT_EQ(attribute->GetValue(), "1");
}

// Numbers in files must not follow the user's locale: "0.5" stays "0.5" under de_DE.
TEST(XmlWriter, NumbersIgnoreCommaDecimalLocale)
{
    // Passing null only asks for the current locale. The answer is copied because the next
    // setlocale call may overwrite the buffer it points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    // The checks under the foreign locale are EXPECT and not ASSERT, because an early return would
    // skip the restore at the end.
    EXPECT_EQ(XmlElement::Create("n", 0.5)->GetText(), "0.500000");
    EXPECT_EQ(XmlElement::Create("n", 0.5f)->GetText(), "0.500000");
    // Reading is at risk as much as writing: a parser that follows the locale would expect a
    // comma, stop at the point and return 0 for "0.5".
    EXPECT_EQ(XmlElement::Create("n", "0.5")->GetFloat(), 0.5f);
    EXPECT_EQ(XmlElement::Create("n", "0.25 0.5 0.75 1")->GetColor(), Color(0.25f, 0.5f, 0.75f, 1.0f));
    // The locale belongs to the whole process, so leaving it changed would affect tests that run
    // later.
    std::setlocale(LC_ALL, saved.c_str());
}

// ---- Reading ----

TEST(XmlReader, ResultCodesAndMessages)
{
    // The markup is well formed, with 5000 start tags matched by 5000 end tags, so nesting depth
    // is the only thing the reader can object to.
    const std::string nested5000 = [] {
        std::string s = kDecl;
        for (int i = 0; i < 5000; ++i)
            s += "<a>";
        for (int i = 0; i < 5000; ++i)
            s += "</a>";
        return s;
    }();
    struct Case {
        const char* what;
        std::string text;
        int code;
        const char* message;
    };
    // The two messages mark two stages. Text that does not start with the declaration gets the
    // first one, whatever follows. Text that passes that check but gives no complete root element
    // gets the second, as "<?xml <a/>" shows. Strings with a zero byte need an explicit length,
    // since a plain literal would end there: "<a>", the zero byte and "</a>" make 3 + 1 + 4 = 8
    // bytes.
    const Case cases[] = {
        {"empty text", "", 1, "XML Document does not begin with xml declaration"},
        {"shorter than the declaration", "<?xm", 1, "XML Document does not begin with xml declaration"},
        {"byte-order mark first", "\xEF\xBB\xBF" + kDecl + "<a/>", 1,
         "XML Document does not begin with xml declaration"},
        {"blank line first", "\n" + kDecl + "<a/>", 1, "XML Document does not begin with xml declaration"},
        {"no declaration", "<a></a>", 1, "XML Document does not begin with xml declaration"},
        {"zero byte before the declaration", std::string("\0", 1) + kDecl + "<a/>", 1,
         "XML Document does not begin with xml declaration"},
        {"declaration only", kDecl, 1, "XML Document could not be parsed correctly"},
        {"declaration and a comment", kDecl + "<!-- c -->", 1, "XML Document could not be parsed correctly"},
        {"element cut off by a zero byte", kDecl + std::string("<a>\0</a>", 8), 1,
         "XML Document could not be parsed correctly"},
        {"mismatched end tag", kDecl + "<a><b></a>", 1, "XML Document could not be parsed correctly"},
        {"unclosed element", kDecl + "<a>", 1, "XML Document could not be parsed correctly"},
        {"unquoted attribute", kDecl + "<a x=1></a>", 1, "XML Document could not be parsed correctly"},
        {"broken declaration", "<?xml <a/>", 1, "XML Document could not be parsed correctly"},
        {"nested 5000 deep", nested5000, 1, "XML Document could not be parsed correctly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record for each row, so a code or message left by the row before cannot make
        // this one pass.
        OVDocumentError error;
        EXPECT_EQ(XmlDocument::Parse(c.text, error), nullptr);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(XmlReader, FileFixtures)
{
    struct Case {
        const char* file;
        int code;
        std::string message;
    };
    const std::string missing = kFixtures + "no such file.xml";
    // Bad content gives code 1 with a fixed message, while a path that cannot be read as a file
    // gives code 7 with the full path attached. A folder belongs to the second group.
    const Case cases[] = {
        {"bom_before_declaration.xml", 1, "XML Document does not begin with xml declaration"},
        {"blank_line_before_declaration.xml", 1, "XML Document does not begin with xml declaration"},
        {"declaration_only.xml", 1, "XML Document could not be parsed correctly"},
        {"mismatched_end_tag.xml", 1, "XML Document could not be parsed correctly"},
        {"no such file.xml", 7, "Could not open file for reading: " + missing},
        {"", 7, "Could not open file for reading: " + kFixtures},  // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        OVDocumentError error;
        EXPECT_EQ(XmlDocument::ReadFile(kFixtures + c.file, error), nullptr);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }
}

// A file far larger than any XML file of the program is refused before it is read into memory.
TEST(XmlReader, OversizedFileIsRefusedUnread)
{
    TempFolder folder;
    const std::string path = folder / "huge.xml";
    {
        // The temporary stream closes at the end of this statement, so the declaration is on disk
        // before the file is resized. Starting with a valid declaration keeps the
        // missing-declaration message out of play.
        std::ofstream(path) << kDecl;
    }
    fs::resize_file(path, (uintmax_t{1} << 30) + 1);  // sparse: costs no disk space
    OVDocumentError error;
    EXPECT_EQ(XmlDocument::ReadFile(path, error), nullptr);
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.message, "XML Document could not be parsed correctly");
}

TEST(XmlReader, SuccessLeavesTheRecordAlone)
{
    OVDocumentError error;
    // An entry made before the call shows that a successful read neither clears the record nor
    // adds to it, so one record can be passed through several calls.
    error.details.push_back("earlier warning");
    auto document = XmlDocument::ReadFile(kFixtures + "dictionary_example.xml", error);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.message, "");
    EXPECT_EQ(error.details.size(), 1u);
}

TEST(XmlReader, DamagedBytesAreReplacedAndZeroByteEndsTheText)
{
    OVDocumentError error;
    auto stray = XmlDocument::ReadFile(kFixtures + "stray_bytes.xml", error);
    ASSERT_NE(stray, nullptr) << error.message;
    // A damaged byte costs only itself: the letters around it survive and the document is still
    // accepted.
    EXPECT_EQ(stray->GetRoot()->FindChild("Name")->GetText(), "a?b?c");

    auto cut = XmlDocument::ReadFile(kFixtures + "zero_byte_ends_text.xml", error);
    ASSERT_NE(cut, nullptr) << error.message;
    EXPECT_EQ(cut->GetRoot()->FindChild("Name")->GetText(), "kept");

    auto crlf = XmlDocument::ReadFile(kFixtures + "windows_line_ends.xml", error);
    ASSERT_NE(crlf, nullptr) << error.message;
    // Carriage return and line feed together count as one line end and become a single line feed.
    // In an attribute the line break is kept as a line feed too, not turned into a space.
    EXPECT_EQ(crlf->GetRoot()->FindChild("Text")->GetText(), "a\nb\nc");
    EXPECT_EQ(crlf->GetRoot()->FindAttribute("Note")->GetValue(), "line1\nline2");
    EXPECT_EQ(error.code, 0);
}

TEST(XmlReader, ElementText)
{
    struct Case {
        const char* content;
        const char* text;
    };
    // The text of an element is what stands before its first child or comment. White space is kept
    // when it surrounds other characters, so " x " stays whole, but " " alone reads as empty.
    // Known references are decoded outside CDATA sections only.
    const Case cases[] = {
        {"x<b/>y", "x"},       // text after a child is dropped
        {"<!--c-->text", ""},  // only a first text node counts
        {" ", ""},             // white space alone is no text
        {" x ", " x "},
        {"\n\t<b/>\n", ""},
        {"<![CDATA[<hi> & bye]]>", "<hi> & bye"},
        {"&lt;&gt;&amp;&apos;&quot;", "<>&'\""},
        {"&#65;&#x42;", "AB"},
        {"&unknown; & &#65;&x &amp;y", "&unknown; & A&x &y"},  // stray "&" kept as it stands
        {"a\r\n&b\r&c", "a\n&b\n&c"},
        {"<![CDATA[&lt;&x]]>", "&lt;&x"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        auto document = ParseOk(kDecl + "<a>" + c.content + "</a>");
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->GetRoot()->GetText(), c.text);
    }

    // One document mixes what the table tests singly: a comment before the root, both quote
    // styles, a comment as first node, an empty tag, and text after a child.
    auto document = ParseOk(kDecl + "<!-- lead --><r a='&lt;&apos;' b=\"2\"><!--c--><x/><y>1</y>tail<x>2</x></r>");
    ASSERT_NE(document, nullptr);
    XmlElement* root = document->GetRoot();
    EXPECT_EQ(root->GetName(), "r");
    EXPECT_EQ(root->FindAttribute("a")->GetValue(), "<'");
    EXPECT_EQ(root->FindAttribute("b")->GetInt(), 2);
    EXPECT_EQ(root->FindChildren("x").size(), 2u);
    EXPECT_EQ(root->FindChildren("x")[1]->GetText(), "2");
    EXPECT_EQ(root->FindChild("y")->GetParent(), root);
    EXPECT_EQ(root->GetParent(), nullptr);
    // Writing shows what reading did not keep: the comments and "tail" are gone. Form is
    // normalised too, with double quotes around values, "<x/>" written as a start and end tag, and
    // the apostrophe left plain.
    EXPECT_EQ(root->ToString(0), "<r a=\"&lt;'\" b=\"2\">\n\t<x></x>\n\t<y>1</y>\n\t<x>2</x>\n</r>\n");
}

// A stray "&" is kept as it stands wherever it appears, also after text that decoding shortened.
TEST(XmlReader, StrayAmpersandsInAttributesAndAfterMarkup)
{
    // The declaration holds "<![CDATA[" inside a quoted value and the comment holds a lone "&".
    // Neither may confuse the search for stray ampersands: taken for a real section, the first
    // would stop the references after it from being decoded. The ">" inside the quoted attribute
    // must not end the tag either.
    auto document = ParseOk(
        "<?xml version=\"1.0\" x=\"<![CDATA[\"?><!-- & --><r a=\"&#65;&x>\" b='&lt;&'>"
        "<![CDATA[&#65;&y]]><c>&#66;&z</c></r>");
    ASSERT_NE(document, nullptr);
    XmlElement* root = document->GetRoot();
    EXPECT_EQ(root->FindAttribute("a")->GetValue(), "A&x>");
    EXPECT_EQ(root->FindAttribute("b")->GetValue(), "<&");
    EXPECT_EQ(root->GetText(), "&#65;&y");
    EXPECT_EQ(root->FindChild("c")->GetText(), "B&z");
}

TEST(XmlReader, OtherDeclarationsAreAcceptedAsUtf8)
{
    // The declared encoding is ignored. Were it honoured, the two bytes of "é" would be taken for
    // two Latin-1 characters and come back as four bytes.
    auto document = ParseOk("<?xml version=\"1.1\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>");
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetRoot()->GetText(), "\xC3\xA9");
}

// Writer and reader agree on every value, except the documented white-space cases.
TEST(XmlRoundTrip, ValuesSurviveWriteAndRead)
{
    const std::vector<std::string> values = {
        "plain", "<&>\"'",  "&amp;", "a\nb", " lead and trail ", "tab\there", "\xE2\x82\xAC\xF0\x9F\x98\x80",
        "]]>",   "a=\"b\"", "-->",   "0",
    };
    auto root = XmlElement::Create("Root");
    for (const std::string& value : values) {
        // The same value goes in as text and as attribute, because the two are written and read
        // under different rules.
        XmlElement* child = root->AddChild("V", value);
        child->AddAttribute("a", value);
    }
    XmlDocument document(std::move(root));
    const std::string written = document.ToString();
    auto reread = ParseOk(written);
    ASSERT_NE(reread, nullptr);
    const auto children = reread->GetRoot()->FindChildren("V");
    // Must stop the test on a mismatch, since the loop below indexes the children by the number of
    // values.
    ASSERT_EQ(children.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        EXPECT_EQ(children[i]->GetText(), values[i]);
        EXPECT_EQ(children[i]->FindAttribute("a")->GetValue(), values[i]);
    }
    // Writing the reread tree gives the same text again, so repeated load and save does not make a
    // file drift.
    EXPECT_EQ(reread->ToString(), written);

    // An XML reader turns a carriage return into a line feed and drops a text of white space
    // only; both are written as character references, so they read back unchanged.
    auto kept = XmlElement::Create("R");
    kept->AddChild("C", "a\r\nb\rc");
    kept->AddChild("W", " \t ");
    kept->AddChild("N", "\n");
    const std::string keptText = XmlDocument(std::move(kept)).ToString();
    // Only the carriage returns become references here; the line feed after the first one stays as
    // it is, because a reader leaves it alone.
    EXPECT_NE(keptText.find("<C>a&#13;\nb&#13;c</C>"), std::string::npos) << keptText;
    EXPECT_NE(keptText.find("<W>&#32;&#9;&#32;</W>"), std::string::npos) << keptText;
    auto back = ParseOk(keptText);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetRoot()->FindChild("C")->GetText(), "a\r\nb\rc");
    EXPECT_EQ(back->GetRoot()->FindChild("W")->GetText(), " \t ");
    EXPECT_EQ(back->GetRoot()->FindChild("N")->GetText(), "\n");
}

// A zero byte or another control byte written as it is makes a file that no XML reader opens
// again; the writer puts "?" in its place, as the reader does with what it cannot take. xmllint
// is the independent judge of the written file.
TEST(XmlWriter, BytesXmlCannotHoldAreWrittenAsQuestionMarks)
{
    TempFolder folder;
    // Runs through 0 to 0x1F and then jumps to 0x7F; the next step gives 0x80 and ends the loop.
    for (int byte = 0; byte <= 0x7F; byte = byte == 0x1F ? 0x7F : byte + 1) {
        const char c = static_cast<char>(byte);
        // These are the control bytes below 0x20 that XML 1.0 allows. 0x7F is allowed there as
        // well, but the writer is expected to replace it.
        const bool kept = c == '\t' || c == '\n' || c == '\r';
        SCOPED_TRACE(byte);
        const std::string value = std::string("a") + c + "b";
        const std::string expected = kept ? value : "a?b";
        auto root = XmlElement::Create("Root");
        XmlElement* text = root->AddChild("T", value);
        text->AddAttribute("a", value);
        // For tab, line feed and carriage return this is a text of white space alone, which
        // survives only because the writer turns it into references. The count-and-character
        // constructor also copes with the zero byte.
        root->AddChild("Only", std::string(1, c));
        XmlElement* raw = root->AddChild("Raw", "<M>" + value + "</M>");
        // Raw skips escaping but not the replacement of control bytes, so even ready-made markup
        // cannot make the file unreadable.
        raw->SetRaw(true);
        const XmlDocument document(std::move(root));
        const std::string path = folder / "control.xml";
        OVDocumentError error;
        ASSERT_TRUE(document.WriteFile(path, error)) << error.message;
        // The result is zero only if the shell ran and xmllint accepted the file, so a machine
        // without xmllint fails here as well. The quotes keep the shell from splitting the path.
        EXPECT_EQ(std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()), 0);

        auto reread = XmlDocument::ReadFile(path, error);
        ASSERT_NE(reread, nullptr) << error.message;
        const XmlElement* back = reread->GetRoot();
        EXPECT_EQ(back->FindChild("T")->GetText(), expected);
        // For the bytes that are kept, only the element text is compared here; tab and line feed
        // in attributes are covered by the round-trip test.
        if (!kept) {
            EXPECT_EQ(back->FindChild("T")->FindAttribute("a")->GetValue(), expected);
        }
        EXPECT_EQ(back->FindChild("Only")->GetText(), kept ? std::string(1, c) : "?");
        ASSERT_NE(back->FindChild("Raw")->FindChild("M"), nullptr);
        // Raw markup is copied as it is, so its carriage return is not written as a reference and
        // the reader turns it into a line feed: "a\rb" comes back as "a\nb". In the escaped
        // element above the same byte survives.
        EXPECT_EQ(back->FindChild("Raw")->FindChild("M")->GetText(), kept && c == '\r' ? "a\nb" : expected);
    }
    // Damaged UTF-8 reads back as one "?" per byte; written so, the file stays UTF-8.
    auto root = XmlElement::Create("Root");
    // 0xC3 announces a second byte but "(" cannot be one, so only 0xC3 is replaced and "(" stays.
    // Then 0xFF and the three bytes of the encoded surrogate give one "?" each, four in a row. The
    // cut-off sequence in the attribute gives two.
    root->AddChild("T", "x\xC3(\xFF\xED\xA0\x80y")->AddAttribute("a", "\xF0\x9F");
    const XmlDocument damaged(std::move(root));
    const std::string written = damaged.ToString();
    EXPECT_NE(written.find("<T a=\"??\">x?(????y</T>"), std::string::npos) << written;
    EXPECT_TRUE(IsValidUtf8(written));
}

// ---- Typed getters ----

TEST(XmlGetters, NumbersAndFlags)
{
    struct Case {
        const char* text;
        int32_t asInt;
        int64_t asInt64;
        float asFloat;
        bool asBool;
    };
    // Integers take leading white space, a sign and digits, and ignore the rest; a number out of
    // range gives 0 and is not clamped. The flag is true when the 32-bit integer is not 0, so
    // "2147483648", ".5" and "true" are all false. Floats also accept exponents, hexadecimal and
    // "inf", so "0x1A" is 26 as a float but 0 as an integer.
    const Case cases[] = {
        {" 42abc", 42, 42, 42.0f, true},
        {"abc", 0, 0, 0.0f, false},
        {"", 0, 0, 0.0f, false},
        {"99999999999", 0, 99999999999LL, 99999999999.0f, false},
        {"-2147483648", -2147483647 - 1, -2147483648LL, -2147483648.0f, true},
        {"2147483648", 0, 2147483648LL, 2147483648.0f, false},
        {"99999999999999999999", 0, 0, 1e20f, false},
        {"+7", 7, 7, 7.0f, true},
        {"+-7", 0, 0, 0.0f, false},
        {"\t\n 2", 2, 2, 2.0f, true},
        {"true", 0, 0, 0.0f, false},
        {"yes", 0, 0, 0.0f, false},
        {"1.75", 1, 1, 1.75f, true},
        {".5", 0, 0, 0.5f, false},
        {"-0.5e1x", 0, 0, -5.0f, false},
        {"0x1A", 0, 0, 26.0f, false},
        {"1e39", 1, 1, 0.0f, true},  // out of float range
        {"inf", 0, 0, std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto element = XmlElement::Create("n", std::string(c.text));
        EXPECT_EQ(element->GetInt(), c.asInt);
        EXPECT_EQ(element->GetInt64(), c.asInt64);
        EXPECT_EQ(element->GetFloat(), c.asFloat);
        EXPECT_EQ(element->GetBool(), c.asBool);
        auto attribute = XmlAttribute::Create("a", c.text);
        EXPECT_EQ(attribute->GetInt(), c.asInt);
        EXPECT_EQ(attribute->GetFloat(), c.asFloat);
    }
    // The lowest 64-bit value is still in range, while one past the highest falls back to 0 as in
    // the table.
    EXPECT_EQ(XmlElement::Create("n", "-9223372036854775808")->GetInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(XmlElement::Create("n", "9223372036854775808")->GetInt64(), 0);
    // NaN is not equal to itself, so it cannot be a row in the table above.
    EXPECT_TRUE(std::isnan(XmlElement::Create("n", "nan")->GetFloat()));

    // No conversion takes place here: the leading space and the trailing letter remain, and the
    // type is reported as "string".
    const FLLibrary::FLData data = XmlElement::Create("n", " 7x")->GetData();
    EXPECT_EQ(data.GetValue(), " 7x");
    EXPECT_EQ(data.GetType(), "string");
    EXPECT_TRUE(data.HasValue());
}

TEST(XmlGetters, Colors)
{
    // A default-made colour is also the result for text that cannot be read as one.
    const Color black;
    struct Case {
        const char* text;
        Color color;
    };
    // A colour needs exactly four numbers separated by spaces, and runs of spaces are fine. It is
    // all or nothing: in "0.1 0.2 x 0.4" the two good numbers before the bad one are dropped as
    // well.
    const Case cases[] = {
        {"0.1 0.2 0.3 0.4", Color(0.1f, 0.2f, 0.3f, 0.4f)},
        {"  0.1   0.2  0.3 0.4  ", Color(0.1f, 0.2f, 0.3f, 0.4f)},
        {"2 -1 0.5 9", Color(2.0f, -1.0f, 0.5f, 9.0f)},  // not clamped
        {"0.1 0.2 0.3", black},
        {"0.1 0.2 0.3 0.4 0.5", black},
        {"0.1\t0.2\t0.3\t0.4", black},
        {"0.1 0.2 x 0.4", black},
        {"", black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XmlElement::Create("c", std::string(c.text))->GetColor(), c.color);
        EXPECT_EQ(XmlAttribute::Create("c", c.text)->GetColor(), c.color);
    }
}

// ---- Tree operations ----

TEST(XmlTree, InsertChildIndices)
{
    struct Case {
        int index;
        const char* order;
    };
    // With two children present, index 2 is the end. Anything beyond it, or a negative index, also
    // appends instead of failing.
    const Case cases[] = {{0, "NAB"}, {1, "ANB"}, {2, "ABN"}, {7, "ABN"}, {-1, "ABN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        auto root = XmlElement::Create("r");
        root->AddChild("A");
        root->AddChild("B");
        // Ownership moves into the tree and a plain pointer to the same node comes back, with its
        // parent already set.
        XmlElement* inserted = root->InsertChild(XmlElement::Create("N"), c.index);
        EXPECT_EQ(inserted->GetParent(), root.get());
        std::string expected = "<r>\n";
        // Turns each letter of the order into one line, so "ANB" expects the elements A, N and B,
        // each indented by one tab.
        for (const char* p = c.order; *p; ++p)
            expected += std::string("\t<") + *p + "></" + *p + ">\n";
        EXPECT_EQ(root->ToString(0), expected + "</r>\n");
    }
}

TEST(XmlTree, OwnershipAndLookups)
{
    auto root = XmlElement::Create("r");
    XmlElement* a = root->AddChild("a", "1");
    XmlElement* b = root->AddChild(XmlElement::Create("b"));
    root->AddChild("a", "2");
    EXPECT_EQ(root->FindChild("a"), a);
    EXPECT_EQ(root->FindChild("A"), nullptr);  // case-sensitive
    EXPECT_EQ(root->FindChildren("a").size(), 2u);
    EXPECT_TRUE(root->FindChildren("zz").empty());
    EXPECT_EQ(root->GetOrAddChild("b"), b);
    XmlElement* c = root->GetOrAddChild("c");
    EXPECT_EQ(c->GetParent(), root.get());
    EXPECT_EQ(c->GetText(), "");

    // Removal hands ownership back and leaves the node at its address, so the plain pointer "a"
    // can still be used for as long as "detached" lives.
    std::unique_ptr<XmlElement> detached = root->RemoveChild(a);
    ASSERT_EQ(detached.get(), a);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(root->FindChild("a")->GetText(), "2");
    // The node is alive but has left this parent, so the call returns null and changes nothing.
    EXPECT_EQ(root->RemoveChild(a), nullptr);  // no longer a child
    auto stranger = XmlElement::Create("s");
    EXPECT_EQ(root->RemoveChild(stranger.get()), nullptr);

    // Names may repeat. Lookups return the first match, and GetOrAddAttribute adds an attribute
    // only when there is no match.
    XmlAttribute* first = root->AddAttribute("id", "1");
    root->AddAttribute("id", "2");
    EXPECT_EQ(root->FindAttribute("id"), first);
    EXPECT_EQ(first->GetParent(), root.get());
    EXPECT_EQ(root->GetOrAddAttribute("id"), first);
    EXPECT_EQ(root->GetOrAddAttribute("new")->GetValue(), "");
    root->RemoveAllAttributes();
    EXPECT_EQ(root->FindAttribute("id"), nullptr);

    std::vector<std::unique_ptr<XmlElement>> replacement;
    replacement.push_back(XmlElement::Create("x"));
    replacement.push_back(XmlElement::Create("y"));
    // Taken before the move, because the vector is given away on the next line; the node itself
    // stays where it is.
    XmlElement* x = replacement[0].get();
    root->SetChildren(std::move(replacement));
    EXPECT_EQ(x->GetParent(), root.get());
    EXPECT_EQ(root->ToString(0), "<r>\n\t<x></x>\n\t<y></y>\n</r>\n");
    root->RemoveAllChildren();
    EXPECT_EQ(root->ToString(0), "<r></r>\n");

    // Going through a const reference selects the const lookups, which must report a missing name
    // in the same way.
    const XmlElement& constRoot = *detached;
    EXPECT_EQ(constRoot.FindChild("none"), nullptr);
    EXPECT_TRUE(constRoot.FindChildren("none").empty());
    EXPECT_EQ(constRoot.FindAttribute("none"), nullptr);
}

// Trees built in memory can be far deeper than any file; writing and destroying them must not
// recurse.
TEST(XmlTree, DeepTreesNeedNoRecursion)
{
    {
        // Destroying a chain of owning pointers in the usual way uses stack for each level, and
        // 300000 levels would overflow it.
        auto root = XmlElement::Create("d");
        XmlElement* tip = root.get();
        for (int i = 0; i < 300000; ++i)
            tip = tip->AddChild("d");
    }  // destroyed here

    auto root = XmlElement::Create("d");
    XmlElement* tip = root.get();
    // Much smaller than the tree above because indentation makes the markup grow with the square
    // of the depth; 3000 levels already give about nine million bytes.
    const int depth = 3000;
    for (int i = 0; i < depth; ++i)
        tip = tip->AddChild("d");
    const std::string markup = root->ToString(0);
    // An element at level i with a child inside takes 9 characters plus 2i tabs, for its two
    // lines. The innermost one takes 8 plus "depth" tabs on a single line. Summed up this is 8 *
    // (depth + 1) + depth * (depth + 1); for a depth of 1 that is 16 + 2 = 18.
    EXPECT_EQ(markup.size(), static_cast<size_t>(depth + 1) * 8 + static_cast<size_t>(depth) * (depth + 1));
    // The reader refuses such a document with its own code rather than overflowing.
    OVDocumentError error;
    EXPECT_EQ(XmlDocument::Parse(kDecl + markup, error), nullptr);
    EXPECT_EQ(error.code, 1);
}

// Nodes of a parsed tree share storage blocks; a node taken out of the tree must stay usable
// after the document is gone, wherever it is moved, and be freed once (the address sanitizer
// watches each of these).
TEST(XmlTree, ParsedNodesOutliveTheirDocument)
{
    std::string text = kDecl + "<r>";
    for (int i = 0; i < 3000; ++i)
        text += "<item n=\"" + std::to_string(i) + "\">text of item " + std::to_string(i) + "</item>";
    text += "</r>";
    auto document = ParseOk(text);
    ASSERT_NE(document, nullptr);
    XmlElement* root = document->GetRoot();
    // The list is collected before anything is removed, so its indices keep meaning the original
    // positions while nodes leave the tree.
    const auto items = root->FindChildren("item");
    ASSERT_EQ(items.size(), 3000u);

    std::unique_ptr<XmlElement> early = root->RemoveChild(items[1]);
    std::unique_ptr<XmlElement> late = root->RemoveChild(items[2999]);
    root->RemoveChild(items[500]).reset();  // freed while its neighbours live on
    auto adopted = XmlElement::Create("adopter");
    // The node changes from a parsed parent to one created on its own, so it has to carry along
    // whatever keeps its storage alive.
    adopted->AddChild(root->RemoveChild(items[2000]));
    // From here on "root" and the entries of "items" that stayed in the tree must not be used.
    // Only the nodes taken out before are still alive.
    document.reset();

    EXPECT_EQ(early->GetText(), "text of item 1");
    EXPECT_EQ(early->FindAttribute("n")->GetInt(), 1);
    EXPECT_EQ(early->GetParent(), nullptr);
    // A longer text, a new child and a new attribute show that a node from a parsed tree can still
    // be changed and can grow without its document.
    early->SetText(std::string(100, 'x'));
    early->AddChild("grown")->AddAttribute("a", "b");
    EXPECT_EQ(early->ToString(0), "<item n=\"1\">" + std::string(100, 'x') + "\n\t<grown a=\"b\"></grown>\n</item>\n");
    EXPECT_EQ(late->FindAttribute("n")->GetValue(), "2999");
    EXPECT_EQ(adopted->FindChild("item")->GetText(), "text of item 2000");
    // Freeing one survivor must not disturb another that came from the same document.
    late.reset();
    EXPECT_EQ(adopted->ToString(0), "<adopter>\n\t<item n=\"2000\">text of item 2000</item>\n</adopter>\n");
}

// The reader skips its repair copy when the text is already clean; any byte the repair would
// change must still be found, wherever it falls relative to the eight-byte steps of that check.
TEST(XmlReader, CleanTextCheckFindsEveryByteTheRepairChanges)
{
    // Covers control bytes, lone continuation bytes, overlong forms, sequences cut short, an
    // encoded surrogate and values beyond U+10FFFF. The valid ones near the end sit on the
    // borders, such as ED 9F BF, the last code point before the surrogates, and F4 8F BF BF, the
    // highest of all. They must not be mistaken for damage.
    const std::vector<std::string> payloads = {
        "plain ascii",
        "\x01",
        "\x1F",
        "\x7F",
        "\x80",
        "\xBF",
        "\xC0\x80",
        "\xC1\xBF",
        "\xC3",
        "\xC3\x28",
        "\xE0\x80\x80",
        "\xE0\xA0",
        "\xED\xA0\x80",
        "\xEF\xBF",
        "\xF0\x80\x80\x80",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xF0\x9F\x98",
        "\xFF",
        "\xFE",
        "\xC3\xA9",
        "\xE2\x82\xAC",
        "\xED\x9F\xBF",
        "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF",
        "tab\tcr\rlf\n",
    };
    for (const std::string& payload : payloads) {
        // Nine paddings shift the payload by 0 to 8 bytes, so its first byte falls on each
        // position within an eight-byte step, whatever the length of the text in front.
        for (size_t pad = 0; pad < 9; ++pad) {
            const std::string text = kDecl + "<a>" + std::string(pad, 'p') + payload + "q</a>";
            SCOPED_TRACE(testing::PrintToString(text));
            OVDocumentError direct, repaired;
            auto fromText = XmlDocument::Parse(text, direct);
            // Serves as the reference: the text is repaired openly first, so the reader's own
            // check has nothing left to find. A damaged byte missed on the direct path would show
            // as a difference.
            auto fromRepaired = XmlDocument::Parse(SanitizeUtf8(text), repaired);
            ASSERT_NE(fromText, nullptr) << direct.message;
            ASSERT_NE(fromRepaired, nullptr);
            EXPECT_EQ(fromText->GetRoot()->GetText(), fromRepaired->GetRoot()->GetText());
            EXPECT_TRUE(IsValidUtf8(fromText->GetRoot()->GetText()));
        }
    }
    // Damaged bytes at the very end, after the last eight-byte step: read as "?" after the root,
    // which the parser refuses like any text there.
    for (const char* tail : {"\xFF", "\xC3", "\xF0\x9F"}) {
        SCOPED_TRACE(testing::PrintToString(tail));
        OVDocumentError direct, repaired;
        const std::string text = kDecl + "<a>x</a>" + tail;
        EXPECT_EQ(XmlDocument::Parse(text, direct), nullptr);
        EXPECT_EQ(XmlDocument::Parse(SanitizeUtf8(text), repaired), nullptr);
        // Both paths have to fail in the same way, so the repair cannot be told apart by its error
        // either.
        EXPECT_EQ(direct.code, repaired.code);
        EXPECT_EQ(direct.message, repaired.message);
    }
}

// ---- Writing files ----

TEST(XmlWriteFile, MissingFolderIsReportedWithTheExactPath)
{
    TempFolder folder;
    // Two folder levels are missing, and the writer is expected to report this instead of creating
    // them.
    const std::string path = folder / "missing/sub/out.xml";
    OVDocumentError error;
    EXPECT_FALSE(BuildDictionaryExample()->WriteFile(path, error));
    EXPECT_EQ(error.code, 7);
    EXPECT_EQ(error.message, "Could not open file for writing: " + path);
}

TEST(XmlWriteFile, FailedWriteKeepsTheOldFile)
{
    TempFolder folder;
    const std::string path = folder / "kept.xml";
    OVDocumentError error;
    ASSERT_TRUE(BuildDictionaryExample()->WriteFile(path, error));
    const std::string before = ReadBytes(path);

    // A big document under a small file-size limit: the write itself fails (EFBIG), as on a
    // full disk.
    auto big = XmlElement::Create("Big");
    // Each item takes 47 bytes, so 2000 of them make about 94000 bytes, well over the limit of
    // 4096 set below.
    for (int i = 0; i < 2000; ++i)
        big->AddChild("Item", "some text to make the file large");
    XmlDocument bigDocument(std::move(big));

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write call returns EFBIG, which the writer can handle.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Starts as a copy so that only the soft limit changes. With the hard limit untouched, the
    // process may raise the soft limit again afterwards.
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    OVDocumentError failure;
    // The result is only stored here and checked after the limit and the handler are restored. The
    // limit applies to the whole process, so the test's own output could hit it too, and an early
    // return would leave it in force.
    const bool written = bigDocument.WriteFile(path, failure);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(failure.code, 7);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message and leaves open what follows the path.
    EXPECT_EQ(failure.message.rfind("Could not write file: " + path, 0), 0u) << failure.message;
    EXPECT_EQ(ReadBytes(path), before);
    // No temporary file is left behind.
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        (void)entry;
        ++entries;
    }
    // The one entry is the old file itself.
    EXPECT_EQ(entries, 1u);
}

// Character references are decoded after the bytes were checked: what they decode to must be
// repaired the same way, so every text and attribute value is valid UTF-8 without a zero byte.
TEST(XmlReader, DecodedReferencesGiveValidUtf8WithoutZeroBytes)
{
    struct Case {
        const char* label;
        const char* markup;
        const char* value;  // expected text of <a>, or of its attribute "v" when it has one;
                            // null: "x" and "y" around whatever the repair made of the reference
    };
    // Rows with null are references to numbers that are no characters: the surrogates 0xD800 and
    // 56320, which is 0xDC00, and one past the last code point. How many characters replace them
    // is left open. In the CDATA row "&#0;" is ordinary text and must not be decoded or repaired.
    const Case cases[] = {
        {"control character", "<a>x&#1;y</a>", "x?y"},
        {"control character in hex", "<a>x&#x1F;y</a>", "x?y"},
        {"zero byte", "<a>z&#0;w</a>", "z?w"},
        {"zero byte in hex with leading zeros", "<a>z&#x0000;w</a>", "z?w"},
        {"zero byte in an attribute", "<a v=\"z&#0;w\"/>", "z?w"},
        {"surrogate", "<a>x&#xD800;y</a>", nullptr},
        {"low surrogate in an attribute", "<a v=\"x&#56320;y\"/>", nullptr},
        {"beyond the last code point", "<a>x&#x110000;y</a>", nullptr},
        {"tab, line feed, a letter and a euro sign stay", "<a>&#9;&#10;&#65;&#x20AC;</a>", "\t\nA\xE2\x82\xAC"},
        {"references in a CDATA section stay as written", "<a><![CDATA[&#0;]]></a>", "&#0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OVDocumentError error;
        auto document = XmlDocument::Parse(std::string("<?xml version=\"1.0\"?>") + c.markup, error);
        ASSERT_NE(document, nullptr) << error.message;
        const XmlElement* root = document->GetRoot();
        const XmlAttribute* attribute = root->FindAttribute("v");
        const std::string value = attribute != nullptr ? attribute->GetValue() : root->GetText();
        EXPECT_TRUE(IsValidUtf8(value)) << value;
        EXPECT_EQ(value.find('\0'), std::string::npos);
        EXPECT_NO_THROW(Utf8ToWide(value));
        // Reading the bytes as unsigned matters: where char is signed, the bytes of the euro sign
        // would be negative and fail the comparison with 0x20.
        for (unsigned char byte : value)
            EXPECT_TRUE(byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r') << int(byte);
        if (c.value != nullptr) {
            EXPECT_EQ(value, c.value);
        } else {
            // One character at least must stand between "x" and "y", so a reference that simply
            // vanished is a failure. The size check also keeps front and back from being called on
            // an empty string.
            ASSERT_GE(value.size(), 3u);
            EXPECT_EQ(value.front(), 'x');
            EXPECT_EQ(value.back(), 'y');
        }
    }
}

// Runs `read` on a named pipe that nobody writes to. A reader still waiting after five seconds is
// released (a writer opens and closes the pipe), and the wait is reported as false.
bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& read)
{
    // The launch policy forces a separate thread. A deferred task would not start until it is
    // waited for, and wait_for would never report it as ready.
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return true;
    // Without O_NONBLOCK this open would itself wait if no reader held the pipe; with it the call
    // fails at once and the close is skipped. If a reader is stuck, the open lets it proceed and
    // the close gives it the end of the file.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    // The task writes to variables of the caller by reference, so it must have finished before
    // this function returns.
    done.wait();
    return false;
}

// Only regular files are read: a named pipe would block the caller, a character device has no
// end (and no size for a cap checked beforehand).
TEST(XmlReader, OnlyRegularFilesAreRead)
{
    TempFolder folder;
    const std::string fifo = folder / "pipe.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    OVDocumentError pipeError;
    std::unique_ptr<XmlDocument> fromPipe;
    // The document and the error record are filled in by the other thread. They can be read
    // afterwards because the helper returns only once that thread's work is complete.
    EXPECT_TRUE(ReturnsWithoutAWriter(fifo, [&] { fromPipe = XmlDocument::ReadFile(fifo, pipeError); }));
    EXPECT_EQ(fromPipe, nullptr);
    EXPECT_EQ(pipeError.code, 7);
    EXPECT_EQ(pipeError.message, "Could not open file for reading: " + fifo);

    OVDocumentError deviceError;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(XmlDocument::ReadFile("/dev/zero", deviceError), nullptr);
    // The device delivers bytes without end, so a quick answer shows that it was turned away and
    // not read up to some limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(deviceError.code, 7);
    EXPECT_EQ(deviceError.message, "Could not open file for reading: /dev/zero");
}
