/*
 * Loads fonts through FreeType, measures their glyphs and draws them as coverage images. Font
 * bytes pass through Faces::Open into a face that keeps them, and FromMemory points all four style
 * slots at that face; Default then swaps in separate files for the styles it can read. Metrics go
 * through Lookup, which remembers both found and failed glyphs, while RenderGlyph draws afresh on
 * every call. FreeType faces carry a current size and a single glyph slot, so even const methods
 * change them, and the pixel size is set again before anything is read. The registration at the
 * end lets ResourceStore build fonts through FromMemory.
 */
#include "engine/ui/Font.h"
#include "engine/assets/FileBytes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include "engine/assets/ResourceStore.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// Where Debian's fonts-dejavu-core puts DejaVu Sans.
constexpr const char* kDefaultFontFolder = "/usr/share/fonts/truetype/dejavu";
// The order follows StyleIndex: bit 0 means bold and bit 1 oblique, so index 3 is the bold-oblique
// file. Default uses the same index for the file and for the style slot.
constexpr std::array<const char*, 4> kDefaultFontFiles = {
    "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"};
constexpr std::uintmax_t kMaxFontBytes = 64u * 1024u * 1024u;
constexpr int kMaxSize = 4096;

FT_Library Library() {
    // Never freed: faces of fonts that live for the whole process use it until exit.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        // A failed start is stored as null and not tried again, because the static is set once.
        // Faces::Open turns that null into an error text.
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

// FreeType gives these lengths in 64ths of a pixel. Halves round away from zero: 96 is 1.5 pixels
// and gives 2, and -96 gives -2.
int Round26Dot6(FT_Pos value) {
    return static_cast<int>(std::lround(static_cast<double>(value) / 64.0));
}

bool ReadFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes, std::string& error) {
    return ReadFileBytes(file, kMaxFontBytes, bytes, error);
}

int StyleIndex(FontStyle style) {
    // The mask keeps the result within 0 to 3 whatever number was cast to FontStyle, so it can
    // index the four-element arrays without a range check.
    return static_cast<int>(style) & 3;
}

}  // namespace

struct Font::Faces {
    struct Face {
        std::vector<std::uint8_t> bytes;  // FreeType reads the face from here for its whole life
        FT_Face face = nullptr;
        // The destructor body runs before the members are destroyed, so FreeType lets go of the
        // face while the bytes it reads from still exist.
        ~Face() {
            if (face != nullptr) FT_Done_Face(face);
        }
    };
    // Owns the faces. The elements are pointers, so a Face keeps its address when the vector grows
    // and the raw pointers in forStyle stay good.
    std::vector<std::unique_ptr<Face>> owned;
    std::array<Face*, 4> forStyle{};
    // Whether the slot's face has to be thickened after loading because it is not a bold face
    // itself; slant does the same for oblique.
    std::array<bool, 4> embolden{};
    std::array<bool, 4> slant{};

    static std::unique_ptr<Face> Open(std::vector<std::uint8_t> bytes, std::string& error) {
        FT_Library library = Library();
        if (library == nullptr) {
            error = "FreeType could not start";
            return nullptr;
        }
        auto face = std::make_unique<Face>();
        // The bytes move to their final home before FreeType sees them, since it keeps the address
        // it is given instead of copying the data.
        face->bytes = std::move(bytes);
        if (face->bytes.empty() ||
            FT_New_Memory_Face(library, face->bytes.data(), static_cast<FT_Long>(face->bytes.size()), 0,
                               &face->face) != 0) {
            // Null tells ~Face that there is no open face to release.
            face->face = nullptr;
            error = "it is not a font FreeType can read (TrueType or OpenType)";
            return nullptr;
        }
        // Lookup, RenderGlyph and HasCharacter pass Unicode code points to FT_Get_Char_Index,
        // which reads them through the selected map. On failure the unique_ptr closes the face on
        // the way out.
        if (FT_Select_Charmap(face->face, FT_ENCODING_UNICODE) != 0) {
            error = "the font has no Unicode character map";
            return nullptr;
        }
        return face;
    }
};

Font::Font() : faces_(std::make_unique<Faces>()) {}

Font::~Font() = default;

std::unique_ptr<Font> Font::FromMemory(std::vector<std::uint8_t> bytes, std::string& error) {
    std::unique_ptr<Faces::Face> face = Faces::Open(std::move(bytes), error);
    if (face == nullptr) return nullptr;
    // The constructor is private, so std::make_unique could not call it; a member function can.
    std::unique_ptr<Font> font(new Font());
    font->familyName_ = face->face->family_name != nullptr ? face->face->family_name : "";
    Faces& f = *font->faces_;
    // With one face for all styles, the style bits decide what is imitated: s = 1 thickens, s = 2
    // slants, and s = 3 does both.
    for (int s = 0; s < 4; ++s) {
        f.forStyle[static_cast<std::size_t>(s)] = face.get();
        f.embolden[static_cast<std::size_t>(s)] = (s & 1) != 0;
        f.slant[static_cast<std::size_t>(s)] = (s & 2) != 0;
    }
    f.owned.push_back(std::move(face));
    return font;
}

