/*
 * Checks DictionaryFile, a store of typed values by key, through its XML files, its JSON form, its
 * change listeners and the overloads of Set. A typical test fills a dictionary, saves it into a
 * temporary folder that lives as long as the test's scope, loads the file into a second dictionary
 * and compares the two as text or the files as bytes. Tests of failure first put a known value or
 * a good file in place, so that an unwanted change shows up afterwards. One test changes the
 * file-size limit and a signal handler of the whole process and has to restore both before it
 * checks its results.
 */
#include "foundation/DictionaryFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlElement.h"

namespace {

// A file that cannot be opened reads as an empty string, with no error, so a caller that compares
// two reads must first make sure that there was something to read.
std::string ReadDictionaryBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. Binary mode keeps line ends and zero bytes as given, which the
// tests on exact bytes and malformed input rely on.
void WriteDictionaryBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// ORVEL_FIXTURES has to be defined by the build as a string literal, the directory above
// "dictionary".
std::string DictionaryFixture(const std::string& name)
{
    return std::string(ORVEL_FIXTURES) + "/dictionary/" + name;
}

// Owns a fresh temporary directory and deletes it with its content when it goes out of scope. Do
// not copy one: the first copy to be destroyed would remove the directory the other still uses.
class DictionaryFolder {
public:
    DictionaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dictionary-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so the buffer must be writable, and
        // after the call it holds the name of the created directory.
        path = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
        EXPECT_FALSE(path.empty());
    }
    ~DictionaryFolder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    const std::string& Path() const { return path; }

private:
    std::string path;
};

// The file is read before the folder's destructor deletes it. A failed save is reported with
// EXPECT because the fatal ASSERT macros need a function returning void; the result is then an
// empty string.
std::string SaveToText(const DictionaryFile& dictionary)
{
    DictionaryFolder folder;
    const std::string path = folder / "out.xml";
    EXPECT_TRUE(dictionary.SaveToFile(path));
    return ReadDictionaryBytes(path);
}

// All items, as the markup of each value keyed by the key and the type name, for comparisons.
std::string DescribeDictionary(const DictionaryFile& dictionary)
{
    // The keys come from the JSON form, whose member names are sorted, so the order of the Set
    // calls does not affect the text. A number 2 under "Zoom" gives the line "Zoom|number|2".
    const Json::Value json = dictionary.ToJson();
    std::string out;
    for (const std::string& key : json.getMemberNames()) {
        const FLLibrary::FLData value = dictionary.Get(key);
        out += key + "|" + value.GetType() + "|" + value.ToMarkup() + "\n";
    }
    return out;
}

// Records what it is told without acting on it. Both callbacks write lastOwner, so a test that
// needs the owner of a change has to look before the object is destroyed. After that the pointer
// serves only for comparison.
class DictionaryListener : public ChangeListener {
public:
    void DidChange(void* owner, int32_t kind) override
    {
        changes.push_back(kind);
        lastOwner = owner;
    }
    void ObjectDestroyed(void* owner) override
    {
        ++destroyed;
        lastOwner = owner;
    }
    std::vector<int32_t> changes;
    int destroyed = 0;
    void* lastOwner = nullptr;
};

// Together with the two builders below, this must produce the content of the fixture it is paired
// with in the golden test; a change on one side needs the same change on the other.
void BuildColumnsZoom(DictionaryFile& d)
{
    d.Set(FLLibrary::FLData(FLLibrary::FLData::Array{FLLibrary::FLData("Notes"), FLLibrary::FLData("Arc")}), "Columns");
    d.Set(FLLibrary::FLData(2), "Zoom");
}

void BuildExampleNumber(DictionaryFile& d)
{
    d.Set(FLLibrary::FLData(1), "Example");
}

// Puts characters that XML reserves into each place where text can land: a top-level key, a map
// key, a type name and a plain text. An empty map and an empty array are nested as well, since
// they have no content to write.
void BuildEscapes(DictionaryFile& d)
{
    FLLibrary::FLData odd("x>y");
    odd.SetType("odd\"type<");
    d.Set(FLLibrary::FLData(FLLibrary::FLData::Map{
              {"<left>", FLLibrary::FLData(FLLibrary::FLData::Array{FLLibrary::FLData("Notes"),
                                                                    FLLibrary::FLData(FLLibrary::FLData::Map{})})},
              {"a&b", odd},
              {"empty", FLLibrary::FLData(FLLibrary::FLData::Array{})},
          }),
          "Layout");
    // The text "100" gets the type name "int" by hand, unlike a value built from a C++ int, whose
    // type is "number". The name must survive the file, and the JSON form must still be the
    // integer 100.
    FLLibrary::FLData size("100");
    size.SetType("int");
    d.Set(size, "Size");
    d.Set(FLLibrary::FLData("<b>bold</b> & 'quoted'"), "Tom & \"Jerry\"");
}

}  // namespace

