// artwork-tool: draws the program's own images at build time, the same bytes on every run.
//
//   artwork-tool images <output folder> <icon font (TrueType)>
//       the toolbar images and their disabled forms, the skins' lens images and backgrounds,
//       and the placeholder picture, under the paths the resource table gives them
//   artwork-tool contact-sheet <output PNG> <image>...
//       one sheet showing every given PNG at its own size, with its file name
//   artwork-tool palette <input PNG> <output PNG>
//       the picture as an 8-bit palette PNG (the tips slides are kept so, to stay small)
//
// The icon sizes come from one drawing through rsvg-convert (tools/CMakeLists.txt).
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Draws icons, lens pieces, backgrounds and a placeholder with cairo, and turns existing PNGs into
// a contact sheet or a palette picture. main picks one command, and for the image set MakeImages
// runs the drawing functions one after another. Each of these hands back a new cairo surface,
// which its caller writes with WritePng or WriteJpeg and then destroys. No mutable state is shared
// between the functions: repeatable output rests on fixed seeds, fixed font options and a fully
// ordered palette sort. Failures that the functions detect are printed to stderr and travel up as
// false, which main turns into the exit code.
struct Rgb {
    double red;
    double green;
    double blue;
};

// Splits 0xRRGGBB into the 0 to 1 channels that cairo takes. Hex(0x3d4450) has the bytes 61, 68
// and 80, which become about 0.24, 0.27 and 0.31. Bits above the lowest 24 are ignored, so opacity
// has to be given separately.
constexpr Rgb Hex(uint32_t value)
{
    return {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

// Twice the 18 pixels the toolbar draws its images at, so they stay sharp on doubled screens.
constexpr int kToolbarImageSize = 36;
constexpr Rgb kToolbarInk = Hex(0x3d4450);
constexpr Rgb kDisabledInk = Hex(0x808080);
// Goes into the alpha of the glyph's own pixels, so whatever lies behind a disabled image shows
// through it.
constexpr double kDisabledOpacity = 0.4;

// One row of the toolbar table. The name is also the file name: the normal image is name.png and
// the disabled one name_disabled.png, so renaming a row renames its output files.
struct ToolbarImage {
    const char* name;
    uint32_t glyph;  // code point in the icon font
    bool disabledForm;
};

// A row whose glyph the font lacks makes the whole command fail, though the other rows are still
// drawn. The 17 rows give 33 files, since Dependencies has no disabled form.
const ToolbarImage kToolbarImages[] = {
    {"AddEntity", 0xf234, true},        {"AddEvent", 0xf067, true},      {"Cog", 0xf013, true},
    {"Delete", 0xf1f8, true},           {"Entities", 0xf0c0, true},      {"Filter", 0xf0b0, true},
    {"Inspector", 0xf05a, true},        {"Lane", 0xf0c9, true},          {"Paintbrush", 0xf1fc, true},
    {"ZoomIn", 0xf00e, true},           {"ZoomOut", 0xf010, true},       {"FindPrevious", 0xf053, true},
    {"FindNext", 0xf054, true},         {"Bell", 0xf0f3, true},          {"TimelineView", 0xf0ae, true},
    {"RelationshipView", 0xf0e8, true}, {"Dependencies", 0xf126, false},
};

// The lens of the context bar: both arrow ends 30 x 79, the middle 234 x 79; the page draws
// them 33 pixels high.
constexpr int kLensHeight = 79;
// The right piece is a mirrored copy of the left one, so both ends have to share this width.
constexpr int kLensArrowWidth = 30;
constexpr int kLensMiddleWidth = 234;

// The colours of one skin's lens. The name doubles as the folder under "skins", and fillOpacity
// applies to the fill alone: frame and grip are drawn opaque.
struct Skin {
    const char* name;
    Rgb frame;
    Rgb fill;
    double fillOpacity;
};

// Each row yields three lens PNGs. Backgrounds come from a separate list in MakeImages, so a skin
// added here gets a lens but no background.
const Skin kSkins[] = {
    {"borealis", Hex(0x7be0c3), Hex(0x3b8f86), 0.30}, {"dark", Hex(0xc9d1dc), Hex(0x8a97a8), 0.22},
    {"light", Hex(0x4a6fa5), Hex(0x9db6d9), 0.28},    {"ocean", Hex(0xf4f8fb), Hex(0x5fa8d3), 0.30},
    {"print", Hex(0x333333), Hex(0xbbbbbb), 0.20},    {"writer", Hex(0x7a5230), Hex(0xd9c3a0), 0.30},
};

// Creates the folders leading to the file first, because cairo does not create them. The surface
// stays the caller's to destroy, whether or not the write succeeds.
bool WritePng(cairo_surface_t* surface, const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::cerr << "artwork-tool: cannot write " << path << "\n";
        return false;
    }
    return true;
}

// Baseline JPEG with fixed settings and no metadata, so two runs give the same bytes.
bool WriteJpeg(cairo_surface_t* surface, const std::filesystem::path& path, int quality)
{
    // Cairo may hold back drawing operations; they have to reach the pixel memory before it is
    // read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // Rows may be padded, so a row's start is found with the stride in bytes and not with width
    // times four.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::filesystem::create_directories(path.parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::cerr << "artwork-tool: cannot write " << path << "\n";
        return false;
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler prints a fatal libjpeg error and ends the process, so a false result
    // from this function means that opening or closing the file failed.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults are derived from in_color_space, so that must be set before this call, while
    // quality and the other settings come after it because the defaults would overwrite them.
    jpeg_set_defaults(&info);
    // TRUE keeps the quantisation values within the 8 bits that baseline JPEG allows, whatever the
    // quality.
    jpeg_set_quality(&info, quality, TRUE);
    info.write_JFIF_header = TRUE;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    // jpeg_write_scanlines advances next_scanline itself, so the loop needs no counter of its own.
    while (info.next_scanline < info.image_height) {
        // Cairo stores a pixel as one 32-bit number in the machine's byte order. Reading whole
        // numbers and shifting gives red, green and blue on either byte order. The top byte is
        // dropped, as JPEG has no alpha; the surfaces passed in here are RGB24.
        const auto* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(info.next_scanline) * stride);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<unsigned char>((pixels[x] >> 16) & 0xff);
            row[x * 3 + 1] = static_cast<unsigned char>((pixels[x] >> 8) & 0xff);
            row[x * 3 + 2] = static_cast<unsigned char>(pixels[x] & 0xff);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffered data may only reach the disk on closing, so the result of fclose counts as part of
    // the write.
    const bool closed = std::fclose(file) == 0;
    if (!closed)
        std::cerr << "artwork-tool: cannot write " << path << "\n";
    return closed;
}

void SetColor(cairo_t* cr, const Rgb& color, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, alpha);
}

