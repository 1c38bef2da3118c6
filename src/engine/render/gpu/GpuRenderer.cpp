/*
 * Draws the scene and the user interface with OpenGL. A frame gathers cameras, lights and
 * renderers once, draws cameras with target textures, then draws the others into an offscreen
 * picture that is copied or lens-distorted into the framebuffer bound by the caller. Meshes and
 * textures are uploaded on first use and again when their version changes. Views share the item,
 * quad and command lists, so each step must be drawn before the next refills them. The pass serial
 * must be raised before a pass with another matrix, since programs skip uniforms already received
 * for the current serial.
 */
#include "engine/render/gpu/GpuRenderer.h"

#include "engine/render/gpu/Gl.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/html5.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/gpu/GlyphAtlas.h"
#include "engine/render/gpu/ShaderLibrary.h"
#include "engine/render/gpu/UiGeometry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMesh.h"

namespace engine {
namespace {

constexpr int kMaxLights = 8;
constexpr int kShadowMapSize = 2048;
constexpr float kShadowRadius = 10.0f;  // metres around the camera the shadow map covers
constexpr float kShadowStrength = 0.6f;  // gentle: shadowed ground keeps 40 % of the key light
constexpr GLuint kShadowUnit = 0;        // material textures use the units after it
constexpr int kOpaqueQueueEnd = 2500;
constexpr GLint kSamples = 4;  // multisampling of the picture, where the implementation offers it

// The sRGB decoding curve: a straight piece near black and a power above it. A stored 0.5 becomes
// about 0.214. The overloads for colours and vectors leave the fourth component alone, because
// alpha is not gamma-encoded.
float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
Color ToLinear(Color c) { return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b), c.a}; }
Vector4 ToLinear(Vector4 v) { return {ToLinear(v.x), ToLinear(v.y), ToLinear(v.z), v.w}; }

// The look of scenes without lights of their own, after the picture-book direction: a warm key
// light from the upper left-front of a viewer looking along +z, a cool sky and a warm ground
// for the ambient fill.
const Vector3 kDefaultSunDirection = Vector3(0.45f, -0.75f, 0.5f).Normalized();
const Color kDefaultSunColor{1.0f, 0.9f, 0.74f, 1.0f};
constexpr float kDefaultSunIntensity = 1.1f;
const Vector3 kAmbientSky{0.34f, 0.38f, 0.46f};
const Vector3 kAmbientGround{0.22f, 0.20f, 0.14f};

// The per-object data as it lies in the instance buffer: 16 + 4 + 9 floats, 116 bytes without
// gaps. DrawItems describes this layout with attribute pointers 4 to 11, so a change of order or
// size has to be made there and in MeshFor's list of attributes as well.
struct InstanceData {
    float model[16];
    float params[4];
    float normal[9];  // columns of the inverse transpose of the model's 3 x 3 part, up to scale
};

// The matrix that carries normals: the cofactors of the model's 3 x 3 part, which is its inverse
// transpose times the determinant; the sign keeps mirrored objects facing out, and the shaders
// normalise. Worked out here once per object instead of per vertex on the GPU.
void NormalMatrix(const Matrix4x4& m, float* out) {
    const float a = m(0, 0), b = m(0, 1), c = m(0, 2);
    const float d = m(1, 0), e = m(1, 1), f = m(1, 2);
    const float g = m(2, 0), h = m(2, 1), i = m(2, 2);
    // For a model scaled by (2, 1, 1) the diagonal comes out as (1, 2, 2), which is the inverse
    // scale (0.5, 1, 1) times the determinant 2. No division is needed, so a model flattened to
    // zero thickness does not produce infinities.
    const float c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
    const float c10 = -(b * i - c * h), c11 = a * i - c * g, c12 = -(a * h - b * g);
    const float c20 = b * f - c * e, c21 = -(a * f - c * d), c22 = a * e - b * d;
    const float det = a * c00 + b * c01 + c * c02;
    // A mirror (-1, 1, 1) has the determinant -1 and the cofactor diagonal (1, -1, -1).
    // Multiplying by the sign gives (-1, 1, 1), so the normals are mirrored along with the surface
    // instead of turning inside out.
    const float s = det < 0 ? -1.0f : 1.0f;
    // Column-major: column j is column j of the cofactor matrix.
    const float n[9] = {c00, c10, c20, c01, c11, c21, c02, c12, c22};
    for (int k = 0; k < 9; ++k) out[k] = n[k] * s;
}

// The uploaded form of a mesh. The map that holds it is keyed by address, and an address can be
// used again after a mesh is freed; the reference shows whether the entry still belongs to the
// mesh asked for, and the version whether its contents are current.
struct GpuMesh {
    Ref<Mesh> ref;
    std::uint64_t version = 0;
    GLuint vao = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    std::vector<Mesh::SubMesh> subMeshes;
};

// The uploaded form of a texture, checked by reference and version in the same way as a mesh.
struct GpuTexture {
    Ref<Texture> ref;
    std::uint64_t version = 0;
    GLuint id = 0;
};

// A linked shader for one kind of geometry, with its uniform locations looked up once. A location
// of -1 means the shader does not use that uniform. An id of 0 marks a shader that failed, which
// is kept so that Program does not compile it again.
struct GpuProgram {
    GLuint id = 0;
    const BuiltInShader* shader = nullptr;
    GpuGeometry geometry = GpuGeometry::Mesh;
    GLint viewProj = -1, cameraPosition = -1, ambientSky = -1, ambientGround = -1, lightCount = -1;
    GLint lightPosition = -1, lightColor = -1, lightSpot = -1, shadowLight = -1, shadowMatrix = -1;
    GLint shadowTexel = -1, shadowStrength = -1, alphaTexture = -1, inverseViewProj = -1;
    GLint eyeRect = -1, aspect = -1, lens = -1;
    struct Property {
        int id = 0;         // the material property it reads
        GLint location = -1;
        GLenum type = GL_FLOAT;
        GLuint unit = 0;    // texture unit of a sampler
        bool transform = false;  // a "<texture>_ST" scale and offset
        bool colour = false;     // a colour: handed over linear
        Vector4 fallback;        // the shader's default when the material has no value
    };
    std::vector<Property> properties;
    std::uint64_t passSerial = 0;  // the pass whose uniforms it last received
};

// One draw before batching. With quads set, the range counts vertices of the shared quad list and
// the mesh is null; otherwise it counts indices of the mesh. The pointers are borrowed and are
// used within the pass that filled the list.
struct DrawItem {
    const GpuProgram* program = nullptr;
    const Material* material = nullptr;
    const GpuMesh* mesh = nullptr;
    const Texture* mainTexture = nullptr;  // a sprite's own texture over the material's
    int first = 0;  // indices, or quad vertices
    int count = 0;
    int queue = 2000;
    int sortingOrder = 0;
    float depth = 0;
    bool quads = false;
    bool receiveShadows = true;
    GpuCull cull = GpuCull::Back;
    Matrix4x4 model;
};

// An enabled renderer as this frame draws it, worked out once for the shadow pass and every view.
struct FrameRenderer {
    Renderer* renderer = nullptr;
    const SpriteRenderer* sprite = nullptr;
    const GpuMesh* mesh = nullptr;  // null for sprites and renderers without a mesh
    Matrix4x4 model;
    Bounds bounds;
    int layer = 0;
};

// A run of quad vertices drawn with the same program, material and texture. For glyphs, FlushUi
// binds the glyph atlas in place of the texture.
struct UiCommand {
    const GpuProgram* program = nullptr;
    const Material* material = nullptr;
    const Texture* texture = nullptr;
    bool glyphs = false;
    int first = 0;
    int count = 0;
};

// The lights in the layout of the shader's arrays, four floats per light. The fourth position
// value is 0 for a direction and 1 for a point, the fourth colour value is the range, and the
// fourth spot value is the cosine of half the cone angle, or -2 for lights without a cone.
struct LightData {
    int count = 0;
    int shadowIndex = -1;
    std::array<float, kMaxLights * 4> position{};
    std::array<float, kMaxLights * 4> color{};
    std::array<float, kMaxLights * 4> spot{};
    Vector3 shadowDirection;
};

// Where a camera is drawn this time: the pixels of the target, its view and projection.
struct View {
    Camera* camera = nullptr;
    int x = 0, y = 0, width = 1, height = 1;
    Matrix4x4 view;
    Matrix4x4 projection;
    Matrix4x4 culling;
    Vector3 position;
    GLuint framebuffer = 0;  // what the view draws into
};

// A colour and depth target: drawn into through `draw` (multisampled where the implementation
// offers it), then resolved into `color`, a plain RGBA8 texture of gamma-encoded colour.
struct DrawTarget {
    GLuint framebuffer = 0;  // `color`, and the depth when not multisampled
    GLuint color = 0;
    GLuint depth = 0;
    GLuint multisampleFramebuffer = 0;
    GLuint multisampleColor = 0;
    GLuint draw = 0;
    int width = 0;
    int height = 0;
};

// What a camera with a target texture draws into, and the copy of it that materials read: an
// sRGB texture, so sampling it gives linear colour like every other texture. The copy also means
// a camera can show its own texture (last frame's picture) without reading what it draws into.
struct GpuRenderTexture {
    Ref<RenderTexture> ref;
    DrawTarget target;
    GLuint sampled = 0;
    GLuint sampledFramebuffer = 0;
    bool drawn = false;
};

// The bound texture is read smoothly and never wraps: the glyph atlas, the shadow map and the
// picture the blit or the lens pass reads.
void SampleLinearClamped() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GLint WrapOf(const Texture& texture) {
    switch (texture.WrapMode()) {
    case TextureWrapMode::Clamp:
        return GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Mirror:
        return GL_MIRRORED_REPEAT;
    case TextureWrapMode::Repeat:
        break;
    }
    return GL_REPEAT;
}

// The driver's message about a shader or a program, read with that kind's two queries.
template <class GetParameter, class GetLog>
std::string InfoLog(GLuint id, GetParameter getParameter, GetLog getLog) {
    // An empty log may report a length of 0, so the buffer gets at least one zero byte to read.
    // Returning through c_str cuts the string at its terminator instead of keeping the unused
    // bytes.
    GLint length = 0;
    getParameter(id, GL_INFO_LOG_LENGTH, &length);
    std::string message(static_cast<std::size_t>(std::max(length, 1)), '\0');
    getLog(id, length, nullptr, message.data());
    return message.c_str();
}

// Returns the shader object, which the caller must delete, or 0 with the driver's message in the
// log. A failed object is deleted here.
GLuint CompileStage(GLenum stage, const std::string& source, std::string& log) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        log = InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// A stable sort of the few cameras or canvases a frame has, without std::stable_sort's buffer:
// a steady frame allocates nothing.
template <class T, class Less>
void InsertionSort(std::vector<T>& items, Less less) {
    // An item moves left only past items it is strictly less than, so equal ones keep their order.
    // With depths 1, 0, 0 the two zeros move ahead of the 1 in the order they came.
    for (std::size_t i = 1; i < items.size(); ++i) {
        T item = items[i];
        std::size_t j = i;
        for (; j > 0 && less(item, items[j - 1]); --j) items[j] = items[j - 1];
        items[j] = item;
    }
}

// A property whose name contains this word, with this capital letter, has its default value
// converted to linear before it reaches the shader.
bool IsColourName(std::string_view name) { return name.find("Color") != std::string_view::npos; }

// Whether some GL context is current on this thread, asked of EGL or GLX only when the program
// has loaded them: GL calls without a context would resolve to nothing.
bool HasCurrentContext() {
#if defined(__EMSCRIPTEN__)
    return emscripten_webgl_get_current_context() != 0;
#else
    constexpr std::array<std::pair<const char*, const char*>, 3> kAsk = {{{"libEGL.so.1", "eglGetCurrentContext"},
                                                                          {"libGLX.so.0", "glXGetCurrentContext"},
                                                                          {"libGL.so.1", "glXGetCurrentContext"}}};
    for (const auto& [library, symbol] : kAsk) {
        // RTLD_NOLOAD returns a handle only for a library that is already in the process, so
        // asking does not load a second GL stack. The handle still counts as a reference, which
        // the dlclose below gives back.
        void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
        if (handle == nullptr) continue;
        using Current = void* (*)();
        auto current = reinterpret_cast<Current>(dlsym(handle, symbol));
        const bool found = current != nullptr && current() != nullptr;
        dlclose(handle);
        if (found) return true;
    }
    return false;
#endif
}