// The worked examples and a file of every escape, byte for byte, both ways.
TEST(DictionaryFileTest, GoldenFilesAreWrittenExactlyAndReadBack)
{
    struct Case {
        const char* fixture;
        std::function<void(DictionaryFile&)> build;
    };
    const Case cases[] = {
        {"columns_zoom.xml", BuildColumnsZoom},
        {"example_number.xml", BuildExampleNumber},
        {"escapes.xml", BuildEscapes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string golden = ReadDictionaryBytes(DictionaryFixture(c.fixture));
        // A fixture that is missing reads as empty; stopping here reports that directly instead of
        // as a difference in content.
        ASSERT_FALSE(golden.empty());

        DictionaryFile built;
        c.build(built);
        EXPECT_EQ(SaveToText(built), golden);

        DictionaryFile loaded;
        // Loading is compared with the built dictionary and then saved again, so an error in the
        // reader cannot hide behind a matching error in the writer: both are held to the same
        // golden bytes.
        loaded.LoadFromFile(DictionaryFixture(c.fixture));
        EXPECT_EQ(DescribeDictionary(loaded), DescribeDictionary(built));
        EXPECT_EQ(SaveToText(loaded), golden);
    }

    DictionaryFile loaded;
    loaded.LoadFromFile(DictionaryFixture("columns_zoom.xml"));
    FLLibrary::FLData::Array columns = loaded.Get("Columns").GetArray();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].GetValue(), "Notes");
    EXPECT_EQ(columns[1].GetValue(), "Arc");
    EXPECT_EQ(loaded.Get("Zoom").GetType(), "number");
    EXPECT_EQ(loaded.Get("Zoom").GetInt(), 2);

    DictionaryFile escapes;
    escapes.LoadFromFile(DictionaryFixture("escapes.xml"));
    EXPECT_EQ(escapes.Get("Tom & \"Jerry\"").GetValue(), "<b>bold</b> & 'quoted'");
    EXPECT_EQ(escapes.Get("Layout").GetMap().at("a&b").GetType(), "odd\"type<");
    EXPECT_EQ(escapes.Get("Size").ToJson(), Json::Value(Json::Int64{100}));
}

TEST(DictionaryFileTest, TextSurvivesRepeatedSaveAndLoad)
{
    DictionaryFolder folder;
    const std::string path = folder / "prefs.xml";
    // Holds "&amp;" as literal text, so escaping too little or unescaping twice would turn it into
    // "&". The two bytes of a UTF-8 letter, a tab and a line feed test that other characters pass
    // through unchanged.
    const std::string text = "a & b < c > d \"e\" 'f' &amp; \xC3\xA9\ttab\nline";
    DictionaryFile dictionary;
    dictionary.Set(FLLibrary::FLData(text), "Text");
    dictionary.Set(FLLibrary::FLData(FLLibrary::FLData::Map{
                       {"k<ey", FLLibrary::FLData(FLLibrary::FLData::Array{FLLibrary::FLData(text)})}}),
                   "Key & more");
    // A text "1" typed as "number" must also read as true through GetBool, which the loop checks
    // after each load.
    FLLibrary::FLData one("1");
    one.SetType("number");
    dictionary.Set(one, "Flag");
    const std::string first = SaveToText(dictionary);

    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(dictionary.SaveToFile(path));
        DictionaryFile next;
        next.LoadFromFile(path);
        ASSERT_EQ(next.Get("Text").GetValue(), text) << "round " << round;
        ASSERT_EQ(next.Get("Key & more").GetMap().at("k<ey").GetArray().at(0).GetValue(), text);
        ASSERT_EQ(next.Get("Flag").GetType(), "number");
        ASSERT_TRUE(next.Get("Flag").GetBool());
        // The text just loaded goes into the next save, so damage too small to notice in one pass
        // would build up over the ten rounds.
        dictionary.Set(next.Get("Text"), "Text");
    }
    // The file is that of the tenth save, whose text has already been through nine loads, and it
    // must equal a save made before the first.
    EXPECT_EQ(ReadDictionaryBytes(path), first);
}

