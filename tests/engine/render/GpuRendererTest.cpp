// Pictures drawn by the GPU renderer offscreen (Mesa's software rasteriser through EGL), compared
// with committed golden pictures within the tolerance of support/Golden.h, and the properties of
// every built-in shader shown to reach it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

#include "engine/assets/ResourceStore.h"
#include "engine/backends/offscreen/ContactSheet.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/device/DeviceModule.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Shader.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/gpu/GpuRenderer.h"
#include "engine/render/gpu/OffscreenContext.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/UiModule.h"
#include "support/EngineFixture.h"
#include "support/Golden.h"
#include "support/TempContent.h"

using engine::Color;
using engine::Material;
using engine::SceneObject;
using engine::Shader;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {

// The size is shared by the simulated screen, the framebuffer and the golden pictures, so a change
// here needs new goldens. Tests also depend on it through fixed sample points and pixel counts:
// the UI image expected at pixel (16, 16), for instance, is placed by its offset from the centre
// at (96, 64).
constexpr int kWidth = 192;
constexpr int kHeight = 128;

using testsupport::Compare;
using testsupport::Difference;
using testsupport::Pixels;

// The path starts from a source folder that the build passes in as a macro, so the goldens are
// found whatever the working directory of the test run is.
std::filesystem::path GoldenFolder() {
    return std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "tests" / "engine" / "render" / "golden";
}

// Cells are two texels wide, so the default size of 8 gives 4 by 4 cells: texel (2, 0) adds up to
// 1 and takes b, while (2, 2) adds up to 2 and takes a. Passing the same colour twice gives a
// plain texture. The caller has to keep the result alive, because materials are handed a raw
// pointer to it.
std::unique_ptr<engine::Texture2D> Checker(Color a, Color b, int size = 8) {
    auto texture = std::make_unique<engine::Texture2D>(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) texture->SetPixel(x, y, ((x / 2 + y / 2) % 2) == 0 ? a : b);
    }
    // Point filtering keeps the cell edges hard instead of blending neighbouring texels.
    texture->SetFilterMode(engine::FilterMode::Point);
    return texture;
}

// The fixture adds the modules, makes an offscreen context and starts the renderer on it. A test
// then builds its scene with the helpers, calls Draw for the pixels, and checks those along with
// the statistics of the last frame. Scene components are given plain pointers to materials,
// textures and sprites, so the fixture's vectors own them for the length of the test.
class GpuRendererTest : public testsupport::EngineTest {
protected:
    GpuRendererTest() {
        // The screen has the same size as the framebuffer that Draw binds, so canvas positions can
        // be turned into pixel positions one to one.
        engine.AddModule<engine::DeviceModule>().SetScreenSize(kWidth, kHeight);
        engine.AddModule<engine::UiModule>();
        engine.AddModule<engine::RenderModule>();
        std::string error;
        // The && matters: the renderer can only start with a current context, and if creating one
        // fails, the error text still tells about that first failure.
        ready = context.Create(error) && renderer.Initialize(error);
        failure = error;
    }

    // The outcome is asserted here and not in the constructor, because a fatal assertion returns
    // from its function, which GoogleTest does not support in constructors. A failure in SetUp
    // also keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(ready) << "no offscreen OpenGL: " << failure; }

    // A camera at a seated child's eye height, looking a little down at the stage.
    engine::Camera& AddCamera() {
        SceneObject& object = SceneObject::Create("Camera");
        object.GetTransform().SetPosition(Vector3(0, 1.1f, 0));
        object.GetTransform().SetEulerAngles(Vector3(12, 0, 0));
        auto& camera = object.AddComponent<engine::Camera>();
        camera.SetTag(engine::Camera::kMainCameraTag);
        return camera;
    }

    // The returned reference stays valid while more materials are added, since the vector moves
    // the owning pointers and not the materials themselves.
    Material& AddMaterial(const std::string& shader) {
        const Shader* s = Shader::Find(shader);
        // A name that Find does not know is declared instead, so a test can get a material for a
        // shader nobody provides. The fallback test relies on this.
        materials.push_back(Material::Create(s != nullptr ? s : Shader::Declare(shader)));
        return *materials.back();
    }

    // Returning the renderer lets callers turn the object or replace its material slots
    // afterwards. Setting more slots discards the material given here.
    engine::MeshRenderer& AddShape(engine::PrimitiveType type, Vector3 position, Material& material,
                                   Vector3 scale = Vector3(1, 1, 1)) {
        SceneObject& object = SceneObject::Create("Shape");
        object.GetTransform().SetPosition(position);
        object.GetTransform().SetLocalScale(scale);
        object.AddComponent<engine::MeshFilter>().SetPrimitive(type);
        auto& meshRenderer = object.AddComponent<engine::MeshRenderer>();
        meshRenderer.SetSharedMaterial(&material);
        return meshRenderer;
    }

    // A sun from the upper left, low enough that shadows fall to the right where the camera sees them.
    engine::Light& AddSun(bool shadows) {
        SceneObject& object = SceneObject::Create("Sun");
        object.GetTransform().SetEulerAngles(Vector3(40, 65, 0));
        auto& light = object.AddComponent<engine::Light>();
        light.SetKind(engine::LightType::Directional);
        light.SetColor(Color(1.0f, 0.92f, 0.8f));
        // Without the flag the light keeps the shadow setting it was created with.
        if (shadows) light.SetShadows(engine::LightShadows::Soft);
        return light;
    }

    // A ground, a ball, a box and a capsule under a sun with shadows, a blue point light and a
    // warm spot light.
    void BuildStage() {
        AddCamera();
        AddSun(true);
        Material& ground = AddMaterial("Standard");
        ground.SetColor(Color(0.45f, 0.68f, 0.32f));
        AddShape(engine::PrimitiveType::Plane, Vector3(0, 0, 4), ground);
        Material& ball = AddMaterial("Standard");
        ball.SetColor(Color(0.95f, 0.55f, 0.2f));
        ball.SetFloat("_Glossiness", 0.6f);
        AddShape(engine::PrimitiveType::Sphere, Vector3(0.2f, 0.5f, 3.2f), ball);
        Material& box = AddMaterial("Brambleton/Character");
        box.SetColor(Color(0.6f, 0.4f, 0.25f));
        // The box is turned by 30 degrees, so the camera sees two of its sides under different
        // light.
        AddShape(engine::PrimitiveType::Cube, Vector3(-1.1f, 0.4f, 3.6f), box, Vector3(0.8f, 0.8f, 0.8f))
            .GetSceneObject()
            .GetTransform()
            .SetEulerAngles(Vector3(0, 30, 0));
        Material& capsule = AddMaterial("Standard");
        capsule.SetColor(Color(0.9f, 0.9f, 0.95f));
        AddShape(engine::PrimitiveType::Capsule, Vector3(1.3f, 0.5f, 3.8f), capsule, Vector3(0.5f, 0.5f, 0.5f));
        SceneObject& point = SceneObject::Create("Point");
        point.GetTransform().SetPosition(Vector3(-1.6f, 0.6f, 2.8f));
        // No kind is set, so this light relies on a new light being a point light. The sun and the
        // spot light set theirs explicitly.
        auto& p = point.AddComponent<engine::Light>();
        p.SetColor(Color(0.4f, 0.6f, 1.0f));
        p.SetRange(2.0f);
        p.SetIntensity(1.5f);
        SceneObject& spot = SceneObject::Create("Spot");
        // The light hangs at the capsule's own x and z, and a pitch of 90 degrees points it
        // straight down. Its range of 4 is more than its height of 2.5, so the light can reach the
        // ground around the capsule as well.
        spot.GetTransform().SetPosition(Vector3(1.3f, 2.5f, 3.8f));
        spot.GetTransform().SetEulerAngles(Vector3(90, 0, 0));
        auto& s = spot.AddComponent<engine::Light>();
        s.SetKind(engine::LightType::Spot);
        s.SetColor(Color(1.0f, 0.8f, 0.5f));
        s.SetRange(4.0f);
        s.SetSpotAngle(40);
    }