// Grey-scale antialiasing without hinting: the glyph's pixels then do not depend on the
// machine's font configuration.
void SetPlainFontOptions(cairo_t* cr)
{
    // Cairo copies the options into the context, so the local object can be destroyed straight
    // after it is set.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    // With metrics hinting off, extents are not rounded to whole pixels and grow in step with the
    // font size. DrawGlyph relies on this when it computes its second size from a first
    // measurement.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// Measures the glyph at a trial size, rescales it so that its longer side is 30 pixels, measures
// again and centres it by its ink, not by its advance width. The code point must exist in the
// face, which MakeToolbarImages checks beforehand. The caller owns the returned surface.
cairo_surface_t* DrawGlyph(FT_Face face, uint32_t codePoint, const Rgb& ink, double alpha)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kToolbarImageSize, kToolbarImageSize);
    cairo_t* cr = cairo_create(surface);
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_set_font_face(cr, fontFace);
    SetPlainFontOptions(cr);
    // The glyph fills 30 of the 36 pixels along its longer side, centred.
    cairo_set_font_size(cr, 30.0);
    cairo_glyph_t glyph{FT_Get_Char_Index(face, codePoint), 0.0, 0.0};
    cairo_text_extents_t extents;
    cairo_glyph_extents(cr, &glyph, 1, &extents);
    // A glyph measuring 24 x 20 at size 30 gets the scale 1.25, thus size 37.5 and an extent of 30
    // x 25.
    const double scale = 30.0 / std::max(extents.width, extents.height);
    cairo_set_font_size(cr, 30.0 * scale);
    cairo_glyph_extents(cr, &glyph, 1, &extents);
    // The bearing is the distance from the glyph's origin to its ink, so subtracting it places the
    // ink and not the origin. With a width of 30 and a bearing of 0, x is (36 - 30) / 2 = 3.
    // Rounding puts the origin on a whole pixel. The same holds for y, where the bearing is
    // negative for ink above the baseline.
    glyph.x = std::round((kToolbarImageSize - extents.width) / 2.0 - extents.x_bearing);
    glyph.y = std::round((kToolbarImageSize - extents.height) / 2.0 - extents.y_bearing);
    SetColor(cr, ink, alpha);
    cairo_show_glyphs(cr, &glyph, 1);
    cairo_destroy(cr);
    cairo_font_face_destroy(fontFace);
    return surface;
}

