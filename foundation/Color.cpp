/*
 * Turns colour text into float components and finds the palette name closest to a colour. Text is
 * first looked up as a palette name and otherwise read as hexadecimal digits after one leading
 * character. Two tables built on first use back this: one maps names to hex text, the other maps
 * the same names to colours parsed from that text. The nearest-name search compares hue,
 * saturation and value against the second table. The public palette functions hand out copies, so
 * callers can't alter the shared tables.
 */
#include "foundation/Color.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

struct PaletteEntry {
    const char* name;
    const char* value;
};

constexpr PaletteEntry kAppPalette[] = {
    {"red", "#d0011b"},        {"peach", "#ff9b7b"},       {"orange", "#e79102"},     {"yellow", "#f5e309"},
    {"mint", "#a1eda3"},       {"apple", "#73c619"},       {"lightTeal", "#2fc286"},  {"darkTeal", "#0a7b75"},
    {"lightBlue", "#89e4ff"},  {"denim", "#6592c7"},       {"midBlue", "#00a2ef"},    {"darkBlue", "#004fef"},
    {"darkPurple", "#6434ff"}, {"lightPurple", "#b59dff"}, {"pastelPink", "#f89dff"}, {"fuschia", "#bc28c8"},
    {"lightPink", "#ff629e"},  {"darkPink", "#fe3d5a"},    {"grey", "#8c8c8c"},       {"mono", "#ffffff"},
};

// Material Design shades: per family the 200, 300, 500, 700, 900 shades and the 200, 400 and
// 700 accents.
constexpr const char* kMaterialShades[] = {"200", "300", "500", "700", "900", "200A", "400A", "700A"};
// Values pair with kMaterialShades by index, so both arrays must keep the same order and length:
// "teal" with index 5 becomes "teal200A".
struct MaterialFamily {
    const char* family;
    const char* values[8];
};
constexpr MaterialFamily kMaterialFamilies[] = {
    {"red", {"#EF9A9A", "#E57373", "#F44336", "#D32F2F", "#B71C1C", "#FF5252", "#FF1744", "#D50000"}},
    {"pink", {"#F48FB1", "#F06292", "#E91E63", "#C2185B", "#880E4F", "#FF4081", "#F50057", "#C51162"}},
    {"purple", {"#CE93D8", "#BA68C8", "#9C27B0", "#7B1FA2", "#4A148C", "#E040FB", "#D500F9", "#AA00FF"}},
    {"indigo", {"#9FA8DA", "#7986CB", "#3F51B5", "#303F9F", "#1A237E", "#536DFE", "#3D5AFE", "#304FFE"}},
    {"blue", {"#90CAF9", "#64B5F6", "#2196F3", "#1976D2", "#0D47A1", "#448AFF", "#2979FF", "#2962FF"}},
    {"teal", {"#80CBC4", "#4DB6AC", "#009688", "#00796B", "#004D40", "#64FFDA", "#1DE9B6", "#00BFA5"}},
    {"green", {"#A5D6A7", "#81C784", "#4CAF50", "#388E3C", "#1B5E20", "#69F0AE", "#00E676", "#00C853"}},
    {"yellow", {"#FFF59D", "#FFF176", "#FFEB3B", "#FBC02D", "#F57F17", "#FFFF00", "#FFEA00", "#FFD600"}},
    {"deepOrange", {"#FFAB91", "#FF8A65", "#FF5722", "#E64A19", "#BF360C", "#FF6E40", "#FF3D00", "#DD2C00"}},
};
constexpr PaletteEntry kMaterialSingles[] = {
    {"deepPurple500", "#673AB7"}, {"lightGreen500", "#8BC34A"}, {"lime500", "#CDDC39"},     {"brown500", "#795548"},
    {"grey300", "#E0E0E0"},       {"grey500", "#9E9E9E"},       {"grey700", "#616161"},     {"grey900", "#212121"},
    {"blueGrey300", "#90A4AE"},   {"blueGrey500", "#607D8B"},   {"blueGrey700", "#455A64"}, {"blueGrey900", "#263238"},
};

// Holds the 20 app colours as well as the 84 Material ones, so every name here is accepted by the
// text constructor. Nothing in the initialiser may build a Color from text: that constructor calls
// back into this function while its static is still being initialised.
const std::map<std::string, std::string>& MaterialPalette()
{
    static const std::map<std::string, std::string> palette = [] {
        std::map<std::string, std::string> result;
        for (const PaletteEntry& e : kAppPalette)
            result.emplace(e.name, e.value);
        for (const MaterialFamily& f : kMaterialFamilies)
            for (size_t i = 0; i < 8; ++i)
                result.emplace(std::string(f.family) + kMaterialShades[i], f.values[i]);
        for (const PaletteEntry& e : kMaterialSingles)
            result.emplace(e.name, e.value);
        return result;
    }();
    return palette;
}

// Parsing each entry once spares the nearest-name search from reading hex on every call. The
// values start with "#" and match no palette name, so the constructor reads them as hex.
const std::map<std::string, Color>& PaletteColors()
{
    static const std::map<std::string, Color> colors = [] {
        std::map<std::string, Color> result;
        for (const auto& [name, value] : MaterialPalette())
            result.emplace(name, Color(value));
        return result;
    }();
    return colors;
}