    // Each call steps the engine once before drawing, so scene changes made since the last picture
    // go through an engine step first. The framebuffer has to be bound before both the drawing and
    // the reading. Statistics describe the latest frame, so a test must read them before it draws
    // again.
    Pixels Draw(bool stereo = false) {
        Step();
        context.BindFramebuffer(kWidth, kHeight);
        if (stereo) {
            // Both eyes share the one picture of the usual size, side by side, with the right
            // eye's half starting at kWidth / 2.
            renderer.RenderFrameStereo(kWidth, kHeight, engine::ViewerParams{});
        } else {
            renderer.RenderFrame(kWidth, kHeight);
        }
        Pixels rgba;
        context.ReadPixels(kWidth, kHeight, rgba);
        return rgba;
    }

    // The frame drawn once more on an OpenGL ES 3.0 context, as phones and browsers give; the
    // fixture's own context is not current afterwards, so this comes last in a test.
    Pixels DrawOnOpenGlEs() {
        // The renderer is shut down while its own context is still current, because OpenGL objects
        // can only be released through the context they belong to. Creating the second context
        // below takes that away.
        renderer.Shutdown();
        engine::OffscreenContext es;
        std::string error;
        // Failure is reported without stopping the test, since a fatal assertion cannot be used in
        // a function that returns a value. The caller gets an empty picture and has to check for
        // it before indexing.
        if (!es.Create(error, engine::OffscreenContext::Api::OpenGLES)) {
            ADD_FAILURE() << error;
            return {};
        }
        // A driver could hand back a desktop context, and then the comparison would prove nothing
        // about OpenGL ES, so the description is checked first.
        EXPECT_NE(es.Description().find("OpenGL ES"), std::string::npos) << es.Description();
        engine::GpuRenderer esRenderer;
        if (!esRenderer.Initialize(error)) {
            ADD_FAILURE() << error;
            return {};
        }
        es.BindFramebuffer(kWidth, kHeight);
        // The engine is not stepped here, unlike in Draw, so this frame shows the scene just as
        // the last step left it. A test that changes the scene after its last Draw has to call
        // Step itself first.
        esRenderer.RenderFrame(kWidth, kHeight);
        Pixels picture;
        es.ReadPixels(kWidth, kHeight, picture);
        // The second renderer lets go of its objects while its context is still alive and current.
        // Both are locals that end with this function.
        esRenderer.Shutdown();
        return picture;
    }

    // A camera that draws into `target`, standing at `position` and turned by `euler`.
    engine::Camera& AddTextureCamera(engine::RenderTexture& target, Vector3 position, Vector3 euler) {
        SceneObject& object = SceneObject::Create("Texture camera");
        object.GetTransform().SetPosition(position);
        object.GetTransform().SetEulerAngles(euler);
        auto& camera = object.AddComponent<engine::Camera>();
        // The camera only gets a pointer, so the caller owns the texture. This camera is not
        // tagged as the main one, so the camera from AddCamera keeps that role.
        camera.SetTargetTexture(&target);
        return camera;
    }

    // The member hides the shared function of the same name, so the call inside has to be
    // qualified or it would look for a matching overload in this class. It fills in the folder and
    // the size, which are the same for all goldens here.
    void ExpectGolden(const std::string& name, const Pixels& picture) {
        testsupport::ExpectGolden(GoldenFolder(), name, picture, kWidth, kHeight);
    }

    // The context is declared before the renderer on purpose: members are destroyed in reverse
    // order, so the renderer goes first, while the context still exists.
    engine::OffscreenContext context;
    engine::GpuRenderer renderer;
    bool ready = false;
    std::string failure;
    // Unique pointers keep the addresses fixed as the vectors grow, which the raw pointers held by
    // materials, renderers and images depend on.
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::unique_ptr<engine::Texture2D>> textures;
    std::vector<std::unique_ptr<engine::Sprite>> sprites;
};

TEST_F(GpuRendererTest, LightsAndASoftShadowMatchTheGolden) {
    BuildStage();
    ExpectGolden("lights-and-shadow", Draw());
    // The count shows that a shadow pass really ran, whatever differences the golden comparison
    // tolerates.
    EXPECT_GT(renderer.LastFrameStats().shadowCasters, 0);
}

TEST_F(GpuRendererTest, TheStereoViewMatchesTheGolden) {
    BuildStage();
    const Pixels stereo = Draw(true);
    ExpectGolden("stereo", stereo);
    // The lens distortion leaves each eye's corners black.
    for (int x : {0, kWidth / 2 + 1}) {
        // The samples lie in the first row, so the index needs no row term: x 0 is the left eye's
        // corner, and x 97 is one pixel inside the right eye's half. The three channels are summed
        // and may reach 9, so the corner need not be exactly black.
        const std::size_t i = static_cast<std::size_t>(x) * 4;
        EXPECT_LT(stereo[i] + stereo[i + 1] + stereo[i + 2], 10) << "corner of the eye at x " << x;
    }
}

// Three pictures of one stage are compared: with shadows, with casting off, and with casting on
// but receiving off. The second is the reference for both checks, so it must be drawn before the
// switches change again.
TEST_F(GpuRendererTest, ShadowSwitchesOfRenderersAreHonoured) {
    BuildStage();
    const Pixels lit = Draw();
    for (auto& ref : engine::Renderer::AllEnabled()) ref->SetShadowCastingMode(engine::ShadowCastingMode::Off);
    const Pixels unshadowed = Draw();
    EXPECT_GT(Compare(lit, unshadowed).mean, 0.2) << "turning every caster off must remove the shadows";
    EXPECT_EQ(renderer.LastFrameStats().shadowCasters, 0);
    for (auto& ref : engine::Renderer::AllEnabled()) {
        // Casting is switched back on so that the missing shadows in the last picture can only be
        // due to the receive switch.
        ref->SetShadowCastingMode(engine::ShadowCastingMode::On);
        ref->SetReceiveShadows(false);
    }
    EXPECT_LT(Compare(Draw(), unshadowed).mean, 0.05) << "renderers that receive no shadows look unshadowed";
}

