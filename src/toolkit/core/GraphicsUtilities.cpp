/*
 * Turns render targets, sprites and image files into textures, and textures into PNG or JPEG bytes
 * and files. The overloads funnel into a few workers: a render target is first captured into a
 * texture, the texture is encoded to bytes, and the SaveImage overload that takes bytes does the
 * writing. Absent input travels down this chain as a null texture and then as an empty byte list,
 * which ends in a false result without a log. The class holds no state, but a capture briefly
 * changes the globally active render target.
 */
#include "toolkit/core/GraphicsUtilities.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/assets/FileBytes.h"
#include "engine/log/Log.h"

namespace Corvane::Utilities {

namespace {

// Images from files are at most this large, well above any photo a phone takes.
constexpr std::uintmax_t kMaxImageFileBytes = 256u * 1024u * 1024u;

}  // namespace

std::unique_ptr<engine::Texture2D> GraphicsUtilities::GetImageTexture2D(engine::RenderTexture* target) {
    if (target == nullptr) return nullptr;
    // ReadPixels is given no source, so the target has to be the active one while it runs. The
    // previous one is put back afterwards so that the caller's rendering state is unchanged.
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(target);
    auto image = std::make_unique<engine::Texture2D>(target->Width(), target->Height());
    image->ReadPixels(
        engine::Rect(0, 0, static_cast<float>(target->Width()), static_cast<float>(target->Height())), 0, 0);
    image->Apply();
    engine::RenderTexture::SetActive(previous);
    return image;
}

std::unique_ptr<engine::Texture2D> GraphicsUtilities::GetImageTexture2D(const engine::Sprite* sprite) {
    if (sprite == nullptr || sprite->GetTexture() == nullptr) return nullptr;
    const engine::Texture2D& source = *sprite->GetTexture();
    const engine::Rect rect = sprite->TextureRect();
    // Fractions are cut off and the size is at least one pixel: a rectangle 10.7 by 0.4 gives an
    // image of 10 by 1.
    const int width = std::max(1, static_cast<int>(rect.width));
    const int height = std::max(1, static_cast<int>(rect.height));
    auto image = std::make_unique<engine::Texture2D>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image->SetPixel32(x, y, source.GetPixel32(x, y));
    }
    image->Apply();
    return image;
}

GraphicsUtilities::Bytes GraphicsUtilities::GetImageBytes(const engine::Texture2D* image) {
    return image != nullptr ? image->EncodeToPNG() : Bytes{};
}

GraphicsUtilities::Bytes GraphicsUtilities::GetImageBytes(engine::RenderTexture* target) {
    // The temporary texture lives until the end of the full expression, so the raw pointer stays
    // valid during encoding. An absent target gives a null pointer, which becomes empty bytes.
    return GetImageBytes(GetImageTexture2D(target).get());
}

GraphicsUtilities::Bytes GraphicsUtilities::GetJpegImageBytes(const engine::Texture2D* image) {
    return image != nullptr ? image->EncodeToJPG() : Bytes{};
}

GraphicsUtilities::Bytes GraphicsUtilities::GetJpegImageBytes(engine::RenderTexture* target) {
    return GetJpegImageBytes(GetImageTexture2D(target).get());
}

bool GraphicsUtilities::SaveImage(const Bytes& bytes, const std::string& path) {
    if (bytes.empty() || path.empty()) return false;
    const std::filesystem::path file(path);
    std::error_code ec;
    // An error here is not examined. If the folder is still missing, opening the file below fails
    // and that is what gets reported.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Kept beside the final file, so the rename stays within one folder and does not have to cross
    // file systems. For "a/b.png" this is "a/b.png.partial".
    const std::filesystem::path partial = file.string() + ".partial";
    {
        // The inner scope destroys the stream, and so closes the file, before the rename below.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.good()) {
            engine::Log::Warning("GraphicsUtilities: cannot write the image " + path +
                                 "; check the folder exists and is writable");
            std::filesystem::remove(partial, ec);
            return false;
        }
    }
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        // The message has to be read before the removal, which reuses and overwrites the same
        // error code.
        engine::Log::Warning("GraphicsUtilities: cannot replace the image " + path + ": " + ec.message());
        std::filesystem::remove(partial, ec);
        return false;
    }
    return true;
}

bool GraphicsUtilities::SaveImage(engine::RenderTexture* target, const std::string& path) {
    return SaveImage(GetImageBytes(target), path);
}

bool GraphicsUtilities::SaveJpegImage(const engine::Texture2D* image, const std::string& path) {
    return SaveImage(GetJpegImageBytes(image), path);
}

bool GraphicsUtilities::SaveJpegImage(engine::RenderTexture* target, const std::string& path) {
    return SaveImage(GetJpegImageBytes(target), path);
}

bool GraphicsUtilities::SaveJpegImage(engine::Texture* texture, const std::string& path) {
    // A null texture fails both casts and so ends in false, as does any other kind of texture.
    if (auto* image = dynamic_cast<engine::Texture2D*>(texture)) return SaveJpegImage(image, path);
    if (auto* target = dynamic_cast<engine::RenderTexture*>(texture)) return SaveJpegImage(target, path);
    return false;
}

std::unique_ptr<engine::Texture2D> GraphicsUtilities::LoadImage(const std::string& path) {
    if (path.empty() || !std::filesystem::is_regular_file(path)) return nullptr;
    Bytes bytes;
    std::string error;
    if (!engine::ReadFileBytes(path, kMaxImageFileBytes, bytes, error)) {
        engine::Log::Warning("GraphicsUtilities: cannot read the image " + path + ": " + error);
        return nullptr;
    }
    auto image = std::make_unique<engine::Texture2D>(2, 2);
    // A file that can be read but not decoded gives null silently, unlike the failed read above,
    // which logs a warning.
    if (!image->LoadImage(bytes)) return nullptr;
    return image;
}

void GraphicsUtilities::CleanBlackAndWhiteTexture(engine::Texture2D* image, int threshold) {
    if (image == nullptr) return;
    std::vector<engine::Color32> pixels = image->GetPixels32();
    for (engine::Color32& p : pixels) {
        // With a threshold of 128, (200, 130, 128) turns white and (255, 255, 127) turns black,
        // since one channel below it is enough. The old alpha plays no part, and the image is
        // changed in place.
        const bool light = p.r >= threshold && p.g >= threshold && p.b >= threshold;
        p = light ? engine::Color32(255, 255, 255, 255) : engine::Color32(0, 0, 0, 255);
    }
    image->SetPixels32(pixels);
    image->Apply();
}

}  // namespace Corvane::Utilities
