#pragma once
// Images: Texture2D holds RGBA pixels in memory (loaded from PNG or JPEG files in the content,
// or made in code); RenderTexture is an image a camera can draw into. Headless runs keep the
// pixels so code that reads, writes, encodes or saves images works the same everywhere.
//
// Pixel (0, 0) is the bottom-left corner, as in texture coordinates; files store their top
// row first and are flipped when read and written.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/math/Color.h"
#include "engine/render/Rect.h"

namespace engine {

// One pixel of 8-bit channels.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    // The colour rounded to 8 bits per channel, limited to 0..1 first.
    static Color32 From(Color c);
    Color ToColor() const;
    friend constexpr bool operator==(Color32, Color32) = default;
};

enum class FilterMode : std::uint8_t { Point, Bilinear, Trilinear };
enum class TextureWrapMode : std::uint8_t { Repeat, Clamp, Mirror };

class Texture : public Asset {
public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    FilterMode GetFilterMode() const { return filterMode_; }
    void SetFilterMode(FilterMode mode) { filterMode_ = mode; }
    TextureWrapMode WrapMode() const { return wrapMode_; }
    void SetWrapMode(TextureWrapMode mode) { wrapMode_ = mode; }

    // The pixel at (x, y); coordinates outside the image are clamped to its edge.
    Color32 GetPixel32(int x, int y) const;
    Color GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }
    // Every pixel, row by row from the bottom.
    const std::vector<Color32>& GetPixels32() const { return pixels_; }
    // Counts the changes handed to the graphics device (loading, resizing, Apply, writes of
    // every pixel), so a drawing backend knows when to upload the image again.
    std::uint64_t Version() const { return version_; }

protected:
    Texture() = default;
    void Allocate(int width, int height);

    std::vector<Color32> pixels_;
    int width_ = 0;
    int height_ = 0;
    FilterMode filterMode_ = FilterMode::Bilinear;
    TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
    std::uint64_t version_ = 1;
};

class Texture2D final : public Texture {
public:
    // Largest width or height accepted from a file or in code.
    static constexpr int kMaxSize = 16384;
    // Most pixels an image file may decode to: 64 MiB of RGBA, e.g. 4096 x 4096 or 8192 x 2048.
    static constexpr long long kMaxDecodedPixels = 16LL * 1024 * 1024;

    // A transparent black image; sizes outside 1..kMaxSize become 1 with a warning.
    Texture2D(int width, int height);
    // An image that takes over `pixels` (bottom row first, width x height of them) without a
    // copy; a size that does not match gives a 1 x 1 image with a warning.
    static std::unique_ptr<Texture2D> FromPixels(int width, int height, std::vector<Color32>&& pixels);

    // Sets one pixel; coordinates outside the image are ignored.
    void SetPixel(int x, int y, Color color);
    void SetPixel32(int x, int y, Color32 color);
    // Replaces every pixel; a list of the wrong length is refused with a warning.
    void SetPixels32(const std::vector<Color32>& pixels);
    // Hands changed pixels to the graphics device: drawing backends upload them again.
    void Apply() { ++version_; }
    // Changes the size; the pixels become transparent black.
    void Reinitialize(int width, int height);

    // Replaces size and pixels with a decoded PNG or JPEG image; false (image unchanged, with a
    // warning) when the bytes are not such an image.
    bool LoadImage(const std::vector<std::uint8_t>& bytes);
    // The image as PNG or JPEG file bytes (quality 1..100).
    std::vector<std::uint8_t> EncodeToPNG() const;
    std::vector<std::uint8_t> EncodeToJPG(int quality = 75) const;
    // Copies `source` (pixel coordinates of the active render texture) to (x, y) of this image;
    // warns and does nothing when no render texture is active.
    void ReadPixels(const Rect& source, int x, int y);

    // Decodes PNG or JPEG bytes, bottom row first, straight into `pixels`. False with `error` when
    // the bytes are not an image, or when its header claims more than kMaxSize a side or
    // kMaxDecodedPixels in all (refused before anything is decoded); safe on any thread.
    static bool Decode(const std::vector<std::uint8_t>& bytes, int& width, int& height,
                       std::vector<Color32>& pixels, std::string& error);

private:
    Texture2D() = default;
};

// An image a camera can render into; headless, it only holds pixels that code may write and read.
class RenderTexture final : public Texture {
public:
    RenderTexture(int width, int height);
    // The render texture reads and camera output go to; null for the screen.
    static RenderTexture* Active();
    static void SetActive(RenderTexture* texture);
    // Fills every pixel with a colour, as clearing the target does.
    void Clear(Color color);
    // Writes one pixel (what a drawing backend does); coordinates outside are ignored.
    void SetPixel(int x, int y, Color color);
};

}  // namespace engine