// Every built-in shader in a row, with the properties that make it what it is.
// A second camera looks at the stage from the right into a render texture, and a "monitor" in
// the main view shows what it sees.
TEST_F(GpuRendererTest, AMonitorShowingASecondCameraMatchesTheGolden) {
    BuildStage();
    // At 96 by 64 the texture has the same 3 to 2 shape as the 1.2 by 0.8 quad that shows it, so
    // the picture on the monitor is not stretched.
    engine::RenderTexture monitorPicture(96, 64);
    AddTextureCamera(monitorPicture, Vector3(3.2f, 1.6f, 3.4f), Vector3(20, -90, 0));
    Material& screen = AddMaterial("Unlit/Texture");
    screen.SetMainTexture(&monitorPicture);
    AddShape(engine::PrimitiveType::Quad, Vector3(-0.75f, 1.45f, 3.0f), screen, Vector3(1.2f, 0.8f, 1));
    Material& casing = AddMaterial("Standard");
    casing.SetColor(Color(0.15f, 0.15f, 0.18f));
    // The casing is 0.05 deep around z 3.03, so its front face lies at 3.005, just behind the
    // screen at 3.0. At the same depth the two surfaces would flicker into each other. Its extra
    // 0.12 in width and height leaves a rim of 0.06 on each side.
    AddShape(engine::PrimitiveType::Cube, Vector3(-0.75f, 1.45f, 3.03f), casing, Vector3(1.32f, 0.92f, 0.05f));
    ExpectGolden("monitor", Draw());
    EXPECT_EQ(renderer.LastFrameStats().cameras, 2);
}

// A texture's camera near the main one draws with the main camera's shadow map, made once; one
// far away makes its own, and the main camera's is made again after it.
TEST_F(GpuRendererTest, ATextureCameraNearTheMainOneSharesItsShadowMap) {
    BuildStage();
    Draw();
    // This is the number of casters drawn when the shadow map is made once, and it serves as the
    // unit for the cases below. If one pass drew 4 casters, a shared map would still count 4 and a
    // map made twice would count 8.
    const int onePass = renderer.LastFrameStats().shadowCasters;
    ASSERT_GT(onePass, 0);
    const struct {
        const char* name;
        Vector3 position;
        int passes;
    } cases[] = {{"a monitor's camera beside the stage", Vector3(2, 1.5f, 3), 1},
                 {"a camera on another hill", Vector3(60, 1.5f, 3), 2}};
    for (const auto& c : cases) {
        // The texture lives for one round of the loop only, and the camera that draws into it is
        // removed before the round ends.
        engine::RenderTexture picture(32, 32);
        engine::Camera& camera = AddTextureCamera(picture, c.position, Vector3(10, -90, 0));
        Draw();
        EXPECT_EQ(renderer.LastFrameStats().shadowCasters, onePass * c.passes) << c.name;
        EXPECT_EQ(renderer.LastFrameStats().cameras, 2) << c.name;
        // The camera is destroyed at once, not at some later step. If it stayed, the next case
        // would draw three cameras, and this one would have outlived its texture.
        engine::DestroyImmediate(&camera.GetSceneObject());
    }
}

// What a texture's camera draws reaches a material and a UI image in the colours it was drawn
// in (not encoded twice, on desktop OpenGL and on OpenGL ES alike), and that camera never draws
// onto the screen itself.
TEST_F(GpuRendererTest, ARenderTextureShowsItsCameraInItsOwnColours) {
    engine::Camera& main = AddCamera();
    main.SetClearFlags(engine::CameraClearFlags::SolidColor);
    main.SetBackgroundColor(Color(0.1f, 0.1f, 0.1f));
    auto picture = std::make_unique<engine::RenderTexture>(32, 32);
    // At a height of 50 and looking level, this camera has none of the test's objects in view, so
    // its texture is filled with the clear colour alone and a single pixel is enough to check it.
    engine::Camera& side = AddTextureCamera(*picture, Vector3(0, 50, 0), Vector3(0, 0, 0));
    side.SetClearFlags(engine::CameraClearFlags::SolidColor);
    // Middle tones make a wrong encoding easy to see: 0.35 is about 89 of 255, and putting it
    // through the sRGB curve a second time would give about 160, far outside the tolerance of 3
    // used below.
    const Color orange(0.8f, 0.35f, 0.2f);
    side.SetBackgroundColor(orange);
    side.SetDepth(-1);  // drawn under the main camera once it has no texture any more
    Material& screen = AddMaterial("Unlit/Texture");
    screen.SetMainTexture(picture.get());
    // The camera is levelled at its height of 1.1, the same as the quad's, so the quad's centre
    // falls in the middle of the picture, where it is sampled.
    main.GetSceneObject().GetTransform().SetEulerAngles(Vector3(0, 0, 0));
    AddShape(engine::PrimitiveType::Quad, Vector3(0, 1.1f, 1.0f), screen, Vector3(0.4f, 0.4f, 1));
    SceneObject& canvasObject = SceneObject::Create("Canvas");
    canvasObject.AddComponent<engine::RectTransform>();
    canvasObject.AddComponent<engine::Canvas>();
    SceneObject& imageObject = SceneObject::Create("Image");
    imageObject.GetTransform().SetParent(&canvasObject.GetTransform(), false);
    auto& rect = imageObject.AddComponent<engine::RectTransform>();
    rect.SetSizeDelta(Vector2(20, 20));
    // The offset counts from the canvas centre with y upwards, so x is 96 - 80 = 16 and the
    // distance from the top is 64 - 48 = 16. The image is 20 wide and high and covers pixels 6 to
    // 26, with the sample at (16, 16) well inside.
    rect.SetAnchoredPosition(Vector2(-80, 48));  // the top left corner
    Material& uiMaterial = AddMaterial("UI/Default");
    uiMaterial.SetMainTexture(picture.get());
    imageObject.AddComponent<engine::Image>().SetMaterial(&uiMaterial);

    const engine::Color32 want = engine::Color32::From(orange);
    // Rows are counted from the top of the picture and each pixel takes four bytes, so pixel (16,
    // 16) starts at byte (16 * 192 + 16) * 4 = 12352.
    const auto Pixel = [](const Pixels& p, int x, int yFromTop) {
        const std::size_t i = static_cast<std::size_t>(yFromTop * kWidth + x) * 4;
        return engine::Color32{p[i], p[i + 1], p[i + 2], p[i + 3]};
    };
    const auto ExpectNear = [](engine::Color32 got, engine::Color32 expected, const char* where) {
        EXPECT_NEAR(got.r, expected.r, 3) << where;
        EXPECT_NEAR(got.g, expected.g, 3) << where;
        EXPECT_NEAR(got.b, expected.b, 3) << where;
    };
    const engine::Color32 background = engine::Color32::From(main.BackgroundColor());
    const Pixels desktop = Draw();
    ExpectNear(Pixel(desktop, kWidth / 2, kHeight / 2), want, "the monitor, desktop OpenGL");
    ExpectNear(Pixel(desktop, 16, 16), want, "the UI image, desktop OpenGL");
    // The bottom right corner is covered by neither the quad nor the UI image. It would turn
    // orange if the side camera drew onto the screen.
    ExpectNear(Pixel(desktop, kWidth - 4, kHeight - 4), background, "the screen, desktop OpenGL");

    // Once the texture is gone its camera draws onto the screen and the monitor is white.
    picture.reset();
    const Pixels after = Draw();
    ExpectNear(Pixel(after, kWidth / 2, kHeight / 2), engine::Color32{255, 255, 255, 255}, "the monitor, no texture");

    // The new texture is a different object, so the camera and both materials have to be pointed
    // at it again.
    picture = std::make_unique<engine::RenderTexture>(32, 32);
    side.SetTargetTexture(picture.get());
    screen.SetMainTexture(picture.get());
    uiMaterial.SetMainTexture(picture.get());
    // DrawOnOpenGlEs does not step the engine, so the new assignments are taken through a step
    // here.
    Step();
    const Pixels es = DrawOnOpenGlEs();
    // The test has to stop on an empty picture, because the samples below would read past its end.
    ASSERT_FALSE(es.empty());
    ExpectNear(Pixel(es, kWidth / 2, kHeight / 2), want, "the monitor, OpenGL ES");
    ExpectNear(Pixel(es, 16, 16), want, "the UI image, OpenGL ES");
    ExpectNear(Pixel(es, kWidth - 4, kHeight - 4), background, "the screen, OpenGL ES");
}