Font* Font::Default() {
    // The lambda runs once per process. A missing or unreadable regular font is therefore logged
    // once, and later calls return the same null.
    static Font* font = []() -> Font* {
        const std::filesystem::path folder(kDefaultFontFolder);
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!ReadFile(folder / kDefaultFontFiles[0], bytes, error)) {
            Log::Error(std::string("There is no default font: DejaVu Sans is missing from ") +
                       kDefaultFontFolder +
                       "; install the fonts-dejavu-core package, or give each text a font from the content");
            return nullptr;
        }
        std::unique_ptr<Font> made = FromMemory(std::move(bytes), error);
        if (made == nullptr) {
            Log::Error("The default font DejaVu Sans cannot be read: " + error);
            return nullptr;
        }
        made->SetPath("DejaVu Sans");
        // The family's own bold and oblique faces look right; emboldening stays the fallback.
        for (std::size_t s = 1; s < 4; ++s) {
            std::vector<std::uint8_t> styleBytes;
            std::string styleError;
            // A style file that cannot be read or opened is skipped without a log entry. Its slot
            // stays as FromMemory set it: the regular face with thickening or slanting.
            if (!ReadFile(folder / kDefaultFontFiles[s], styleBytes, styleError)) continue;
            std::unique_ptr<Faces::Face> face = Faces::Open(std::move(styleBytes), styleError);
            if (face == nullptr) continue;
            made->faces_->forStyle[s] = face.get();
            // The new face already has the style in its shapes, so leaving the flags on would
            // apply it twice.
            made->faces_->embolden[s] = false;
            made->faces_->slant[s] = false;
            made->faces_->owned.push_back(std::move(face));
        }
        return made.release();  // lives for the whole process, like the shaders
    }();
    return font;
}

// Asks only the regular face. With Default's separate style files, a yes here does not promise
// that Lookup finds the character in bold or oblique.
bool Font::HasCharacter(char32_t character) const {
    const Faces::Face* face = faces_->forStyle[0];
    return face != nullptr && FT_Get_Char_Index(face->face, character) != 0;
}

// Returns a pointer into cache_, or null when the glyph cannot be had. Unordered maps keep element
// addresses when they grow and nothing here erases entries, so the pointer is good for the font's
// lifetime. The size is settled before the key is made, which lets sizes 0 and 16 share an entry.
const CharacterInfo* Font::Lookup(char32_t character, int size, FontStyle style) const {
    size = size <= 0 ? kDefaultSize : std::min(size, kMaxSize);
    const int s = StyleIndex(style);
    // Style takes bits 0 and 1, size starts at bit 2 and the character at bit 24. The largest
    // size, 4096, becomes 16384 after its shift, far below bit 24, so the parts cannot overlap.
    // Character 65 at size 16 in bold gives 1090519040 + 64 + 1 = 1090519105.
    const std::uint64_t key = (static_cast<std::uint64_t>(character) << 24) |
                              (static_cast<std::uint64_t>(size) << 2) | static_cast<std::uint64_t>(s);
    if (auto it = cache_.find(key); it != cache_.end()) return &it->second;
    // Failures are remembered too, so a character the font lacks does not reach FreeType again on
    // each call.
    if (missing_.count(key) != 0) return nullptr;
    const auto index = static_cast<std::size_t>(s);
    Faces::Face* face = faces_->forStyle[index];
    const FT_UInt glyph = face != nullptr ? FT_Get_Char_Index(face->face, character) : 0;
    // Glyph index 0 is FreeType's answer for "not in the font". A null face also yields 0, so the
    // test stops before the face is used. The width of 0 means "same as the height", and
    // FT_LOAD_NO_BITMAP passes over embedded bitmaps in favour of outlines.
    if (glyph == 0 || FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(size)) != 0 ||
        FT_Load_Glyph(face->face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
        missing_[key] = true;
        return nullptr;
    }
    FT_GlyphSlot slot = face->face->glyph;
    // The slot is altered after loading and before measuring, so the advance and box below belong
    // to the shape as drawn. RenderGlyph takes the same steps to match.
    if (faces_->embolden[index]) FT_GlyphSlot_Embolden(slot);
    if (faces_->slant[index]) FT_GlyphSlot_Oblique(slot);
    CharacterInfo info;
    info.index = character;
    info.size = size;
    info.style = style;
    info.advance = Round26Dot6(slot->advance.x);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        // The control box encloses the outline's control points, so it can be a little larger than
        // the ink. Each edge is rounded on its own: xMin 40 and xMax 620 become 1 and 10, a width
        // of 9.
        FT_Outline_Get_CBox(&slot->outline, &box);
        info.minX = Round26Dot6(box.xMin);
        info.maxX = Round26Dot6(box.xMax);
        info.minY = Round26Dot6(box.yMin);
        info.maxY = Round26Dot6(box.yMax);
    } else {
        info.minX = Round26Dot6(slot->metrics.horiBearingX);
        info.maxX = Round26Dot6(slot->metrics.horiBearingX + slot->metrics.width);
        // The vertical bearing is the top edge above the baseline, so the bottom is that minus the
        // height: 640 and 768 give a maxY of 10 and a minY of -2.
        info.maxY = Round26Dot6(slot->metrics.horiBearingY);
        info.minY = Round26Dot6(slot->metrics.horiBearingY - slot->metrics.height);
    }
    return &cache_.emplace(key, info).first->second;
}

