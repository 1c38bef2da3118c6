/*
 * Stores images as rows of RGBA pixels and moves them between code, image files and render
 * textures. File bytes go through DecodeImageFile and Decode into a DecodedImage, whose buffer
 * FromPixels then takes over; LoadImage uses the same decoder on a texture that already exists.
 * Encoding flips the rows first, because memory keeps the bottom row first. Replacing the whole
 * image of an existing texture raises its version, while single-pixel writes wait for Apply. The
 * active render texture is one shared reference that ReadPixels copies from.
 */
#include "engine/render/Texture.h"

#include "engine/assets/FileBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "engine/assets/ResourceStore.h"
#include "engine/core/Ref.h"
#include "engine/log/Log.h"
#include "engine/render/ImageFile.h"

#include <png.h>
#include <turbojpeg.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace engine {

namespace {

std::uint8_t ToByte(float v) {
    // The value is limited before it is scaled, so the cast cannot wrap around: 1.2 gives 255
    // instead of running past a byte. Rounding goes to the nearest step, so 0.5 * 255 = 127.5
    // gives 128.
    return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

int ClampSize(int size, const char* what) {
    if (size >= 1 && size <= Texture2D::kMaxSize) return size;
    Log::Warning(std::string("A texture ") + what + " must lie in 1..16384; using 1");
    return 1;
}

// The callback the image writer hands its output to. It may be called many times for one file, so
// it appends to the vector passed as the context instead of replacing what is there.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Files keep their top row first; textures keep the bottom row first.
std::vector<Color32> FlipRows(const std::vector<Color32>& pixels, int width, int height) {
    std::vector<Color32> flipped(pixels.size());
    const auto w = static_cast<std::size_t>(width);
    for (int row = 0; row < height; ++row) {
        const auto from = static_cast<std::size_t>(row) * w;
        // With three rows, row 0 goes to row 2, row 1 stays and row 2 goes to row 0. Applying the
        // flip twice gives the original order back.
        const auto to = static_cast<std::size_t>(height - 1 - row) * w;
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(from), w,
                    flipped.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return flipped;
}

Ref<RenderTexture>& ActiveTarget() {
    // A local static is created on first use, so the reference exists no matter which source
    // file's globals are set up first.
    static Ref<RenderTexture> active;
    return active;
}

}  // namespace

Color32 Color32::From(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

Color Color32::ToColor() const {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

void Texture::Allocate(int width, int height) {
    width_ = width;
    height_ = height;
    // The sides are widened before they are multiplied, and assign resets old pixels as well as
    // new ones, so nothing of an earlier image survives a change of size.
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Color32{});
    ++version_;
}

Color32 Texture::GetPixel32(int x, int y) const {
    // A texture without pixels has a size of 0, which would make the upper limit -1 and lie below
    // the lower one; std::clamp is undefined for that.
    if (pixels_.empty()) return {};
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
}

Texture2D::Texture2D(int width, int height) {
    Allocate(ClampSize(width, "width"), ClampSize(height, "height"));
}

void Texture2D::SetPixel(int x, int y, Color color) {
    SetPixel32(x, y, Color32::From(color));
}

void Texture2D::SetPixel32(int x, int y, Color32 color) {
    // Writing outside is ignored, where reading outside clamps to the edge. The version is left
    // alone, so many pixels can be set and then handed over by one Apply.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
        color;
}

void Texture2D::SetPixels32(const std::vector<Color32>& pixels) {
    if (pixels.size() != pixels_.size()) {
        Log::Warning("SetPixels32 needs exactly width x height pixels; the texture is unchanged", this);
        return;
    }
    pixels_ = pixels;
    ++version_;
}

void Texture2D::Reinitialize(int width, int height) {
    Allocate(ClampSize(width, "width"), ClampSize(height, "height"));
}

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Holds the decoder handle for one decode, so every early return of Decode frees it. Copying is
// forbidden because two copies would destroy the same handle.
struct TurboJpeg {
    tjhandle handle = tjInitDecompress();
    ~TurboJpeg() {
        if (handle != nullptr) tjDestroy(handle);
    }
    TurboJpeg() = default;
    TurboJpeg(const TurboJpeg&) = delete;
    TurboJpeg& operator=(const TurboJpeg&) = delete;
};

// The size of the image is checked from its header, before any pixel is decoded: a small file
// can claim an image that would take gigabytes.
bool CheckSize(long long width, long long height, std::string& error) {
    // The sides are tested before their product. 4096 x 4096 is exactly 16777216 pixels and
    // passes; 16384 x 16384 has allowed sides but 268435456 pixels and is refused.
    if (width >= 1 && height >= 1 && width <= Texture2D::kMaxSize && height <= Texture2D::kMaxSize &&
        width * height <= Texture2D::kMaxDecodedPixels)
        return true;
    // Rounded up to whole MiB: 5000 x 5000 pixels take 100000000 bytes, about 95.4 MiB, and are
    // reported as 96.
    const long long mebibytes = (width * height * 4 + 1024 * 1024 - 1) / (1024 * 1024);
    error = "the image is " + std::to_string(width) + " x " + std::to_string(height) + " pixels (" +
            std::to_string(mebibytes) +
            " MiB decoded); the limit is 16384 pixels a side and 16777216 pixels (64 MiB) in all";
    return false;
}

}  // namespace

bool Texture2D::Decode(const std::vector<std::uint8_t>& bytes, int& width, int& height,
                       std::vector<Color32>& pixels, std::string& error) {
    static_assert(sizeof(Color32) == 4,
                  "pixels are decoded straight into the texture's buffer as RGBA bytes");
    // The format is chosen from the leading bytes, not from a file name. Width, height and pixels
    // are assigned only after a decode has succeeded, so on failure the caller's values stay as
    // they were and only the error is set.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "the data is empty or too large";
        return false;
    }
    // Both decoders write every row straight into place in the final buffer, bottom row first.
    if (bytes.size() >= sizeof kPngSignature &&
        std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
            error = std::string("the PNG image cannot be read: ") + image.message;
            return false;
        }
        if (!CheckSize(image.width, image.height, error)) {
            // The header has been read but png_image_finish_read will not run, and that call is
            // what would otherwise release libpng's state.
            png_image_free(&image);
            return false;
        }
        image.format = PNG_FORMAT_RGBA;
        image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;  // 16-bit files are as a painter saved them, not linear
        const auto w = static_cast<int>(image.width);
        const auto h = static_cast<int>(image.height);
        std::vector<Color32> decoded(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        // The negative stride makes libpng write the file's top row at the end of the buffer. It
        // is counted in bytes here: an image 2 pixels wide uses -8.
        if (png_image_finish_read(&image, nullptr, decoded.data(), -static_cast<png_int_32>(w) * 4,
                                  nullptr) == 0) {
            error = std::string("the PNG image cannot be decoded: ") + image.message;
            return false;
        }
        width = w;
        height = h;
        pixels = std::move(decoded);
        return true;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        TurboJpeg jpeg;
        int w = 0;
        int h = 0;
        int subsampling = 0;
        int colorspace = 0;
        if (jpeg.handle == nullptr ||
            tjDecompressHeader3(jpeg.handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h,
                                &subsampling, &colorspace) != 0) {
            error = std::string("the JPEG image cannot be read: ") + tjGetErrorStr2(jpeg.handle);
            return false;
        }
        if (!CheckSize(w, h, error)) return false;
        std::vector<Color32> decoded(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        // A progressive file of thousands of scans takes minutes to decode: refused.
        if (tjDecompress2(jpeg.handle, bytes.data(), static_cast<unsigned long>(bytes.size()),
                          reinterpret_cast<unsigned char*>(decoded.data()), w, 0, h, TJPF_RGBA,
                          TJFLAG_BOTTOMUP | TJFLAG_LIMITSCANS) != 0 &&
            tjGetErrorCode(jpeg.handle) != TJERR_WARNING) {  // a damaged tail still gives the image
            error = std::string("the JPEG image cannot be decoded: ") + tjGetErrorStr2(jpeg.handle);
            return false;
        }
        width = w;
        height = h;
        pixels = std::move(decoded);
        return true;
    }
    error = "it is not a PNG or JPEG image";
    return false;
}

std::unique_ptr<Texture2D> Texture2D::FromPixels(int width, int height, std::vector<Color32>&& pixels) {
    // The private constructor allocates nothing, so the given buffer is not preceded by one that
    // would be thrown away. An unusable size still yields a valid 1 x 1 texture, not null.
    auto texture = std::unique_ptr<Texture2D>(new Texture2D());
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        Log::Warning(
            "Texture2D::FromPixels needs width x height pixels of 1..16384 a side; the texture is 1 x 1");
        texture->Allocate(1, 1);
        return texture;
    }
    texture->width_ = width;
    texture->height_ = height;
    texture->pixels_ = std::move(pixels);
    return texture;
}

bool Texture2D::LoadImage(const std::vector<std::uint8_t>& bytes) {
    int w = 0;
    int h = 0;
    std::vector<Color32> pixels;
    std::string error;
    // Decoding goes into locals, so a file that breaks off halfway cannot leave this texture with
    // a new size and old pixels.
    if (!Decode(bytes, w, h, pixels, error)) {
        Log::Warning("LoadImage: " + error + "; the texture is unchanged", this);
        return false;
    }
    width_ = w;
    height_ = h;
    pixels_ = std::move(pixels);
    ++version_;
    return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<std::uint8_t> out;
    const std::vector<Color32> topFirst = FlipRows(pixels_, width_, height_);
    stbi_write_png_to_func(AppendBytes, &out, width_, height_, 4, topFirst.data(), width_ * 4);
    return out;
}

std::vector<std::uint8_t> Texture2D::EncodeToJPG(int quality) const {
    std::vector<std::uint8_t> out;
    const std::vector<Color32> topFirst = FlipRows(pixels_, width_, height_);
    // The writer takes four channels but a JPEG has no alpha, so transparency is lost. The quality
    // is limited to 1..100 first.
    stbi_write_jpg_to_func(AppendBytes, &out, width_, height_, 4, topFirst.data(),
                           std::clamp(quality, 1, 100));
    return out;
}

void Texture2D::ReadPixels(const Rect& source, int x, int y) {
    RenderTexture* active = RenderTexture::Active();
    if (active == nullptr) {
        Log::Warning("ReadPixels needs an active render texture; set one with RenderTexture::SetActive",
                     this);
        return;
    }
    // The corner is rounded down, so -0.5 becomes -1 and not 0, while the size drops its fraction:
    // 2.9 copies 2 columns.
    const int sx = static_cast<int>(std::floor(source.x));
    const int sy = static_cast<int>(std::floor(source.y));
    const int w = static_cast<int>(source.width);
    const int h = static_cast<int>(source.height);
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const int fx = sx + col;
            const int fy = sy + row;
            // Without this test GetPixel32 would clamp and smear the edge pixels over the
            // destination. Skipped pixels keep their old colour, and SetPixel32 drops those
            // outside this image. Apply is still needed afterwards to raise the version.
            if (fx < 0 || fy < 0 || fx >= active->Width() || fy >= active->Height()) continue;
            SetPixel32(x + col, y + row, active->GetPixel32(fx, fy));
        }
    }
}

