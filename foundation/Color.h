#pragma once

// The colour value of the model and the two named palettes. Colours travel as texts: a palette
// name ("denim") or "#" and six hexadecimal digits ("#6592c7").

#include <map>
#include <string>

class Color {
public:
    // Opaque black.
    Color();
    Color(float red, float green, float blue, float alpha);
    // A material palette name (case-sensitive) or "#rrggbb" (the first character is skipped
    // whatever it is; digits after the sixth are ignored). Alpha is 1. Text that cannot be read
    // gives opaque black; it never throws.
    explicit Color(const std::string& text);

    // Name of the palette colour nearest in hue, saturation and value; never empty.
    std::string GetNearestPaletteName() const;
    // Hue in degrees in the window [-60, 300): callers compare two such hues circularly.
    // A grey has no hue and gives NaN.
    float GetHue() const;

    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
};

bool operator==(const Color& a, const Color& b);
bool operator!=(const Color& a, const Color& b);

// The 20 colours of the application, name to "#rrggbb", in byte order of the names.
std::map<std::string, std::string> GetAppColorPalette();
// The application palette plus 84 Material Design colours ("red200", "red200A", ...).
std::map<std::string, std::string> GetMaterialColorPalette();
// Every material palette entry parsed into a Color.
std::map<std::string, Color> GetPaletteColors();