TEST_F(GpuRendererTest, TheShaderGalleryMatchesTheGolden) {
    // With the camera level at height 1.1, the gallery forms two rows: one at 1.7, above the eye
    // line, and one at 0.8, below it.
    AddCamera().GetSceneObject().GetTransform().SetEulerAngles(Vector3(0, 0, 0));
    AddSun(false);
    textures.push_back(Checker(Color(1, 0.85f, 0.3f), Color(0.3f, 0.5f, 0.9f)));
    // The plain pointer stays good when more textures are added later, since only the owning
    // pointer moves inside the vector.
    engine::Texture2D* checker = textures.back().get();
    const float y = 1.1f;
    const float z = 4.0f;
    Material& unlitColor = AddMaterial("Unlit/Color");
    unlitColor.SetColor(Color(0.9f, 0.3f, 0.3f));
    AddShape(engine::PrimitiveType::Sphere, Vector3(-2.1f, y + 0.6f, z), unlitColor, Vector3(0.5f, 0.5f, 0.5f));
    Material& unlitTexture = AddMaterial("Unlit/Texture");
    unlitTexture.SetMainTexture(checker);
    AddShape(engine::PrimitiveType::Cube, Vector3(-1.3f, y + 0.6f, z), unlitTexture, Vector3(0.5f, 0.5f, 0.5f));
    Material& standard = AddMaterial("Standard");
    standard.SetMainTexture(checker);
    AddShape(engine::PrimitiveType::Sphere, Vector3(-0.45f, y + 0.6f, z), standard, Vector3(0.6f, 0.6f, 0.6f));
    Material& grade = AddMaterial("Brambleton/Character");
    grade.SetColor(Color(0.65f, 0.42f, 0.25f));
    grade.SetFloat("_GradeValue", -2);
    AddShape(engine::PrimitiveType::Sphere, Vector3(0.45f, y + 0.6f, z), grade, Vector3(0.6f, 0.6f, 0.6f));
    Material& glow = AddMaterial("Brambleton/Highlight");
    glow.SetColor(Color(1, 0.85f, 0.3f));
    glow.SetFloat("_Emission_Intensity", 5);
    glow.SetFloat("_Fresnel", 1);
    glow.SetFloat("_Saturation", 2);
    AddShape(engine::PrimitiveType::Sphere, Vector3(1.35f, y + 0.6f, z), glow, Vector3(0.6f, 0.6f, 0.6f));
    Material& detail = AddMaterial("Brambleton/Character");
    detail.SetColor(Color(0.4f, 0.7f, 0.35f));
    detail.SetColor("_DetailColor", Color(1, 0.5f, 0.8f, 1));
    detail.SetTexture("_DetailMask", checker);
    AddShape(engine::PrimitiveType::Sphere, Vector3(2.2f, y + 0.6f, z), detail, Vector3(0.6f, 0.6f, 0.6f));

    // The eye atlas: four colour quadrants; each eye shifted to another.
    auto atlas = std::make_unique<engine::Texture2D>(4, 4);
    for (int py = 0; py < 4; ++py) {
        for (int px = 0; px < 4; ++px) {
            // The four quadrants are blue at low x and y, dark at high x, white at high y and
            // green where both are high, so the colour tells which quadrant an eye shows.
            const Color c = px < 2 ? (py < 2 ? Color(0.2f, 0.4f, 1) : Color(1, 1, 1)) : (py < 2 ? Color(0.1f, 0.1f, 0.1f) : Color(0.3f, 0.8f, 0.3f));
            atlas->SetPixel(px, py, c);
        }
    }
    atlas->SetFilterMode(engine::FilterMode::Point);
    Material& eyes = AddMaterial("Brambleton/Eyes");
    eyes.SetMainTexture(atlas.get());
    // Half the scale makes the quad span one quadrant. The left eye's offset of (0, 0.5) then
    // moves half the atlas in y and the right eye's (0.5, 0) half the atlas in x, so the two eyes
    // land on different colours and a mix-up shows in the golden.
    eyes.SetMainTextureScale(Vector2(0.5f, 0.5f));
    eyes.SetVector("_OffsetLeft", Vector4(0, 0.5f, 0, 0));
    eyes.SetVector("_OffsetRight", Vector4(0.5f, 0, 0, 0));
    // The material already holds the texture's address, and moving the owning pointer does not
    // change it. The local is null from here on.
    textures.push_back(std::move(atlas));
    AddShape(engine::PrimitiveType::Quad, Vector3(-1.7f, y - 0.3f, z), eyes, Vector3(0.9f, 0.6f, 1)).GetSceneObject().GetTransform().SetEulerAngles(Vector3(0, 0, 0));

    Material& mouth = AddMaterial("Brambleton/MouthCameraAngleDependant");
    // Both mouth textures are of one colour, red for the main one and blue for the back one, so
    // the golden shows plainly which was drawn.
    textures.push_back(Checker(Color(0.9f, 0.2f, 0.3f), Color(0.9f, 0.2f, 0.3f)));
    mouth.SetMainTexture(textures.back().get());
    textures.push_back(Checker(Color(0.2f, 0.2f, 0.8f), Color(0.2f, 0.2f, 0.8f)));
    mouth.SetTexture("_BackTex", textures.back().get());
    mouth.SetVector("_ForwardPoint", Vector4(0, 0, 10, 1));
    mouth.SetVector("_ForwardNormal", Vector4(0, 0, -1, 0));
    AddShape(engine::PrimitiveType::Quad, Vector3(-0.6f, y - 0.3f, z), mouth, Vector3(0.7f, 0.4f, 1));

    Material& body = AddMaterial("Standard");
    body.SetColor(Color(0.95f, 0.95f, 0.9f));
    Material& outline = AddMaterial("Brambleton/Outline");
    outline.SetColor("_OutlineColor", Color(1, 0.6f, 0.1f, 1));
    outline.SetFloat("_ScaleFactor", 1.15f);
    auto& outlined = AddShape(engine::PrimitiveType::Cube, Vector3(0.5f, y - 0.3f, z), body, Vector3(0.45f, 0.45f, 0.45f));
    // The list replaces the single material from AddShape. The body takes the first slot and the
    // outline the second, both on the same cube.
    outlined.SetSharedMaterials({&body, &outline});
    outlined.GetSceneObject().GetTransform().SetEulerAngles(Vector3(20, 35, 0));

    Material& fade = AddMaterial("Brambleton/Fade");
    fade.SetColor(Color(0.1f, 0.05f, 0.3f, 0.5f));
    AddShape(engine::PrimitiveType::Quad, Vector3(1.7f, y - 0.3f, z - 0.5f), fade, Vector3(0.9f, 0.6f, 1));
    ExpectGolden("shader-gallery", Draw());
}

