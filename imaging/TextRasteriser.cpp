// Sections: finding the font, decoding UTF-8, glyphs and their cache, composing a mask, drawing.
#include "imaging/TextRasteriser.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

// ---- Finding the font ----

constexpr char FamilyName[] = "DejaVu Sans";
constexpr char FileName[] = "DejaVuSans.ttf";

bool IsRegularFile(const std::string& path)
{
    struct stat info { };
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string MatchThroughFontconfig()
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return {};
    std::string found;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Book"));
    if (pattern != nullptr) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (match != nullptr) {
            FcChar8* family = nullptr;
            FcChar8* file = nullptr;
            // fontconfig matches some font whatever is installed: only the family itself will do.
            if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch
                && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
                && std::strcmp(reinterpret_cast<const char*>(family), FamilyName) == 0)
                found = reinterpret_cast<const char*>(file);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return IsRegularFile(found) ? found : std::string();
}

// $XDG_DATA_HOME (default ~/.local/share), then each of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share), each with the folders distributions keep DejaVu in.
std::string SearchDataFolders()
{
    std::vector<std::string> roots;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        roots.emplace_back(dataHome);
    else if (home != nullptr && home[0] == '/')
        roots.push_back(std::string(home) + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start && dirs[start] == '/')
            roots.push_back(dirs.substr(start, end - start));
        start = end + 1;
    }
    static constexpr const char* Folders[] = { "/fonts/truetype/dejavu/", "/fonts/TTF/", "/fonts/dejavu/",
        "/fonts/dejavu-sans-fonts/", "/fonts/" };
    for (const std::string& root : roots) {
        for (const char* folder : Folders) {
            std::string path = root + folder + FileName;
            if (IsRegularFile(path))
                return path;
        }
    }
    return {};
}

// The offset of (x, y) in rows of width bytes, in size_t from the start (the sizes are checked).
std::size_t Offset(int x, int y, int width)
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// ---- Decoding UTF-8 ----

constexpr char32_t Replacement = 0xFFFD;

// The code point at text[i], advancing i; a malformed or overlong sequence, a surrogate or a
// value beyond U+10FFFF is one replacement character for its first byte.
char32_t NextCodePoint(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        ++i;
        return Replacement;
    }
    if (i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return Replacement;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next & 0xC0) != 0x80) {
            ++i;
            return Replacement;
        }
        value = (value << 6) | (next & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++i;
        return Replacement;
    }
    i += static_cast<std::size_t>(length);
    return value;
}

// ---- Glyphs ----

struct Glyph {
    int left = 0; // from the pen to the bitmap's left column
    int top = 0; // from the baseline up to the bitmap's top row
    int width = 0;
    int rows = 0;
    FT_Pos advance = 0; // in 1/64 pixel
    std::vector<std::uint8_t> coverage;
};

constexpr FT_Int32 LoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT | FT_LOAD_NO_BITMAP;

// Bounds of the caches: beyond them a cache starts again empty, which keeps them small and
// their contents independent of what was drawn before.
constexpr std::size_t MaxCachedGlyphs = 4096;
constexpr std::size_t MaxCachedMasks = 4096;
// A mask beyond this many pixels is not made.
constexpr std::size_t MaxMaskPixels = 4u << 20;

// FreeType's memory through the C heap (FT_New_Library needs its allocator given).
void* FtAllocate(FT_Memory, long size) { return std::malloc(static_cast<std::size_t>(size)); }
void FtFree(FT_Memory, void* block) { std::free(block); }
void* FtReallocate(FT_Memory, long, long newSize, void* block)
{
    return std::realloc(block, static_cast<std::size_t>(newSize));
}
FT_MemoryRec_ FtMemory = { nullptr, &FtAllocate, &FtFree, &FtReallocate };

int Round26Dot6(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }
int Ceil26Dot6(FT_Pos value) { return static_cast<int>((value + 63) >> 6); }

} // namespace