// Opens the font once for all rows and draws each glyph in one or two inks. A missing glyph or a
// failed write is remembered in ok while the loop goes on, so one run reports all such problems.
bool MakeToolbarImages(const std::filesystem::path& out, const std::string& fontPath)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
        std::cerr << "artwork-tool: cannot open the icon font " << fontPath << "\n";
        // The library pointer is still null if starting FreeType was what failed; it needs
        // releasing only when the font could not be opened.
        if (library != nullptr)
            FT_Done_FreeType(library);
        return false;
    }
    bool ok = true;
    for (const ToolbarImage& image : kToolbarImages) {
        // Index 0 is the font's "missing glyph" shape. Without this test it would be drawn as if
        // it were the icon.
        if (FT_Get_Char_Index(face, image.glyph) == 0) {
            std::cerr << "artwork-tool: the icon font has no glyph for " << image.name << "\n";
            ok = false;
            continue;
        }
        cairo_surface_t* normal = DrawGlyph(face, image.glyph, kToolbarInk, 1.0);
        // The write stands before "&& ok" so that it still runs after an earlier failure; the
        // other way round, the first failure would skip the images that follow.
        ok = WritePng(normal, out / "images" / (std::string(image.name) + ".png")) && ok;
        cairo_surface_destroy(normal);
        if (image.disabledForm) {
            cairo_surface_t* disabled = DrawGlyph(face, image.glyph, kDisabledInk, kDisabledOpacity);
            ok = WritePng(disabled, out / "images" / (std::string(image.name) + "_disabled.png")) && ok;
            cairo_surface_destroy(disabled);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

// One lens piece: a translucent band with a frame along its top and bottom; the arrow pieces
// close the band with a rounded end and carry a small triangle pointing outwards.
enum class LensPiece { Left, Middle, Right };

// Fills the band first and strokes the frame over its edge. The right piece calls this function
// once more for the left one and mirrors the result, so a change to the left end carries over. The
// caller owns the returned surface.
cairo_surface_t* DrawLens(const Skin& skin, LensPiece piece)
{
    const int width = piece == LensPiece::Middle ? kLensMiddleWidth : kLensArrowWidth;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, kLensHeight);
    cairo_t* cr = cairo_create(surface);
    if (piece == LensPiece::Right) {
        // The left end copied pixel for pixel in mirror image, so both ends match exactly
        // (drawing it flipped would round its curves differently).
        cairo_surface_t* left = DrawLens(skin, LensPiece::Left);
        // Moving the origin to the right edge and flipping the axis maps x to width - x: the left
        // piece's first pixel column lands in the last of the 30.
        cairo_translate(cr, width, 0);
        cairo_scale(cr, -1, 1);
        cairo_set_source_surface(cr, left, 0, 0);
        // Nearest sampling copies pixels as they are; a smoothing filter could blend neighbours
        // and soften the copy.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(left);
        return surface;
    }
    const double line = 4.0;
    // A stroke spreads half its width to either side of its path. With a line of 4 the path runs
    // at y = 2 and y = 77, so the frame covers rows 0 to 3 and 75 to 78 and is not cut off by the
    // image's edge.
    const double top = line / 2;
    const double bottom = kLensHeight - line / 2;
    const double radius = 12.0;
    cairo_new_path(cr);
    if (piece == LensPiece::Middle) {
        cairo_rectangle(cr, 0, top, width, bottom - top);
    } else {
        cairo_move_to(cr, width, top);
        cairo_line_to(cr, line / 2 + radius, top);
        // Angles grow clockwise on screen, as y points down. Going in the negative direction from
        // -90 degrees to 180 takes the short quarter turn from the top to the left side; cairo_arc
        // would go the long way round.
        cairo_arc_negative(cr, line / 2 + radius, top + radius, radius, -M_PI / 2, M_PI);
        cairo_line_to(cr, line / 2, bottom - radius);
        cairo_arc_negative(cr, line / 2 + radius, bottom - radius, radius, M_PI, M_PI / 2);
        cairo_line_to(cr, width, bottom);
        cairo_close_path(cr);
    }
    SetColor(cr, skin.fill, skin.fillOpacity);
    cairo_fill(cr);
    SetColor(cr, skin.frame);
    cairo_set_line_width(cr, line);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    if (piece == LensPiece::Middle) {
        cairo_move_to(cr, 0, top);
        cairo_line_to(cr, width, top);
        cairo_move_to(cr, 0, bottom);
        cairo_line_to(cr, width, bottom);
    } else {
        // The outline is traced again without closing it: the fill needs the edge at x = width,
        // but a stroke there would draw a vertical bar where the end meets the middle piece.
        cairo_move_to(cr, width, top);
        cairo_line_to(cr, line / 2 + radius, top);
        cairo_arc_negative(cr, line / 2 + radius, top + radius, radius, -M_PI / 2, M_PI);
        cairo_line_to(cr, line / 2, bottom - radius);
        cairo_arc_negative(cr, line / 2 + radius, bottom - radius, radius, M_PI, M_PI / 2);
        cairo_line_to(cr, width, bottom);
    }
    cairo_stroke(cr);
    if (piece != LensPiece::Middle) {
        // The grip: a triangle pointing out of the lens, telling that the end can be dragged.
        const double middle = kLensHeight / 2.0;
        cairo_move_to(cr, 9, middle);
        cairo_line_to(cr, 20, middle - 9);
        cairo_line_to(cr, 20, middle + 9);
        cairo_close_path(cr);
        SetColor(cr, skin.frame);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return surface;
}

// A small seeded generator: the textures' grain must be the same on every run and machine.
class Grain {
public:
    // The seed must not be 0: shifts and exclusive-ors turn a zero state into zero again, and
    // every number would be the same.
    explicit Grain(uint32_t seed) : state(seed) {}
    double Next()
    {
        // Each step changes the state that the next one reads, so the order and the three shift
        // widths determine the sequence. Changing them alters the grain of every background.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low 24 bits divided by 2 to the 24th give a value from 0 up to, but not including,
        // 1. A double holds it exactly, so there is no rounding that could differ between
        // machines.
        return (state & 0xffffff) / static_cast<double>(0x1000000);
    }

private:
    uint32_t state;
};

constexpr int kBackgroundWidth = 1024;
constexpr int kBackgroundHeight = 768;

// Shifts the brightness of each pixel by a small random amount. One number is drawn per pixel, row
// by row, so both the visiting order and the image size affect the pattern. It must run after the
// drawing context is finished, since it edits the pixel memory directly.
void AddGrain(cairo_surface_t* surface, uint32_t seed, double strength)
{
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    Grain grain(seed);
    for (int y = 0; y < height; ++y) {
        auto* pixels = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // Subtracting 0.5 centres the noise on zero: a strength of 14 gives whole steps from
            // -7 to 7, a strength of 6 from -3 to 3. The three channels share one delta, so the
            // grain changes lightness and adds no coloured specks.
            const int delta = static_cast<int>(std::lround((grain.Next() - 0.5) * strength));
            uint32_t pixel = 0xff000000;
            for (int shift = 0; shift <= 16; shift += 8) {
                // Clamping matters near black and white: without it, 2 - 3 would go negative and
                // spill into the other channels' bits.
                const int channel = std::clamp(static_cast<int>((pixels[x] >> shift) & 0xff) + delta, 0, 255);
                pixel |= static_cast<uint32_t>(channel) << shift;
            }
            pixels[x] = pixel;
        }
    }
    // Tells cairo that the pixels were changed behind its back, so that it does not go on using
    // anything it cached from them.
    cairo_surface_mark_dirty(surface);
}

// Writer: warm paper with faint ruled lines.
cairo_surface_t* DrawWriterBackground()
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kBackgroundWidth, kBackgroundHeight);
    cairo_t* cr = cairo_create(surface);
    // The colour is even within 100 pixels of the centre and darkens outwards. The corners are 640
    // pixels away, about nine tenths of the way to the outer stop.
    cairo_pattern_t* paper = cairo_pattern_create_radial(kBackgroundWidth / 2.0, kBackgroundHeight / 2.0, 100,
                                                         kBackgroundWidth / 2.0, kBackgroundHeight / 2.0, 700);
    cairo_pattern_add_color_stop_rgb(paper, 0, 0.97, 0.94, 0.87);
    cairo_pattern_add_color_stop_rgb(paper, 1, 0.89, 0.84, 0.74);
    cairo_set_source(cr, paper);
    cairo_paint(cr);
    cairo_pattern_destroy(paper);
    cairo_set_source_rgba(cr, 0.55, 0.45, 0.35, 0.12);
    cairo_set_line_width(cr, 1);
    for (int y = 32; y < kBackgroundHeight; y += 32) {
        // The half pixel centres a line of width 1 on a pixel row. At a whole coordinate it would
        // straddle two rows and come out wider and fainter.
        cairo_move_to(cr, 0, y + 0.5);
        cairo_line_to(cr, kBackgroundWidth, y + 0.5);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    AddGrain(surface, 0x5eed0001u, 14);
    return surface;
}