// Accepts both letter cases; -1 marks a character that is no hex digit.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One component: up to two characters from `start`, read as hexadecimal up to the first
// character that is not a digit ("4g" reads as 4). Fails when the text is too short to hold
// the start, or the part does not begin with a digit.
bool ReadComponent(const std::string& text, size_t start, float& out)
{
    if (start >= text.size())
        return false;
    const int high = HexValue(text[start]);
    if (high < 0)
        return false;
    int value = high;
    // A lone digit counts as the whole value, not as a doubled one: "f" gives 15/255, while "ff"
    // gives 1.
    if (start + 1 < text.size()) {
        const int low = HexValue(text[start + 1]);
        if (low >= 0)
            value = high * 16 + low;
    }
    out = static_cast<float>(value) / 255.0f;
    return true;
}

struct Hsv {
    float hue;
    float saturation;
    float value;
};

// Hue is in degrees from 0 up to 360; saturation and value are 0 to 1 for components in that
// range. A grey keeps hue 0 and saturation 0.
Hsv ToHsv(const Color& c)
{
    const float max = std::max(std::max(c.red, c.green), c.blue);
    const float min = std::min(std::min(c.red, c.green), c.blue);
    const float delta = max - min;
    Hsv hsv{0.0f, 0.0f, max};
    if (delta > 0.0f) {
        if (c.red == max)
            hsv.hue = 60.0f * std::fmod((c.green - c.blue) / delta, 6.0f);
        else if (c.green == max)
            hsv.hue = 60.0f * ((c.blue - c.red) / delta + 2.0f);
        else
            hsv.hue = 60.0f * ((c.red - c.green) / delta + 4.0f);
        // Components given as floats are not clamped, so the largest may be zero or negative even
        // when they differ; the test avoids dividing by it.
        hsv.saturation = max > 0.0f ? delta / max : 0.0f;
        // Only the red branch can go below zero: #ff629e gives 60 * (98 - 158) / 157, about -22.9,
        // which becomes 337.1.
        if (hsv.hue < 0.0f)
            hsv.hue += 360.0f;
    }
    return hsv;
}

// Alpha is left out because ToHsv never reads it.
bool IsFinite(const Color& c)
{
    return std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue);
}

}  // namespace

Color::Color() = default;

Color::Color(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}

Color::Color(const std::string& text)
{
    const std::map<std::string, std::string>& palette = MaterialPalette();
    // The match is exact and case-sensitive, and a name wins over a reading as hex.
    const auto named = palette.find(text);
    const std::string& hex = named != palette.end() ? named->second : text;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    // An unreadable text leaves opaque black: readers of files and sync data expect a colour
    // back in every case.
    if (ReadComponent(hex, 1, r) && ReadComponent(hex, 3, g) && ReadComponent(hex, 5, b)) {
        // Assigned only once all three parts are read, so a bad text never leaves a half-set
        // colour. "#fff" stays black: its third part would start past the end. Alpha is never
        // taken from the text.
        red = r;
        green = g;
        blue = b;
    }
}

std::string Color::GetNearestPaletteName() const
{
    // A colour read from a file may hold NaN or infinity, which would compare as farther than
    // every entry and leave no name at all; such a colour is taken as black.
    const Hsv self = ToHsv(IsFinite(*this) ? *this : Color());
    float best = std::numeric_limits<float>::max();
    // Points at a key of the static map, so it stays valid after the loop.
    const std::string* bestName = nullptr;
    for (const auto& [name, color] : PaletteColors()) {
        const Hsv other = ToHsv(color);
        const float ds = self.saturation - other.saturation;
        const float dh = self.hue - other.hue;
        const float dv = self.value - other.value;
        // Hue differences are in degrees while the other two are fractions, so hue usually
        // decides. Black has hue and saturation 0 and lands on "grey900", at distance 33/255.
        const float distance = std::sqrt(ds * ds + dh * dh + dv * dv);
        // On a tie the alphabetically first name stays, since the map is walked in name order.
        if (distance < best) {
            best = distance;
            bestName = &name;
        }
    }
    // Finite but huge components can overflow every distance to infinity, leaving no best entry;
    // the first name in order, "apple", is then returned.
    return bestName ? *bestName : PaletteColors().begin()->first;
}

// Degrees from -60 to 300. The NaN for a grey compares unequal even to itself, so callers need
// std::isnan to detect it.
float Color::GetHue() const
{
    const float max = std::max(std::max(red, green), blue);
    const float min = std::min(std::min(red, green), blue);
    const float delta = max - min;
    if (!(delta != 0.0f))
        return std::numeric_limits<float>::quiet_NaN();  // a grey has no hue
    if (red == max)
        return 60.0f * (green - blue) / delta;
    if (green == max)
        return 60.0f * ((blue - red) / delta + 2.0f);
    return 60.0f * ((red - green) / delta + 4.0f);
}

// Exact float comparison, alpha included; a colour holding NaN is not equal even to itself.
bool operator==(const Color& a, const Color& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

bool operator!=(const Color& a, const Color& b)
{
    return !(a == b);
}

std::map<std::string, std::string> GetAppColorPalette()
{
    std::map<std::string, std::string> palette;
    for (const PaletteEntry& e : kAppPalette)
        palette.emplace(e.name, e.value);
    return palette;
}

// Includes the app palette's names too, unlike GetAppColorPalette, which returns those alone.
std::map<std::string, std::string> GetMaterialColorPalette()
{
    return MaterialPalette();
}

std::map<std::string, Color> GetPaletteColors()
{
    return PaletteColors();
}