RenderTexture::RenderTexture(int width, int height) {
    Allocate(ClampSize(width, "width"), ClampSize(height, "height"));
}

RenderTexture* RenderTexture::Active() {
    return ActiveTarget().Get();
}

void RenderTexture::SetActive(RenderTexture* texture) {
    ActiveTarget() = texture;
}

void RenderTexture::Clear(Color color) {
    std::fill(pixels_.begin(), pixels_.end(), Color32::From(color));
}

void RenderTexture::SetPixel(int x, int y, Color color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] =
        Color32::From(color);
}

namespace {

// The sprite kind claims the same file endings; the requested type decides between them. A request
// for the base type Texture is answered with a Texture2D too.
const std::size_t kTextureKind = ResourceStore::RegisterKind(AssetKind{
    "texture",
    {".png", ".jpg", ".jpeg"},
    [](std::type_index type) { return type == typeid(Texture2D) || type == typeid(Texture); },
    DecodeImageFile,
    [](const AssetPayload& payload, std::string&) -> std::unique_ptr<Asset> {
        auto& image = *std::static_pointer_cast<DecodedImage>(payload);
        return Texture2D::FromPixels(image.width, image.height, std::move(image.pixels));
    },
});

}  // namespace

AssetPayload DecodeImageFile(const std::filesystem::path& file, std::string& error) {
    // Files are limited to 256 MiB before decoding. A failed read or decode returns null, with the
    // reason in the error.
    constexpr std::uintmax_t kMaxBytes = 256u * 1024u * 1024u;
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(file, kMaxBytes, bytes, error)) return nullptr;
    auto image = std::make_shared<DecodedImage>();
    if (!Texture2D::Decode(bytes, image->width, image->height, image->pixels, error)) return nullptr;
    return image;
}

}  // namespace engine