// Ocean: deep blue below, lighter above, with slow swells.
cairo_surface_t* DrawOceanBackground()
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kBackgroundWidth, kBackgroundHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* water = cairo_pattern_create_linear(0, 0, 0, kBackgroundHeight);
    cairo_pattern_add_color_stop_rgb(water, 0, 0.16, 0.45, 0.62);
    cairo_pattern_add_color_stop_rgb(water, 1, 0.03, 0.15, 0.30);
    cairo_set_source(cr, water);
    cairo_paint(cr);
    cairo_pattern_destroy(water);
    cairo_set_line_width(cr, 3);
    // The bands start 34 pixels apart. Each adds its own phase to both sine waves, so neighbouring
    // swells do not run parallel, and the opacity cycles through 0.05, 0.07 and 0.09.
    for (int band = 0; band < 24; ++band) {
        const double base = band * 34.0 + 10;
        cairo_move_to(cr, 0, base);
        // The end is included so that the line reaches the right edge: 1024 is a multiple of the
        // step of 8.
        for (int x = 0; x <= kBackgroundWidth; x += 8) {
            cairo_line_to(cr, x, base + 9 * std::sin(x / 90.0 + band * 0.7) + 4 * std::sin(x / 37.0 + band));
        }
        cairo_set_source_rgba(cr, 1, 1, 1, 0.05 + 0.02 * (band % 3));
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    AddGrain(surface, 0x5eed0002u, 8);
    return surface;
}