// Sliced and filled images, a text, a rich-text label and a half-transparent panel group.
TEST_F(GpuRendererTest, TheUiMatchesTheGolden) {
    AddCamera().SetClearFlags(engine::CameraClearFlags::SolidColor);
    SceneObject& canvasObject = SceneObject::Create("Canvas");
    canvasObject.AddComponent<engine::RectTransform>();
    canvasObject.AddComponent<engine::Canvas>();
    // The parent is set first and without keeping the world position, so the offset that follows
    // is relative to the parent. The object is returned so the caller can add the component that
    // draws.
    const auto element = [](const std::string& name, SceneObject& parent, Vector2 position, Vector2 size) -> SceneObject& {
        SceneObject& object = SceneObject::Create(name);
        object.GetTransform().SetParent(&parent.GetTransform(), false);
        auto& rect = object.AddComponent<engine::RectTransform>();
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(position);
        return object;
    };
    // A 12 x 12 frame with a 4-pixel border: dark edge, light middle.
    auto frame = std::make_unique<engine::Texture2D>(12, 12);
    for (int py = 0; py < 12; ++py) {
        for (int px = 0; px < 12; ++px) {
            // Columns and rows 0 to 3 and 8 to 11 are edge, which leaves a light middle of 4 by 4
            // pixels.
            const bool edge = px < 4 || py < 4 || px >= 8 || py >= 8;
            frame->SetPixel(px, py, edge ? Color(0.5f, 0.3f, 0.15f) : Color(1, 0.95f, 0.8f));
        }
    }
    frame->SetFilterMode(engine::FilterMode::Point);
    sprites.push_back(engine::Sprite::Create(frame.get(), engine::Rect(0, 0, 12, 12), {0.5f, 0.5f}, 100));
    // The border has to match the drawn edge of 4 pixels. A smaller one would pull part of the
    // dark edge into the area that slicing stretches, and a larger one would leave less of the
    // light middle to stretch.
    sprites.back()->SetBorder(Vector4(4, 4, 4, 4));
    engine::Sprite* sliced = sprites.back().get();
    textures.push_back(std::move(frame));

    auto& panel = element("Panel", canvasObject, Vector2(-40, 20), Vector2(100, 70)).AddComponent<engine::Image>();
    panel.SetSprite(sliced);
    panel.SetImageType(engine::ImageType::Sliced);
    auto& radial = element("Radial", canvasObject, Vector2(55, 30), Vector2(50, 50)).AddComponent<engine::Image>();
    radial.SetColor(Color(0.9f, 0.4f, 0.2f));
    // No fill method is set, so this image uses the default one for filled images, while the bar
    // below picks the horizontal one.
    radial.SetImageType(engine::ImageType::Filled);
    radial.SetFillAmount(0.65f);
    auto& bar = element("Bar", canvasObject, Vector2(55, -20), Vector2(60, 12)).AddComponent<engine::Image>();
    bar.SetColor(Color(0.3f, 0.7f, 0.3f));
    bar.SetImageType(engine::ImageType::Filled);
    bar.SetFillMethod(engine::FillMethod::Horizontal);
    // Of the bar's 60 units, 0.4 are filled, which is 24 units.
    bar.SetFillAmount(0.4f);
    // The text is a child of the panel, so its offset of (0, 10) counts from the panel's centre
    // and puts it at (-40, 30) on the canvas.
    auto& text = element("Text", panel.GetSceneObject(), Vector2(0, 10), Vector2(90, 24)).AddComponent<engine::Text>();
    text.SetText("Hello!");
    text.SetFontSize(18);
    text.SetColor(Color(0.2f, 0.15f, 0.1f));
    text.SetAlignment(engine::TextAnchor::MiddleCenter);
    SceneObject& faded = element("Faded", canvasObject, Vector2(-40, -42), Vector2(100, 30));
    // The group sits on the same object as the blue backing and above the label, so its alpha of
    // 0.5 is tried on its own object and on a child.
    faded.AddComponent<engine::PanelGroup>().SetAlpha(0.5f);
    auto& backing = faded.AddComponent<engine::Image>();
    backing.SetColor(Color(0.2f, 0.3f, 0.8f));
    auto& label = element("Label", faded, Vector2(0, 0), Vector2(100, 30)).AddComponent<engine::RichTextLabel>();
    label.SetText("<color=#FFE040>gold</color> <b>bold</b>");
    label.SetFontSize(14);
    label.SetAlignment(engine::TextAnchor::MiddleCenter);
    ExpectGolden("ui", Draw());
    EXPECT_GT(renderer.LastFrameStats().uiQuads, 0);
}