// The run styles of a rich text, one per character: a run's bold and italic over the text's own
// style, its colour with the graphic's panel alpha.
void AppendRunStyles(const std::vector<RichTextRun>& runs, FontStyle base, float alphaScale,
                     std::vector<CharacterStyle>& styles) {
    for (const RichTextRun& run : runs) {
        const FontStyle style = run.bold && run.italic ? FontStyle::BoldAndItalic
                                : run.bold            ? FontStyle::Bold
                                : run.italic          ? FontStyle::Italic
                                                      : base;
        Color c = run.color;
        c.a *= alphaScale;
        const CharacterStyle s{ToLinear(c), style, run.size};
        // One entry is added per decoded character, not per byte, so the list lines up with the
        // decoded text. The text block builders compare the two lengths before they use the
        // styles.
        styles.insert(styles.end(), Font::DecodeUtf8(run.text).size(), s);
    }
}

}  // namespace

struct GpuRenderer::Impl {
    bool es = false;
    bool hasContext = false;  // GL objects may exist and be freed
    GpuFrameStats stats;
    std::uint64_t passSerial = 0;

    // Programs are held by pointer so their addresses stay the same when the list grows; draw
    // items and the named program pointers below refer to them directly.
    std::vector<std::unique_ptr<GpuProgram>> programs;
    // Elements of these maps do not move when others are inserted, so a mesh pointer gathered
    // early in a frame remains usable while further meshes are uploaded.
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTexture> textures;
    std::unordered_set<std::string> warnedShaders;
    GLuint whiteTexture = 0;
    GLuint glyphTexture = 0;
    GlyphAtlas atlas;

    GLuint instanceBuffer = 0;
    GLsizeiptr instanceCapacity = 0;
    GLuint quadVao = 0;
    GLuint quadBuffer = 0;
    GLsizeiptr quadCapacity = 0;
    GLuint emptyVao = 0;

    // The picture is drawn into scene.draw and resolved into scene.color at the end, which is
    // then copied (mono) or distorted (stereo) into the bound framebuffer.
    DrawTarget scene;
    GLint samples = 0;  // of every draw target; 1 or less: not multisampled
    GLint maxTargetSize = 0;
    std::unordered_map<const Texture*, GpuRenderTexture> renderTextures;
    std::unordered_set<const Texture*> refusedTargets;  // warned about once
    GLuint shadowFramebuffer = 0;
    GLuint shadowMap = 0;

    // Borrowed from the program list and looked up once in Initialize, so passes reach them
    // without a search.
    const GpuProgram* shadowProgram = nullptr;
    const GpuProgram* skyProgram = nullptr;
    const GpuProgram* blitProgram = nullptr;
    const GpuProgram* distortionProgram = nullptr;
    const GpuProgram* decodeProgram = nullptr;
    const GpuProgram* uiProgram = nullptr;
    const GpuProgram* spriteProgram = nullptr;

    // Per-frame lists, kept so a steady frame allocates nothing.
    std::vector<Camera*> cameras;         // drawn into the picture
    std::vector<Camera*> textureCameras;  // drawn into their target textures first
    std::vector<FrameRenderer> frameRenderers;
    std::unordered_map<const Shader*, const BuiltInShader*> builtIns;  // what each content shader is
    std::vector<DrawItem> items;
    std::vector<InstanceData> instances;
    std::vector<QuadVertex> quadVertices;
    std::vector<UiCommand> uiCommands;
    std::vector<Canvas*> canvases;
    std::vector<Transform*> walk;
    std::vector<const TextMesh*> textMeshes;  // found by GatherLights, valid for this frame
    LightData lights;
    Matrix4x4 shadowMatrix;
    bool shadowReady = false;

    int colorId = Shader::PropertyToID("_Color");
    int mainTexId = Shader::PropertyToID("_MainTex");

    // --- set-up ---

    bool Initialize(std::string& error);
    void Shutdown();
    const GpuProgram* Program(const BuiltInShader& shader, GpuGeometry geometry);
    const GpuProgram* ProgramFor(const Material* material, GpuGeometry geometry);
    // Gives `target` this size (made on first use); false, logged, when the implementation cannot
    // draw into it.
    bool EnsureTarget(DrawTarget& target, int width, int height);
    // Makes target.color hold the picture drawn into target.draw.
    void Resolve(const DrawTarget& target);
    void FreeTarget(DrawTarget& target);
    void FreeRenderTexture(GpuRenderTexture& texture);
    // The draw target of a camera's target texture; null (with one warning) when too large.
    GpuRenderTexture* RenderTextureFor(RenderTexture& texture);
    // Draws the cameras with target textures, each into its texture.
    void RenderTextureCameras();

    // --- resources ---

    const GpuMesh* MeshFor(const Mesh* mesh);
    GLuint TextureFor(const Texture* texture);

    // --- a frame ---

    void BeginFrame(int width, int height);
    void EndFrame();
    void GatherCameras();
    void GatherLights();
    void GatherRenderers();
    // The built-in shader of this name, remembered per shader; null when none has the name.
    const BuiltInShader* BuiltInFor(const Shader* shader);
    void RenderShadowMap(const View& view);
    void RenderView(const View& view);
    void DrawSky(const View& view);
    void CollectRenderers(const View& view);
    void DrawItems(const View& view, std::size_t begin, std::size_t end, bool transparent);
    void DrawCanvases(const View* view, RenderMode mode, int screenWidth, int screenHeight, float ox, float oy,
                      float ow, float oh);
    void AppendCanvas(Canvas& canvas, float rasterScale);
    void AppendTextMeshes(const View& view);
    void FlushUi(const Matrix4x4& viewProj, const Vector3& cameraPosition, bool depthTest);
    void UploadQuads();
    void BindPassUniforms(const GpuProgram& p, const Matrix4x4& viewProj, const Vector3& cameraPosition);
    void BindMaterial(const GpuProgram& p, const Material* material, const Texture* mainTexture);
    void SetBlend(GpuBlend blend);
    void SetCull(GpuCull cull);
    // The view of a camera over its viewport rectangle within `width` x `height` pixels starting
    // at x = `left`; false when the rectangle covers no pixel.
    bool MakeView(Camera& camera, int left, int width, int height, View& view) const;
};

// ---------------------------------------------------------------------------------------------
// Set-up

bool GpuRenderer::Impl::Initialize(std::string& error) {
    // The steps run from checks to resources: the context and its version, the shaders, the size
    // limits, then the shared textures, buffers and the shadow map. A failure returns at once with
    // a reason and leaves what was made so far to Shutdown, which the caller runs.
    if (!HasCurrentContext()) {
        error = "there is no current OpenGL context (make one current before Initialize)";
        return false;
    }
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) {
        error = "there is no current OpenGL context (make one current before Initialize)";
        return false;
    }
    if (!SupportsVersion(version, error)) return false;
    // Set before the first GL object is made, so Shutdown also cleans up after a start that fails
    // halfway. Before this point there is nothing to free, and GL may not be callable.
    hasContext = true;
    es = std::string_view(version).find("OpenGL ES") != std::string_view::npos;
    // Compiling the built-in shaders up front turns a shader the driver rejects into a failed
    // start with a message, and spares the first frames the compile time.
    for (const BuiltInShader& s : ShaderLibrary::All()) {
        if (Program(s, s.geometry) == nullptr) {
            error = std::string("the built-in shader '") + s.name + "' does not compile (see the log)";
            return false;
        }
    }
    shadowProgram = Program(ShaderLibrary::ShadowPass(), GpuGeometry::Mesh);
    skyProgram = Program(ShaderLibrary::Sky(), GpuGeometry::Mesh);
    blitProgram = Program(ShaderLibrary::Blit(), GpuGeometry::Mesh);
    distortionProgram = Program(ShaderLibrary::Distortion(), GpuGeometry::Mesh);
    decodeProgram = Program(ShaderLibrary::Decode(), GpuGeometry::Mesh);
    uiProgram = Program(*ShaderLibrary::Find("UI/Default"), GpuGeometry::Quads);
    spriteProgram = Program(*ShaderLibrary::Find("Sprites/Default"), GpuGeometry::Quads);
    if (shadowProgram == nullptr || skyProgram == nullptr || blitProgram == nullptr || distortionProgram == nullptr ||
        decodeProgram == nullptr) {
        error = "an internal shader does not compile (see the log)";
        return false;
    }

    GLint maxTexture = 0;
    GLint maxRenderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    // A target uses a texture for its colour and renderbuffers for depth and multisampled colour,
    // so the smaller of the two limits counts.
    maxTargetSize = std::min(maxTexture, maxRenderbuffer);
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    // An implementation that offers 16 samples is used with 4; one that offers 2 is used with 2.
    // At 1 or less, EnsureTarget makes plain targets.
    samples = std::min(samples, kSamples);

    // One white pixel stands in wherever a texture is missing. It reads as 1 in every channel, so
    // a shader that multiplies by its texture keeps its colour unchanged.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, and a texture without them would count as
    // incomplete and read as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenTextures(1, &glyphTexture);
    glBindTexture(GL_TEXTURE_2D, glyphTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    SampleLinearClamped();
    // The texture above was allocated without contents. Clearing the atlas marks it as changed, so
    // the first FlushUi with something to draw uploads the whole image.
    atlas.Clear();

    glGenBuffers(1, &instanceBuffer);
    glGenBuffers(1, &quadBuffer);
    glGenVertexArrays(1, &quadVao);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    constexpr auto stride = static_cast<GLsizei>(sizeof(QuadVertex));
    // Quads use attributes 0, 2 and 3 for position, texture coordinates and colour. Attribute 1 is
    // the normal of meshes and stays off. The layout is stored in the vertex array once; later
    // uploads refill the same buffer object, so it need not be set again.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(QuadVertex, x)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(QuadVertex, u)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(QuadVertex, r)));
    // The core profile draws nothing without a vertex array bound, even when a shader reads no
    // attributes. The full-screen passes bind this one and draw three vertices.
    glGenVertexArrays(1, &emptyVao);
    glBindVertexArray(0);

    glGenTextures(1, &shadowMap);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    SampleLinearClamped();
    // With comparison on, sampling the map compares a reference depth with the stored one and
    // returns the result, not the depth itself. LEQUAL counts a point as lit when it is no further
    // from the light than the nearest caster.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
    // The framebuffer has depth and no colour. Without turning the colour outputs off, desktop
    // OpenGL could report it as incomplete.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool shadowComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!shadowComplete) {
        error = "the shadow map framebuffer is incomplete on this OpenGL implementation";
        return false;
    }
    return true;
}