struct TextRasteriser::Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int size = 0; // the pixel size the face is set to
    std::unordered_map<std::uint64_t, Glyph> glyphs; // key: size << 32 | glyph index
    std::unordered_map<std::string, TextMask> masks; // key: size, NUL, text

    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_Library(library);
    }

    bool SetSize(int pixelSize)
    {
        if (size == pixelSize)
            return true;
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
            return false;
        size = pixelSize;
        return true;
    }

    const Glyph* GlyphOf(FT_UInt index, int pixelSize)
    {
        const std::uint64_t key = (static_cast<std::uint64_t>(pixelSize) << 32) | index;
        if (const auto found = glyphs.find(key); found != glyphs.end())
            return &found->second;
        if (!SetSize(pixelSize) || FT_Load_Glyph(face, index, LoadFlags) != 0
            || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return nullptr;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0)
            return nullptr;
        Glyph glyph;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.rows = static_cast<int>(bitmap.rows);
        glyph.advance = slot->advance.x;
        glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.rows));
        // Levels are 0 .. num_grays - 1; FreeType's grey mode gives 256 of them.
        const unsigned levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1u : 255u;
        for (int y = 0; y < glyph.rows; ++y) {
            // A negative pitch stores the rows bottom-up.
            const std::ptrdiff_t row = bitmap.pitch >= 0 ? y : glyph.rows - 1 - y;
            const unsigned char* source = bitmap.buffer + row * std::abs(bitmap.pitch);
            for (int x = 0; x < glyph.width; ++x)
                glyph.coverage[Offset(x, y, glyph.width)]
                    = static_cast<std::uint8_t>(std::min(255u, source[x] * 255u / levels));
        }
        return &glyphs.emplace(key, std::move(glyph)).first->second;
    }
};

TextRasteriser::TextRasteriser() = default;
TextRasteriser::~TextRasteriser() = default;

std::string TextRasteriser::FindDejaVuSans()
{
    std::string path = MatchThroughFontconfig();
    return path.empty() ? SearchDataFolders() : path;
}

bool TextRasteriser::Open(const std::string& fontPath, std::string& reason)
{
    font.reset();
    fontFile.clear();
    const std::string path = fontPath.empty() ? FindDejaVuSans() : fontPath;
    if (path.empty()) {
        reason = "DejaVu Sans not found (fonts-dejavu-core)";
        return false;
    }
    if (!IsRegularFile(path)) {
        reason = path + ": not a font file";
        return false;
    }
    auto opened = std::make_unique<Font>();
    // FT_New_Library and the default modules, not FT_Init_FreeType: that would also apply
    // FREETYPE_PROPERTIES from the environment, and the glyphs would depend on it.
    if (FT_New_Library(&FtMemory, &opened->library) != 0) {
        opened->library = nullptr;
        reason = "FreeType could not start";
        return false;
    }
    FT_Add_Default_Modules(opened->library);
    if (FT_New_Face(opened->library, path.c_str(), 0, &opened->face) != 0 || !FT_IS_SCALABLE(opened->face)) {
        reason = path + ": not a font file";
        return false;
    }
    font = std::move(opened);
    fontFile = path;
    return true;
}

bool TextRasteriser::IsOpen() const { return font != nullptr; }

bool TextRasteriser::HasGlyph(char32_t codePoint) const
{
    return font != nullptr && FT_Get_Char_Index(font->face, codePoint) != 0;
}

