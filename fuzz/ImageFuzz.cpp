// Feeds arbitrary bytes to the image decoder that textures and sprites load PNG and JPEG
// files with. A refused image says why and leaves a texture as it was; an accepted one is
// within the size and pixel limits, has one pixel per cell, and survives a PNG write and a
// second decode pixel for pixel.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/render/Texture.h"
#include "support/FuzzSupport.h"

namespace {

// Round trips cost a PNG encode; above this many pixels an input only decodes.
constexpr std::size_t kMaxRoundTripPixels = 1u << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();

    const std::vector<std::uint8_t> bytes(data, data + size);
    int width = 0;
    int height = 0;
    std::vector<engine::Color32> pixels;
    std::string error;
    if (!engine::Texture2D::Decode(bytes, width, height, pixels, error)) {
        fuzzsupport::ExpectReason(error, "a refused image must say why");
        // The same bytes through LoadImage: one warning, and the texture keeps its pixels.
        engine::Texture2D texture(2, 1);
        texture.SetPixel32(1, 0, engine::Color32(1, 2, 3, 4));
        engine::LogCapture capture;
        if (texture.LoadImage(bytes) || capture.CountLevel(engine::LogLevel::Warning) != 1 ||
            texture.Width() != 2 || texture.Height() != 1 ||
            texture.GetPixel32(1, 0) != engine::Color32(1, 2, 3, 4))
            fuzzsupport::Fail("a refused image changed the texture or was not reported once");
        return 0;
    }
    if (width < 1 || height < 1 || width > engine::Texture2D::kMaxSize ||
        height > engine::Texture2D::kMaxSize)
        fuzzsupport::Fail("an accepted image is outside the size limit");
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (count > static_cast<std::size_t>(engine::Texture2D::kMaxDecodedPixels))
        fuzzsupport::Fail("an accepted image has more pixels than the decoding budget");
    if (pixels.size() != count) fuzzsupport::Fail("an accepted image does not have one pixel per cell");
    if (count > kMaxRoundTripPixels) return 0;

    engine::Texture2D texture(width, height);
    texture.SetPixels32(pixels);
    const std::vector<std::uint8_t> png = texture.EncodeToPNG();
    int backWidth = 0;
    int backHeight = 0;
    std::vector<engine::Color32> back;
    if (!engine::Texture2D::Decode(png, backWidth, backHeight, back, error) || backWidth != width ||
        backHeight != height || back != pixels)
        fuzzsupport::Fail("a decoded image did not survive a PNG write and a second decode");
    return 0;
}