// A world-space canvas with an image and a text in front of the camera, a text mesh beside it,
// and a camera canvas over both.
TEST_F(GpuRendererTest, WorldAndCameraCanvasesAndTextMeshesMatchTheGolden) {
    engine::Camera& camera = AddCamera();
    camera.GetSceneObject().GetTransform().SetEulerAngles(Vector3(0, 0, 0));
    camera.SetClearFlags(engine::CameraClearFlags::SolidColor);
    camera.SetBackgroundColor(Color(0.85f, 0.9f, 0.95f));
    SceneObject& board = SceneObject::Create("Board");
    board.AddComponent<engine::RectTransform>().SetSizeDelta(Vector2(120, 80));
    board.AddComponent<engine::Canvas>().SetRenderMode(engine::RenderMode::WorldSpace);
    // Placed once it is a world canvas: as an overlay canvas (its mode when added) it placed itself.
    board.GetTransform().SetPosition(Vector3(-0.5f, 1.1f, 3));
    board.GetTransform().SetEulerAngles(Vector3(0, -20, 0));
    // Canvas units are far too large for the world: scaled by 0.01, the 120 by 80 board becomes
    // 1.2 by 0.8 world units.
    board.GetTransform().SetLocalScale(Vector3(0.01f, 0.01f, 0.01f));
    auto& backing = board.AddComponent<engine::Image>();
    backing.SetColor(Color(0.3f, 0.55f, 0.25f));
    SceneObject& words = SceneObject::Create("Words");
    words.GetTransform().SetParent(&board.GetTransform(), false);
    auto& wordsRect = words.AddComponent<engine::RectTransform>();
    // Anchors at opposite corners with a size delta of zero make the text fill the whole board, so
    // centring it centres it on the board.
    wordsRect.SetAnchorMin(Vector2(0, 0));
    wordsRect.SetAnchorMax(Vector2(1, 1));
    wordsRect.SetSizeDelta(Vector2(0, 0));
    auto& text = words.AddComponent<engine::Text>();
    text.SetText("Bear");
    text.SetFontSize(28);
    text.SetAlignment(engine::TextAnchor::MiddleCenter);
    SceneObject& sign = SceneObject::Create("Sign");
    sign.GetTransform().SetPosition(Vector3(0.9f, 1.3f, 3));
    auto& mesh = sign.AddComponent<engine::TextMesh>();
    mesh.SetText("Fox");
    mesh.SetFontSize(32);
    mesh.SetCharacterSize(0.1f);
    mesh.SetAnchor(engine::TextAnchor::MiddleCenter);
    mesh.SetColor(Color(0.9f, 0.45f, 0.1f));
    SceneObject& hud = SceneObject::Create("Hud");
    hud.AddComponent<engine::RectTransform>();
    auto& hudCanvas = hud.AddComponent<engine::Canvas>();
    hudCanvas.SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    hudCanvas.SetWorldCamera(&camera);
    // The plane lies 1 unit from the camera and the board and the sign about 3, so this canvas
    // comes out in front of both.
    hudCanvas.SetPlaneDistance(1);
    SceneObject& corner = SceneObject::Create("Corner");
    corner.GetTransform().SetParent(&hud.GetTransform(), false);
    auto& cornerRect = corner.AddComponent<engine::RectTransform>();
    cornerRect.SetAnchorMin(Vector2(0, 0));
    cornerRect.SetAnchorMax(Vector2(0, 0));
    cornerRect.SetSizeDelta(Vector2(30, 30));
    // The square is anchored to the bottom left corner and is 30 wide around its centre at 20, so
    // it covers 5 to 35 in both directions.
    cornerRect.SetAnchoredPosition(Vector2(20, 20));
    corner.AddComponent<engine::Image>().SetColor(Color(0.9f, 0.2f, 0.3f));
    ExpectGolden("world-ui-and-text-mesh", Draw());
}

// A material naming a corrupt image and one naming a missing image are refused by the store
// with messages that name the files; renderers left with empty slots draw nothing, and the
// frame draws on.
TEST_F(GpuRendererTest, MaterialsWithMissingOrCorruptImagesAreNamedAndTheFrameDrawsOn) {
    testsupport::TempContent content;
    // The file starts with the real PNG signature but has no valid chunks after it, so it looks
    // like a PNG and fails only when its content is read.
    content.Write("Art/Broken.png", "\x89PNG\r\n\x1a\n not really a picture");
    content.Write("Materials/Broken.asset.json",
                  R"({ "type": "Material", "shader": "Unlit/Texture", "mainTexture": "Art/Broken" })");
    content.Write("Materials/Missing.asset.json",
                  R"({ "type": "Material", "shader": "Unlit/Texture", "mainTexture": "Art/Nowhere" })");
    // The fixture adds no resource module, so the test adds one that reads from the temporary
    // folder, after the files have been written.
    auto& store = engine.AddModule<engine::ResourcesModule>(content.Root()).Store();
    AddCamera().SetClearFlags(engine::CameraClearFlags::SolidColor);
    Material* broken = store.Load<Material>("Materials/Broken");
    Material* missing = store.Load<Material>("Materials/Missing");
    EXPECT_TRUE(log.Contains("'Art/Broken' could not be read")) << "the warning names the image";
    EXPECT_TRUE(log.Contains("Art/Nowhere"));
    Material& shown = AddMaterial("Unlit/Color");
    // AddShape first gives this cube a working material, and the list then replaces it with the
    // two load results. Nothing of the working material is left on it.
    AddShape(engine::PrimitiveType::Cube, Vector3(-0.6f, 1.1f, 3), shown).SetSharedMaterials({broken, missing});
    AddShape(engine::PrimitiveType::Cube, Vector3(0.6f, 1.1f, 3), shown);
    Draw();
    // Two cubes are in view, so a count of 1 proves both that the empty slots draw nothing and
    // that the other cube still draws.
    EXPECT_EQ(renderer.LastFrameStats().instances, 1) << "only the cube with a material draws";
}

// A sprite renderer draws its sprite's pixels, flipped when asked, tinted by its colour.
TEST_F(GpuRendererTest, SpriteRenderersDrawTheirSprite) {
    AddCamera().GetSceneObject().GetTransform().SetEulerAngles(Vector3(0, 0, 0));
    auto texture = std::make_unique<engine::Texture2D>(2, 1);
    texture->SetPixel(0, 0, Color(1, 0, 0));
    texture->SetPixel(1, 0, Color(0, 0, 1));
    texture->SetFilterMode(engine::FilterMode::Point);
    // At one pixel per unit the sprite is 2 by 1 world units with its pivot in the middle. Placed
    // at the camera's height, its red half ends and its blue half begins at the centre of the
    // picture.
    sprites.push_back(engine::Sprite::Create(texture.get(), engine::Rect(0, 0, 2, 1), {0.5f, 0.5f}, 1));
    textures.push_back(std::move(texture));
    SceneObject& object = SceneObject::Create("Sprite");
    object.GetTransform().SetPosition(Vector3(0, 1.1f, 3));
    auto& sprite = object.AddComponent<engine::SpriteRenderer>();
    sprite.SetSprite(sprites.back().get());
    Material& material = AddMaterial("Sprites/Default");
    sprite.SetSharedMaterial(&material);
    const auto leftAndRight = [&](const Pixels& p) {
        // The samples are taken in the middle row, 10 pixels to either side of the centre column,
        // so one falls on each half of the sprite.
        const std::size_t row = static_cast<std::size_t>(kHeight / 2) * kWidth * 4;
        const std::size_t left = row + static_cast<std::size_t>(kWidth / 2 - 10) * 4;
        const std::size_t right = row + static_cast<std::size_t>(kWidth / 2 + 10) * 4;
        return std::pair<engine::Color32, engine::Color32>{{p[left], p[left + 1], p[left + 2], 255},
                                                           {p[right], p[right + 1], p[right + 2], 255}};
    };
    auto [left, right] = leftAndRight(Draw());
    EXPECT_GT(left.r, 200);
    EXPECT_GT(right.b, 200);
    sprite.SetFlipX(true);
    // The names from the structured binding already exist, so the second pair is assigned to them
    // through std::tie. Only the flip has changed, so the two colours must trade places.
    std::tie(left, right) = leftAndRight(Draw());
    EXPECT_GT(left.b, 200);
    EXPECT_GT(right.r, 200);
}

