/*
 * Exercises XmlDocument::ParseFragment, which reads one element from the front of a string, cuts
 * the consumed part off that string and returns the element as a tree. Tables pair markup with the
 * expected tree and remainder, or with the expected error message. Further tests feed a parsed
 * layout to FLData and parse a very deep tree.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/FLData.h"
#include "foundation/XmlDocument.h"

namespace {

// A compact picture of a tree: name[attribute=value ...]"text"{children}.
std::string Describe(const XmlElement& element)
{
    // The element's text is written once, ahead of its children, so the picture doesn't show where
    // a child stood within it: "<p>a<c/>b</p>" becomes p"ab"{c""}. The function calls itself for
    // each level, which suits only shallow trees.
    std::string out = element.GetName();
    if (!element.GetAttributes().empty()) {
        out += "[";
        for (const auto& attribute : element.GetAttributes())
            out += attribute->GetName() + "=" + attribute->GetValue() + ";";
        out += "]";
    }
    out += "\"" + element.GetText() + "\"";
    if (!element.GetChildren().empty()) {
        out += "{";
        for (const auto& child : element.GetChildren())
            out += Describe(*child);
        out += "}";
    }
    return out;
}

TEST(XmlDocumentFragment, ParsesTheSubsetAndLeavesWhatFollows)
{
    struct Case {
        const char* markup;
        const char* tree;
        const char* rest;
    };
    // Whitespace at the start of a text run is dropped and at its end kept: "a " and " b" around
    // <c/> join as "a b". Decoding isn't repeated on its own result, so &amp;lt; ends as &lt; and
    // not as <. A repeated attribute name yields two attributes, in source order.
    const Case kCases[] = {
        {" \t\r\n<a/>rest", "a\"\"", "rest"},
        {"<b x=\"1\" y=\"two\"/>", "b[x=1;y=two;]\"\"", ""},
        {"<b x=\"1\"/>", "b[x=1;]\"\"", ""},
        {"<b x=\"1\" / >", "b[x=1;]\"\"", ""},
        {"<n>\n  Notes </n>", "n\"Notes \"", ""},
        {"<p>a<c/>b</p>", "p\"ab\"{c\"\"}", ""},
        {"<p>a <c/> b</p>", "p\"a b\"{c\"\"}", ""},
        {"<p>\n\t<c>x</c>\n\t<d>y</d>\n</p>", "p\"\"{c\"x\"d\"y\"}", ""},
        // One decoding pass, four references only.
        {"<a x=\"&amp;lt;&quot;&apos;&#65;\"/>", "a[x=&lt;\"&apos;&#65;;]\"\"", ""},
        {"<a>1 &lt; 2 &amp;&amp; 3 &gt; 0</a>", "a\"1 < 2 && 3 > 0\"", ""},
        {"<a x = \"1\" y==\"2\"/>", "a[x=1;y=2;]\"\"", ""},
        {"<a x=\"1\" x=\"2\"/>", "a[x=1;x=2;]\"\"", ""},
        {"<a>t</a> <b>ignored", "a\"t\"", " <b>ignored"},
        {"<a></a>", "a\"\"", ""},
        {"<outer><mid><inner k=\"v\">deep</inner></mid></outer>x", "outer\"\"{mid\"\"{inner[k=v;]\"deep\"}}", "x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.markup);
        // ParseFragment shortens the string it is given, so each row works on its own copy; what
        // remains in it is compared with rest below.
        std::string markup = c.markup;
        OVDocumentError error;
        error.code = 42;  // success leaves the record as it was
        error.message = "before";
        std::unique_ptr<XmlElement> element = XmlDocument::ParseFragment(markup, error);
        // Describe dereferences the element, so a failed parse has to end the test here.
        ASSERT_NE(element, nullptr) << error.message;
        EXPECT_EQ(Describe(*element), c.tree);
        EXPECT_EQ(markup, c.rest);
        EXPECT_EQ(error.code, 42);
        EXPECT_EQ(error.message, "before");
    }
}

TEST(XmlDocumentFragment, ReportsTheFirstProblemWithCodeOne)
{
    struct Case {
        const char* markup;
        const char* message;
    };
    // An element is blamed only while it is open: in "<a><b>text</b>" b has closed properly, so
    // the missing end is reported for a. Closing names are compared exactly, including case and
    // spaces, which is why "</ a>" doesn't close a.
    const Case kCases[] = {
        {"", "XML Element does not begin with '<'"},
        {"x<a/>", "XML Element does not begin with '<'"},
        {"<a x y=\"1\"/>", "a element missing '=' after x attribute"},
        {"<a x='1'/>", "a element missing '\"' after attribute x="},
        {"<a x=1/>", "a element missing '\"' after attribute x="},
        {"<a>text", "a element unexpected end of string reached."},
        {"<a><b>text</b>", "a element unexpected end of string reached."},
        {"<Name>x</name>", "Name element has mismatched closing tag (name)."},
        {"<a>x</ a>", "a element has mismatched closing tag ( a)."},
        // A nested failure names the innermost element.
        {"<a><b>x</c></a>", "b element has mismatched closing tag (c)."},
        {"<a><b><c k='v'/></b></a>", "c element missing '\"' after attribute k="},
        {"<a><b>x", "b element unexpected end of string reached."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.markup);
        std::string markup = c.markup;
        // A new record for each row keeps an earlier row's message from satisfying the checks.
        OVDocumentError error;
        EXPECT_EQ(XmlDocument::ParseFragment(markup, error), nullptr);
        EXPECT_EQ(error.code, 1);
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(XmlDocumentFragment, ReadsTheDefaultLayoutArrays)
{
    std::string markup =
        "<DefaultLayout>\n"
        "\t<LeftColumn>\n"
        "\t\t<Array>\n"
        "\t\t\t<ArrayItem type=\"string\">Title</ArrayItem>\n"
        "\t\t\t<ArrayItem type=\"string\">Start &amp; End</ArrayItem>\n"
        "\t\t</Array>\n"
        "\t</LeftColumn>\n"
        "\t<RightColumn>\n"
        "\t\t<Array>\n"
        "\t\t\t<ArrayItem type=\"string\">Notes</ArrayItem>\n"
        "\t\t</Array>\n"
        "\t</RightColumn>\n"
        "</DefaultLayout>\n";
    OVDocumentError error;
    std::unique_ptr<XmlElement> layout = XmlDocument::ParseFragment(markup, error);
    ASSERT_NE(layout, nullptr) << error.message;
    // Parsing stops right after the closing tag. Whitespace is skipped before an element but not
    // after it, so the last newline stays.
    EXPECT_EQ(markup, "\n");

    const struct {
        const char* column;
        std::vector<std::string> values;
    } kColumns[] = {{"LeftColumn", {"Title", "Start & End"}}, {"RightColumn", {"Notes"}}};
    for (const auto& c : kColumns) {
        SCOPED_TRACE(c.column);
        // The column element itself goes to FromArrayMarkup, with the Array one level below it.
        // The reference in "Start &amp; End" has already been decoded by the parser, so the values
        // compare as plain text.
        const XmlElement* column = layout->FindChild(c.column);
        ASSERT_NE(column, nullptr);
        std::vector<std::string> values;
        for (const FLLibrary::FLData& item : FLLibrary::FLData::FromArrayMarkup(*column).GetArray())
            values.push_back(item.GetValue());
        EXPECT_EQ(values, c.values);
    }
}

TEST(XmlDocumentFragment, DeepNestingNeedsNoDeepStack)
{
    // At this depth, one call frame per level could exhaust an ordinary stack. That concerns
    // parsing and also the destruction of root when the test ends.
    constexpr int kDepth = 200000;
    std::string markup;
    for (int i = 0; i < kDepth; ++i)
        markup += "<e>";
    markup += "core";
    for (int i = 0; i < kDepth; ++i)
        markup += "</e>";
    OVDocumentError error;
    std::unique_ptr<XmlElement> root = XmlDocument::ParseFragment(markup, error);
    ASSERT_NE(root, nullptr) << error.message;
    const XmlElement* node = root.get();
    // The root counts as level 1, so the loop takes 199999 steps to reach 200000. It walks down
    // through first children because Describe would recurse once per level.
    int depth = 1;
    while (!node->GetChildren().empty()) {
        node = node->GetChildren().front().get();
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(node->GetText(), "core");
}

}  // namespace
