/*
 * Checks that pictures survive the trip through files, that unusable ones are refused, and that
 * pixels and primitive meshes come out the right way round. Small images are encoded in memory, in
 * some tests damaged or given a false size, then written to a temporary folder and loaded through
 * the store as textures or sprites. Rows count from the bottom in textures but from the top in PNG
 * files, so the samples colour top and bottom differently. Refusals are checked by the null result
 * and the logged warning together.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>

#include "engine/assets/ResourceStore.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using engine::Color32;
using engine::Texture2D;

namespace {

class TextureTest : public testsupport::EngineTest {
protected:
    TextureTest() { store = &engine.AddModule<engine::ResourcesModule>(content.Root()).Store(); }

    // A 2 x 3 image: red bottom left, blue top left, the rest green.
    static std::vector<std::uint8_t> SamplePng() {
        // Row 0 is the bottom, so (0, 0) is bottom left and (0, 2) top left. The blue pixel's
        // alpha of 128 shows whether transparency is kept.
        Texture2D image(2, 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 2; ++x)
                image.SetPixel32(x, y, {0, 255, 0, 255});
        }
        image.SetPixel32(0, 0, {255, 0, 0, 255});
        image.SetPixel32(0, 2, {0, 0, 255, 128});
        return image.EncodeToPNG();
    }
    // A 16 x 16 image as JPEG: red in its bottom half, blue in its top half.
    static std::vector<std::uint8_t> SampleJpeg() {
        Texture2D image(16, 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x)
                image.SetPixel32(x, y, y < 8 ? Color32(255, 0, 0, 255) : Color32(0, 0, 255, 255));
        }
        return image.EncodeToJPG(95);
    }
    // Writes the highest byte first, overwriting count bytes from at. With count 4, 16384 (0x4000)
    // becomes 00 00 40 00; with count 2 it becomes 40 00. Higher bits that do not fit are dropped.
    static void PutBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, int count,
                             std::uint32_t value) {
        for (int k = 0; k < count; ++k)
            bytes[at + static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(value >> (8 * (count - 1 - k)));
    }
    // The PNG file with the size its header claims changed, and the header's checksum made right.
    static std::vector<std::uint8_t> WithPngSize(std::vector<std::uint8_t> png, std::uint32_t width,
                                                 std::uint32_t height) {
        // After the 8-byte signature: the header chunk's length, "IHDR", width, height, 5 more
        // bytes, then the checksum of the name and the 13 bytes of data.
        PutBigEndian(png, 16, 4, width);
        PutBigEndian(png, 20, 4, height);
        // The checksum covers 17 bytes from offset 12, the 4 of the name and 13 of data, and is
        // stored right behind them at 29. Without it the file would be refused as corrupt before
        // its size mattered.
        PutBigEndian(png, 29, 4, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
        return png;
    }
    // The JPEG file with the size its frame header claims changed.
    static std::vector<std::uint8_t> WithJpegSize(std::vector<std::uint8_t> jpeg, std::uint32_t width,
                                                  std::uint32_t height) {
        const std::uint8_t frame[] = {0xFF, 0xC0};
        // Finds the first FF C0, the marker of a baseline frame. If there is none, at equals the
        // file size and the check below fails.
        const auto at =
            static_cast<std::size_t>(std::search(jpeg.begin(), jpeg.end(), frame, frame + 2) - jpeg.begin());
        EXPECT_LT(at + 9, jpeg.size()) << "a baseline JPEG has a frame header";
        // EXPECT_LT records a failure but carries on, so this return is what prevents writing past
        // the end.
        if (at + 9 >= jpeg.size()) return jpeg;
        // Marker, length, precision, then height and width.
        PutBigEndian(jpeg, at + 5, 2, height);
        // Marker and length take 2 bytes each and precision 1, so height sits at 5 and width at 7,
        // the reverse of the PNG order.
        PutBigEndian(jpeg, at + 7, 2, width);
        return jpeg;
    }
    void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        content.Write(path, std::string(bytes.begin(), bytes.end()));
    }

    testsupport::TempContent content;
    engine::ResourceStore* store = nullptr;
};

TEST_F(TextureTest, PngFilesLoadBottomRowFirstAsTexturesAndSprites) {
    const std::vector<std::uint8_t> png = SamplePng();
    // Decodes with libpng directly, so the row order in the file is judged independently of the
    // engine's own loader.
    png_image file{};
    file.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&file, png.data(), png.size()), 0);
    // Must be set between the two read calls: the first fills in the file's own format, and
    // PNG_IMAGE_SIZE depends on this field. RGBA gives 2 x 3 x 4 = 24 bytes.
    file.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> topFirst(PNG_IMAGE_SIZE(file));
    ASSERT_NE(png_image_finish_read(&file, nullptr, topFirst.data(), 0, nullptr), 0);
    // Index 2 is the blue channel of the first pixel.
    EXPECT_EQ(topFirst[2], 255) << "the file's first row is the image's top: blue first";

    WriteFile("Art/Sample.png", png);
    const Texture2D* texture = store->Load<Texture2D>("Art/Sample");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 2);
    EXPECT_EQ(texture->Height(), 3);
    EXPECT_EQ(texture->GetPixel32(0, 0), Color32(255, 0, 0, 255));
    EXPECT_EQ(texture->GetPixel32(0, 2), Color32(0, 0, 255, 128));
    // (5, -1) clamps to (1, 0), which is green; its neighbour (0, 0) is red, so clamping x to the
    // wrong side would show.
    EXPECT_EQ(texture->GetPixel32(5, -1), Color32(0, 255, 0, 255)) << "outside coordinates clamp to the edge";

    // The same file serves both types; the type asked for decides what is built from it.
    const engine::Sprite* sprite = store->Load<engine::Sprite>("Art/Sample");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->TextureRect(), engine::Rect(0, 0, 2, 3));
    EXPECT_EQ(sprite->GetTexture()->GetPixel32(0, 0), Color32(255, 0, 0, 255));
    EXPECT_EQ(sprite->GetBounds().Size(), engine::Vector3(0.02f, 0.03f, 0)) << "100 pixels per unit";
}

TEST_F(TextureTest, BrokenImagesAreRefusedWithAWarning) {
    content.Write("Art/Broken.png", "not an image at all");
    std::vector<std::uint8_t> truncated = SamplePng();
    // Half the file keeps the PNG signature, so this one fails later in decoding than the plain
    // text above.
    truncated.resize(truncated.size() / 2);
    WriteFile("Art/Truncated.png", truncated);
    EXPECT_EQ(store->Load<Texture2D>("Art/Broken"), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                        "The texture at 'Art/Broken' could not be read: it is not a PNG"),
              1);
    EXPECT_EQ(store->Load<engine::Sprite>("Art/Truncated"), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "The sprite at 'Art/Truncated' could not be read"), 1);

    Texture2D image(4, 4);
    EXPECT_FALSE(image.LoadImage(truncated));
    EXPECT_EQ(image.Width(), 4) << "a failed load leaves the image as it was";
}

TEST_F(TextureTest, JpegFilesLoadBottomRowFirst) {
    WriteFile("Art/Sample.jpg", SampleJpeg());
    const Texture2D* texture = store->Load<Texture2D>("Art/Sample");
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->Width(), 16);
    ASSERT_EQ(texture->Height(), 16);
    // JPEG is lossy, so each colour channel may be off by up to 11; alpha must match exactly.
    const auto near = [](Color32 a, Color32 b) {
        return std::abs(a.r - b.r) < 12 && std::abs(a.g - b.g) < 12 && std::abs(a.b - b.b) < 12 && a.a == b.a;
    };
    // Both samples lie well away from the colour edge between rows 7 and 8, where compression
    // blurs most.
    EXPECT_TRUE(near(texture->GetPixel32(3, 2), Color32(255, 0, 0, 255))) << "red at the bottom";
    EXPECT_TRUE(near(texture->GetPixel32(12, 13), Color32(0, 0, 255, 255))) << "blue at the top";
}

// The header's size is all that is read of an image beyond the limits: a tiny file that claims
// a huge picture is refused, naming the asset, before a pixel is decoded.
TEST_F(TextureTest, ImagesBeyondTheSizeLimitsAreRefusedFromTheirHeader) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // The two limits are tested apart. 16384 x 16384 is just within the side limit but needs 1024
    // MiB at 4 bytes a pixel; 8192 x 4096 is 33554432 pixels, twice the total allowed; 16385 x 1
    // has few pixels but one side too long.
    const std::vector<Case> cases = {
        {"PNG of 16384 x 16384", WithPngSize(SamplePng(), 16384, 16384),
         "the image is 16384 x 16384 pixels (1024 MiB decoded); the limit is 16384 pixels a side and "
         "16777216 pixels (64 MiB) in all"},
        {"PNG of 8192 x 4096", WithPngSize(SamplePng(), 8192, 4096),
         "the image is 8192 x 4096 pixels (128 MiB decoded)"},
        {"PNG wider than 16384", WithPngSize(SamplePng(), 16385, 1), "the image is 16385 x 1 pixels"},
        {"JPEG of 16384 x 16384", WithJpegSize(SampleJpeg(), 16384, 16384),
         "the image is 16384 x 16384 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // The cases reuse one path, so anything kept from the previous case has to go before the
        // next load.
        store->UnloadAll();
        EXPECT_LT(c.bytes.size(), 2048u) << "the test makes a small file, not a big one";
        // The JPEG case is written under a .png name as well and still expects the size message,
        // so the format must be told from the bytes.
        WriteFile("Art/Huge.png", c.bytes);
        EXPECT_EQ(store->Load<Texture2D>("Art/Huge"), nullptr);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                            std::string("The texture at 'Art/Huge' could not be read: ") + c.message),
                  1);
        EXPECT_EQ(store->Load<engine::Sprite>("Art/Huge"), nullptr);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                            std::string("The sprite at 'Art/Huge' could not be read: ") + c.message),
                  1);
        // LoadImage takes bytes without an asset path, so its warning has a different prefix but
        // the same reason. The 4 x 4 image must stay as it was.
        Texture2D image(4, 4);
        EXPECT_FALSE(image.LoadImage(c.bytes));
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, std::string("LoadImage: ") + c.message), 1);
        EXPECT_EQ(image.Width(), 4);
    }
}

TEST_F(TextureTest, ReadPixelsCopiesFromTheActiveRenderTexture) {
    Texture2D target(2, 2);
    target.ReadPixels(engine::Rect(0, 0, 2, 2), 0, 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "ReadPixels needs an active render texture"), 1);

    engine::RenderTexture screen(4, 4);
    screen.Clear(engine::Color::Blue);
    screen.SetPixel(3, 3, engine::Color::Red);
    engine::RenderTexture::SetActive(&screen);
    // Copies the 2 x 2 block starting at (2, 2) to the target's origin: screen (3, 3), the red
    // pixel, lands on (1, 1), and (2, 2) on (0, 0).
    target.ReadPixels(engine::Rect(2, 2, 2, 2), 0, 0);
    // Cleared while screen still exists, so the static pointer does not outlast the local it
    // points to.
    engine::RenderTexture::SetActive(nullptr);
    EXPECT_EQ(target.GetPixel32(1, 1), Color32(255, 0, 0, 255));
    EXPECT_EQ(target.GetPixel32(0, 0), Color32(0, 0, 255, 255));
}

TEST(MeshTest, PrimitivesHaveTheirSizesAndFaceOutwards) {
    struct Case {
        engine::PrimitiveType type;
        engine::Vector3 size;
    };
    const std::vector<Case> cases = {
        {engine::PrimitiveType::Cube, {1, 1, 1}},    {engine::PrimitiveType::Sphere, {1, 1, 1}},
        {engine::PrimitiveType::Capsule, {1, 2, 1}}, {engine::PrimitiveType::Cylinder, {1, 2, 1}},
        {engine::PrimitiveType::Plane, {10, 0, 10}}, {engine::PrimitiveType::Quad, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const std::unique_ptr<engine::Mesh> mesh = engine::Mesh::CreatePrimitive(c.type);
        ASSERT_NE(mesh, nullptr);
        const engine::Vector3 size = mesh->GetBounds().Size();
        EXPECT_NEAR(size.x, c.size.x, 1e-3);
        EXPECT_NEAR(size.y, c.size.y, 1e-3);
        EXPECT_NEAR(size.z, c.size.z, 1e-3);
        EXPECT_EQ(mesh->GetBounds().center, engine::Vector3::Zero);
        ASSERT_EQ(mesh->Normals().size(), mesh->Vertices().size());
        const auto& v = mesh->Vertices();
        const auto& t = mesh->Triangles();
        ASSERT_FALSE(t.empty());
        int inward = 0;
        for (std::size_t i = 0; i < t.size(); i += 3) {
            const auto a = static_cast<std::size_t>(t[i]), b = static_cast<std::size_t>(t[i + 1]),
                       d = static_cast<std::size_t>(t[i + 2]);
            // The cross product of two edges gives the side the winding faces. It must not oppose
            // the first corner's normal; a triangle without area gives zero and is not counted.
            const engine::Vector3 front = engine::Vector3::Cross(v[b] - v[a], v[d] - v[a]);
            if (engine::Vector3::Dot(front, mesh->Normals()[a]) < 0) ++inward;
        }
        EXPECT_EQ(inward, 0) << "front faces wind clockwise seen from outside";
        // Plane and quad are left out: their vertices lie in a flat sheet through the origin, so
        // normal and position are perpendicular and the product is 0. On the unit cube it is 0.5
        // at each corner.
        if (c.size.y > 0 && c.size.z > 0) {  // closed shapes around the origin: normals point away from it
            int facingIn = 0;
            for (std::size_t i = 0; i < v.size(); ++i)
                facingIn += engine::Vector3::Dot(mesh->Normals()[i], v[i]) <= 0;
            EXPECT_EQ(facingIn, 0);
        }
    }
    const auto quad = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Quad);
    EXPECT_EQ(quad->Normals()[0], engine::Vector3::Back) << "a quad faces a camera looking along +z";
    EXPECT_EQ(engine::Mesh::CreatePrimitive(engine::PrimitiveType::None), nullptr);
}

}  // namespace
