/*
 * Checks the images the build drew below kBuilt: sizes and alpha, how a toolbar glyph relates to
 * its disabled form, and the mirroring of the lens ends. AllImages is the one list of expected
 * files, and both the size test and the redraw test walk it, so an image added there is covered by
 * both. Decoded gives pixels to the tests that look inside an image, while the redraw test
 * compares raw bytes. Two tests run the artwork tool through the shell and write into an
 * ArtworkFolder, so the build's own images are only read.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kBuilt = ORVEL_WEB_BUILD_DIR;

// The destructor deletes the whole tree, so the folder must have one owner: keep it a local of the
// test and do not copy it.
struct ArtworkFolder {
    ArtworkFolder()
    {
        // mkdtemp writes the real name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/orvel_artworkXXXXXX";
        path = mkdtemp(name);
    }
    ~ArtworkFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// The command goes through the shell, which is why callers put paths in single quotes. An exit
// code of 3 comes back as 3; a command ended by a signal gives -1, which equals no exit code.
int RunCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller
// comparing two files must first rule out empty.
std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Decodes through gdk-pixbuf's loaders, not through the cairo code that wrote the files.
struct Decoded {
    explicit Decoded(const std::filesystem::path& path)
    {
        // On failure the loader returns null and sets the error; its text is copied before the
        // error is freed, so a test can still print it.
        GError* error = nullptr;
        pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
        if (error != nullptr) {
            message = error->message;
            g_error_free(error);
        }
    }
    ~Decoded()
    {
        if (pixbuf != nullptr) {
            g_object_unref(pixbuf);
        }
    }
    // A copy would release the same pixbuf a second time in its destructor.
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    // Red, green, blue, alpha of one pixel.
    std::vector<int> At(int x, int y) const
    {
        // Rows may be padded, so a row starts at y times the rowstride and not at y times the
        // width. Nothing checks x, y or a null pixbuf here; the tests assert the pixbuf first and
        // stay inside the known size.
        const guchar* row = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        const guchar* p = row + x * channels;
        // An image with three channels has no alpha byte to read, so its pixels count as opaque.
        return {p[0], p[1], p[2], channels == 4 ? p[3] : 255};
    }
    GdkPixbuf* pixbuf = nullptr;
    std::string message;
};

const char* const kToolbarNames[] = {
    "AddEntity",  "AddEvent", "Cog",     "Delete",       "Entities", "Filter", "Inspector",    "Lane",
    "Paintbrush", "ZoomIn",   "ZoomOut", "FindPrevious", "FindNext", "Bell",   "TimelineView", "RelationshipView"};
const char* const kSkins[] = {"borealis", "dark", "light", "ocean", "print", "writer"};

struct Sized {
    std::string path;
    int width;
    int height;
    bool alpha;
};

// Seven fixed images, 16 toolbar names in two forms and 6 skins with three lens parts make 7 + 32
// + 18 = 57 entries. The JPEG entries expect no alpha, as that format has none.
std::vector<Sized> AllImages()
{
    std::vector<Sized> images = {
        {"images/orvelIcon.png", 128, 128, true},
        {"images/favicon.png", 32, 32, true},
        {"images/Dependencies.png", 36, 36, true},
        {"images/placeholder.jpg", 400, 300, false},
        {"skins/writer/background.jpg", 1024, 768, false},
        {"skins/ocean/background.jpg", 1024, 768, false},
        {"skins/borealis/background.jpg", 1024, 768, false},
    };
    for (const char* name : kToolbarNames) {
        images.push_back({std::string("images/") + name + ".png", 36, 36, true});
        images.push_back({std::string("images/") + name + "_disabled.png", 36, 36, true});
    }
    for (const char* skin : kSkins) {
        const std::string folder = std::string("skins/") + skin + "/";
        images.push_back({folder + "lens-left-arrow.png", 30, 79, true});
        images.push_back({folder + "lens-right-arrow.png", 30, 79, true});
        images.push_back({folder + "lens-middle.png", 234, 79, true});
    }
    return images;
}

TEST(ArtworkTool, EveryDrawnImageDecodesAtItsSize)
{
    for (const Sized& image : AllImages()) {
        SCOPED_TRACE(image.path);
        Decoded decoded(kBuilt / image.path);
        ASSERT_NE(decoded.pixbuf, nullptr) << decoded.message;
        EXPECT_EQ(gdk_pixbuf_get_width(decoded.pixbuf), image.width);
        EXPECT_EQ(gdk_pixbuf_get_height(decoded.pixbuf), image.height);
        EXPECT_EQ(gdk_pixbuf_get_has_alpha(decoded.pixbuf), image.alpha);
    }
}

// A toolbar image shows its glyph opaque; the disabled form is the same shape in grey at 40%.
TEST(ArtworkTool, DisabledToolbarImagesAreTheGlyphInTranslucentGrey)
{
    for (const char* name : kToolbarNames) {
        SCOPED_TRACE(name);
        Decoded normal(kBuilt / "images" / (std::string(name) + ".png"));
        Decoded disabled(kBuilt / "images" / (std::string(name) + "_disabled.png"));
        ASSERT_NE(normal.pixbuf, nullptr);
        ASSERT_NE(disabled.pixbuf, nullptr);
        int normalAlpha = 0;
        int disabledAlpha = 0;
        int inkedPixels = 0;
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 36; ++x) {
                const std::vector<int> n = normal.At(x, y);
                const std::vector<int> d = disabled.At(x, y);
                normalAlpha = std::max(normalAlpha, n[3]);
                disabledAlpha = std::max(disabledAlpha, d[3]);
                // Both alphas are rounded to whole numbers, hence the tolerance of 1: an edge
                // pixel of 128 should give 51.2, and 51 or 52 passes.
                EXPECT_NEAR(d[3], n[3] * 0.4, 1.0) << "shape differs at " << x << "," << y;
                // Colour means little in a nearly transparent pixel, so grey is checked only from
                // alpha 50 up, about half of the full 102.
                if (d[3] >= 50) {
                    EXPECT_NEAR(d[0], d[1], 2) << x << "," << y;
                    EXPECT_NEAR(d[1], d[2], 2) << x << "," << y;
                }
                inkedPixels += n[3] > 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(normalAlpha, 255);
        EXPECT_NEAR(disabledAlpha, 102, 1);
        EXPECT_GT(inkedPixels, 36 * 36 / 10) << "the glyph is missing or tiny";
    }
}

// The right end of the lens is the left end mirrored, so a lens looks the same from both sides.
TEST(ArtworkTool, LensEndsMirrorEachOther)
{
    for (const char* skin : kSkins) {
        SCOPED_TRACE(skin);
        Decoded left(kBuilt / "skins" / skin / "lens-left-arrow.png");
        Decoded right(kBuilt / "skins" / skin / "lens-right-arrow.png");
        ASSERT_NE(left.pixbuf, nullptr);
        ASSERT_NE(right.pixbuf, nullptr);
        int opaque = 0;
        for (int y = 0; y < 79; ++y) {
            for (int x = 0; x < 30; ++x) {
                // Column 0 pairs with column 29 of the 30. The assertion ends the test at the
                // first difference instead of reporting up to 2370 pixels.
                ASSERT_EQ(left.At(x, y), right.At(29 - x, y)) << x << "," << y;
                opaque += left.At(x, y)[3] == 255 ? 1 : 0;
            }
        }
        // Two blank images would mirror each other too, so some opaque pixels are required.
        EXPECT_GT(opaque, 100) << "the frame is missing";
    }
}

// Drawn again into an empty folder, every image has the build's bytes.
TEST(ArtworkTool, DrawingAgainGivesTheSameBytes)
{
    ArtworkFolder temp;
    ASSERT_EQ(RunCommand(std::string("'") + ORVEL_ARTWORK_TOOL + "' images '" + temp.path.string() + "' '" +
                         ORVEL_ICON_FONT + "'"),
              0);
    const std::string svg = std::string(ORVEL_SOURCE_DIR) + "/tools/artwork/orvelIcon.svg";
    // The two icons are rendered from the SVG, not by the tool. This has to follow the tool's run,
    // which makes the "images" folder they are written to.
    for (const auto& [name, size] : {std::pair<const char*, int>{"orvelIcon.png", 128}, {"favicon.png", 32}}) {
        ASSERT_EQ(RunCommand("rsvg-convert --width=" + std::to_string(size) + " --height=" + std::to_string(size) +
                             " --format=png --output='" + (temp.path / "images" / name).string() + "' '" + svg + "'"),
                  0);
    }
    for (const Sized& image : AllImages()) {
        SCOPED_TRACE(image.path);
        const std::string again = FileBytes(temp.path / image.path);
        ASSERT_FALSE(again.empty());
        // Comparing inside EXPECT_TRUE keeps the binary contents out of a failure message.
        EXPECT_TRUE(again == FileBytes(kBuilt / image.path));
    }
}

TEST(ArtworkTool, ContactSheetShowsTheGivenImagesAndRefusesAMissingOne)
{
    ArtworkFolder temp;
    const std::string tool = std::string("'") + ORVEL_ARTWORK_TOOL + "' contact-sheet '";
    const std::filesystem::path sheet = temp.path / "sheet.png";
    ASSERT_EQ(RunCommand(tool + sheet.string() + "' '" + (kBuilt / "images/orvelIcon.png").string() + "' '" +
                         (kBuilt / "skins/dark/lens-middle.png").string() + "'"),
              0);
    Decoded decoded(sheet);
    ASSERT_NE(decoded.pixbuf, nullptr) << decoded.message;
    // Both images fit on one row: the taller (the 128-pixel icon) and its label set the height.
    EXPECT_GE(gdk_pixbuf_get_height(decoded.pixbuf), 128 + 16);
    // The icon's dark tile, below its lanes, sits inside the sheet's top left margin.
    const std::vector<int> tile = decoded.At(16 + 20, 16 + 100);
    // On a white or grey background red and blue would be equal; low red with more blue marks the
    // tile.
    EXPECT_LT(tile[0], 80);
    EXPECT_GT(tile[2], tile[0]);

    // The folder is fresh, so absent.png cannot exist. The expected complaint is dropped, and a
    // refusal must leave no sheet behind.
    EXPECT_NE(RunCommand(tool + (temp.path / "other.png").string() + "' '" + (temp.path / "absent.png").string() +
                         "' 2>/dev/null"),
              0);
    EXPECT_FALSE(std::filesystem::exists(temp.path / "other.png"));
}

}  // namespace