const TextMask* TextRasteriser::Mask(std::string_view utf8, int pixelSize)
{
    if (font == nullptr || pixelSize < MinPixelSize || pixelSize > MaxPixelSize)
        return nullptr;
    std::string key = std::to_string(pixelSize);
    key += '\0';
    key += utf8;
    if (const auto found = font->masks.find(key); found != font->masks.end())
        return &found->second;

    // The glyph cache starts again before a text, never while one is laid out: the glyphs placed
    // so far must stay where they are.
    if (font->glyphs.size() + MaxCharacters > MaxCachedGlyphs)
        font->glyphs.clear();
    // Lay the glyphs out: each at the pen rounded to a whole pixel.
    struct Placed {
        const Glyph* glyph;
        int x;
    };
    std::vector<Placed> placed;
    FT_Pos pen = 0;
    for (std::size_t i = 0; i < utf8.size() && placed.size() < MaxCharacters;) {
        const char32_t codePoint = NextCodePoint(utf8, i);
        const Glyph* glyph = font->GlyphOf(FT_Get_Char_Index(font->face, codePoint), pixelSize);
        if (glyph == nullptr)
            return nullptr;
        placed.push_back({ glyph, Round26Dot6(pen) });
        pen += glyph->advance;
    }
    if (!font->SetSize(pixelSize))
        return nullptr;
    // The box: the font's ascent and descent, widened by any glyph beyond them, plus the margin.
    const FT_Size_Metrics& metrics = font->face->size->metrics;
    int ascent = Ceil26Dot6(metrics.ascender);
    int descent = Ceil26Dot6(-metrics.descender);
    int low = 0;
    int high = Round26Dot6(pen);
    for (const Placed& p : placed) {
        if (p.glyph->width == 0 || p.glyph->rows == 0)
            continue;
        low = std::min(low, p.x + p.glyph->left);
        high = std::max(high, p.x + p.glyph->left + p.glyph->width);
        ascent = std::max(ascent, p.glyph->top);
        descent = std::max(descent, p.glyph->rows - p.glyph->top);
    }
    TextMask mask;
    mask.width = high - low + 2;
    mask.height = ascent + descent + 2;
    mask.baseline = ascent + 1;
    mask.advance = Round26Dot6(pen);
    const std::size_t pixels = static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height);
    if (pixels > MaxMaskPixels)
        return nullptr;
    mask.coverage.assign(pixels, 0);
    for (const Placed& p : placed) {
        const Glyph& g = *p.glyph;
        if (g.width == 0 || g.rows == 0)
            continue;
        const int x0 = p.x + g.left - low + 1;
        const int y0 = mask.baseline - g.top;
        for (int y = 0; y < g.rows; ++y) {
            std::uint8_t* row = mask.coverage.data()
                + static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(mask.width);
            const std::uint8_t* source = g.coverage.data() + Offset(0, y, g.width);
            // Glyphs that overlap add up, as the ink would.
            for (int x = 0; x < g.width; ++x)
                row[x0 + x] = static_cast<std::uint8_t>(std::min(255, row[x0 + x] + source[x]));
        }
    }
    // The outline: a 3 x 3 maximum, as a horizontal pass and a vertical one.
    std::vector<std::uint8_t> across(pixels, 0);
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* row = mask.coverage.data() + Offset(0, y, mask.width);
        std::uint8_t* out = across.data() + Offset(0, y, mask.width);
        for (int x = 0; x < mask.width; ++x) {
            std::uint8_t m = row[x];
            if (x > 0)
                m = std::max(m, row[x - 1]);
            if (x + 1 < mask.width)
                m = std::max(m, row[x + 1]);
            out[x] = m;
        }
    }
    mask.outline.assign(pixels, 0);
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            const std::size_t at = Offset(x, y, mask.width);
            std::uint8_t m = across[at];
            if (y > 0)
                m = std::max(m, across[at - static_cast<std::size_t>(mask.width)]);
            if (y + 1 < mask.height)
                m = std::max(m, across[at + static_cast<std::size_t>(mask.width)]);
            mask.outline[at] = m;
        }
    }
    if (font->masks.size() >= MaxCachedMasks)
        font->masks.clear();
    return &font->masks.emplace(std::move(key), std::move(mask)).first->second;
}

// ---- Drawing ----

TextInk InkFor(std::uint32_t backgroundPixel)
{
    const std::uint32_t red = (backgroundPixel >> 16) & 0xFF;
    const std::uint32_t green = (backgroundPixel >> 8) & 0xFF;
    const std::uint32_t blue = backgroundPixel & 0xFF;
    const bool dark = 299 * red + 587 * green + 114 * blue < 1000 * 128;
    return dark ? TextInk { 0xFFFFFFFFu, 0xFF000000u } : TextInk { 0xFF000000u, 0xFFFFFFFFu };
}

IndexedPixels PixelsOf(DibBitmap& picture)
{
    IndexedPixels pixels;
    BYTE* bits = picture.Bits();
    if (bits == nullptr || (picture.BitsPerPixel() != 4 && picture.BitsPerPixel() != 8))
        return pixels;
    const auto stride = static_cast<std::ptrdiff_t>(picture.Stride());
    pixels.topRow = bits + (picture.Height() - 1) * stride; // attention, rows are stored bottom-up
    pixels.rowStep = -stride;
    pixels.width = picture.Width();
    pixels.height = picture.Height();
    pixels.bitsPerPixel = picture.BitsPerPixel();
    return pixels;
}

IndexedInk IndexedInkFor(const RGBQUAD* colours, int count, int backgroundIndex)
{
    const auto luminance = [&](int i) {
        return 299 * colours[i].rgbRed + 587 * colours[i].rgbGreen + 114 * colours[i].rgbBlue;
    };
    int lightest = 0;
    int darkest = 0;
    for (int i = 1; i < count; ++i) {
        if (luminance(i) > luminance(lightest))
            lightest = i;
        if (luminance(i) < luminance(darkest))
            darkest = i;
    }
    const bool dark = luminance(backgroundIndex) < 1000 * 128;
    return dark ? IndexedInk { static_cast<std::uint8_t>(lightest), static_cast<std::uint8_t>(darkest) }
                : IndexedInk { static_cast<std::uint8_t>(darkest), static_cast<std::uint8_t>(lightest) };
}