void GpuRenderer::Impl::Shutdown() {
    // Frees the GL objects made by Initialize and by later frames, so the context they belong to
    // must still be current. GL ignores the name 0 when deleting, which is why a half-finished
    // start needs no separate tests.
    if (!hasContext) return;
    for (auto& [mesh, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
    }
    meshes.clear();
    for (auto& [texture, t] : textures) glDeleteTextures(1, &t.id);
    textures.clear();
    for (auto& p : programs) glDeleteProgram(p->id);
    programs.clear();
    for (auto& [texture, t] : renderTextures) FreeRenderTexture(t);
    renderTextures.clear();
    FreeTarget(scene);
    const GLuint textureIds[] = {whiteTexture, glyphTexture, shadowMap};
    glDeleteTextures(3, textureIds);
    glDeleteFramebuffers(1, &shadowFramebuffer);
    const GLuint buffers[] = {instanceBuffer, quadBuffer};
    glDeleteBuffers(2, buffers);
    const GLuint arrays[] = {quadVao, emptyVao};
    glDeleteVertexArrays(2, arrays);
    // The names are set to 0 so a second call deletes nothing: GL may have given the same numbers
    // to other objects by then.
    whiteTexture = glyphTexture = shadowMap = shadowFramebuffer = 0;
    instanceBuffer = quadBuffer = quadVao = emptyVao = 0;
    samples = 0;
    instanceCapacity = quadCapacity = 0;
}

const GpuProgram* GpuRenderer::Impl::Program(const BuiltInShader& shader, GpuGeometry geometry) {
    // A shader can exist twice, for meshes and for quads, because the geometry changes its source.
    // An entry with the id 0 is a known failure and gives null without another attempt.
    for (const auto& p : programs) {
        if (p->shader == &shader && p->geometry == geometry) return p->id != 0 ? p.get() : nullptr;
    }
    auto program = std::make_unique<GpuProgram>();
    program->shader = &shader;
    program->geometry = geometry;
    std::string log;
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, ShaderLibrary::Source(shader, geometry, true, es), log);
    // The fragment stage is compiled only when the vertex stage succeeded, so the log belongs to
    // the first stage that failed.
    const GLuint fs = vs != 0 ? CompileStage(GL_FRAGMENT_SHADER, ShaderLibrary::Source(shader, geometry, false, es), log) : 0;
    if (vs == 0 || fs == 0) {
        Log::Error(std::string("The shader '") + shader.name + "' does not compile: " + log);
        if (vs != 0) glDeleteShader(vs);
        programs.push_back(std::move(program));  // remembered as broken, so it is not tried every frame
        return nullptr;
    }
    const GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    // An attached shader is only marked for deletion here; it lives on until the program is
    // deleted, so nothing has to remember the two stage names.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        Log::Error(std::string("The shader '") + shader.name + "' does not link: " +
                   InfoLog(id, glGetProgramiv, glGetProgramInfoLog));
        glDeleteProgram(id);
        programs.push_back(std::move(program));
        return nullptr;
    }
    GpuProgram& p = *program;
    p.id = id;
    // glUniform calls act on the program in use, and the sampler units below are assigned with
    // them. These values stay with the program, so they are set this once.
    glUseProgram(id);
    p.viewProj = glGetUniformLocation(id, "u_ViewProj");
    p.cameraPosition = glGetUniformLocation(id, "u_CameraPosition");
    p.ambientSky = glGetUniformLocation(id, "u_AmbientSky");
    p.ambientGround = glGetUniformLocation(id, "u_AmbientGround");
    p.lightCount = glGetUniformLocation(id, "u_LightCount");
    p.lightPosition = glGetUniformLocation(id, "u_LightPosition");
    p.lightColor = glGetUniformLocation(id, "u_LightColor");
    p.lightSpot = glGetUniformLocation(id, "u_LightSpot");
    p.shadowLight = glGetUniformLocation(id, "u_ShadowLight");
    p.shadowMatrix = glGetUniformLocation(id, "u_ShadowMatrix");
    p.shadowTexel = glGetUniformLocation(id, "u_ShadowTexel");
    p.shadowStrength = glGetUniformLocation(id, "u_ShadowStrength");
    p.alphaTexture = glGetUniformLocation(id, "u_AlphaTexture");
    p.inverseViewProj = glGetUniformLocation(id, "u_InverseViewProj");
    p.eyeRect = glGetUniformLocation(id, "u_EyeRect");
    p.aspect = glGetUniformLocation(id, "u_Aspect");
    p.lens = glGetUniformLocation(id, "u_Lens");
    const GLint shadowSampler = glGetUniformLocation(id, "u_ShadowMap");
    if (shadowSampler >= 0) glUniform1i(shadowSampler, static_cast<GLint>(kShadowUnit));
    const GLint source = glGetUniformLocation(id, "u_Source");
    // Texture unit 1 is where the full-screen passes bind the picture they read.
    if (source >= 0) glUniform1i(source, 1);

    // Every uniform named like a material property ("_Color", "_MainTex_ST", ...) reads that property.
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    // Material textures are numbered from 1 upwards, because unit 0 belongs to the shadow map. A
    // material with two textures gets the units 1 and 2.
    GLuint nextUnit = kShadowUnit + 1;
    for (GLint i = 0; i < count; ++i) {
        char nameBuffer[128];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(i), sizeof nameBuffer, &length, &size, &type, nameBuffer);
        std::string_view name(nameBuffer, static_cast<std::size_t>(length));
        if (name.empty() || name[0] != '_') continue;
        // A material supplies single numbers, four-part vectors and 2D textures; uniforms of other
        // types are left alone even if their name starts like a property.
        if (type != GL_FLOAT && type != GL_FLOAT_VEC4 && type != GL_SAMPLER_2D) continue;
        GpuProgram::Property prop;
        prop.location = glGetUniformLocation(id, nameBuffer);
        prop.type = type;
        // The suffix is cut off, so "_MainTex_ST" becomes a second entry with the id of
        // "_MainTex". The transform flag tells BindMaterial to send that texture's scale and
        // offset. The fallback is a scale of 1 and an offset of 0.
        if (type == GL_FLOAT_VEC4 && name.size() > 3 && name.substr(name.size() - 3) == "_ST") {
            prop.transform = true;
            name = name.substr(0, name.size() - 3);
            prop.fallback = Vector4(1, 1, 0, 0);
        }
        prop.id = Shader::PropertyToID(name);
        prop.colour = !prop.transform && IsColourName(name);
        for (const ShaderPropertyDefault& d : shader.defaults) {
            // The defaults of the shader are not applied to a scale and offset, whose shortened
            // name would match the default of the texture.
            if (!prop.transform && name == d.name) prop.fallback = d.value;
        }
        if (type == GL_SAMPLER_2D) {
            prop.unit = nextUnit++;
            glUniform1i(prop.location, static_cast<GLint>(prop.unit));
        }
        p.properties.push_back(prop);
    }
    glUseProgram(0);
    programs.push_back(std::move(program));
    return programs.back().get();
}

const GpuProgram* GpuRenderer::Impl::ProgramFor(const Material* material, GpuGeometry geometry) {
    // A missing shader picks the default for the geometry, an unknown name picks the fallback
    // shader, and so does a shader that fails to compile. The result is null only when the
    // fallback itself cannot be built, which callers test before they draw.
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const BuiltInShader* builtIn = nullptr;
    if (shader == nullptr) {
        builtIn = ShaderLibrary::Find(geometry == GpuGeometry::Quads ? "UI/Default" : "Standard");
    } else {
        builtIn = BuiltInFor(shader);
        if (builtIn == nullptr) {
            // Inserting reports whether the name was new, so the warning appears once per shader
            // name and not once per frame.
            if (warnedShaders.insert(shader->Name()).second) {
                Log::Warning("No shader named '" + shader->Name() +
                                 "' is provided by the renderer; its materials draw as a magenta checker until "
                                 "content names a shader from docs/RENDERING_AND_UI.md",
                             material);
            }
            builtIn = &ShaderLibrary::Fallback();
        }
    }
    const GpuProgram* p = Program(*builtIn, geometry);
    return p != nullptr ? p : Program(ShaderLibrary::Fallback(), geometry);
}

bool GpuRenderer::Impl::EnsureTarget(DrawTarget& t, int width, int height) {
    // The usual case: the target exists with this size and nothing is done. Otherwise the object
    // names are kept and only their storage is made again, so the framebuffers go on referring to
    // the same texture and buffers.
    if (t.framebuffer != 0 && width == t.width && height == t.height) return true;
    const bool multisampled = samples > 1;
    if (t.framebuffer == 0) {
        glGenFramebuffers(1, &t.framebuffer);
        glGenTextures(1, &t.color);
        glGenRenderbuffers(1, &t.depth);
    }
    if (multisampled && t.multisampleFramebuffer == 0) {
        glGenFramebuffers(1, &t.multisampleFramebuffer);
        glGenRenderbuffers(1, &t.multisampleColor);
    }
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    SampleLinearClamped();
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    // Zero samples give ordinary storage. The depth buffer must have as many samples as the colour
    // buffer it is used with, or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, multisampled ? samples : 0, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    // Resolving needs no depth: the depth buffer belongs to whichever framebuffer is drawn into.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, multisampled ? 0 : t.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("A " + std::to_string(width) + " x " + std::to_string(height) +
                   " target of the renderer is incomplete on this OpenGL implementation; nothing is drawn into it");
        // A size of 0 keeps the next call from taking the early return above, so an incomplete
        // target is not mistaken for a finished one.
        t.width = t.height = 0;
        return false;
    }
    t.draw = t.framebuffer;
    if (multisampled) {
        glBindRenderbuffer(GL_RENDERBUFFER, t.multisampleColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, t.multisampleFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.multisampleColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Drawn without multisampling rather than not at all.
            samples = 1;
            // The sample count is now 1 for the whole renderer, so the second call skips this
            // branch and cannot repeat itself. Clearing the size makes it allocate the depth
            // buffer again without samples and attach it to the plain framebuffer.
            t.width = t.height = 0;
            return EnsureTarget(t, width, height);
        }
        t.draw = t.multisampleFramebuffer;
    }
    t.width = width;
    t.height = height;
    return true;
}

void GpuRenderer::Impl::Resolve(const DrawTarget& t) {
    // A target without multisampling was drawn straight into its colour texture, so there is
    // nothing to copy.
    if (t.draw == t.framebuffer) return;
    // The scissor rectangle also limits blits, and a leftover one would resolve just part of the
    // picture.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.draw);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.framebuffer);
    // Copying from a multisampled framebuffer to a plain one averages the samples. Both rectangles
    // are the same size, as a resolve requires.
    glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void GpuRenderer::Impl::FreeTarget(DrawTarget& t) {
    glDeleteTextures(1, &t.color);
    const GLuint renderbuffers[] = {t.depth, t.multisampleColor};
    glDeleteRenderbuffers(2, renderbuffers);
    const GLuint framebuffers[] = {t.framebuffer, t.multisampleFramebuffer};
    glDeleteFramebuffers(2, framebuffers);
    // Resetting clears the names and the size together, so EnsureTarget starts from nothing when
    // the target is used again.
    t = DrawTarget{};
}

void GpuRenderer::Impl::FreeRenderTexture(GpuRenderTexture& t) {
    FreeTarget(t.target);
    glDeleteTextures(1, &t.sampled);
    glDeleteFramebuffers(1, &t.sampledFramebuffer);
    t.sampled = t.sampledFramebuffer = 0;
}

GpuRenderTexture* GpuRenderer::Impl::RenderTextureFor(RenderTexture& texture) {
    const int width = texture.Width();
    const int height = texture.Height();
    if (width > maxTargetSize || height > maxTargetSize) {
        // The set remembers which textures were reported, so the message does not come back every
        // frame while the camera stays enabled.
        if (refusedTargets.insert(&texture).second) {
            Log::Warning("A camera draws into a " + std::to_string(width) + " x " + std::to_string(height) +
                             " render texture, larger than the " + std::to_string(maxTargetSize) +
                             " pixels a side this OpenGL implementation can draw into; that camera is not drawn. "
                             "Make the render texture smaller",
                         &texture);
        }
        return nullptr;
    }
    GpuRenderTexture& t = renderTextures[&texture];
    // A new map entry also comes through here, since its reference is still null. Freeing it is
    // harmless because its names are all 0.
    if (t.ref.Get() != &texture) {
        // A texture at an address a freed one had: start afresh.
        FreeRenderTexture(t);
        t = GpuRenderTexture{};
        t.ref = &texture;
    }
    // Compared before EnsureTarget, which stores the new size in the target and would hide the
    // change.
    const bool resized = t.target.width != width || t.target.height != height;
    if (!EnsureTarget(t.target, width, height)) return nullptr;
    // The copy is a second texture because reading a texture while drawing into it is undefined.
    // It gets storage on first use and after a change of size, and has its own framebuffer so a
    // pass can draw into it.
    if (t.sampled == 0 || resized) {
        if (t.sampled == 0) {
            glGenTextures(1, &t.sampled);
            glGenFramebuffers(1, &t.sampledFramebuffer);
        }
        glBindTexture(GL_TEXTURE_2D, t.sampled);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, t.sampledFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.sampled, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("The renderer cannot copy into an sRGB texture on this OpenGL implementation; cameras with "
                       "target textures are not drawn",
                       &texture);
            return nullptr;
        }
        // Until a camera has drawn into it, it shows transparent black.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // TextureFor hands out the copy only once this is set, which happens at the end of a
        // camera's turn in RenderTextureCameras.
        t.drawn = false;
    }
    return &t;
}

// ---------------------------------------------------------------------------------------------
// Resources