// Borealis: a night sky with green and violet curtains of light.
cairo_surface_t* DrawBorealisBackground()
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kBackgroundWidth, kBackgroundHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, kBackgroundHeight);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.02, 0.04, 0.10);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.05, 0.10, 0.18);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    struct Curtain {
        double centre;
        double red, green, blue;
    };
    // The centres lie close enough for the curtains to overlap, and the translucent layers then
    // add up in list order.
    const Curtain curtains[] = {{260, 0.2, 0.9, 0.55}, {560, 0.45, 0.35, 0.85}, {820, 0.25, 0.85, 0.7}};
    for (const Curtain& curtain : curtains) {
        // A linear gradient cannot follow a curve, so each curtain is built from strips 2 pixels
        // wide, each with a gradient moved to its own height.
        for (int x = 0; x < kBackgroundWidth; x += 2) {
            // The centre also sets the phase, so the curtains do not wave in step. For centre 260
            // at x = 0 this gives 260 + 120 * sin(2.6), about 322: the light runs from 142 to 382.
            const double wave = curtain.centre + 120 * std::sin(x / 160.0 + curtain.centre / 100.0);
            cairo_pattern_t* light = cairo_pattern_create_linear(0, wave - 180, 0, wave + 60);
            cairo_pattern_add_color_stop_rgba(light, 0, curtain.red, curtain.green, curtain.blue, 0);
            // The stop at 0.8 lies 192 pixels down the 240-pixel strip, so the light builds slowly
            // from above and fades quickly below. All three stops keep the same colour and vary
            // only the opacity, so the fade does not change the hue.
            cairo_pattern_add_color_stop_rgba(light, 0.8, curtain.red, curtain.green, curtain.blue, 0.10);
            cairo_pattern_add_color_stop_rgba(light, 1, curtain.red, curtain.green, curtain.blue, 0);
            cairo_set_source(cr, light);
            cairo_rectangle(cr, x, wave - 180, 2, 240);
            cairo_fill(cr);
            cairo_pattern_destroy(light);
        }
    }
    cairo_destroy(cr);
    AddGrain(surface, 0x5eed0003u, 6);
    return surface;
}