// Each case draws one object twice, with two values of one property; the pictures must differ,
// so a shader that stops reading the property (a renamed uniform, a dropped term) fails here.
struct PropertyCase {
    const char* shader;
    const char* property;
    // Both values are stored as four numbers whatever the kind: a float uses x alone, and a colour
    // reads x, y, z and w as red, green, blue and alpha.
    Vector4 a;
    Vector4 b;
    enum Kind { Float, Colour, Vector } kind;
    // The sphere is the default, so only the cases that need a quad or a UI image name a shape.
    enum Shape { Sphere, Quad, Ui } shape = Sphere;
};

class ShaderPropertyTest : public GpuRendererTest, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(ShaderPropertyTest, ThePropertyChangesThePicture) {
    const PropertyCase& c = GetParam();
    AddCamera().GetSceneObject().GetTransform().SetEulerAngles(Vector3(0, 0, 0));
    AddSun(false);
    Material& material = AddMaterial(c.shader);
    // The texture needs a pattern, because moving a plain one would change nothing. The eye cases
    // shift by 0.25, which is 2 of the 8 texels or exactly one cell, so the two greys trade
    // places.
    textures.push_back(Checker(Color(1, 1, 1), Color(0.6f, 0.6f, 0.6f)));
    material.SetMainTexture(textures.back().get());
    const auto set = [&](Vector4 v) {
        if (c.kind == PropertyCase::Float) material.SetFloat(c.property, v.x);
        if (c.kind == PropertyCase::Colour) material.SetColor(c.property, Color(v.x, v.y, v.z, v.w));
        if (c.kind == PropertyCase::Vector) material.SetVector(c.property, v);
    };
    if (c.shape == PropertyCase::Ui) {
        SceneObject& canvasObject = SceneObject::Create("Canvas");
        canvasObject.AddComponent<engine::RectTransform>();
        canvasObject.AddComponent<engine::Canvas>();
        SceneObject& object = SceneObject::Create("Image");
        object.GetTransform().SetParent(&canvasObject.GetTransform(), false);
        object.AddComponent<engine::RectTransform>().SetSizeDelta(Vector2(100, 80));
        auto& image = object.AddComponent<engine::Image>();
        image.SetColor(Color(0.9f, 0.3f, 0.2f));
        image.SetMaterial(&material);
    } else {
        // This base colour is set before the case's own values, so in the cases that test _Color
        // the later value wins and both pictures show what the case asks for.
        material.SetColor(Color(0.8f, 0.5f, 0.3f));
        const auto type = c.shape == PropertyCase::Quad ? engine::PrimitiveType::Quad : engine::PrimitiveType::Sphere;
        auto& shape = AddShape(type, Vector3(0, 1.1f, 2.5f), material);
        // An outline needs a body to surround, so a plain material takes the first slot and the
        // material under test moves to the second. Its starting colour is also set before the
        // case's values.
        if (std::string(c.shader) == "Brambleton/Outline") {
            Material& body = AddMaterial("Unlit/Color");
            shape.SetSharedMaterials({&body, &material});
            material.SetColor("_OutlineColor", Color(1, 0.5f, 0, 1));
        }
    }
    set(c.a);
    // Nothing but the one property changes between the two pictures, so a difference can only come
    // from it.
    const Pixels first = Draw();
    set(c.b);
    const Pixels second = Draw();
    EXPECT_GT(Compare(first, second).farShare, 0.002) << c.shader << " does not show " << c.property;
}