const GpuMesh* GpuRenderer::Impl::MeshFor(const Mesh* mesh) {
    // A mesh without vertices or triangles has no GPU form; GatherRenderers leaves out renderers
    // whose mesh gives null here.
    if (mesh == nullptr || mesh->VertexCount() == 0 || mesh->Triangles().empty()) return nullptr;
    GpuMesh& m = meshes[mesh];
    // The entry is reused when it has GL objects, still belongs to this mesh and holds its present
    // version. Otherwise the same objects are filled again, so a mesh that changes each frame does
    // not create new names.
    if (m.vao != 0 && m.ref.Get() == mesh && m.version == mesh->Version()) return &m;
    if (m.vao == 0) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vertices);
        glGenBuffers(1, &m.indices);
    }
    m.ref = const_cast<Mesh*>(mesh);
    m.version = mesh->Version();
    // Interleaved position, normal, coordinates; missing normals face up, missing coordinates are 0.
    const auto& positions = mesh->Vertices();
    const auto& normals = mesh->Normals();
    const auto& uv = mesh->UV();
    // Eight floats per vertex, 32 bytes: three vertices take 24 floats. The normal starts at float
    // 3 and the coordinates at float 6, which the attribute pointers below repeat in bytes.
    std::vector<float> data(positions.size() * 8);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        float* d = data.data() + i * 8;
        d[0] = positions[i].x;
        d[1] = positions[i].y;
        d[2] = positions[i].z;
        const Vector3 n = i < normals.size() ? normals[i] : Vector3::Up;
        d[3] = n.x;
        d[4] = n.y;
        d[5] = n.z;
        d[6] = i < uv.size() ? uv[i].x : 0.0f;
        d[7] = i < uv.size() ? uv[i].y : 0.0f;
    }
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    constexpr GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    // The vertex array remembers the index buffer bound while it is bound itself. It has to be
    // attached between the two glBindVertexArray calls; DrawItems then binds nothing but the
    // vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    const auto& triangles = mesh->Triangles();
    // The indices are stored as 32-bit integers, matching the GL_UNSIGNED_INT that DrawItems draws
    // them with.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangles.size() * sizeof(int)), triangles.data(),
                 GL_STATIC_DRAW);
    // The per-object matrices come from the shared instance buffer; DrawItems points them at each batch.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Four attributes hold the columns of the model matrix, one the parameters and three the
    // columns of the normal matrix. The divisor of 1 advances them once per object instead of once
    // per vertex.
    for (GLuint a = 4; a <= 11; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    m.subMeshes.clear();
    for (int s = 0; s < mesh->SubMeshCount(); ++s) m.subMeshes.push_back(mesh->GetSubMesh(s));
    return &m;
}

GLuint GpuRenderer::Impl::TextureFor(const Texture* texture) {
    if (!renderTextures.empty() && texture != nullptr) {
        // What a camera drew, once it has; before that a render texture shows its own pixels.
        const auto it = renderTextures.find(texture);
        if (it != renderTextures.end() && it->second.ref.Get() == texture && it->second.drawn) return it->second.sampled;
    }
    // A missing or empty texture gives the white pixel, so callers can bind the result without
    // testing it.
    if (texture == nullptr || texture->Width() <= 0 || texture->Height() <= 0 || texture->GetPixels32().empty()) {
        return whiteTexture;
    }
    GpuTexture& t = textures[texture];
    // Pixels are uploaded again only when the version has changed. The filter and wrap modes are
    // read in the same step, along with the pixels.
    if (t.id != 0 && t.ref.Get() == texture && t.version == texture->Version()) return t.id;
    if (t.id == 0) glGenTextures(1, &t.id);
    // The reference wants a pointer that is not const; nothing here changes the texture.
    t.ref = const_cast<Texture*>(texture);
    t.version = texture->Version();
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Pixels are kept bottom row first, as texture coordinates count them: no flip needed.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, texture->Width(), texture->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->GetPixels32().data());
    const FilterMode filter = texture->GetFilterMode();
    if (filter == FilterMode::Point) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else {
        // Filters other than Point need the smaller copies of the image, since their minifying
        // mode reads from mipmaps. They are rebuilt after each upload because they are made from
        // the pixels just sent.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        filter == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    const GLint wrap = WrapOf(*texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t.id;
}

// ---------------------------------------------------------------------------------------------
// State

void GpuRenderer::Impl::SetBlend(GpuBlend blend) {
    if (blend == GpuBlend::Opaque) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    if (blend == GpuBlend::Premultiplied) {
        // The colour has been multiplied by its alpha already, so it is added as it is.
        // Multiplying again would darken half-transparent edges.
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        // Alpha uses its own factors so coverage adds up properly: 0.5 drawn over 0.5 gives 0.5 +
        // 0.5 * 0.5 = 0.75. With the colour factors it would give 0.5 and the target would become
        // more transparent.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void GpuRenderer::Impl::SetCull(GpuCull cull) {
    if (cull == GpuCull::None) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(cull == GpuCull::Back ? GL_BACK : GL_FRONT);
}

void GpuRenderer::Impl::BindPassUniforms(const GpuProgram& p, const Matrix4x4& viewProj, const Vector3& cameraPosition) {
    glUseProgram(p.id);
    ++stats.stateChanges;
    if (p.lightCount >= 0) {
        // Uploads may have bound other textures to unit 0 since; lit shaders read the shadow map there.
        glActiveTexture(GL_TEXTURE0 + kShadowUnit);
        glBindTexture(GL_TEXTURE_2D, shadowMap);
    }
    // Uniform values stay with a program, so one that returns later in the same pass already has
    // them. This is why a pass must raise the serial before it draws: without that, a program
    // would keep the matrix or lights of the pass before.
    if (p.passSerial == passSerial) return;
    // The serial is bookkeeping and not part of what a program draws, so it is updated through the
    // const reference the draw items hold.
    const_cast<GpuProgram&>(p).passSerial = passSerial;
    if (p.viewProj >= 0) glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProj.Data());
    if (p.cameraPosition >= 0) glUniform3f(p.cameraPosition, cameraPosition.x, cameraPosition.y, cameraPosition.z);
    // Having a light count marks a lit shader. The other uniforms in this block are not tested one
    // by one, since GL ignores a location of -1.
    if (p.lightCount >= 0) {
        glUniform3f(p.ambientSky, kAmbientSky.x, kAmbientSky.y, kAmbientSky.z);
        glUniform3f(p.ambientGround, kAmbientGround.x, kAmbientGround.y, kAmbientGround.z);
        glUniform1i(p.lightCount, lights.count);
        glUniform4fv(p.lightPosition, kMaxLights, lights.position.data());
        glUniform4fv(p.lightColor, kMaxLights, lights.color.data());
        glUniform4fv(p.lightSpot, kMaxLights, lights.spot.data());
        // The index goes out as -1 when there is no map for this view, for instance because
        // nothing casts a shadow. The matrix and the texture may then be left over from an earlier
        // pass.
        glUniform1i(p.shadowLight, shadowReady ? lights.shadowIndex : -1);
        glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, shadowMatrix.Data());
        const float texel = 1.0f / static_cast<float>(kShadowMapSize);
        glUniform2f(p.shadowTexel, texel, texel);
        glUniform1f(p.shadowStrength, kShadowStrength);
    }
}

void GpuRenderer::Impl::BindMaterial(const GpuProgram& p, const Material* m, const Texture* mainTexture) {
    ++stats.stateChanges;
    for (const GpuProgram::Property& prop : p.properties) {
        // Values come from the material's entry when it has one and from the shader's default when
        // it does not; a null material leaves the defaults.
        const MaterialPropertyTable::Entry* entry = m != nullptr ? m->Properties().Find(prop.id) : nullptr;
        if (prop.type == GL_SAMPLER_2D) {
            const Texture* texture = nullptr;
            // The main texture is chosen in order: the one given with the draw, as a sprite or an
            // image does, then the material's, then the white pixel that TextureFor returns for
            // null.
            if (prop.id == mainTexId) {
                texture = mainTexture != nullptr ? mainTexture : (m != nullptr ? m->MainTexture() : nullptr);
            } else if (entry != nullptr) {
                texture = entry->texture.Get();
            }
            // The unit is selected before TextureFor runs, because an upload in there binds to the
            // active unit. Selecting it later would replace the texture of some other unit.
            glActiveTexture(GL_TEXTURE0 + prop.unit);
            glBindTexture(GL_TEXTURE_2D, TextureFor(texture));
        } else if (prop.type == GL_FLOAT) {
            glUniform1f(prop.location, entry != nullptr ? entry->value.x : prop.fallback.x);
        } else if (prop.transform) {
            Vector4 st = prop.fallback;
            if (prop.id == mainTexId && m != nullptr && mainTexture == nullptr) {
                st = Vector4(m->MainTextureScale().x, m->MainTextureScale().y, m->MainTextureOffset().x,
                             m->MainTextureOffset().y);
            } else if (entry != nullptr) {
                st = Vector4(entry->scale.x, entry->scale.y, entry->offset.x, entry->offset.y);
            }
            glUniform4f(prop.location, st.x, st.y, st.z, st.w);
        } else {
            // Colours are kept gamma-encoded and sent as linear. An entry is converted when its
            // own type says colour and a default when its name does; a plain vector goes out
            // unchanged.
            Vector4 v = prop.colour ? ToLinear(prop.fallback) : prop.fallback;
            // The tint comes from the material's colour, or white without a material, so the
            // shader default computed above is not used for it.
            if (prop.id == colorId) {
                const Color c = ToLinear(m != nullptr ? m->Color() : Color::White);
                v = Vector4(c.r, c.g, c.b, c.a);
            } else if (entry != nullptr) {
                v = entry->type == MaterialPropertyType::Color ? ToLinear(entry->value) : entry->value;
            }
            glUniform4f(prop.location, v.x, v.y, v.z, v.w);
        }
    }
    // Unit 0 is made active again because uploads elsewhere bind textures without choosing a unit
    // first.
    glActiveTexture(GL_TEXTURE0);
}

// ---------------------------------------------------------------------------------------------
// A frame

bool GpuRenderer::Impl::MakeView(Camera& camera, int left, int width, int height, View& v) const {
    const Rect r = camera.ViewportRect();
    // Both edges are clamped and scaled to pixels before the size is taken. A viewport of x 0.5
    // and width 0.5 in an 800 pixel wide picture runs from 400 to 800; one that hangs over the
    // border is cut off, not shifted.
    const float x0 = std::clamp(r.x, 0.0f, 1.0f) * static_cast<float>(width);
    const float y0 = std::clamp(r.y, 0.0f, 1.0f) * static_cast<float>(height);
    const float x1 = std::clamp(r.x + r.width, 0.0f, 1.0f) * static_cast<float>(width);
    const float y1 = std::clamp(r.y + r.height, 0.0f, 1.0f) * static_cast<float>(height);
    // Less than a pixel in either direction means there is nothing to draw, and it would give a
    // height of 0 for the division below.
    if (x1 - x0 < 1.0f || y1 - y0 < 1.0f) return false;
    v.camera = &camera;
    v.x = left + static_cast<int>(x0);
    v.y = static_cast<int>(y0);
    v.width = static_cast<int>(x1 - x0);
    v.height = static_cast<int>(y1 - y0);
    v.view = camera.WorldToCameraMatrix();
    v.projection = camera.ProjectionMatrix();
    // Projections follow the device screen's shape; the picture drawn may have another one.
    const float aspect = static_cast<float>(v.width) / static_cast<float>(v.height);
    const float cameraAspect = camera.Aspect();
    // The first matrix element is the horizontal scale. For a camera aspect of 1.78 and a square
    // picture it is multiplied by 1.78, so circles stay round while the vertical field of view
    // does not change.
    if (std::abs(cameraAspect - aspect) > 1e-3f && aspect > 0) v.projection(0, 0) *= cameraAspect / aspect;
    v.position = camera.GetSceneObject().GetTransform().Position();
    v.culling = camera.CullingMatrix();
    // The view draws into the main picture unless the caller replaces this, as
    // RenderTextureCameras does.
    v.framebuffer = scene.draw;
    return true;
}

const BuiltInShader* GpuRenderer::Impl::BuiltInFor(const Shader* shader) {
    if (shader == nullptr) return nullptr;
    auto it = builtIns.find(shader);
    // A name that no built-in shader has is stored as null too, so the search by name happens once
    // per shader, found or not.
    if (it == builtIns.end()) it = builtIns.emplace(shader, ShaderLibrary::Find(shader->Name())).first;
    return it->second;
}

void GpuRenderer::Impl::GatherRenderers() {
    frameRenderers.clear();
    for (const Ref<Renderer>& ref : Renderer::AllEnabled()) {
        Renderer* renderer = ref.Get();
        // The list may hold references whose object is gone, and components that are on while
        // their object is inactive; both are passed over.
        if (renderer == nullptr || !renderer->IsActiveAndEnabled()) continue;
        FrameRenderer f;
        f.renderer = renderer;
        const SceneObject& object = renderer->GetSceneObject();
        f.sprite = dynamic_cast<const SpriteRenderer*>(renderer);
        if (f.sprite == nullptr) {
            const MeshFilter* filter = object.GetComponent<MeshFilter>();
            // Meshes are uploaded here, before the passes, so the shadow pass and the views find
            // them ready and share one look-up.
            f.mesh = filter != nullptr ? MeshFor(filter->SharedMesh()) : nullptr;
            if (f.mesh == nullptr || f.mesh->subMeshes.empty()) continue;
        } else if (f.sprite->Sprite() == nullptr) {
            continue;
        }
        // The matrix, the bounds and the layer are taken once, so every pass of the frame sees the
        // object in the same place and the work is not repeated for each camera.
        f.model = object.GetTransform().LocalToWorldMatrix();
        f.bounds = renderer->WorldBounds();
        f.layer = object.Layer();
        frameRenderers.push_back(f);
    }
}