// The picture shown where an image cannot be: a grey card with a simple landscape sign.
cairo_surface_t* DrawPlaceholder()
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 300);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.90, 0.91, 0.92);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.68, 0.70, 0.73);
    cairo_set_line_width(cr, 8);
    // The 8-pixel stroke covers 4 pixels inside this rectangle, leaving a clear area from 134 to
    // 266 across and 94 to 196 down. The hills below end exactly at its bottom corners, so moving
    // the frame means moving them too.
    cairo_rectangle(cr, 130, 90, 140, 110);
    cairo_stroke(cr);
    cairo_arc(cr, 235, 122, 14, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, 134, 196);
    cairo_line_to(cr, 180, 140);
    cairo_line_to(cr, 215, 178);
    cairo_line_to(cr, 235, 160);
    cairo_line_to(cr, 266, 196);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    return surface;
}

// Carries on after a failure and returns true only if every step succeeded. As in
// MakeToolbarImages, each write comes before "&& ok" so that it is not skipped.
bool MakeImages(const std::filesystem::path& out, const std::string& fontPath)
{
    bool ok = MakeToolbarImages(out, fontPath);
    for (const Skin& skin : kSkins) {
        const std::filesystem::path folder = out / "skins" / skin.name;
        const std::pair<LensPiece, const char*> pieces[] = {{LensPiece::Left, "lens-left-arrow.png"},
                                                            {LensPiece::Middle, "lens-middle.png"},
                                                            {LensPiece::Right, "lens-right-arrow.png"}};
        for (const auto& [piece, name] : pieces) {
            cairo_surface_t* surface = DrawLens(skin, piece);
            ok = WritePng(surface, folder / name) && ok;
            cairo_surface_destroy(surface);
        }
    }
    // These functions draw on opaque RGB24 surfaces, which is what WriteJpeg needs, as it discards
    // alpha.
    const std::pair<const char*, cairo_surface_t* (*)()> backgrounds[] = {
        {"writer", DrawWriterBackground}, {"ocean", DrawOceanBackground}, {"borealis", DrawBorealisBackground}};
    for (const auto& [skin, draw] : backgrounds) {
        cairo_surface_t* surface = draw();
        ok = WriteJpeg(surface, out / "skins" / skin / "background.jpg", 85) && ok;
        cairo_surface_destroy(surface);
    }
    cairo_surface_t* placeholder = DrawPlaceholder();
    ok = WriteJpeg(placeholder, out / "images" / "placeholder.jpg", 90) && ok;
    cairo_surface_destroy(placeholder);
    return ok;
}

