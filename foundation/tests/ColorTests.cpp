/*
 * Checks how Color reads names and hex text, what the palettes hold, how a colour is matched back
 * to a palette name, and how its hue is computed. Palettes map names to hex text, and
 * GetPaletteColors must agree with parsing that text, so a parsing error can show up in the
 * palette tests as well. The tests are mostly tables of cases, each traced so that a failure names
 * its entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/Color.h"

namespace {

// Takes channels from 0 to 255 and scales them to Color's 0 to 1, fully opaque.
Color Rgb(int r, int g, int b)
{
    return Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

}  // namespace

TEST(Color, ParsesNamesAndHexText)
{
    struct Case {
        const char* text;
        Color color;
    };
    // Hex text is read as three two-digit parts after the first character: "#6592c7" gives 0x65,
    // 0x92 and 0xc7, that is 101, 146 and 199. Names stand for palette colours and not for pure
    // ones, so "red" is 208, 1, 27.
    const Case cases[] = {
        {"red", Rgb(208, 1, 27)},
        {"#d0011b", Rgb(208, 1, 27)},
        {"denim", Rgb(101, 146, 199)},
        {"#6592c7", Rgb(101, 146, 199)},
        {"#6592c7ff", Rgb(101, 146, 199)},  // last two digits ignored
        {"#6592C7", Rgb(101, 146, 199)},
        {"x6592c7", Rgb(101, 146, 199)},     // the first character is skipped whatever it is
        {"red200A", Rgb(0xFF, 0x52, 0x52)},  // material names
        {"blueGrey900", Rgb(0x26, 0x32, 0x38)},
        {"#4g0000", Rgb(4, 0, 0)},          // a part reads up to its first non-digit
        {"#abcde", Rgb(0xab, 0xcd, 0x0e)},  // a one-digit last part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Color(std::string(c.text)), c.color);
    }
}

// Colour texts come from files and sync data; none of them may end the program.
TEST(Color, UnreadableTextGivesOpaqueBlack)
{
    const Color black(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(Color(), black);
    // Names match exactly, so "Red" and "mono " are unknown. "#1234" is too short, while "#abcde"
    // above is just long enough. A sign or a space is not accepted as the start of a part, and the
    // last entry tries bytes above 0x7F, which are negative where char is signed.
    const char* cases[] = {"",        "#",       "#12",     "#1234",   "Red",   "#zz0000",
                           "#00zz00", "#0000zz", "#-10000", "# 10000", "mono ", "\xFF\xFE\xFD\xFC\xFB\xFA"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // Starting from black means that a throw is reported once, by EXPECT_NO_THROW, and not a
        // second time by the comparison.
        Color parsed = black;
        EXPECT_NO_THROW(parsed = Color(std::string(text)));
        EXPECT_EQ(parsed, black);
    }
}

TEST(Color, Palettes)
{
    const auto app = GetAppColorPalette();
    ASSERT_EQ(app.size(), 20u);
    EXPECT_EQ(app.begin()->first, "apple");
    EXPECT_EQ(app.rbegin()->first, "yellow");
    EXPECT_EQ(app.at("mono"), "#ffffff");
    // This spelling is the key, so lookups have to use it as it stands.
    EXPECT_EQ(app.at("fuschia"), "#bc28c8");

    const auto material = GetMaterialColorPalette();
    ASSERT_EQ(material.size(), 104u);
    // The material palette contains the whole app palette with the same values; the other 84 of
    // its 104 entries are its own.
    for (const auto& [name, value] : app)
        EXPECT_EQ(material.at(name), value) << name;
    EXPECT_EQ(material.at("deepOrange700A"), "#DD2C00");
    EXPECT_EQ(material.at("grey300"), "#E0E0E0");
    EXPECT_EQ(material.count("grey"), 1u);

    const auto colors = GetPaletteColors();
    ASSERT_EQ(colors.size(), 104u);
    for (const auto& [name, value] : material)
        EXPECT_EQ(colors.at(name), Color(value)) << name;
}

TEST(Color, NearestPaletteName)
{
    struct Case {
        Color color;
        const char* name;
    };
    const Case cases[] = {
        {Color("#d0011b"), "red"},     {Color(1.0f, 1.0f, 1.0f, 1.0f), "mono"},    {Color("denim"), "denim"},
        {Color("teal500"), "teal500"}, {Color(0.0f, 0.0f, 0.0f, 1.0f), "grey900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.color.GetNearestPaletteName(), c.name);
    }
    // Every palette entry finds itself or an identical twin.
    for (const auto& [name, color] : GetPaletteColors()) {
        const std::string nearest = color.GetNearestPaletteName();
        EXPECT_EQ(GetPaletteColors().at(nearest), color) << name;
    }
    // Values read from damaged files still give a name.
    const float nan = std::nanf("");
    // NaN compares false with everything, so a search for the smallest distance could end without
    // a winner. Only a non-empty name is asked for, not a particular one.
    EXPECT_FALSE(Color(nan, 0.5f, nan, 1.0f).GetNearestPaletteName().empty());
    EXPECT_FALSE(Color(INFINITY, 0.0f, 0.0f, 1.0f).GetNearestPaletteName().empty());
}

TEST(Color, Hue)
{
    struct Case {
        Color color;
        float hue;
    };
    // Hues are in degrees and go below zero when red is the largest channel and blue exceeds
    // green: (1, 0, 0.5) gives 60 * (0 - 0.5) / 1 = -30. Magenta, where red and blue tie, is
    // counted from red and gives -60, not 300.
    const Case cases[] = {
        {Color(1, 0, 0, 1), 0.0f},      {Color(0, 1, 0, 1), 120.0f}, {Color(0, 0, 1, 1), 240.0f},
        {Color(1, 0, 0.5f, 1), -30.0f}, {Color(1, 0, 1, 1), -60.0f}, {Color(1, 1, 0, 1), 60.0f},
        {Color(0, 1, 1, 1), 180.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        EXPECT_FLOAT_EQ(c.color.GetHue(), c.hue);
    }
    // A grey has no spread between its channels and so no hue; callers must be ready for NaN.
    EXPECT_TRUE(std::isnan(Color(0.5f, 0.5f, 0.5f, 1.0f).GetHue()));
}