void GpuRenderer::Impl::GatherCameras() {
    cameras.clear();
    textureCameras.clear();
    for (const Ref<Camera>& ref : Camera::AllEnabled()) {
        Camera* camera = ref.Get();
        if (camera == nullptr || !camera->IsActiveAndEnabled()) continue;
        (camera->TargetTexture() != nullptr ? textureCameras : cameras).push_back(camera);
    }
    // Lower depths come first, so a camera with a higher depth draws over them. Cameras of equal
    // depth keep their order in the enabled list.
    const auto byDepth = [](const Camera* a, const Camera* b) { return a->Depth() < b->Depth(); };
    InsertionSort(cameras, byDepth);
    InsertionSort(textureCameras, byDepth);
    // The GL copies of render textures that were freed go with them.
    for (auto it = renderTextures.begin(); it != renderTextures.end();) {
        if (it->second.ref.Get() == nullptr) {
            FreeRenderTexture(it->second);
            // Erasing returns the next element; advancing the erased iterator would be invalid.
            // The GL objects are freed first, while the entry still holds their names.
            it = renderTextures.erase(it);
        } else {
            ++it;
        }
    }
}

void GpuRenderer::Impl::RenderTextureCameras() {
    if (textureCameras.empty()) return;
    // A camera near the picture's first camera (a monitor in the same scene) uses that camera's
    // shadow map, made once for both; one further away makes its own, and the picture its own
    // again afterwards.
    Camera* first = cameras.empty() ? nullptr : cameras.front();
    const Vector3 firstPosition = first != nullptr ? first->GetSceneObject().GetTransform().Position() : Vector3();
    bool shared = false;  // the shadow map now is the one of the picture's first camera
    for (Camera* camera : textureCameras) {
        GpuRenderTexture* t = RenderTextureFor(*camera->TargetTexture());
        if (t == nullptr) continue;
        View view;
        if (!MakeView(*camera, 0, t->target.width, t->target.height, view)) continue;
        view.framebuffer = t->target.draw;
        // Near means within half the shadow radius, 5 metres. A camera 4 metres from the first one
        // lies well inside the 20 metre wide map and shares it; one at 6 metres gets its own.
        const bool near = first != nullptr && (view.position - firstPosition).Magnitude() <= kShadowRadius * 0.5f;
        if (near && !shared) {
            View firstView;
            if (MakeView(*first, 0, scene.width, scene.height, firstView)) {
                // RenderShadowMap binds the view's framebuffer when it is done. The shadow map is
                // made for the first camera here, but the drawing that follows goes into the
                // texture's target.
                firstView.framebuffer = view.framebuffer;
                RenderShadowMap(firstView);
                shared = true;
            }
        } else if (!near) {
            // Clearing the flag makes RenderView build a map around this camera. That overwrites
            // the shared one, which a later near camera then has to make again.
            shadowReady = false;
            shared = false;
        }
        RenderView(view);
        // Has to come before the decode pass, which reads the colour texture: with multisampling
        // the picture is not in it until it is resolved.
        Resolve(t->target);
        // The copy materials read is sRGB, so the gamma-encoded picture is decoded on the way and
        // encoded again as it is stored (always on OpenGL ES; on desktop OpenGL when asked).
        glBindFramebuffer(GL_FRAMEBUFFER, t->sampledFramebuffer);
        glViewport(0, 0, t->target.width, t->target.height);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        SetBlend(GpuBlend::Opaque);
        SetCull(GpuCull::None);
        if (!es) glEnable(GL_FRAMEBUFFER_SRGB);
        // A triangle over the whole viewport copies the picture into the texture that materials
        // read. It has no vertex data, so the vertex shader has to place its three corners itself.
        glUseProgram(decodeProgram->id);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, t->target.color);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        // Switched off again so later passes, which write colours that are already gamma-encoded,
        // are not encoded a second time if they land in an sRGB framebuffer.
        if (!es) glDisable(GL_FRAMEBUFFER_SRGB);
        // Takes the target's colour off unit 1, so it is not left bound for reading when the
        // target is next drawn into.
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        const RenderTexture& texture = *camera->TargetTexture();
        glBindTexture(GL_TEXTURE_2D, t->sampled);
        if (texture.GetFilterMode() == FilterMode::Point) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        } else {
            // A monitor seen from afar shrinks its picture: mipmaps keep it from shimmering.
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        const GLint wrap = WrapOf(texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        // From here on TextureFor returns this picture, for the cameras that follow in this frame
        // as well. A camera that sees its own texture gets the picture of its last turn.
        t->drawn = true;
    }
    glBindVertexArray(0);
    // The map left over is valid for the main picture only when it was made for its first camera.
    // Otherwise the first RenderView makes a new one.
    if (!shared) shadowReady = false;
}

void GpuRenderer::Impl::GatherLights() {
    lights = LightData{};
    const Light* shadowCaster = nullptr;
    textMeshes.clear();
    // One walk over the objects finds the lights and the text meshes, which have no lists of their own.
    for (SceneObject* object : World::Current().Objects()) {
        if (object == nullptr || !object->ActiveInHierarchy()) continue;
        if (const TextMesh* mesh = object->GetComponent<TextMesh>(); mesh != nullptr && mesh->IsActiveAndEnabled()) {
            textMeshes.push_back(mesh);
        }
        // Further lights are left out once the shader's 8 places are taken, but the walk goes on
        // because later objects may still carry text meshes.
        if (lights.count >= kMaxLights) continue;
        const Light* light = object->GetComponent<Light>();
        if (light == nullptr || !light->IsActiveAndEnabled() || light->Intensity() <= 0) continue;
        const Transform& t = object->GetTransform();
        // The start of this light's four floats: the third light, with a count of 2, begins at 8.
        const auto i = static_cast<std::size_t>(lights.count) * 4;
        const Color c = ToLinear(light->Color());
        // Brightness is applied after the conversion to linear, where doubling the intensity
        // doubles the light. The alpha place is free for the range.
        lights.color[i] = c.r * light->Intensity();
        lights.color[i + 1] = c.g * light->Intensity();
        lights.color[i + 2] = c.b * light->Intensity();
        lights.color[i + 3] = light->Range();
        // A cosine cannot fall below -1, so -2 lets every direction through a cone test. Spot
        // lights overwrite it below.
        lights.spot[i + 3] = -2.0f;
        if (light->Kind() == LightType::Directional) {
            const Vector3 d = t.Forward().Normalized();
            lights.position[i] = d.x;
            lights.position[i + 1] = d.y;
            lights.position[i + 2] = d.z;
            lights.position[i + 3] = 0.0f;
            // There is one shadow map, so the first directional light that wants shadows gets it.
            // Later ones still light the scene without casting.
            if (shadowCaster == nullptr && light->Shadows() != LightShadows::None) {
                shadowCaster = light;
                lights.shadowIndex = lights.count;
                lights.shadowDirection = d;
            }
        } else {
            const Vector3 p = t.Position();
            lights.position[i] = p.x;
            lights.position[i + 1] = p.y;
            lights.position[i + 2] = p.z;
            lights.position[i + 3] = 1.0f;
            if (light->Kind() == LightType::Spot) {
                const Vector3 d = t.Forward().Normalized();
                lights.spot[i] = d.x;
                lights.spot[i + 1] = d.y;
                lights.spot[i + 2] = d.z;
                // The spot angle is the full width of the cone, so half of it is taken and turned
                // into radians: 60 degrees become cos(30) = 0.866.
                lights.spot[i + 3] = std::cos(light->SpotAngle() * 0.5f * 3.14159265f / 180.0f);
            }
        }
        ++lights.count;
    }
    // Scenes without an active light of positive intensity get the default sun, which also casts
    // the shadow. One real light is enough to switch it off completely.
    if (lights.count == 0) {
        const Color c = ToLinear(kDefaultSunColor);
        lights.position = {};
        lights.position[0] = kDefaultSunDirection.x;
        lights.position[1] = kDefaultSunDirection.y;
        lights.position[2] = kDefaultSunDirection.z;
        lights.color[0] = c.r * kDefaultSunIntensity;
        lights.color[1] = c.g * kDefaultSunIntensity;
        lights.color[2] = c.b * kDefaultSunIntensity;
        lights.spot[3] = -2.0f;
        lights.count = 1;
        lights.shadowIndex = 0;
        lights.shadowDirection = kDefaultSunDirection;
    }
}

void GpuRenderer::Impl::RenderShadowMap(const View& view) {
    // The flag is cleared first, so each early return below leaves the state at no map, and
    // BindPassUniforms sends -1 to the lit shaders.
    shadowReady = false;
    if (lights.shadowIndex < 0) return;
    // The map is centred on the camera, not on where it looks: a head that turns does not move
    // the map, so shadow edges stay still.
    const Vector3 centre = view.position;
    const Vector3 dir = lights.shadowDirection;
    // A light shining almost straight up or down is nearly parallel to the usual up direction,
    // from which LookAt could not derive a sideways axis. Forward is used in that case.
    const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3::Forward : Vector3::Up;
    // The light is placed 40 metres back along its direction, and the range of 1 to 80 metres
    // covers from 39 metres before the camera to 40 metres beyond it. Taller casters within that
    // stretch still reach the map.
    const Matrix4x4 lightView = Matrix4x4::LookAt(centre - dir * 40.0f, centre, up);
    const Matrix4x4 lightProj = Matrix4x4::Ortho(-kShadowRadius, kShadowRadius, -kShadowRadius, kShadowRadius, 1.0f, 80.0f);
    shadowMatrix = lightProj * lightView;

    // The shadow pass borrows the item list of the views, so it has to finish before
    // CollectRenderers fills the list for the picture.
    items.clear();
    const LayerMask mask = view.camera->CullingMask();
    for (const FrameRenderer& f : frameRenderers) {
        const Renderer* renderer = f.renderer;
        const GpuMesh* mesh = f.mesh;
        // The camera's culling volume is deliberately not asked: an object outside the picture can
        // throw its shadow into it.
        if (mesh == nullptr || renderer->GetShadowCastingMode() == ShadowCastingMode::Off) continue;
        if (!mask.Contains(f.layer)) continue;
        const Matrix4x4& model = f.model;
        for (int slot = 0; slot < renderer->MaterialCount(); ++slot) {
            const Material* material = renderer->SharedMaterialAt(slot);
            if (material == nullptr) continue;
            const BuiltInShader* builtIn = BuiltInFor(material->GetShader());
            // Transparent materials cast nothing, judged by the shader's queue and below by the
            // material's own. A shader name that is not built in still casts, as the fallback it
            // is drawn with.
            if (builtIn != nullptr && (!builtIn->castsShadows || builtIn->queue >= kOpaqueQueueEnd)) continue;
            if (material->RenderQueue() >= kOpaqueQueueEnd) continue;
            const int sub = std::min(slot, static_cast<int>(mesh->subMeshes.size()) - 1);
            const Mesh::SubMesh range = mesh->subMeshes[static_cast<std::size_t>(sub)];
            if (slot >= static_cast<int>(mesh->subMeshes.size())) continue;  // extra passes cast nothing
            DrawItem item;
            item.program = shadowProgram;
            item.mesh = mesh;
            item.first = range.first;
            item.count = range.count;
            item.cull = renderer->GetShadowCastingMode() == ShadowCastingMode::TwoSided ? GpuCull::None : GpuCull::Back;
            item.model = model;
            items.push_back(item);
        }
    }
    // With nothing to draw the flag stays false, and lit shaders are told there is no shadow
    // instead of reading an old map.
    if (items.empty()) return;
    // Materials do not matter for depth, so sorting by mesh, range and culling puts the same shape
    // side by side, whatever it is made of, and DrawItems draws each group in one call.
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.first != b.first) return a.first < b.first;
        return static_cast<int>(a.cull) < static_cast<int>(b.cull);
    });
    // The map must not be bound for reading while it is drawn.
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFrontFace(GL_CW);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    // A scissor rectangle left on would limit the clear below to part of the map, and old depths
    // would remain in the rest.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Moves the stored depth slightly away from the light. Without it a lit surface would shadow
    // itself in stripes, because the map holds one depth for a patch of surface.
    glPolygonOffset(1.5f, 3.0f);
    // The shadow program needs the matrix of this map, even if it ran earlier in the frame for
    // another camera.
    ++passSerial;
    DrawItems(view, 0, items.size(), false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    stats.shadowCasters += static_cast<int>(items.size());
    shadowReady = true;
    glBindFramebuffer(GL_FRAMEBUFFER, view.framebuffer);
}

