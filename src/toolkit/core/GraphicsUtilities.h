#pragma once
// Image capture, encoding and files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace Corvane::Utilities {

class GraphicsUtilities {
public:
    using Bytes = std::vector<std::uint8_t>;

    // A copy of the render target's pixels; null for an absent one.
    static std::unique_ptr<engine::Texture2D> GetImageTexture2D(engine::RenderTexture* target);
    // The sprite's rectangle of its source image, from (0, 0), as a new image; null for none.
    static std::unique_ptr<engine::Texture2D> GetImageTexture2D(const engine::Sprite* sprite);
    // PNG bytes of the image (a render target is captured first); empty for an absent one.
    static Bytes GetImageBytes(const engine::Texture2D* image);
    static Bytes GetImageBytes(engine::RenderTexture* target);
    // JPEG bytes, likewise.
    static Bytes GetJpegImageBytes(const engine::Texture2D* image);
    static Bytes GetJpegImageBytes(engine::RenderTexture* target);
    // Writes the bytes to `path`, making its folder and replacing a file there; the old file
    // stays whole until the new one is complete. False (with a warning) when it cannot.
    static bool SaveImage(const Bytes& bytes, const std::string& path);
    static bool SaveImage(engine::RenderTexture* target, const std::string& path);
    static bool SaveJpegImage(const engine::Texture2D* image, const std::string& path);
    static bool SaveJpegImage(engine::RenderTexture* target, const std::string& path);
    static bool SaveJpegImage(engine::Texture* texture, const std::string& path);
    // The decoded image of a PNG or JPEG file; null when it is missing or not an image.
    static std::unique_ptr<engine::Texture2D> LoadImage(const std::string& path);
    // Pixels whose red, green and blue are all at least `threshold` (0..255) become opaque
    // white, every other pixel opaque black.
    static void CleanBlackAndWhiteTexture(engine::Texture2D* image, int threshold);
};

}  // namespace Corvane::Utilities