// The sheet lays the images out in rows on a checkerboard (so transparency shows), each with
// its file name below it.
bool MakeContactSheet(const std::filesystem::path& outputPath, const std::vector<std::string>& inputs)
{
    constexpr int kSheetWidth = 1500;
    constexpr int kMargin = 16;
    constexpr int kLabelHeight = 16;
    constexpr int kMaxCell = 280;  // larger images are drawn scaled down to this
    // An input with its place on the sheet. It holds a plain pointer, so the surface must be
    // destroyed by hand: after drawing, or when a later input cannot be read.
    struct Placed {
        cairo_surface_t* image;
        std::string label;
        double scale;
        int x, y;
    };
    std::vector<Placed> placed;
    int x = kMargin;
    int y = kMargin;
    int rowHeight = 0;
    // The first pass only loads and places the images, because the sheet's height is not known
    // until the last row is filled.
    for (const std::string& input : inputs) {
        cairo_surface_t* image = cairo_image_surface_create_from_png(input.c_str());
        // Cairo returns a surface in an error state instead of null, so the status has to be asked
        // for, and even this surface is destroyed.
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            std::cerr << "artwork-tool: cannot read " << input << "\n";
            cairo_surface_destroy(image);
            for (Placed& p : placed)
                cairo_surface_destroy(p.image);
            return false;
        }
        const int width = cairo_image_surface_get_width(image);
        const int height = cairo_image_surface_get_height(image);
        // Scales the longer side down to 280 but never enlarges. A 1024 x 768 background becomes
        // 280 x 210, and its cell is 226 high with the label.
        const double scale = std::min(1.0, static_cast<double>(kMaxCell) / std::max(width, height));
        // Small images still get 200 pixels, to leave room for the label. Cells of that width fit
        // six to a row: a seventh would end at 1512, past the limit of 1484.
        const int cellWidth = std::max(static_cast<int>(std::ceil(width * scale)), 200);
        const int cellHeight = static_cast<int>(std::ceil(height * scale)) + kLabelHeight;
        // The second condition keeps the first cell of a row from wrapping, which would only add
        // an empty row.
        if (x + cellWidth > kSheetWidth - kMargin && x > kMargin) {
            x = kMargin;
            y += rowHeight + kMargin;
            rowHeight = 0;
        }
        const std::filesystem::path path(input);
        // The folder is part of the label because the skins use the same file names:
        // "ocean/lens-middle.png" and "dark/lens-middle.png" stay distinguishable.
        placed.push_back({image, (path.parent_path().filename() / path.filename()).string(), scale, x, y});
        x += cellWidth + kMargin;
        rowHeight = std::max(rowHeight, cellHeight);
    }
    const int sheetHeight = y + rowHeight + kMargin;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSheetWidth, sheetHeight);
    cairo_t* cr = cairo_create(sheet);
    for (int cy = 0; cy < sheetHeight; cy += 8) {
        for (int cx = 0; cx < kSheetWidth; cx += 8) {
            const double shade = ((cx / 8 + cy / 8) % 2 == 0) ? 0.93 : 0.80;
            cairo_set_source_rgb(cr, shade, shade, shade);
            cairo_rectangle(cr, cx, cy, 8, 8);
            cairo_fill(cr);
        }
    }
    SetPlainFontOptions(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 10);
    for (Placed& p : placed) {
        const double height = cairo_image_surface_get_height(p.image) * p.scale;
        // The scale must apply to the image alone. Without the restore, the label would shrink and
        // later positions would be shifted and scaled as well.
        cairo_save(cr);
        cairo_translate(cr, p.x, p.y);
        cairo_scale(cr, p.scale, p.scale);
        cairo_set_source_surface(cr, p.image, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        // Text is placed by its baseline; 12 pixels down leaves 4 of the 16-pixel label strip for
        // letters that reach below it.
        cairo_move_to(cr, p.x, p.y + height + 12);
        cairo_show_text(cr, p.label.c_str());
        cairo_surface_destroy(p.image);
    }
    cairo_destroy(cr);
    const bool ok = WritePng(sheet, outputPath);
    cairo_surface_destroy(sheet);
    return ok;
}