bool Font::GetCharacterInfo(char32_t character, CharacterInfo& info, int size, FontStyle style) const {
    const CharacterInfo* found = Lookup(character, size, style);
    if (found == nullptr) return false;
    info = *found;
    return true;
}

// Leaves `out` untouched on failure, as it is filled only after rendering succeeds. The pixels are
// copied out because the next glyph loaded on this face reuses the slot.
bool Font::RenderGlyph(char32_t character, int size, FontStyle style, GlyphBitmap& out) const {
    size = size <= 0 ? kDefaultSize : std::min(size, kMaxSize);
    const auto index = static_cast<std::size_t>(StyleIndex(style));
    Faces::Face* face = faces_->forStyle[index];
    const FT_UInt glyph = face != nullptr ? FT_Get_Char_Index(face->face, character) : 0;
    if (glyph == 0 || FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(size)) != 0 ||
        FT_Load_Glyph(face->face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
        return false;
    }
    FT_GlyphSlot slot = face->face->glyph;
    if (faces_->embolden[index]) FT_GlyphSlot_Embolden(slot);
    if (faces_->slant[index]) FT_GlyphSlot_Oblique(slot);
    // Normal mode yields one coverage byte per pixel, which the row copy below counts on.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        // The source steps by pitch, which can include padding, while the output rows are packed.
        // With a width of 5 and a pitch of 8, row 2 is read at byte 16 and written at 10. A bitmap
        // without rows copies nothing and still counts as success.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        std::copy(row, row + out.width, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
    }
    return true;
}

void Font::RequestCharactersInTexture(std::string_view text, int size, FontStyle style) const {
    for (char32_t c : DecodeUtf8(text))
        Lookup(c, size, style);
}

// Adds advances that are already rounded to whole pixels, without kerning between pairs. Line
// breaks get no special treatment and are looked up like other characters.
int Font::TextAdvance(std::string_view text, int size, FontStyle style) const {
    int total = 0;
    for (char32_t c : DecodeUtf8(text)) {
        if (const CharacterInfo* info = Lookup(c, size, style)) total += info->advance;
    }
    return total;
}

// Measures the regular face whatever style the text uses. If the face is missing or refuses the
// size, the pixel size itself serves as the height.
int Font::LineHeight(int size) const {
    Faces::Face* face = faces_->forStyle[0];
    size = size <= 0 ? kDefaultSize : std::min(size, kMaxSize);
    if (face == nullptr || FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(size)) != 0) return size;
    return Round26Dot6(face->face->size->metrics.height);
}

// Works like LineHeight, with the same fallback, but reads the scaled ascender the font declares
// and does not measure glyphs.
int Font::Ascent(int size) const {
    Faces::Face* face = faces_->forStyle[0];
    size = size <= 0 ? kDefaultSize : std::min(size, kMaxSize);
    if (face == nullptr || FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(size)) != 0) return size;
    return Round26Dot6(face->face->size->metrics.ascender);
}

std::u32string Font::DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the sequence length; 0 marks a byte that cannot
        // start one, such as a stray continuation byte.
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1Fu
                     : length == 3 ? lead & 0x0Fu
                                   : lead & 0x07u;
        // A sequence cut off by the end of the text fails here, which also keeps the loop from
        // reading past the end.
        bool ok = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (next & 0xC0u) == 0x80u;
            // Each continuation byte adds six bits: C3 A9 starts as 3, and 3 * 64 + 41 = 233,
            // which is U+00E9.
            c = (c << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        if (ok && ((length == 2 && c < 0x80) || (length == 3 && c < 0x800) || (length == 4 && c < 0x10000) ||
                   (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) {
            ok = false;
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Moves on by one byte only, so a good character right after a broken sequence
            // survives: E2 82 41 decodes to U+FFFD, U+FFFD, "A".
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

namespace {

// Runs during static initialisation. One function reads the file into a byte vector and the next
// makes the font from it, so both must agree on the payload's type for the cast to hold.
// FromMemory takes its bytes by value, so the payload is copied and stays intact.
const std::size_t kFontKind = ResourceStore::RegisterKind(AssetKind{
    "font",
    {".ttf", ".otf"},
    [](std::type_index type) { return type == typeid(Font); },
    [](const std::filesystem::path& file, std::string& error) -> AssetPayload {
        auto bytes = std::make_shared<std::vector<std::uint8_t>>();
        if (!ReadFile(file, *bytes, error)) return nullptr;
        return bytes;
    },
    [](const AssetPayload& payload, std::string& error) -> std::unique_ptr<Asset> {
        return Font::FromMemory(*std::static_pointer_cast<std::vector<std::uint8_t>>(payload), error);
    },
});

}  // namespace
}  // namespace engine