// Prefixed for the GPU test group, which runs without the leak check (see tests/CMakeLists.txt).
INSTANTIATE_TEST_SUITE_P(
    GpuRendererEveryBuiltInShader, ShaderPropertyTest,
    ::testing::Values(
        PropertyCase{"Standard", "_Color", {1, 1, 1, 1}, {0.2f, 0.4f, 1, 1}, PropertyCase::Colour},
        PropertyCase{"Standard", "_Glossiness", {0, 0, 0, 0}, {0.5f, 0, 0, 0}, PropertyCase::Float},
        PropertyCase{"Standard", "_EmissionColor", {0, 0, 0, 1}, {0.5f, 0.5f, 0, 1}, PropertyCase::Colour},
        PropertyCase{"Unlit/Color", "_Color", {1, 0, 0, 1}, {0, 1, 0, 1}, PropertyCase::Colour},
        PropertyCase{"Brambleton/Character", "_GradeValue", {6, 0, 0, 0}, {-2, 0, 0, 0}, PropertyCase::Float},
        PropertyCase{"Brambleton/Character", "_Emission_Intensity", {1, 0, 0, 0}, {5, 0, 0, 0}, PropertyCase::Float},
        PropertyCase{"Brambleton/Character", "_Fresnel", {0, 0, 0, 0}, {1, 0, 0, 0}, PropertyCase::Float},
        PropertyCase{"Brambleton/Character", "_Saturation", {1, 0, 0, 0}, {0, 0, 0, 0}, PropertyCase::Float},
        PropertyCase{"Brambleton/Character", "_DetailColor", {1, 1, 1, 1}, {1, 0.2f, 0.6f, 1}, PropertyCase::Colour},
        PropertyCase{"Brambleton/Highlight", "_Emission_Intensity", {1, 0, 0, 0}, {5, 0, 0, 0}, PropertyCase::Float},
        PropertyCase{"Brambleton/Eyes", "_OffsetLeft", {0, 0, 0, 0}, {0.25f, 0, 0, 0}, PropertyCase::Vector,
                     PropertyCase::Quad},
        PropertyCase{"Brambleton/Eyes", "_OffsetRight", {0, 0, 0, 0}, {0.25f, 0, 0, 0}, PropertyCase::Vector,
                     PropertyCase::Quad},
        PropertyCase{"Brambleton/MouthCameraAngleDependant", "_ForwardPoint", {0, 0, 10, 1}, {0, 0, -10, 1},
                     PropertyCase::Vector, PropertyCase::Quad},
        PropertyCase{"Brambleton/Outline", "_ScaleFactor", {1.0f, 0, 0, 0}, {1.2f, 0, 0, 0}, PropertyCase::Float},
        PropertyCase{"Brambleton/Outline", "_OutlineColor", {1, 0.5f, 0, 1}, {0, 0.5f, 1, 1}, PropertyCase::Colour},
        PropertyCase{"Brambleton/Fade", "_Color", {0, 0, 0, 0}, {0, 0, 0, 0.8f}, PropertyCase::Colour},
        PropertyCase{"UI/Default", "_Color", {1, 1, 1, 1}, {0.2f, 0.2f, 1, 1}, PropertyCase::Colour, PropertyCase::Ui},
        PropertyCase{"Brambleton/UIHue", "_Hue", {0, 0, 0, 0}, {0.5f, 0, 0, 0}, PropertyCase::Float, PropertyCase::Ui}),
    [](const ::testing::TestParamInfo<PropertyCase>& param) {
        // GoogleTest allows only letters, digits and underscores in these names and wants each one
        // once. Shader and property together are unique in the list, and "Unlit/Color" with
        // "_Color" becomes "Unlit_Color_Color".
        std::string name = std::string(param.param.shader) + param.param.property;
        for (char& ch : name) {
            // The cast is needed because std::isalnum is undefined for negative values, which a
            // plain char can hold.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST_F(GpuRendererTest, AShaderNobodyProvidesDrawsAVisibleFallbackWithOneWarning) {
    AddCamera().SetClearFlags(engine::CameraClearFlags::SolidColor);
    Material& unknown = AddMaterial("Content/NoSuchShader");
    AddShape(engine::PrimitiveType::Sphere, Vector3(-0.5f, 1.1f, 3), unknown);
    AddShape(engine::PrimitiveType::Sphere, Vector3(0.5f, 1.1f, 3), unknown);
    const Pixels first = Draw();
    // The second frame is drawn only for its warnings. Two objects in two frames give four chances
    // to warn, and just one may be used.
    Draw();
    int warnings = 0;
    for (const auto& entry : log.Entries()) {
        if (entry.message.find("Content/NoSuchShader") != std::string::npos) ++warnings;
    }
    EXPECT_EQ(warnings, 1) << "one warning for the shader, not one per object or frame";
    // The fallback is magenta and white: some pixel in the middle is strongly magenta.
    bool magenta = false;
    for (std::size_t i = 0; i < first.size(); i += 4) {
        // The low limit on green tells magenta from the fallback's white, which is high in all
        // three channels.
        if (first[i] > 200 && first[i + 1] < 60 && first[i + 2] > 200) magenta = true;
    }
    EXPECT_TRUE(magenta);
}

TEST_F(GpuRendererTest, MaterialSlotsDrawTheirSubMeshes) {
    AddCamera().SetClearFlags(engine::CameraClearFlags::SolidColor);
    // Two triangles side by side, each its own sub-mesh, facing the camera.
    auto mesh = std::make_unique<engine::Mesh>();
    // The triangles repeat the vertices where they meet instead of sharing them, so each sub-mesh
    // has three of its own. The first spans x from -1 to 0 and the second from 0 to 1, and both
    // run clockwise as the camera sees them.
    mesh->SetVertices({{-1, 0, 0}, {-1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    mesh->SetTriangles({0, 1, 2}, 0);
    mesh->SetTriangles({3, 4, 5}, 1);
    mesh->RecalculateNormals();
    // The slots below are matched to sub-meshes by index, so the test stops here if the two
    // triangle lists did not become two sub-meshes.
    ASSERT_EQ(mesh->SubMeshCount(), 2);
    Material& red = AddMaterial("Unlit/Color");
    red.SetColor(Color(1, 0, 0));
    Material& blue = AddMaterial("Unlit/Color");
    blue.SetColor(Color(0, 0, 1));
    SceneObject& object = SceneObject::Create("Two slots");
    object.GetTransform().SetPosition(Vector3(0, 0.6f, 2.5f));
    object.AddComponent<engine::MeshFilter>().SetSharedMesh(mesh.get());
    object.AddComponent<engine::MeshRenderer>().SetSharedMaterials({&red, &blue});
    const Pixels picture = Draw();
    int reds = 0;
    int blues = 0;
    // Each pixel takes four bytes. Red and blue are checked against each other, so the background
    // cannot count for one unless it is strong in that channel and weak in the other.
    for (std::size_t i = 0; i < picture.size(); i += 4) {
        if (picture[i] > 200 && picture[i + 2] < 50) ++reds;
        if (picture[i + 2] > 200 && picture[i] < 50) ++blues;
    }
    EXPECT_GT(reds, 100);
    EXPECT_GT(blues, 100);
}

// The same shaders and calls on an OpenGL ES 3.0 context, as phones and browsers give: every
// built-in shader compiles as GLSL ES 300, and the picture matches the desktop one.
TEST_F(GpuRendererTest, OpenGlEsDrawsTheSamePicture) {
    BuildStage();
    // The desktop picture has to come first, because DrawOnOpenGlEs shuts the fixture's renderer
    // down. No step lies between the two, so both show the same moment.
    const Pixels desktop = Draw();
    const Pixels picture = DrawOnOpenGlEs();
    const Difference d = Compare(picture, desktop);
    // The two limits work together: the mean catches a slight shift over the whole picture, and
    // the share catches a small area that is far off.
    EXPECT_LT(d.mean, 1.0);
    EXPECT_LT(d.farShare, 0.005);
}

// This test does without the fixture, whose constructor would make a context.
TEST(GpuRendererWithoutContext, InitializeFailsWithAClearError) {
    engine::GpuRenderer renderer;
    std::string error;
    EXPECT_FALSE(renderer.Initialize(error));
    EXPECT_NE(error.find("no current OpenGL context"), std::string::npos) << error;
    renderer.RenderFrame(64, 64);  // does nothing, and does not crash
}

TEST(GpuRendererVersion, ContextsBelowOpenGl33OrEs30AreRefusedByName) {
    const struct {
        // The strings have the form in which OpenGL reports its version. The same number can mean
        // different things: 3.1 is too old on the desktop, while 3.0 is enough after the "OpenGL
        // ES" prefix, so the prefix has to be read before the number.
        const char* version;
        bool supported;
    } cases[] = {
        {"4.5 (Core Profile) Mesa 22.3.6", true}, {"3.3.0 NVIDIA 535.54", true},   {"OpenGL ES 3.0 Mesa 22.3.6", true},
        {"OpenGL ES 3.2 Mesa 22.3.6", true},      {"3.1 Mesa 22.3.6", false},      {"2.1 Mesa 22.3.6", false},
        {"OpenGL ES 2.0 Mesa 22.3.6", false},     {"OpenGL ES-CM 1.1", false},     {"", false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(engine::GpuRenderer::SupportsVersion(c.version, error), c.supported) << c.version;
        if (!c.supported) {
            // All refusals must name both minimum versions, whichever kind of context was offered.
            EXPECT_NE(error.find("needs OpenGL 3.3 or OpenGL ES 3.0"), std::string::npos) << error;
        }
    }
}

}  // namespace