namespace {

// Red, green and blue of a 0xFFRRGGBB pixel in 16-bit lanes of a 64-bit word, so that the three
// channels blend in one multiplication each.
std::uint64_t Spread(std::uint32_t pixel)
{
    return (pixel & 0xFFu) | (static_cast<std::uint64_t>(pixel & 0xFF00u) << 8)
        | (static_cast<std::uint64_t>(pixel & 0xFF0000u) << 16);
}

std::uint32_t Gather(std::uint64_t lanes)
{
    return 0xFF000000u | static_cast<std::uint32_t>(lanes & 0xFFu)
        | static_cast<std::uint32_t>((lanes >> 8) & 0xFF00u)
        | static_cast<std::uint32_t>((lanes >> 16) & 0xFF0000u);
}

// Each lane (ink a + old (255 - a) + 127) / 255, rounded down. A lane's sum v is at most 65152,
// where floor(v / 255) = (v + 1 + (v >> 8)) >> 8 exactly and no lane carries into the next.
// a = 0 gives old and a = 255 the ink, so the caller need not tell those apart.
std::uint64_t Blend(std::uint64_t old, std::uint64_t ink, std::uint64_t a)
{
    constexpr std::uint64_t Lanes = 0x00FF00FF00FFull;
    const std::uint64_t v = ink * a + old * (255 - a) + 127 * 0x000100010001ull;
    return ((v + 0x000100010001ull + ((v >> 8) & Lanes)) >> 8) & Lanes;
}

// The mask's columns and rows that fall on a picture of width x height at (left, top).
struct Clip {
    int x0, x1, y0, y1;
};

Clip ClipMask(int left, int top, const TextMask& mask, int width, int height)
{
    // In 64 bits: left + mask.width may pass the int range for a far-off position.
    const auto from = [](int offset) {
        return static_cast<int>(std::max<long long>(0, -static_cast<long long>(offset)));
    };
    const auto to = [](int offset, int size, int limit) {
        return static_cast<int>(std::min<long long>(size, static_cast<long long>(limit) - offset));
    };
    return { from(left), to(left, mask.width, width), from(top), to(top, mask.height, height) };
}

} // namespace

void DrawTextMask(Surface& surface, int left, int top, const TextMask& mask, TextInk ink)
{
    const Clip clip = ClipMask(left, top, mask, surface.width, surface.height);
    const std::uint64_t outlineInk = Spread(ink.outline);
    const std::uint64_t textInk = Spread(ink.text);
    for (int y = clip.y0; y < clip.y1; ++y) {
        std::uint32_t* row = surface.Row(top + y) + left;
        const std::uint8_t* outline = mask.outline.data() + Offset(0, y, mask.width);
        const std::uint8_t* coverage = mask.coverage.data() + Offset(0, y, mask.width);
        for (int x = clip.x0; x < clip.x1; ++x) {
            const std::uint64_t under = Blend(Spread(row[x]), outlineInk, outline[x]);
            row[x] = Gather(Blend(under, textInk, coverage[x]));
        }
    }
}

void DrawTextMask(const IndexedPixels& picture, int left, int top, const TextMask& mask, IndexedInk ink)
{
    if (picture.topRow == nullptr || (picture.bitsPerPixel != 8 && picture.bitsPerPixel != 4))
        return;
    const Clip clip = ClipMask(left, top, mask, picture.width, picture.height);
    for (int y = clip.y0; y < clip.y1; ++y) {
        std::uint8_t* row = picture.topRow + static_cast<std::ptrdiff_t>(top + y) * picture.rowStep;
        const std::uint8_t* outline = mask.outline.data() + Offset(0, y, mask.width);
        const std::uint8_t* coverage = mask.coverage.data() + Offset(0, y, mask.width);
        for (int x = clip.x0; x < clip.x1; ++x) {
            if (outline[x] < 128)
                continue;
            const std::uint8_t index = coverage[x] >= 128 ? ink.text : ink.outline;
            const int column = left + x;
            if (picture.bitsPerPixel == 8) {
                row[column] = index;
            } else {
                std::uint8_t& byte = row[column / 2];
                byte = column % 2 == 0 ? static_cast<std::uint8_t>((byte & 0x0F) | ((index & 0x0F) << 4))
                                       : static_cast<std::uint8_t>((byte & 0xF0) | (index & 0x0F));
            }
        }
    }
}
