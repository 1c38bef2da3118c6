#include <gtest/gtest.h>

#include <stb_image.h>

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
        Texture2D image(2, 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 2; ++x)
                image.SetPixel32(x, y, {0, 255, 0, 255});
        }
        image.SetPixel32(0, 0, {255, 0, 0, 255});
        image.SetPixel32(0, 2, {0, 0, 255, 128});
        return image.EncodeToPNG();
    }
    void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        content.Write(path, std::string(bytes.begin(), bytes.end()));
    }

    testsupport::TempContent content;
    engine::ResourceStore* store = nullptr;
};

TEST_F(TextureTest, PngFilesLoadBottomRowFirstAsTexturesAndSprites) {
    const std::vector<std::uint8_t> png = SamplePng();
    int w = 0, h = 0, channels = 0;
    stbi_uc* raw = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw[2], 255) << "the file's first row is the image's top: blue first";
    stbi_image_free(raw);

    WriteFile("Art/Sample.png", png);
    const Texture2D* texture = store->Load<Texture2D>("Art/Sample");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 2);
    EXPECT_EQ(texture->Height(), 3);
    EXPECT_EQ(texture->GetPixel32(0, 0), Color32(255, 0, 0, 255));
    EXPECT_EQ(texture->GetPixel32(0, 2), Color32(0, 0, 255, 128));
    EXPECT_EQ(texture->GetPixel32(5, -1), Color32(0, 255, 0, 255)) << "outside coordinates clamp to the edge";

    const engine::Sprite* sprite = store->Load<engine::Sprite>("Art/Sample");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->TextureRect(), engine::Rect(0, 0, 2, 3));
    EXPECT_EQ(sprite->GetTexture()->GetPixel32(0, 0), Color32(255, 0, 0, 255));
    EXPECT_EQ(sprite->GetBounds().Size(), engine::Vector3(0.02f, 0.03f, 0)) << "100 pixels per unit";
}

TEST_F(TextureTest, BrokenImagesAreRefusedWithAWarning) {
    content.Write("Art/Broken.png", "not an image at all");
    std::vector<std::uint8_t> truncated = SamplePng();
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

TEST_F(TextureTest, ReadPixelsCopiesFromTheActiveRenderTexture) {
    Texture2D target(2, 2);
    target.ReadPixels(engine::Rect(0, 0, 2, 2), 0, 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "ReadPixels needs an active render texture"), 1);

    engine::RenderTexture screen(4, 4);
    screen.Clear(engine::Color::Blue);
    screen.SetPixel(3, 3, engine::Color::Red);
    engine::RenderTexture::SetActive(&screen);
    target.ReadPixels(engine::Rect(2, 2, 2, 2), 0, 0);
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
            const engine::Vector3 front = engine::Vector3::Cross(v[b] - v[a], v[d] - v[a]);
            if (engine::Vector3::Dot(front, mesh->Normals()[a]) < 0) ++inward;
        }
        EXPECT_EQ(inward, 0) << "front faces wind clockwise seen from outside";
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