void GpuRenderer::Impl::CollectRenderers(const View& view) {
    items.clear();
    quadVertices.clear();
    const Camera& camera = *view.camera;
    const LayerMask mask = camera.CullingMask();
    const Matrix4x4 viewMatrix = view.view;
    for (const FrameRenderer& f : frameRenderers) {
        Renderer* renderer = f.renderer;
        if (!mask.Contains(f.layer)) continue;
        // These renderers cast a shadow through RenderShadowMap and are left out of the picture
        // itself.
        if (renderer->GetShadowCastingMode() == ShadowCastingMode::ShadowsOnly) continue;
        if (!Camera::InsideCullingVolume(view.culling, f.bounds)) continue;
        // The distance along the viewing direction of the centre of the box, one value per
        // renderer. Large objects that overlap are ordered by their centres.
        const float depth = viewMatrix.MultiplyPoint3x4(f.bounds.center).z;
        const Matrix4x4& model = f.model;
        if (const SpriteRenderer* sprite = f.sprite) {
            const Sprite* s = sprite->Sprite();
            const Material* material = renderer->SharedMaterialAt(0);
            DrawItem item;
            item.program = ProgramFor(material, GpuGeometry::Quads);
            if (item.program == nullptr) continue;
            item.material = material;
            item.mainTexture = s->GetTexture();
            item.quads = true;
            item.first = static_cast<int>(quadVertices.size());
            const Bounds b = s->GetBounds();
            const Vector3 mn = b.Min();
            const Vector3 mx = b.Max();
            const Rect& tr = s->TextureRect();
            // A sprite without a texture divides by 1 and is drawn with the white pixel; the lower
            // limit of 1 avoids a division by zero.
            const float tw = s->GetTexture() != nullptr ? static_cast<float>(std::max(s->GetTexture()->Width(), 1)) : 1.0f;
            const float th = s->GetTexture() != nullptr ? static_cast<float>(std::max(s->GetTexture()->Height(), 1)) : 1.0f;
            // Pixels become texture coordinates: an area from 32 to 64 in a texture 128 wide gives
            // 0.25 to 0.5.
            float u0 = tr.x / tw;
            float u1 = (tr.x + tr.width) / tw;
            float v0 = tr.y / th;
            float v1 = (tr.y + tr.height) / th;
            // Flipping swaps the texture coordinates and leaves the corners where they are, so the
            // sprite keeps its place around the pivot.
            if (sprite->FlipX()) std::swap(u0, u1);
            if (sprite->FlipY()) std::swap(v0, v1);
            // The model matrix is handed over here because a quad item carries no matrix of its
            // own. The tint goes into the vertices, so sprites of different colours can share a
            // material.
            AppendRectangle(Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y), u0, v0, u1, v1, model, ToLinear(sprite->Color()),
                            quadVertices);
            item.count = static_cast<int>(quadVertices.size()) - item.first;
            // A negative queue on the material means it has none of its own, and the shader's
            // number is used.
            item.queue = material != nullptr && material->RenderQueue() >= 0 ? material->RenderQueue()
                                                                             : item.program->shader->queue;
            item.sortingOrder = renderer->SortingOrder();
            item.depth = depth;
            // A sprite has no back: it stays visible when it is turned around or mirrored by a
            // negative scale.
            item.cull = GpuCull::None;
            items.push_back(item);
            continue;
        }
        const GpuMesh* mesh = f.mesh;
        for (int slot = 0; slot < renderer->MaterialCount(); ++slot) {
            const Material* material = renderer->SharedMaterialAt(slot);
            if (material == nullptr) continue;
            // Slots past the last sub-mesh draw the last one again (an extra pass, such as an outline).
            const int sub = std::min(slot, static_cast<int>(mesh->subMeshes.size()) - 1);
            const Mesh::SubMesh range = mesh->subMeshes[static_cast<std::size_t>(sub)];
            if (range.count == 0) continue;
            DrawItem item;
            item.program = ProgramFor(material, GpuGeometry::Mesh);
            if (item.program == nullptr) continue;
            item.material = material;
            item.mesh = mesh;
            item.first = range.first;
            item.count = range.count;
            item.queue = material->RenderQueue() >= 0 ? material->RenderQueue() : item.program->shader->queue;
            item.sortingOrder = renderer->SortingOrder();
            item.depth = depth;
            item.receiveShadows = renderer->ReceiveShadows();
            item.cull = item.program->shader->cull;
            item.model = model;
            items.push_back(item);
        }
    }
    // Opaque: by queue, then state (program, material, mesh), so equal neighbours batch. Transparent:
    // by queue, sorting order, then back to front.
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        const bool at = a.queue >= kOpaqueQueueEnd;
        const bool bt = b.queue >= kOpaqueQueueEnd;
        // Items below 2500 come before the rest whatever else they hold. RenderView depends on
        // this split to draw the list as two ranges.
        if (at != bt) return !at;
        if (a.queue != b.queue) return a.queue < b.queue;
        if (at) {
            if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
            // The further item is drawn first, since blending needs what lies behind to be in the
            // picture already.
            if (a.depth != b.depth) return a.depth > b.depth;
            return false;
        }
        // The addresses have no meaning as an order; comparing them just brings equal programs,
        // materials and meshes together for batching.
        if (a.program != b.program) return a.program < b.program;
        if (a.material != b.material) return a.material < b.material;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.first != b.first) return a.first < b.first;
        // Among equal items the nearer comes first, so the depth test can reject hidden pixels of
        // the later ones.
        return a.depth < b.depth;
    });
}

void GpuRenderer::Impl::UploadQuads() {
    if (quadVertices.empty()) return;
    const auto bytes = static_cast<GLsizeiptr>(quadVertices.size() * sizeof(QuadVertex));
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    // The capacity at least doubles when it is too small, so a slowly growing scene does not
    // change its size every frame. With 1000 bytes, a need of 1200 gives 2000 and a need of 5000
    // gives 5000.
    if (bytes > quadCapacity) quadCapacity = std::max(bytes, quadCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, quadCapacity, nullptr, GL_STREAM_DRAW);  // fresh storage, as above
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, quadVertices.data());
}

void GpuRenderer::Impl::DrawItems(const View& view, std::size_t begin, std::size_t end, bool transparent) {
    if (begin >= end) return;
    // RenderShadowMap gives its items the shadow program, so the first item tells which pass this
    // is. It selects the light's matrix instead of the camera's and turns materials and blending
    // off.
    const bool shadowPass = items[begin].program == shadowProgram;
    const Matrix4x4 viewProj = shadowPass ? shadowMatrix : view.projection * view.view;
    // The objects' matrices, in drawing order, so each batch is one run of the instance buffer.
    instances.resize(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        InstanceData& d = instances[i - begin];
        std::memcpy(d.model, items[i].model.Data(), sizeof d.model);
        d.params[0] = items[i].receiveShadows ? 1.0f : 0.0f;
        d.params[1] = d.params[2] = d.params[3] = 0.0f;
        NormalMatrix(items[i].model, d.normal);
    }
    const auto bytes = static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Fresh storage for every pass: the draws of the pass before may still read the old one, and
    // writing into it would wait for them.
    if (bytes > instanceCapacity) instanceCapacity = std::max(bytes, instanceCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances.data());
    UploadQuads();

    // Transparent surfaces are tested against the depth buffer but do not write to it; otherwise a
    // pane of glass could hide another transparent object drawn after it.
    glDepthMask(transparent ? GL_FALSE : GL_TRUE);
    const GpuProgram* program = nullptr;
    const Material* material = nullptr;
    const Texture* mainTexture = nullptr;
    bool first = true;
    std::size_t i = begin;
    while (i < end) {
        const DrawItem& item = items[i];
        // Extends the batch while the following items share program, material, mesh, range and
        // culling. For the items A, A, A, B the first call draws three instances and the second
        // one. Quads have no instance data and are drawn singly.
        std::size_t j = i + 1;
        if (!item.quads) {
            while (j < end && items[j].program == item.program && items[j].material == item.material &&
                   items[j].mesh == item.mesh && items[j].first == item.first && items[j].cull == item.cull &&
                   !items[j].quads) {
                ++j;
            }
        }
        // The new program has not received this material's values, even if the material is the
        // same as before, so first is set to force BindMaterial.
        if (item.program != program) {
            program = item.program;
            BindPassUniforms(*program, viewProj, view.position);
            SetBlend(shadowPass ? GpuBlend::Opaque : program->shader->blend);
            first = true;
        }
        if (!shadowPass && (first || item.material != material || item.mainTexture != mainTexture)) {
            material = item.material;
            mainTexture = item.mainTexture;
            BindMaterial(*program, material, mainTexture);
            // Text may have left this at 1 in the same program, since FlushUi uses it to mark
            // glyphs.
            if (program->alphaTexture >= 0) glUniform1f(program->alphaTexture, 0.0f);
        }
        first = false;
        SetCull(item.cull);
        if (item.quads) {
            glBindVertexArray(quadVao);
            glDrawArrays(GL_TRIANGLES, item.first, item.count);
            ++stats.drawCalls;
            ++stats.instances;
        } else {
            glBindVertexArray(item.mesh->vao);
            // An attribute pointer refers to the buffer bound at the moment of the call, and
            // binding the vertex array does not bring that buffer back.
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            // The draw call takes no first instance, so the attributes are pointed at the batch's
            // data instead. A batch starting at the third item begins at 2 * 116 = 232 bytes.
            const auto base = static_cast<std::uintptr_t>((i - begin) * sizeof(InstanceData));
            constexpr auto stride = static_cast<GLsizei>(sizeof(InstanceData));
            for (GLuint c = 0; c < 4; ++c) {
                glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<const void*>(base + c * 4 * sizeof(float)));
            }
            glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(base + offsetof(InstanceData, params)));
            for (GLuint c = 0; c < 3; ++c) {
                glVertexAttribPointer(9 + c, 3, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<const void*>(base + offsetof(InstanceData, normal) +
                                                                    c * 3 * sizeof(float)));
            }
            // The first index is given as a byte offset: index 30 starts at byte 120. The last
            // argument is the number of objects in the batch.
            glDrawElementsInstanced(GL_TRIANGLES, item.count, GL_UNSIGNED_INT,
                                    reinterpret_cast<const void*>(static_cast<std::uintptr_t>(item.first) * sizeof(int)),
                                    static_cast<GLsizei>(j - i));
            ++stats.drawCalls;
            if (!shadowPass) stats.instances += static_cast<int>(j - i);
        }
        i = j;
    }
    glBindVertexArray(0);
    // Depth writes go back on because glClear obeys this switch too; left off, the next view could
    // not clear its depth.
    glDepthMask(GL_TRUE);
}