// Screenshots of the program hold few colours beyond the edges of text and shapes: the 256 most
// frequent colours become the palette and every other colour takes its nearest palette entry.
bool MakePalettePng(const std::string& inputPath, const std::filesystem::path& outputPath)
{
    cairo_surface_t* image = cairo_image_surface_create_from_png(inputPath.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        std::cerr << "artwork-tool: cannot read " << inputPath << "\n";
        cairo_surface_destroy(image);
        return false;
    }
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    auto rgb = [&](int x, int y) {
        // Masks off the top byte, so pixels that differ only there count as one colour. The lambda
        // reads cairo's memory and may be used only while the image exists.
        return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x] & 0xffffffu;
    };
    std::unordered_map<uint32_t, size_t> counts;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            ++counts[rgb(x, y)];
    }
    std::vector<std::pair<size_t, uint32_t>> byCount;
    for (const auto& [color, count] : counts)
        byCount.emplace_back(count, color);
    // Most frequent first; equal counts in colour order, so the palette does not depend on the
    // hash map's order.
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        // Colours are unique as map keys, so the second comparison settles every tie and the order
        // is complete.
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<uint32_t> palette;
    // 256 is the most that an 8-bit index can address. A picture with fewer colours gets a shorter
    // palette and keeps them all exactly.
    for (size_t i = 0; i < byCount.size() && i < 256; ++i)
        palette.push_back(byCount[i].second);
    std::unordered_map<uint32_t, uint8_t> index;
    // Finds the closest palette entry and remembers the answer per colour, so the search through
    // up to 256 entries runs once for each distinct colour instead of once for each pixel.
    auto nearest = [&](uint32_t color) {
        auto found = index.find(color);
        if (found != index.end())
            return found->second;
        long best = -1;
        uint8_t bestIndex = 0;
        for (size_t i = 0; i < palette.size(); ++i) {
            const long dr = static_cast<long>((color >> 16) & 0xff) - static_cast<long>((palette[i] >> 16) & 0xff);
            const long dg = static_cast<long>((color >> 8) & 0xff) - static_cast<long>((palette[i] >> 8) & 0xff);
            const long db = static_cast<long>(color & 0xff) - static_cast<long>(palette[i] & 0xff);
            // A weighted squared distance: a difference of 10 costs 400 in green, 300 in red and
            // 200 in blue, so green deviations are avoided first. A colour that is in the palette
            // has distance 0 and maps to itself.
            const long distance = dr * dr * 3 + dg * dg * 4 + db * db * 2;
            // The negative start value lets the first entry win at once. Because the comparison is
            // strict, equal distances go to the lower index, the more frequent colour.
            if (best < 0 || distance < best) {
                best = distance;
                bestIndex = static_cast<uint8_t>(i);
            }
        }
        index.emplace(color, bestIndex);
        return bestIndex;
    };
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = nearest(rgb(x, y));
    }
    // The pixels now hold all indices, so the image can go; neither data nor the two lambdas that
    // reach it may be used after this.
    cairo_surface_destroy(image);

    std::filesystem::create_directories(outputPath.parent_path());
    FILE* file = std::fopen(outputPath.c_str(), "wb");
    if (file == nullptr) {
        std::cerr << "artwork-tool: cannot write " << outputPath << "\n";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports a fatal error by jumping back to this point, so it has to be set up before
    // the calls that write.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::cerr << "artwork-tool: cannot write " << outputPath << "\n";
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    for (uint32_t color : palette)
        entries.push_back({static_cast<png_byte>((color >> 16) & 0xff), static_cast<png_byte>((color >> 8) & 0xff),
                           static_cast<png_byte>(color & 0xff)});
    // The entries keep the order of palette, since the pixel indices refer to it. The table must
    // be set before png_write_info, which writes it ahead of the image rows.
    png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + static_cast<size_t>(y) * width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// Returns 2, so a caller can tell a wrong command line from a command that ran and failed, which
// gives 1.
int Usage()
{
    std::cerr << "usage: artwork-tool images <output folder> <icon font>\n"
                 "       artwork-tool contact-sheet <output PNG> <image>...\n"
                 "       artwork-tool palette <input PNG> <output PNG>\n";
    return 2;
}

}  // namespace

// A known command with the wrong number of arguments falls through to the usage text, like an
// unknown one. Contact-sheet takes at least one image, so its layout never starts with an empty
// list.
int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "images" && argc == 4)
        return MakeImages(argv[2], argv[3]) ? 0 : 1;
    if (command == "contact-sheet" && argc >= 4) {
        return MakeContactSheet(argv[2], std::vector<std::string>(argv + 3, argv + argc)) ? 0 : 1;
    }
    if (command == "palette" && argc == 4)
        return MakePalettePng(argv[2], argv[3]) ? 0 : 1;
    return Usage();
}