// An outside reader must see the same keys, type names and texts in what we write.
TEST(DictionaryFileTest, WrittenFileParsesInPythonWithTheSameContent)
{
    // A non-zero status means that the interpreter or its XML module did not run, so the test is
    // skipped rather than failed.
    if (std::system("/usr/bin/python3 -c 'import xml.etree.ElementTree' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not available";
    }
    DictionaryFolder folder;
    const std::string path = folder / "d.xml";
    DictionaryFile dictionary;
    FLLibrary::FLData odd("v<\"&>");
    odd.SetType("t\"<&>'");
    dictionary.Set(FLLibrary::FLData(FLLibrary::FLData::Array{odd}), "k\"<&>'");
    dictionary.Set(odd, "scalar");
    ASSERT_TRUE(dictionary.SaveToFile(path));

    // Prints one tuple for each item: the key, the type of the value, the type of the first array
    // element and its text. Where the value is no array, the value stands in for the element, so
    // its type appears twice.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "for i in r.findall('DictionaryItem'):\n"
        "    v = i.find('value')\n"
        "    items = v.findall('Array/ArrayItem')\n"
        "    t = items[0] if items else v\n"
        "    print(repr((i.find('key').text, v.get('type'), t.get('type'), t.text)))\n";
    WriteDictionaryBytes(folder / "check.py", script);
    // The division operator binds tighter than the plus signs, so each path is joined first and
    // the command is put together around it.
    FILE* pipe = ::popen(("/usr/bin/python3 " + folder / "check.py" + " " + path).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    // pclose returns the exit status of the command, so a file that Python cannot parse fails
    // here, even before the output is compared.
    EXPECT_EQ(::pclose(pipe), 0);
    // Python's repr puts single quotes round a text and escapes those inside it when the text
    // holds both kinds. The last text has only a double quote and therefore needs no backslash.
    EXPECT_EQ(output,
              "('k\"<&>\\'', 'array', 't\"<&>\\'', 'v<\"&>')\n"
              "('scalar', 't\"<&>\\'', 't\"<&>\\'', 'v<\"&>')\n");
}

TEST(DictionaryFileTest, EmptyContainersAndKeyOrder)
{
    DictionaryFile dictionary;
    dictionary.Set(FLLibrary::FLData(FLLibrary::FLData::Array{}), "a");
    dictionary.Set(FLLibrary::FLData(FLLibrary::FLData::Map{}), "Zoom");
    dictionary.Set(FLLibrary::FLData(""), "");
    const std::string text = SaveToText(dictionary);
    // Items are written in byte order of their keys, not in the order they were set: the empty key
    // first, then "Zoom", then "a", as capitals come before small letters. Empty containers keep
    // their inner element.
    EXPECT_EQ(
        text,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Dictionary>\n"
        "\t<DictionaryItem>\n\t\t<key></key>\n\t\t<value type=\"string\"></value>\n\t</DictionaryItem>\n"
        "\t<DictionaryItem>\n\t\t<key>Zoom</key>\n\t\t<value type=\"map\"><Map></Map></value>\n\t</DictionaryItem>\n"
        "\t<DictionaryItem>\n\t\t<key>a</key>\n\t\t<value type=\"array\"><Array></Array></value>\n\t</DictionaryItem>\n"
        "</Dictionary>\n");

    DictionaryFolder folder;
    WriteDictionaryBytes(folder / "d.xml", text);
    DictionaryFile loaded;
    loaded.LoadFromFile(folder / "d.xml");
    EXPECT_EQ(loaded.Get("a").GetType(), "array");
    EXPECT_TRUE(loaded.Get("a").GetArray().empty());
    EXPECT_EQ(loaded.Get("Zoom").GetType(), "map");
    // An empty key is a real key. Contains tells it from a missing one, and Get on a missing key
    // returns a value for which HasValue is false.
    EXPECT_TRUE(loaded.Contains(""));
    EXPECT_FALSE(loaded.Contains("missing"));
    EXPECT_FALSE(loaded.Get("missing").HasValue());
}

TEST(DictionaryFileTest, LoadingMergesIntoWhatIsThere)
{
    DictionaryFile dictionary;
    dictionary.Set(FLLibrary::FLData("old"), "Zoom");
    dictionary.Set(FLLibrary::FLData("kept"), "Other");
    // The fixture has "Zoom" and "Columns": the first replaces the old value, the second is added,
    // and "Other", which the file does not mention, stays.
    dictionary.LoadFromFile(DictionaryFixture("columns_zoom.xml"));
    EXPECT_EQ(dictionary.Get("Zoom").GetValue(), "2");
    EXPECT_EQ(dictionary.Get("Other").GetValue(), "kept");
    EXPECT_EQ(dictionary.Get("Columns").GetArray().size(), 2u);
}

// Files the XML layer refuses: the code and message it gives, and the dictionary stays as it was.
TEST(DictionaryFileTest, UnreadableFilesLeaveTheDictionaryUnchanged)
{
    DictionaryFolder folder;
    const std::string missing = folder / "missing.xml";
    std::string deep = "<?xml version=\"1.0\"?>\n<Dictionary><DictionaryItem><key>k</key><value type=\"array\">";
    // Opens 2000 array levels and closes none, so the reader meets great depth and a missing end
    // at once and must answer with an ordinary error.
    for (int i = 0; i < 2000; ++i) {
        deep += "<Array><ArrayItem type=\"array\">";
    }
    struct Case {
        const char* label;
        std::string content;  // empty: no file at all
        int code;
        std::string message;
    };
    // A complete item that would set "Zoom" to 9. If a refused file were applied even in part, the
    // value "before" would be gone.
    const std::string item =
        "<Dictionary><DictionaryItem><key>Zoom</key><value type=\"number\">9</value>"
        "</DictionaryItem></Dictionary>";
    const Case cases[] = {
        {"missing file", "", 7, "Could not open file for reading: " + missing},
        {"byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + item, 1,
         "XML Document does not begin with xml declaration"},
        {"blank line first", "\n<?xml version=\"1.0\"?>" + item, 1, "XML Document does not begin with xml declaration"},
        {"declaration only", "<?xml version=\"1.0\"?>\n", 1, "XML Document could not be parsed correctly"},
        {"unclosed item", "<?xml version=\"1.0\"?><Dictionary><DictionaryItem><key>Zoom</key>", 1,
         "XML Document could not be parsed correctly"},
        {"nested thousands deep", deep, 1, "XML Document could not be parsed correctly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = c.content.empty() ? missing : folder / "bad.xml";
        if (!c.content.empty()) {
            WriteDictionaryBytes(path, c.content);
        }
        OVDocumentError error;
        // The file is read twice: directly, to see the code and message of the XML layer, and then
        // through LoadFromFile, which here returns no error and must leave the dictionary as it
        // was.
        EXPECT_EQ(XmlDocument::ReadFile(path, error), nullptr);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);

        DictionaryFile dictionary;
        dictionary.Set(FLLibrary::FLData("before"), "Zoom");
        dictionary.LoadFromFile(path);
        EXPECT_EQ(DescribeDictionary(dictionary), "Zoom|string|before\n");
    }
}

// Items the program never writes: incomplete ones are skipped, the rest are read.
TEST(DictionaryFileTest, IncompleteItemsAreSkipped)
{
    struct Case {
        const char* label;
        const char* items;
        const char* expected;  // DescribeDictionary() of the result
    };
    // A missing key, value or type drops the item. A container type without its inner element
    // gives an empty container, and the stray text "x" is lost. An unknown type keeps its name and
    // text. In the last case the value stands before the key, as the order within an item does not
    // matter.
    const Case cases[] = {
        {"item without key", "<DictionaryItem><value type=\"string\">v</value></DictionaryItem>", ""},
        {"item without value", "<DictionaryItem><key>k</key></DictionaryItem>", ""},
        {"value without type", "<DictionaryItem><key>k</key><value>v</value></DictionaryItem>", ""},
        {"array value without Array", "<DictionaryItem><key>k</key><value type=\"array\">x</value></DictionaryItem>",
         "k|array|<Array></Array>\n"},
        {"map value without Map", "<DictionaryItem><key>k</key><value type=\"map\"/></DictionaryItem>",
         "k|map|<Map></Map>\n"},
        {"unknown type kept", "<DictionaryItem><key>k</key><value type=\"colour\">red</value></DictionaryItem>",
         "k|colour|red\n"},
        {"later duplicate wins",
         "<DictionaryItem><key>k</key><value type=\"string\">1</value></DictionaryItem>"
         "<DictionaryItem><key>k</key><value type=\"number\">2</value></DictionaryItem>",
         "k|number|2\n"},
        {"other children ignored",
         "<Other><key>x</key><value type=\"string\">y</value></Other>"
         "<DictionaryItem><value type=\"string\">v</value><key>k</key><extra/></DictionaryItem>",
         "k|string|v\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OVDocumentError error;
        // The root has another name, an attribute and a text of its own. None of them may matter,
        // since the dictionary takes its items from the children of the element it is given.
        auto doc = XmlDocument::Parse(
            std::string("<?xml version=\"1.0\"?><AnyName a=\"1\">text") + c.items + "</AnyName>", error);
        ASSERT_NE(doc, nullptr) << error.message;
        DictionaryFile dictionary(*doc->GetRoot());
        EXPECT_EQ(DescribeDictionary(dictionary), c.expected);
    }
}

TEST(DictionaryFileTest, ValuesNestedTooDeepAreSkipped)
{
    // The tree is built through XmlElement and not parsed, so no limit of the XML parser comes in
    // and the dictionary's own depth limit is what gets tested.
    auto root = XmlElement::Create("Dictionary");
    XmlElement* item = root->AddChild("DictionaryItem");
    item->AddChild("key", "deep");
    XmlElement* at = item->AddChild("value");
    at->AddAttribute("type", "array");
    for (int i = 0; i < 5000; ++i) {
        at = at->AddChild("Array")->AddChild("ArrayItem");
        at->AddAttribute("type", "array");
    }
    // This item follows the one that is too deep, so it shows that reading goes on after a skipped
    // item.
    XmlElement* fine = root->AddChild("DictionaryItem");
    fine->AddChild("key", "fine");
    fine->AddChild("value", "1")->AddAttribute("type", "number");

    DictionaryFile dictionary(*root);
    EXPECT_FALSE(dictionary.Contains("deep"));
    EXPECT_EQ(dictionary.Get("fine").GetValue(), "1");

    std::string json;
    for (int i = 0; i < 1000; ++i)
        json += "[";
    for (int i = 0; i < 1000; ++i)
        json += "]";
    Json::CharReaderBuilder builder;
    // Raised well above the 1000 arrays nested here, so that the JSON parser accepts the text and
    // it is FromJson that has to turn the value away.
    builder["stackLimit"] = 5000;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value deepValue;
    ASSERT_TRUE(reader->parse(json.data(), json.data() + json.size(), &deepValue, nullptr));
    Json::Value object(Json::objectValue);
    object["deep"] = deepValue;
    object["fine"] = "x";
    DictionaryFile fromJson;
    fromJson.FromJson(object);
    EXPECT_FALSE(fromJson.Contains("deep"));
    EXPECT_EQ(fromJson.Get("fine").GetValue(), "x");
}

// What is saved must open again, with every other item in it, whatever one value holds.
TEST(DictionaryFileTest, SavedFilesOpenWhateverAValueHolds)
{
    // The length is given because a string built from a plain literal would end at the zero byte
    // and hold just "a".
    const std::string nul("a\0b", 3);
    FLLibrary::FLData nulType("v");
    nulType.SetType(nul);
    Json::Value deepJson("leaf");
    // Wraps the leaf in one object per pass, from the inside out: {"k":"leaf"}, then
    // {"k":{"k":"leaf"}}, up to the deepest nesting that is still accepted.
    for (int i = 0; i < FLLibrary::FLData::kMaxDepth; ++i) {
        Json::Value object(Json::objectValue);
        object["k"] = deepJson;
        deepJson = object;
    }
    struct Case {
        const char* label;
        std::string key;
        FLLibrary::FLData value;
        std::string readKey;
        std::string readMarkup;  // FLLibrary::FLData::ToMarkup of the value read back
    };
    std::string deepMarkup;  // 24 maps, the leaf inside the innermost
    // The type in each pass is that of the value inside the map being opened. With a limit of 2,
    // the first pass would write "map" and the second "string", because the innermost map holds
    // the leaf.
    for (int i = 0; i < FLLibrary::FLData::kMaxDepth; ++i)
        deepMarkup += "<Map><MapItem><key>k</key><value type=\"" +
                      std::string(i + 1 < FLLibrary::FLData::kMaxDepth ? "map" : "string") + "\">";
    deepMarkup += "leaf";
    for (int i = 0; i < FLLibrary::FLData::kMaxDepth; ++i)
        deepMarkup += "</value></MapItem></Map>";
    // XML cannot carry a zero byte, so it is written as a question mark: "a\0b" reads back as
    // "a?b", whether it was a text or a key. For the type name the test asks only that the item
    // and its text survive.
    const Case cases[] = {
        {"zero byte in a text", "k", FLLibrary::FLData(nul), "k", "a?b"},
        {"zero byte in a key", nul, FLLibrary::FLData("v"), "a?b", "v"},
        {"zero byte in a type name", "k", nulType, "k", "v"},
        {"zero byte in an array", "k", FLLibrary::FLData(FLLibrary::FLData::Array{FLLibrary::FLData(nul)}), "k",
         "<Array><ArrayItem type=\"string\">a?b</ArrayItem></Array>"},
        {"maps read from JSON at the limit", "k", FLLibrary::FLData::FromJson(deepJson), "k", deepMarkup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DictionaryFolder folder;
        const std::string path = folder / "d.xml";
        DictionaryFile dictionary;
        dictionary.Set(FLLibrary::FLData("kept"), "other");
        dictionary.Set(c.value, c.key);
        ASSERT_TRUE(dictionary.SaveToFile(path));

        OVDocumentError error;
        // The XML layer is asked first, so that a file which is not well formed is told apart from
        // an item the dictionary left out.
        EXPECT_NE(XmlDocument::ReadFile(path, error), nullptr) << error.message;
        DictionaryFile loaded;
        loaded.LoadFromFile(path);
        EXPECT_EQ(loaded.Get("other").GetValue(), "kept");
        EXPECT_TRUE(loaded.Contains(c.readKey));
        EXPECT_EQ(loaded.Get(c.readKey).ToMarkup(), c.readMarkup);
        EXPECT_EQ(SaveToText(loaded), ReadDictionaryBytes(path));  // stable from the first save on
    }
}

// A file far larger than any dictionary is not read: here a valid dictionary followed by a hole
// that the reader would otherwise take in whole.
TEST(DictionaryFileTest, OversizedFilesAreNotRead)
{
    DictionaryFolder folder;
    const std::string path = folder / "huge.xml";
    WriteDictionaryBytes(path, ReadDictionaryBytes(DictionaryFixture("columns_zoom.xml")));
    // One byte over 64 MiB, that is 67,108,865 bytes. The start of the file is still the valid
    // dictionary, so "Zoom" would become 2 if the content were used.
    std::filesystem::resize_file(path, (std::uintmax_t{64} << 20) + 1);
    DictionaryFile dictionary;
    dictionary.Set(FLLibrary::FLData("before"), "Zoom");
    dictionary.LoadFromFile(path);
    EXPECT_EQ(DescribeDictionary(dictionary), "Zoom|string|before\n");

    // At exactly 64 MiB the same file is read, so the limit itself is allowed, and the zero bytes
    // after the end tag do not stop the load.
    std::filesystem::resize_file(path, std::uintmax_t{64} << 20);
    dictionary.LoadFromFile(path);
    EXPECT_EQ(dictionary.Get("Zoom").GetValue(), "2");
}

// Attributes and child elements already there are removed, while the element keeps its name and
// its text.
TEST(DictionaryFileTest, WriteToElementReplacesTheElementsContent)
{
    auto element = XmlElement::Create("UIState", "kept text");
    element->AddAttribute("stale", "1");
    element->AddChild("Stale");
    DictionaryFile dictionary;
    dictionary.Set(FLLibrary::FLData(FLLibrary::FLData::Array{FLLibrary::FLData("Image")}), "Right");
    dictionary.WriteToElement(*element);
    EXPECT_EQ(element->ToString(0),
              "<UIState>kept text\n"
              "\t<DictionaryItem>\n\t\t<key>Right</key>\n"
              "\t\t<value type=\"array\"><Array><ArrayItem type=\"string\">Image</ArrayItem></Array></value>\n"
              "\t</DictionaryItem>\n</UIState>\n");
    EXPECT_EQ(element->FindAttribute("stale"), nullptr);
    EXPECT_EQ(element->FindChild("Stale"), nullptr);
}

TEST(DictionaryFileTest, FailedSavesReportFalseAndKeepTheOldFile)
{
    DictionaryFolder folder;
    DictionaryFile dictionary;
    dictionary.Set(FLLibrary::FLData("v"), "k");
    // The save must fail without creating the missing parent folder.
    EXPECT_FALSE(dictionary.SaveToFile(folder / "no-such-folder/d.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder / "no-such-folder"));

    // A directory in the way of the target.
    std::filesystem::create_directory(folder / "dir.xml");
    EXPECT_FALSE(dictionary.SaveToFile(folder / "dir.xml"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "dir.xml"));

    // A full disk, stood in for by a file-size limit: the old file must stay whole.
    const std::string path = folder / "prefs.xml";
    ASSERT_TRUE(dictionary.SaveToFile(path));
    const std::string good = ReadDictionaryBytes(path);
    DictionaryFile large;
    // At 64 KiB this value cannot fit under the limit of 4096 bytes set below, so the write breaks
    // off partway.
    large.Set(FLLibrary::FLData(std::string(64 * 1024, 'x')), "big");

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error, as it would on a full disk.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays, because an ordinary process may raise
    // its soft limit again but not its hard limit.
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit and the handler are restored, so that the
    // reads and reports that follow do not run under them.
    const bool saved = large.SaveToFile(path);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadDictionaryBytes(path), good);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        left.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"dir.xml", "prefs.xml"}));  // no temporary left behind
}

// The value comes first; a text key followed by an FLLibrary::FLData must not compile. Two texts are a
// text value and its key, as in storing the default skin.
template <typename First, typename Second>
concept SetAccepts = requires(DictionaryFile& d, First first, Second second)
{
    // If no overload fits or the choice is ambiguous, the concept is false instead of a compile
    // error, which lets the assertions below also state which calls must be refused.
    d.Set(first, second);
};
static_assert(SetAccepts<FLLibrary::FLData, std::string>);
static_assert(SetAccepts<FLLibrary::FLData, const char*>);
static_assert(SetAccepts<std::string, std::string>);
static_assert(SetAccepts<const char*, const char*>);
static_assert(SetAccepts<bool, const char*>);
static_assert(SetAccepts<int, std::string>);
// These are the calls with key and value swapped. Refusing them at compile time matters because a
// caller who mixes up the order would otherwise store the key as the value.
static_assert(!SetAccepts<std::string, FLLibrary::FLData>);
static_assert(!SetAccepts<const char*, FLLibrary::FLData>);
static_assert(!SetAccepts<const char*, const FLLibrary::FLData&>);
static_assert(!SetAccepts<const char*, int>);

TEST(DictionaryFileTest, TextValuesAreSetValueFirst)
{
    DictionaryFile dictionary;
    const std::string skin = "dark";
    // A string literal converts to bool more readily than to std::string, so the overloads have to
    // catch it as text. The expected line says "string" and "Dark", not a flag.
    dictionary.Set("Dark", "DefaultSkin");
    dictionary.Set(skin, "DisplaySkin");
    dictionary.Set(100, "DefaultFontSize");
    EXPECT_EQ(DescribeDictionary(dictionary),
              "DefaultFontSize|number|100\nDefaultSkin|string|Dark\nDisplaySkin|string|dark\n");
}

TEST(DictionaryFileTest, SetNotifiesEveryTimeAndDestructionIsAnnounced)
{
    // Declared before the inner block so that it outlives the dictionary, whose destruction calls
    // it.
    DictionaryListener listener;
    void* owner = nullptr;
    {
        DictionaryFile dictionary;
        owner = &dictionary;
        dictionary.AddListener(&listener, 0);
        dictionary.Set(FLLibrary::FLData("a"), "k");
        // The same value under the same key is still announced: Set does not compare with what is
        // stored.
        dictionary.Set(FLLibrary::FLData("a"), "k");
        EXPECT_EQ(listener.changes, (std::vector<int32_t>{0, 0}));
        EXPECT_EQ(listener.lastOwner, owner);

        // Reading sends nothing.
        dictionary.LoadFromFile(DictionaryFixture("columns_zoom.xml"));
        // The load before this really changes the content, yet the count stays at two. The empty
        // object adds nothing and must be just as quiet.
        dictionary.FromJson(Json::Value(Json::objectValue));
        EXPECT_EQ(listener.changes.size(), 2u);
    }
    EXPECT_EQ(listener.destroyed, 1);
    EXPECT_EQ(listener.lastOwner, owner);
}

TEST(DictionaryFileTest, JsonFormKeepsKeysAndConvertsValues)
{
    DictionaryFile dictionary;
    dictionary.Set(FLLibrary::FLData(FLLibrary::FLData::Array{FLLibrary::FLData("Notes")}), "Columns");
    dictionary.Set(FLLibrary::FLData(true), "Flag");
    FLLibrary::FLData typed("2.5");
    typed.SetType("double");
    dictionary.Set(typed, "Scale");
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    // JSON carries no type names, so the conversion goes by type: the flag true becomes the text
    // "1", while the text "2.5" with the type "double" becomes a JSON number.
    EXPECT_EQ(Json::writeString(writer, dictionary.ToJson()), R"({"Columns":["Notes"],"Flag":"1","Scale":2.5})");

    DictionaryFile read;
    read.Set(FLLibrary::FLData("kept"), "Other");
    read.FromJson(dictionary.ToJson());
    // The way through JSON does not restore everything. "Flag" comes back as a string, and "Scale"
    // as a "number" written with six decimals, 2.500000. "Other" stays because FromJson merges, as
    // loading does.
    EXPECT_EQ(DescribeDictionary(read),
              "Columns|array|<Array><ArrayItem type=\"string\">Notes</ArrayItem></Array>\n"
              "Flag|string|1\n"
              "Other|string|kept\n"
              "Scale|number|2.500000\n");

    // An array, a number and null are not objects and have no keys, so they are ignored without
    // clearing what is there.
    for (const Json::Value& notObject : {Json::Value(Json::arrayValue), Json::Value(3), Json::Value()}) {
        DictionaryFile untouched;
        untouched.Set(FLLibrary::FLData("x"), "k");
        untouched.FromJson(notObject);
        EXPECT_EQ(DescribeDictionary(untouched), "k|string|x\n");
    }
}

// Wraps the leaf from the inside out, once per level: two levels of arrays give an array holding
// an array holding the leaf, and zero levels return the leaf itself.
FLLibrary::FLData NestedData(FLLibrary::FLData leaf, int levels, bool maps)
{
    for (int i = 0; i < levels; ++i)
        leaf = maps ? FLLibrary::FLData(FLLibrary::FLData::Map{{"k", leaf}})
                    : FLLibrary::FLData(FLLibrary::FLData::Array{leaf});
    return leaf;
}

// A value nested deeper than the file can hold cannot be written: the save fails, names the key
// and keeps the last good file, rather than writing a file without the leaf.
TEST(DictionaryFileTest, ValuesTooDeepToWriteFailTheSaveAndKeepTheOldFile)
{
    struct Case {
        const char* label;
        FLLibrary::FLData value;
    };
    // In the last case the outer array adds a level to maps that would fit alone, and a harmless
    // text stands before them, so the depth has to be checked through each element and not just
    // the first.
    const Case cases[] = {
        {"arrays 31 deep", NestedData(FLLibrary::FLData("leaf"), 31, false)},
        {"maps 31 deep", NestedData(FLLibrary::FLData("leaf"), 31, true)},
        {"arrays one past the limit", NestedData(FLLibrary::FLData("leaf"), FLLibrary::FLData::kMaxDepth + 1, false)},
        {"a deep map inside a shallow array",
         FLLibrary::FLData(FLLibrary::FLData::Array{
             FLLibrary::FLData("x"),
             NestedData(FLLibrary::FLData(FLLibrary::FLData::Array{}), FLLibrary::FLData::kMaxDepth, true)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DictionaryFolder folder;
        const std::string path = folder / "prefs.xml";
        DictionaryFile dictionary;
        dictionary.Set(FLLibrary::FLData("kept"), "Other");
        ASSERT_TRUE(dictionary.SaveToFile(path));
        const std::string good = ReadDictionaryBytes(path);

        dictionary.Set(c.value, "Deep");
        EXPECT_FALSE(dictionary.SaveToFile(path));
        OVDocumentError error;
        // Saves again through the overload that reports the cause; both overloads must refuse the
        // value and leave the file alone.
        EXPECT_FALSE(dictionary.SaveToFile(path, error));
        EXPECT_EQ(error.code, 7);
        EXPECT_NE(error.message.find("Deep"), std::string::npos) << error.message;
        EXPECT_EQ(ReadDictionaryBytes(path), good);
        // A default-constructed iterator marks the end, so this counts the entries. Just the old
        // file may be there, with no temporary beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    }

    // At the limit the save succeeds and the leaf comes back.
    DictionaryFolder folder;
    DictionaryFile atLimit;
    atLimit.Set(NestedData(FLLibrary::FLData("leaf"), FLLibrary::FLData::kMaxDepth, false), "Deep");
    OVDocumentError error;
    ASSERT_TRUE(atLimit.SaveToFile(folder / "d.xml", error));
    EXPECT_EQ(error.code, 0);
    DictionaryFile loaded;
    loaded.LoadFromFile(folder / "d.xml");
    EXPECT_EQ(loaded.Get("Deep").ToMarkup(), atLimit.Get("Deep").ToMarkup());
    // Equal markup alone would also hold if the leaf were missing on both sides, so its presence
    // is checked too.
    EXPECT_NE(loaded.Get("Deep").ToMarkup().find(">leaf<"), std::string::npos);
}

// One item nested too deep does not cost the rest of the file: the others load, the record names
// the one left out.
TEST(DictionaryFileTest, AnItemTooDeepToReadIsLeftOutAndTheRestLoads)
{
    std::string deep;
    // The tags are all closed below, so the file is well-formed XML and the XML layer accepts it;
    // what turns the item away is the dictionary's own limit for values.
    for (int i = 0; i < 26; ++i)
        deep += "<Array><ArrayItem type=\"array\">";
    for (int i = 0; i < 26; ++i)
        deep += "</ArrayItem></Array>";
    DictionaryFolder folder;
    const std::string path = folder / "prefs.xml";
    WriteDictionaryBytes(path,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Dictionary>\n"
                         "<DictionaryItem><key>Deep</key><value type=\"array\">" +
                             deep +
                             "</value></DictionaryItem>\n"
                             "<DictionaryItem><key>Zoom</key><value type=\"number\">2</value></DictionaryItem>\n"
                             "</Dictionary>\n");
    DictionaryFile dictionary;
    dictionary.Set(FLLibrary::FLData("old"), "Zoom");
    dictionary.Set(FLLibrary::FLData("kept"), "Other");
    dictionary.LoadFromFile(path);
    EXPECT_EQ(DescribeDictionary(dictionary), "Other|string|kept\nZoom|number|2\n");

    DictionaryFile reported;
    OVDocumentError error;
    reported.LoadFromFile(path, error);
    // Leaving out an item is no failure: the code stays 0 and the key goes into the details. A
    // file that cannot be opened, as below, gives code 7 instead.
    EXPECT_EQ(error.code, 0);
    ASSERT_EQ(error.details.size(), 1u);
    EXPECT_NE(error.details[0].find("Deep"), std::string::npos) << error.details[0];
    EXPECT_EQ(DescribeDictionary(reported), "Zoom|number|2\n");

    OVDocumentError missing;
    reported.LoadFromFile(folder / "missing.xml", missing);
    EXPECT_EQ(missing.code, 7);
    EXPECT_EQ(missing.message, "Could not open file for reading: " + (folder / "missing.xml"));
}

// The reader drops a text of white space only; at the top level, as inside values, such a key or
// text is written so that it reads back as it was.
TEST(DictionaryFileTest, TopLevelTextsOfWhiteSpaceOnlySurvive)
{
    DictionaryFile dictionary;
    dictionary.Set(FLLibrary::FLData(" "), "space");
    dictionary.Set(FLLibrary::FLData("\t\n "), "mixed");
    // The empty key and the key of one space are set together on purpose. If the space were
    // dropped on reading, both would become the same key and one value would overwrite the other.
    dictionary.Set(FLLibrary::FLData("empty key"), "");
    dictionary.Set(FLLibrary::FLData("space key"), " ");
    dictionary.Set(FLLibrary::FLData(" padded "), "padded");
    DictionaryFolder folder;
    const std::string path = folder / "d.xml";
    ASSERT_TRUE(dictionary.SaveToFile(path));
    DictionaryFile loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(DescribeDictionary(loaded), DescribeDictionary(dictionary));
    EXPECT_EQ(loaded.Get(" ").GetValue(), "space key");
    EXPECT_EQ(loaded.Get("").GetValue(), "empty key");
    EXPECT_EQ(loaded.Get("space").GetValue(), " ");

    // Texts with other characters keep their bytes.
    EXPECT_NE(ReadDictionaryBytes(path).find("<value type=\"string\"> padded </value>"), std::string::npos);
}

// Only regular files are read: a named pipe would block the caller, and a character device has
// no size for the cap to look at beforehand.
TEST(DictionaryFileTest, OnlyRegularFilesAreRead)
{
    DictionaryFolder folder;
    const std::string fifo = folder / "prefs.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    DictionaryFile dictionary;
    dictionary.Set(FLLibrary::FLData("before"), "Zoom");
    // The load runs on its own thread, since opening a pipe for reading can block until a writer
    // comes, and that would hang the whole test run.
    auto done = std::async(std::launch::async, [&] { dictionary.LoadFromFile(fifo); });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "reading a named pipe waits for a writer";
        // Opening the write end releases a reader blocked on the pipe, and closing it gives that
        // reader the end of the file, so the wait below can finish. O_NONBLOCK makes the open fail
        // at once if nobody is reading.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        done.wait();
    }
    // The other thread has finished by now on either path, so the dictionary can be read here
    // without a race.
    EXPECT_EQ(DescribeDictionary(dictionary), "Zoom|string|before\n");

    const auto started = std::chrono::steady_clock::now();
    OVDocumentError error;
    // /dev/zero never ends, so reading it whole would not return. The time limit and code 7
    // together show that it is refused before its content is read.
    dictionary.LoadFromFile("/dev/zero", error);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(error.code, 7);
    EXPECT_EQ(DescribeDictionary(dictionary), "Zoom|string|before\n");
}