void GpuRenderer::Impl::DrawSky(const View& view) {
    // The inverse leads from screen positions back to world space, which gives a sky without
    // geometry something to take its direction from.
    const Matrix4x4 inverse = (view.projection * view.view).Inverse();
    glUseProgram(skyProgram->id);
    glUniformMatrix4fv(skyProgram->inverseViewProj, 1, GL_FALSE, inverse.Data());
    // The sky is drawn before the objects with depth testing and writing off, so everything drawn
    // later covers it.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    SetBlend(GpuBlend::Opaque);
    SetCull(GpuCull::None);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

void GpuRenderer::Impl::RenderView(const View& view) {
    Camera& camera = *view.camera;
    ++stats.cameras;
    // One map serves the views that follow until the flag is cleared: the other cameras of the
    // picture, and in stereo the right eye as well. It is centred on the camera that needed it
    // first.
    if (!shadowReady) RenderShadowMap(view);
    glBindFramebuffer(GL_FRAMEBUFFER, view.framebuffer);
    glViewport(view.x, view.y, view.width, view.height);
    glScissor(view.x, view.y, view.width, view.height);
    // glClear ignores the viewport but respects the scissor, so this keeps a small camera from
    // erasing the pictures around it. It stays on until the view is finished.
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    switch (camera.ClearFlags()) {
    case CameraClearFlags::Skybox:
        // The colour is not cleared, as the sky pass covers the whole viewport.
        glClear(GL_DEPTH_BUFFER_BIT);
        DrawSky(view);
        break;
    case CameraClearFlags::SolidColor: {
        // The target holds gamma-encoded colour, and the background colour is written that way.
        const Color c = camera.BackgroundColor();
        glClearColor(c.r, c.g, c.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    }
    case CameraClearFlags::Depth:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClearFlags::Nothing:
        break;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);  // front faces wind clockwise (left-handed), see Mesh.h
    // Raised after the shadow pass, which has its own serial, so programs take this view's matrix
    // and camera position.
    ++passSerial;
    CollectRenderers(view);
    // Finds the first item with a queue of 2500 or more; the sort has put the opaque ones before
    // it. Either range may be empty, and DrawItems then returns at once.
    std::size_t split = 0;
    while (split < items.size() && items[split].queue < kOpaqueQueueEnd) ++split;
    DrawItems(view, 0, split, false);
    DrawItems(view, split, items.size(), true);

    // Text meshes and world-space canvases sit in the world; camera canvases in front of it.
    AppendTextMeshes(view);
    const Matrix4x4 viewProj = view.projection * view.view;
    // Drawn and emptied before the canvases, which append to the same vertex and command lists.
    // The depth test lets objects in front cover the text.
    FlushUi(viewProj, view.position, true);
    // The size arguments are used for overlay canvases only, so they are 0 for the other two
    // modes.
    DrawCanvases(&view, RenderMode::WorldSpace, 0, 0, 0, 0, 0, 0);
    DrawCanvases(&view, RenderMode::ScreenSpaceCamera, 0, 0, 0, 0, 0, 0);
    glDisable(GL_SCISSOR_TEST);
}

// ---------------------------------------------------------------------------------------------
// UI

void GpuRenderer::Impl::AppendCanvas(Canvas& canvas, float rasterScale) {
    // Children after their parent, siblings in order: the order hit tests see them in.
    walk.clear();
    walk.push_back(&canvas.GetSceneObject().GetTransform());
    // These two lists are refilled for each text. A text block only points at them, so its
    // triangles must be made before the next text changes them.
    std::u32string characters;
    std::vector<CharacterStyle> styles;
    while (!walk.empty()) {
        Transform* t = walk.back();
        walk.pop_back();
        SceneObject& object = t->GetSceneObject();
        // The children have not been added yet at this point, so an inactive object hides
        // everything beneath it.
        if (!object.ActiveInHierarchy()) continue;
        const auto& children = t->Children();
        // The list works as a stack, so children go on in reverse. For A, B, C the first one taken
        // off is A, and A's own children follow before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) walk.push_back(*it);
        if (Canvas* nested = object.GetComponent<Canvas>(); nested != nullptr && nested != &canvas && !nested->IsActiveAndEnabled()) {
            continue;
        }
        const Graphic* graphic = object.GetComponent<Graphic>();
        if (graphic == nullptr || !graphic->IsActiveAndEnabled()) continue;
        const Color color = ToLinear(graphic->EffectiveColor());
        // Fully transparent graphics add no vertices; their children have been queued already and
        // are still drawn.
        if (color.a <= 0.0f) continue;
        const Rect rect = graphic->GetPixelAdjustedRect();
        const Matrix4x4 toWorld = t->LocalToWorldMatrix();
        // The part of the alpha that comes from outside the graphic. With its own alpha at 0.5 and
        // an effective one of 0.25 this is 0.5, which AppendRunStyles applies to runs that bring
        // their own colour. The small lower limit avoids dividing by zero.
        const float panelAlpha = graphic->EffectiveColor().a / std::max(graphic->Color().a, 1e-6f);
        // Every text of this canvas reads its characters and styles from these two.
        const auto MakeBlock = [&characters, &styles](const Font& font, const TextLayoutResult& layout, int lines,
                                                      const Rect& area, TextAnchor alignment, FontStyle style,
                                                      Color textColor, float scale) {
            TextBlock block;
            block.font = &font;
            block.characters = &characters;
            // Styles are used only when there is exactly one per character. Otherwise the block
            // gets null and carries just the style and colour of the whole text.
            block.styles = styles.size() == characters.size() && !styles.empty() ? &styles : nullptr;
            block.layout = &layout;
            block.lineCount = lines;
            block.rect = area;
            block.alignment = alignment;
            block.style = style;
            block.color = textColor;
            block.rasterScale = scale;
            return block;
        };
        UiCommand command;
        command.material = graphic->GetMaterial();
        command.program = ProgramFor(command.material, GpuGeometry::Quads);
        // The graphic's vertices are whatever is appended from here on; the count is taken as the
        // difference afterwards. A kind of graphic not handled below adds none and is dropped
        // there.
        command.first = static_cast<int>(quadVertices.size());
        if (const auto* image = dynamic_cast<const Image*>(graphic)) {
            // An image without a sprite has no texture and so is filled with its plain colour over
            // the white pixel.
            command.texture = image->Sprite() != nullptr ? image->Sprite()->GetTexture() : nullptr;
            AppendImageTriangles(*image, rect, toWorld, color, quadVertices);
        } else if (const auto* text = dynamic_cast<const Text*>(graphic)) {
            const Font* font = text->GetFont();
            if (font == nullptr) continue;
            const TextLayoutResult layout = text->Layout();
            characters = Font::DecodeUtf8(text->VisibleText());
            styles.clear();
            if (text->SupportRichText()) AppendRunStyles(text->Runs(), text->GetFontStyle(), panelAlpha, styles);
            TextBlock block = MakeBlock(*font, layout, text->VisibleLineCount(), rect, text->Alignment(),
                                        text->GetFontStyle(), color, rasterScale);
            block.lineSpacing = text->LineSpacing();
            // Making the triangles also places new glyphs in the atlas, so all text of a canvas is
            // built before FlushUi uploads the atlas and draws.
            AppendTextTriangles(atlas, block, toWorld, quadVertices);
            command.glyphs = true;
        } else if (const auto* label = dynamic_cast<const RichTextLabel*>(graphic)) {
            const Font* font = label->GetFont();
            if (font == nullptr) continue;
            const TextLayoutResult layout = label->Layout();
            characters = Font::DecodeUtf8(label->PlainText());
            styles.clear();
            // A label is styled by its runs in every case, where a text does so only with rich
            // text switched on.
            AppendRunStyles(label->Runs(), label->GetFontStyle(), panelAlpha, styles);
            const TextBlock block = MakeBlock(*font, layout, static_cast<int>(layout.lines.size()), rect,
                                              label->Alignment(), label->GetFontStyle(), color, rasterScale);
            AppendTextTriangles(atlas, block, toWorld, quadVertices);
            command.glyphs = true;
        }
        command.count = static_cast<int>(quadVertices.size()) - command.first;
        if (command.count == 0 || command.program == nullptr) continue;
        UiCommand* last = uiCommands.empty() ? nullptr : &uiCommands.back();
        // A graphic joins the previous command when both use the same state and their vertices
        // touch: vertices 0..5 and 6..11 become one draw of 12. Comparing with the last command
        // alone keeps the painting order.
        if (last != nullptr && last->program == command.program && last->material == command.material &&
            last->texture == command.texture && last->glyphs == command.glyphs &&
            last->first + last->count == command.first) {
            last->count += command.count;
        } else {
            uiCommands.push_back(command);
        }
        ++stats.uiQuads;
    }
}

void GpuRenderer::Impl::AppendTextMeshes(const View& view) {
    // The lists still hold the sprites of this view, which DrawItems has drawn by now. Text meshes
    // start from empty lists.
    uiCommands.clear();
    quadVertices.clear();
    const LayerMask mask = view.camera->CullingMask();
    std::u32string characters;
    std::vector<CharacterStyle> styles;
    for (const TextMesh* mesh : textMeshes) {
        const SceneObject* object = &mesh->GetSceneObject();
        if (!mask.Contains(object->Layer()) || mesh->GetText().empty()) continue;
        const Font* font = mesh->GetFont();
        if (font == nullptr) continue;
        const TextLayoutResult layout = mesh->Layout();
        // The characters must match the layout and the styles, so the tags are removed before
        // decoding when the text is rich.
        const std::string visible = mesh->RichText() ? RichText::StripTags(mesh->GetText()) : mesh->GetText();
        characters = Font::DecodeUtf8(visible);
        styles.clear();
        if (mesh->RichText()) AppendRunStyles(RichText::Parse(mesh->GetText(), mesh->Color()), mesh->GetFontStyle(), 1.0f, styles);
        const float upp = mesh->CharacterSize() / 10.0f;
        const float w = layout.width * upp;
        // The first line counts in full and the others by the line spacing. Three lines of 20
        // pixels at a spacing of 1.5 take 20 + 20 * 1.5 * 2 = 80 pixels. An empty layout is caught
        // first, as the number of lines less one would wrap around.
        const float h = (layout.lines.empty() ? 0.0f
                                              : layout.lineHeight + layout.lineHeight * mesh->LineSpacing() *
                                                                        static_cast<float>(layout.lines.size() - 1)) *
                        upp;
        // The anchor is the point of the text block that sits at the object's origin.
        const auto anchor = static_cast<int>(mesh->Anchor());
        // The remainder by 3 is the column and the quotient the row, counted from the top. Anchor
        // 0 gives (0, -h), so the text hangs down to the right of the origin; anchor 4 gives
        // (-w/2, -h/2) and centres it; anchor 8 gives (-w, 0).
        const float x0 = -w * 0.5f * static_cast<float>(anchor % 3);
        const float y0 = -h + h * 0.5f * static_cast<float>(anchor / 3);
        TextBlock block;
        block.font = font;
        block.characters = &characters;
        block.styles = styles.size() == characters.size() && !styles.empty() ? &styles : nullptr;
        block.layout = &layout;
        block.lineCount = static_cast<int>(layout.lines.size());
        block.rect = Rect(x0, y0, w, h);
        const int column = mesh->Alignment() == TextAlignment::Left ? 0 : mesh->Alignment() == TextAlignment::Center ? 1 : 2;
        // Uses the column with row 0, the top. The rectangle is exactly as high as the text, so
        // the vertical alignment has nothing to shift.
        block.alignment = static_cast<TextAnchor>(column);
        block.lineSpacing = mesh->LineSpacing();
        block.style = mesh->GetFontStyle();
        block.color = ToLinear(mesh->Color());
        // The same raster scale that DrawCanvases gives world-space canvases.
        block.rasterScale = 2.0f;
        block.unitsPerPixel = upp;
        UiCommand command;
        // Text meshes bring no material, so BindMaterial uses the defaults of the interface shader
        // and the vertices carry the colour.
        command.program = uiProgram;
        command.glyphs = true;
        command.first = static_cast<int>(quadVertices.size());
        AppendTextTriangles(atlas, block, object->GetTransform().LocalToWorldMatrix(), quadVertices);
        command.count = static_cast<int>(quadVertices.size()) - command.first;
        if (command.count > 0) uiCommands.push_back(command);
    }
}

void GpuRenderer::Impl::FlushUi(const Matrix4x4& viewProj, const Vector3& cameraPosition, bool depthTest) {
    if (uiCommands.empty()) return;
    if (atlas.TakeChanged()) {
        glBindTexture(GL_TEXTURE_2D, glyphTexture);
        // The coverage image has one byte per pixel, so rows are read without padding; the
        // alignment of 4 is put back for the colour images that TextureFor uploads.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GlyphAtlas::kSize, GlyphAtlas::kSize, GL_RED, GL_UNSIGNED_BYTE,
                        atlas.Pixels().data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    UploadQuads();
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Interface elements do not write depth, so elements lying in one plane do not fight each
    // other and the order of the commands decides.
    glDepthMask(GL_FALSE);
    SetCull(GpuCull::None);
    // Each flush counts as a pass of its own, because an overlay and a camera canvas use the same
    // program with different matrices.
    ++passSerial;
    glBindVertexArray(quadVao);
    const GpuProgram* program = nullptr;
    for (const UiCommand& c : uiCommands) {
        if (c.program != program) {
            program = c.program;
            BindPassUniforms(*program, viewProj, cameraPosition);
            // A shader meant for opaque surfaces is blended here all the same; otherwise glyph
            // edges and faded panels would be drawn as solid rectangles.
            SetBlend(program->shader->blend == GpuBlend::Opaque ? GpuBlend::Alpha : program->shader->blend);
        }
        BindMaterial(*program, c.material, c.texture);
        if (c.glyphs) {
            // Glyph coverage replaces the main texture.
            for (const GpuProgram::Property& prop : program->properties) {
                if (prop.id == mainTexId && prop.type == GL_SAMPLER_2D) {
                    glActiveTexture(GL_TEXTURE0 + prop.unit);
                    glBindTexture(GL_TEXTURE_2D, glyphTexture);
                    glActiveTexture(GL_TEXTURE0);
                }
            }
        }
        if (program->alphaTexture >= 0) glUniform1f(program->alphaTexture, c.glyphs ? 1.0f : 0.0f);
        glDrawArrays(GL_TRIANGLES, c.first, c.count);
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    // Emptying both lists lets the next canvas start its vertices at 0. Their memory is kept for
    // the next use.
    uiCommands.clear();
    quadVertices.clear();
}

void GpuRenderer::Impl::DrawCanvases(const View* view, RenderMode mode, int screenWidth, int screenHeight, float ox,
                                     float oy, float ow, float oh) {
    canvases.clear();
    for (const Ref<Canvas>& ref : Canvas::AllEnabled()) {
        Canvas* canvas = ref.Get();
        // Nested canvases are reached through their root in AppendCanvas; listing them here as
        // well would draw them twice.
        if (canvas == nullptr || !canvas->IsActiveAndEnabled() || !canvas->IsRootCanvas()) continue;
        RenderMode m = canvas->GetRenderMode();
        // A canvas meant for a camera but without one is treated as an overlay, so it is drawn
        // once at the end and not lost.
        if (m == RenderMode::ScreenSpaceCamera && canvas->WorldCamera() == nullptr) m = RenderMode::ScreenSpaceOverlay;
        if (m != mode) continue;
        // The view is null for overlays. Testing the mode first keeps this line and the next from
        // reading through it.
        if (mode == RenderMode::ScreenSpaceCamera && canvas->WorldCamera() != view->camera) continue;
        if (mode == RenderMode::WorldSpace && !view->camera->CullingMask().Contains(canvas->GetSceneObject().Layer())) {
            continue;
        }
        canvases.push_back(canvas);
    }
    if (canvases.empty()) return;
    // Higher sorting orders are drawn later and so lie on top; equal ones keep the order of the
    // enabled list.
    InsertionSort(canvases, [](const Canvas* a, const Canvas* b) { return a->SortingOrder() < b->SortingOrder(); });
    if (mode == RenderMode::ScreenSpaceOverlay) {
        // Overlay canvases lay out in device screen pixels; the picture maps onto them.
        glViewport(static_cast<GLint>(ox), static_cast<GLint>(oy), static_cast<GLsizei>(ow), static_cast<GLsizei>(oh));
        // The depth range is wide so that elements moved or turned out of the canvas plane are not
        // cut off.
        const Matrix4x4 ortho = Matrix4x4::Ortho(0, static_cast<float>(screenWidth), 0, static_cast<float>(screenHeight),
                                                 -10000.0f, 10000.0f);
        for (Canvas* canvas : canvases) {
            // Glyphs are rasterised for the pixels they will cover. With a scale factor of 1 and a
            // 1920 pixel wide screen shown in 960 pixels, the scale is 0.5.
            AppendCanvas(*canvas, canvas->ScaleFactor() * ow / static_cast<float>(std::max(screenWidth, 1)));
            // Each canvas is flushed before the next is collected, so whole canvases stack in
            // their sorting order.
            FlushUi(ortho, Vector3(0, 0, -10000.0f), false);
        }
        return;
    }
    const Matrix4x4 viewProj = view->projection * view->view;
    for (Canvas* canvas : canvases) {
        AppendCanvas(*canvas, mode == RenderMode::WorldSpace ? 2.0f : 1.0f);
        // World-space canvases can be hidden by objects in front of them; camera canvases skip the
        // depth test and cover the scene.
        FlushUi(viewProj, view->position, mode == RenderMode::WorldSpace);
    }
}

// ---------------------------------------------------------------------------------------------
// Frames

void GpuRenderer::Impl::BeginFrame(int width, int height) {
    stats = GpuFrameStats{};
    shadowReady = false;
    // The lists have to be complete before the first camera draws. The cameras come first, which
    // also drops copies of freed render textures before a material can ask for them.
    GatherCameras();
    GatherLights();
    GatherRenderers();
    // Textures drawn by cameras are made before the picture, so materials in it show this frame's
    // contents. The caller has sized the scene target already, which the shared shadow map needs
    // for the first camera's view.
    RenderTextureCameras();
    // The passes above have left other framebuffers bound. The whole picture is cleared to black,
    // for the areas that no camera covers.
    glBindFramebuffer(GL_FRAMEBUFFER, scene.draw);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GpuRenderer::Impl::EndFrame() {
    // Leaves GL in a plain state for the copy to the screen and for whatever the host program
    // draws next: a scissor would cut the blit, and a bound vertex array could be changed by
    // accident.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(0);
    glBindVertexArray(0);
}

// ---------------------------------------------------------------------------------------------

bool GpuRenderer::SupportsVersion(std::string_view version, std::string& error) {
    // "OpenGL ES 3.0 Mesa ...", "4.5 (Core Profile) Mesa 22.3.6", "3.3.0 NVIDIA ...".
    const bool es = version.find("OpenGL ES") != std::string_view::npos;
    std::string_view numbers = version;
    // Skips the 9 characters of the ES name. In "OpenGL ES 3.0 Mesa" the rest is " 3.0 Mesa", and
    // the loop below then drops what stands before the first digit.
    if (es) numbers.remove_prefix(std::min(numbers.size(), version.find("OpenGL ES") + 9));
    while (!numbers.empty() && (numbers.front() < '0' || numbers.front() > '9')) numbers.remove_prefix(1);
    int major = 0;
    int minor = 0;
    std::size_t i = 0;
    while (i < numbers.size() && numbers[i] >= '0' && numbers[i] <= '9') major = major * 10 + (numbers[i++] - '0');
    if (i < numbers.size() && numbers[i] == '.') {
        ++i;
        while (i < numbers.size() && numbers[i] >= '0' && numbers[i] <= '9') minor = minor * 10 + (numbers[i++] - '0');
    }
    // Major and minor become one number: 4.5 gives 45. The minor part is limited to 9 so that it
    // cannot spill over into the major one. A text without digits gives 0 and is refused.
    const int found = major * 10 + std::min(minor, 9);
    if ((es && found >= 30) || (!es && found >= 33)) return true;
    error = "the OpenGL context is '" + std::string(version) + "'; the renderer needs OpenGL 3.3 or OpenGL ES 3.0";
    return false;
}

GpuRenderer::GpuRenderer() = default;

// Destruction deletes GL objects, so the renderer has to go while its context is still current.
GpuRenderer::~GpuRenderer() { Shutdown(); }

bool GpuRenderer::Initialize(std::string& error) {
    // Starting again first frees what an earlier start made, so the renderer does not hold two
    // sets of GL objects.
    Shutdown();
    auto impl = std::make_unique<Impl>();
    if (!impl->Initialize(error)) {
        Log::Error("The GPU renderer cannot start: " + error);
        impl->Shutdown();
        return false;
    }
    // The new state is taken over only after it succeeded. The other methods rely on this: a
    // pointer that is not null means everything Initialize makes is there.
    impl_ = std::move(impl);
    return true;
}

bool GpuRenderer::IsInitialized() const { return impl_ != nullptr; }

void GpuRenderer::Shutdown() {
    if (impl_ == nullptr) return;
    impl_->Shutdown();
    impl_.reset();
}

void GpuRenderer::ForgetResources() {
    if (impl_ == nullptr) return;
    // Drops the uploaded copies of content and keeps programs, targets and buffers. MeshFor and
    // TextureFor find no entry afterwards and upload again on next use. It belongs between frames,
    // since the lists of a running frame point into the mesh map.
    for (auto& [mesh, m] : impl_->meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
    }
    impl_->meshes.clear();
    for (auto& [texture, t] : impl_->textures) glDeleteTextures(1, &t.id);
    impl_->textures.clear();
    // Glyphs are keyed by the address of their font, so they are dropped together with the other
    // content.
    impl_->atlas.Clear();
}

const GpuFrameStats& GpuRenderer::LastFrameStats() const {
    // The result is a reference, so without a renderer it needs a lasting object to refer to; this
    // one has its default values.
    static const GpuFrameStats none;
    return impl_ != nullptr ? impl_->stats : none;
}

void GpuRenderer::RenderFrame(int width, int height) {
    if (impl_ == nullptr || !Engine::HasCurrent() || width <= 0 || height <= 0) return;
    Impl& r = *impl_;
    // The caller's framebuffer is remembered before EnsureTarget and the passes bind their own, so
    // the picture can end up there.
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    if (!r.EnsureTarget(r.scene, width, height)) return;
    r.BeginFrame(width, height);
    for (Camera* camera : r.cameras) {
        View view;
        if (r.MakeView(*camera, 0, width, height, view)) r.RenderView(view);
    }
    // Overlays come after the last camera and so lie over the whole picture. They are laid out for
    // the device screen and stretched to the size drawn here.
    r.DrawCanvases(nullptr, RenderMode::ScreenSpaceOverlay, Device::ScreenWidth(), Device::ScreenHeight(), 0, 0,
                   static_cast<float>(width), static_cast<float>(height));
    r.EndFrame();
    // With multisampling the picture is still spread over samples; it has to be resolved before
    // the plain framebuffer is read by the blit below.
    r.Resolve(r.scene);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.scene.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bound));
    // Source and destination have the same size, so this copies pixel for pixel. The depth of the
    // caller's framebuffer is not touched.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

void GpuRenderer::RenderFrameStereo(int width, int height, const ViewerParams& viewer) {
    // Two eyes need at least one pixel column each, so a width of 1 is refused.
    if (impl_ == nullptr || !Engine::HasCurrent() || width <= 1 || height <= 0) return;
    Impl& r = *impl_;
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    if (!r.EnsureTarget(r.scene, width, height)) return;
    r.BeginFrame(width, height);
    // Both eyes are equally wide. An odd width of 1281 gives 640 each, and the last column is left
    // over.
    const int eyeWidth = width / 2;
    for (int eye = 0; eye < 2; ++eye) {
        const int eyeX = eye * eyeWidth;
        // The left eye sits half the separation left of the camera: the world moves right in its view.
        const float shift = (eye == 0 ? 0.5f : -0.5f) * viewer.eyeSeparation;
        for (Camera* camera : r.cameras) {
            View view;
            if (!r.MakeView(*camera, eyeX, eyeWidth, height, view)) continue;
            // The shift is multiplied on the left, so it acts in the camera's own space after the
            // view transform. With a separation of 0.064 the left eye moves the world 0.032 to the
            // right.
            view.view = Matrix4x4::Translate(Vector3(shift, 0, 0)) * view.view;
            // The eye's position moves the opposite way to the world: half the separation to the
            // left for the left eye. Without this, shading that depends on the viewer would use
            // the point between the eyes.
            view.position = view.position - camera->GetSceneObject().GetTransform().Right() * shift;
            if (viewer.fieldOfView > 0 && !camera->Orthographic()) {
                // The viewer's field of view replaces the camera's, with the shape of this eye's
                // area and the camera's clipping distances. Orthographic cameras have no field of
                // view and keep their projection.
                view.projection =
                    Matrix4x4::Perspective(viewer.fieldOfView, static_cast<float>(view.width) / static_cast<float>(view.height),
                                           camera->NearClipPlane(), camera->FarClipPlane());
            }
            r.RenderView(view);
        }
        // The overlay is drawn once per eye with the same layout, squeezed into that eye's half.
        // It has no shift between the eyes.
        r.DrawCanvases(nullptr, RenderMode::ScreenSpaceOverlay, Device::ScreenWidth(), Device::ScreenHeight(),
                       static_cast<float>(eyeX), 0, static_cast<float>(eyeWidth), static_cast<float>(height));
    }
    r.EndFrame();
    // Has to come before the distortion pass, which reads the colour texture of the scene target.
    r.Resolve(r.scene);

    // The distortion pass, from the picture of both eyes into the bound framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(r.distortionProgram->id);
    // The shader's source picture was tied to unit 1 when the program was made; unit 0 is selected
    // again for later uploads.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, r.scene.color);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(r.emptyVao);
    const float eyeAspect = static_cast<float>(eyeWidth) / static_cast<float>(height);
    glUniform2f(r.distortionProgram->aspect, eyeAspect, 1.0f);
    // The scale is held at 0.05 or more, so a viewer profile with 0 or a negative value cannot
    // collapse or mirror the picture.
    glUniform3f(r.distortionProgram->lens, viewer.k1, viewer.k2, std::max(viewer.lensScale, 0.05f));
    for (int eye = 0; eye < 2; ++eye) {
        glViewport(eye * eyeWidth, 0, eyeWidth, height);
        // The part of the shared picture that belongs to this eye, as fractions. At a width of
        // 1280 the right eye starts at 640 / 1280 = 0.5 and is 0.5 wide, while the viewport limits
        // the output to the same half.
        const float u0 = static_cast<float>(eye * eyeWidth) / static_cast<float>(width);
        glUniform4f(r.distortionProgram->eyeRect, u0, 0.0f, static_cast<float>(eyeWidth) / static_cast<float>(width), 1.0f);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++r.stats.drawCalls;
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace engine
