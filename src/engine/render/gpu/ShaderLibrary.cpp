/*
 * Holds the GLSL text of the built-in shaders and joins it into source ready to compile.
 * MakeShaders fills a table, built once on first use, which Find searches by name and whose last
 * row is the fallback; the shadow and full-screen passes are statics of their own, so a search by
 * name does not reach them. Source puts the version line, defines and shared varyings in front of
 * a vertex or fragment body. The lighting functions exist only under LIT, so a fragment that calls
 * Lighting needs that define in its row.
 */
#include "engine/render/gpu/ShaderLibrary.h"

namespace engine {
namespace {

// Both vertex kinds hand the fragment stage the same values, so any fragment code can draw
// meshes as well as quads (a UI image given a mesh material still draws).
constexpr const char* kVaryings = R"(
VARYING vec3 v_World;
VARYING vec3 v_Normal;
VARYING vec2 v_UV;
VARYING vec2 v_UV0;
VARYING vec4 v_Color;
VARYING float v_Receive;
)";

// The model matrix arrives as four columns in attributes, not as a uniform. Normals use their own
// matrix because under uneven scaling the model matrix would tilt them off the surface. INFLATE
// scales in object space, before the model matrix, so the shell grows about the object's origin.
// v_UV carries the material's tiling and offset while v_UV0 stays raw: with _MainTex_ST (2, 2,
// 0.5, 0), the coordinate (0.25, 0.25) becomes (1.0, 0.5).
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 4) in vec4 i_Model0;
layout(location = 5) in vec4 i_Model1;
layout(location = 6) in vec4 i_Model2;
layout(location = 7) in vec4 i_Model3;
layout(location = 8) in vec4 i_Params;
layout(location = 9) in vec3 i_Normal0;  // the inverse transpose of the model's 3 x 3 part
layout(location = 10) in vec3 i_Normal1;
layout(location = 11) in vec3 i_Normal2;
uniform mat4 u_ViewProj;
uniform vec4 _MainTex_ST;
#ifdef INFLATE
uniform float _ScaleFactor;
#endif
void main() {
    mat4 model = mat4(i_Model0, i_Model1, i_Model2, i_Model3);
    vec3 p = a_Position;
#ifdef INFLATE
    p *= _ScaleFactor;
#endif
    vec4 world = model * vec4(p, 1.0);
    v_World = world.xyz;
    v_Normal = mat3(i_Normal0, i_Normal1, i_Normal2) * a_Normal;
    v_UV0 = a_UV;
    v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    v_Color = vec4(1.0);
    v_Receive = i_Params.x;
    gl_Position = u_ViewProj * world;
}
)";

// Quads have no model matrix, so their positions must already be in the space u_ViewProj takes.
// v_Receive is 0, which keeps Lighting from sampling the shadow map for them, and the colour comes
// per vertex at location 3, which the mesh stage leaves unused.
constexpr const char* kQuadVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;
uniform mat4 u_ViewProj;
void main() {
    v_World = a_Position;
    v_Normal = vec3(0.0, 0.0, -1.0);
    v_UV0 = a_UV;
    v_UV = a_UV;
    v_Color = a_Color;
    v_Receive = 0.0;
    gl_Position = u_ViewProj * vec4(a_Position, 1.0);
}
)";

// A triangle that covers the view, from the vertex index alone.
constexpr const char* kFullscreenVertex = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_UV = p;
    v_UV0 = p;
    v_World = vec3(p * 2.0 - 1.0, 0.0);
    v_Normal = vec3(0.0);
    v_Color = vec4(1.0);
    v_Receive = 0.0;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Light is worked out in linear colour and written gamma-encoded; textures are sRGB, so they
// sample linear, and the renderer hands colours over linear.
constexpr const char* kFragmentCommon = R"(
out vec4 o_Color;
uniform vec3 u_CameraPosition;
vec3 ToSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
vec4 Encode(vec3 linearColor, float alpha) { return vec4(ToSrgb(linearColor), clamp(alpha, 0.0, 1.0)); }
float Luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
// The characters' colour grade: 6 is the colour as painted, -2 a dull, darkened version (the
// collapsed bear).
vec3 Grade(vec3 albedo, float grade) {
    return mix(vec3(Luminance(albedo)) * 0.45, albedo, clamp((grade + 2.0) / 8.0, 0.0, 1.0));
}
vec3 SurfaceNormal() {
    vec3 n = normalize(v_Normal);
    return gl_FrontFacing ? n : -n;
}
#ifdef LIT
#define MAX_LIGHTS 8
uniform vec3 u_AmbientSky;
uniform vec3 u_AmbientGround;
uniform int u_LightCount;
uniform vec4 u_LightPosition[MAX_LIGHTS];  // xyz: position, or the direction light travels; w: 0 directional
uniform vec4 u_LightColor[MAX_LIGHTS];     // linear colour times intensity; w: range
uniform vec4 u_LightSpot[MAX_LIGHTS];      // xyz: spot direction; w: cos of the half angle (-2: not a spot)
uniform int u_ShadowLight;
uniform mat4 u_ShadowMatrix;
uniform highp sampler2DShadow u_ShadowMap;
uniform vec2 u_ShadowTexel;
uniform float u_ShadowStrength;

float Shadow(vec3 world, vec3 n, vec3 l) {
    vec4 p = u_ShadowMatrix * vec4(world + n * 0.03, 1.0);
    vec3 c = p.xyz / p.w * 0.5 + 0.5;
    if (c.z >= 1.0 || c.x <= 0.0 || c.y <= 0.0 || c.x >= 1.0 || c.y >= 1.0) return 1.0;
    float bias = 0.0008 + 0.002 * (1.0 - clamp(dot(n, l), 0.0, 1.0));
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            sum += texture(u_ShadowMap, vec3(c.xy + vec2(float(x), float(y)) * u_ShadowTexel * 1.5, c.z - bias));
        }
    }
    return sum / 9.0;
}

// Soft, wrapped diffuse light: a picture-book look with no hard terminator.
vec3 Lighting(vec3 world, vec3 n) {
    vec3 light = mix(u_AmbientGround, u_AmbientSky, n.y * 0.5 + 0.5);
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= u_LightCount) break;
        vec4 position = u_LightPosition[i];
        vec3 l;
        float attenuation = 1.0;
        if (position.w == 0.0) {
            l = -position.xyz;
        } else {
            vec3 d = position.xyz - world;
            float distance = max(length(d), 1e-4);
            l = d / distance;
            float f = clamp(1.0 - pow(distance / max(u_LightColor[i].w, 1e-4), 2.0), 0.0, 1.0);
            attenuation = f * f;
            vec4 spot = u_LightSpot[i];
            if (spot.w > -1.5) {
                float c = dot(-l, spot.xyz);
                attenuation *= smoothstep(spot.w, mix(spot.w, 1.0, 0.25), c);
            }
        }
        float wrapped = clamp((dot(n, l) + 0.35) / 1.35, 0.0, 1.0);
        float shadow = 1.0;
        if (i == u_ShadowLight && v_Receive > 0.5) shadow = mix(1.0, Shadow(world, n, l), u_ShadowStrength);
        light += u_LightColor[i].rgb * wrapped * attenuation * shadow;
    }
    return light;
}
#endif
)";

// The highlight is worked out for light 0 alone, and only when that light is directional (w is 0),
// so the order in which lights are handed over matters. _Glossiness drives both its sharpness and
// its strength: at 0 the exponent is 8 but the factor is 0, so no highlight shows. A _Metallic of
// 1 halves the diffuse part.
constexpr const char* kStandard = R"(
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Glossiness;
uniform float _Metallic;
uniform vec4 _EmissionColor;
void main() {
    vec4 albedo = texture(_MainTex, v_UV) * _Color * v_Color;
    vec3 n = SurfaceNormal();
    vec3 v = normalize(u_CameraPosition - v_World);
    vec3 diffuse = albedo.rgb * (1.0 - 0.5 * _Metallic) * Lighting(v_World, n);
    vec3 specular = vec3(0.0);
    if (u_LightCount > 0 && u_LightPosition[0].w == 0.0) {
        vec3 h = normalize(-u_LightPosition[0].xyz + v);
        float power = exp2(3.0 + 6.0 * _Glossiness);
        specular = u_LightColor[0].rgb * pow(max(dot(n, h), 0.0), power) * 0.6 * _Glossiness;
    }
    o_Color = Encode(diffuse + specular + _EmissionColor.rgb, albedo.a);
}
)";

// Flat colour; also the fade, a cube or panel around the camera whose colour's alpha covers the world.
constexpr const char* kUnlitColor = R"(
uniform vec4 _Color;
void main() { o_Color = Encode(_Color.rgb * v_Color.rgb, _Color.a * v_Color.a); }
)";

// There is no _Color here: the only tint is v_Color, which the mesh stage sets to white, so a mesh
// shows its texture as it is.
constexpr const char* kUnlitTexture = R"(
uniform sampler2D _MainTex;
void main() {
    vec4 c = texture(_MainTex, v_UV) * v_Color;
    o_Color = Encode(c.rgb, c.a);
}
)";

// Sprites, UI images and glyphs: texture times colour times vertex colour. Glyph atlases
// hold coverage in red (u_AlphaTexture).
constexpr const char* kSprite = R"(
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float u_AlphaTexture;
void main() {
    vec4 t = texture(_MainTex, v_UV);
    if (u_AlphaTexture > 0.5) t = vec4(1.0, 1.0, 1.0, t.r);
    vec4 c = t * _Color * v_Color;
    o_Color = Encode(c.rgb, c.a);
}
)";

// The characters' look, also used for gaze-highlighted objects: lit albedo with a colour grade,
// a detail tint, a warm glow that grows with the gaze, a rim and a saturation control.
constexpr const char* kCharacter = R"(
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _GradeValue;
uniform float _Emission_Intensity;
uniform float _Fresnel;
uniform float _Saturation;
uniform vec4 _DetailColor;
uniform sampler2D _DetailMask;
void main() {
    vec4 albedo = texture(_MainTex, v_UV) * _Color * v_Color;
    float mask = texture(_DetailMask, v_UV0).r * _DetailColor.a;
    albedo.rgb *= mix(vec3(1.0), _DetailColor.rgb, mask);
    albedo.rgb = Grade(albedo.rgb, _GradeValue);
    vec3 n = SurfaceNormal();
    vec3 v = normalize(u_CameraPosition - v_World);
    vec3 c = albedo.rgb * Lighting(v_World, n);
    c += albedo.rgb * max(_Emission_Intensity - 1.0, 0.0) * 0.2;
    float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 3.0);
    c += vec3(1.0, 0.9, 0.7) * rim * _Fresnel;
    c = mix(vec3(Luminance(c)), c, _Saturation);
    o_Color = Encode(c, albedo.a);
}
)";

// One region of an eye atlas per eye: texture coordinates left of u = 0.5 belong to the left
// eye, the rest to the right one; each is shifted by its own offset.
constexpr const char* kEyes = R"(
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _OffsetLeft;
uniform vec4 _OffsetRight;
void main() {
    vec2 uv = v_UV;
    uv += v_UV0.x < 0.5 ? _OffsetLeft.xy : _OffsetRight.xy;
    vec4 albedo = texture(_MainTex, uv) * _Color;
    if (albedo.a < 0.5) discard;
    vec3 light = mix(vec3(1.0), Lighting(v_World, SurfaceNormal()), 0.35);
    o_Color = Encode(albedo.rgb * light, 1.0);
}
)";

// Two mouths on one plane: the side of the plane (point _ForwardPoint, normal _ForwardNormal)
// the camera sees it from picks _MainTex or _BackTex.
constexpr const char* kMouth = R"(
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _BackTex;
uniform vec4 _ForwardPoint;
uniform vec4 _ForwardNormal;
uniform float _GradeValue;
void main() {
    bool front = dot(u_CameraPosition - _ForwardPoint.xyz, _ForwardNormal.xyz) >= 0.0;
    vec4 albedo = (front ? texture(_MainTex, v_UV) : texture(_BackTex, v_UV)) * _Color;
    if (albedo.a < 0.5) discard;
    albedo.rgb = Grade(albedo.rgb, _GradeValue);
    vec3 light = mix(vec3(1.0), Lighting(v_World, SurfaceNormal()), 0.5);
    o_Color = Encode(albedo.rgb * light, 1.0);
}
)";

// A glow rather than a drawn line: the inflated shell's back faces are strongest where they hug
// the object and fade out towards the shell's own silhouette, whatever the inflation.
constexpr const char* kOutline = R"(
uniform vec4 _OutlineColor;
uniform float _ScaleFactor;
void main() {
    float away = clamp(-dot(normalize(v_Normal), normalize(u_CameraPosition - v_World)), 0.0, 1.0);
    float s = max(_ScaleFactor, 1.0001);
    float glow = smoothstep(0.0, sqrt(1.0 - 1.0 / (s * s)), away);
    o_Color = Encode(_OutlineColor.rgb, _OutlineColor.a * glow);
}
)";

// UI images with their hue turned by _Hue (0..1 is one full turn).
constexpr const char* kUiHue = R"(
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Hue;
vec3 TurnHue(vec3 c, float turns) {
    const vec3 k = vec3(0.57735);
    float a = turns * 6.2831853;
    float cosA = cos(a);
    return c * cosA + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - cosA);
}
void main() {
    vec4 c = texture(_MainTex, v_UV) * _Color * v_Color;
    o_Color = Encode(max(TurnHue(c.rgb, _Hue), vec3(0.0)), c.a);
}
)";

// A checkerboard taken from the world position, so it needs no texture or material property. Cells
// are 1 / kCells wide: 0.25 units on meshes, 16 on quads. On a mesh, x = 0.1 with y and z at 0
// falls in cell 0 and is pure magenta; x = 0.3 gives floor(1.2) = 1 and the paler (1, 0.6, 1).
// GLSL's mod stays at 0 or 1 for negative cells too.
constexpr const char* kFallback = R"(
#ifdef QUADS
const float kCells = 0.0625;
#else
const float kCells = 4.0;
#endif
void main() {
    vec3 cell = floor(v_World * kCells);
    float checker = mod(cell.x + cell.y + cell.z, 2.0);
    o_Color = Encode(mix(vec3(1.0, 0.0, 1.0), vec3(1.0), checker * 0.6), 1.0);
}
)";

// Writes no colour, so only the depth from rasterisation counts. Nothing is discarded either:
// texels that the eye and mouth shaders cut out still leave depth here.
constexpr const char* kShadowPass = R"(
void main() {}
)";

// The sky behind cameras that clear to a skybox: zenith blue, a pale warm horizon, a soft
// meadow green below it.
constexpr const char* kSky = R"(
uniform mat4 u_InverseViewProj;
void main() {
    vec4 nearPoint = u_InverseViewProj * vec4(v_World.xy, -1.0, 1.0);
    vec4 farPoint = u_InverseViewProj * vec4(v_World.xy, 1.0, 1.0);
    vec3 d = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
    vec3 zenith = vec3(0.16, 0.40, 0.78);
    vec3 horizon = vec3(0.82, 0.80, 0.66);
    vec3 ground = vec3(0.20, 0.36, 0.11);
    vec3 c = d.y >= 0.0 ? mix(horizon, zenith, pow(d.y, 0.6)) : mix(horizon, ground, pow(min(-d.y * 4.0, 1.0), 0.5));
    o_Color = Encode(c, 1.0);
}
)";

// Copies without Encode, because the picture was already encoded when it was drawn and a second
// pass would brighten it.
constexpr const char* kBlit = R"(
uniform sampler2D u_Source;
void main() { o_Color = texture(u_Source, v_UV); }
)";

// A gamma-encoded picture handed over linear, for a target that encodes what it stores.
constexpr const char* kDecode = R"(
uniform sampler2D u_Source;
void main() {
    vec4 c = texture(u_Source, v_UV);
    vec3 low = c.rgb / 12.92;
    vec3 high = pow((c.rgb + 0.055) / 1.055, vec3(2.4));
    o_Color = vec4(mix(low, high, step(vec3(0.04045), c.rgb)), c.a);
}
)";

// Barrel distortion per eye: each output pixel reads the eye's picture further out, so the
// viewer's lens, which bends the other way, shows it straight.
constexpr const char* kDistortion = R"(
uniform sampler2D u_Source;
uniform vec4 u_EyeRect;   // the eye's part of the source, x, y, width, height in 0..1
uniform vec2 u_Aspect;    // eye width over height, 1
uniform vec3 u_Lens;      // k1, k2, scale
void main() {
    vec2 p = (v_UV * 2.0 - 1.0) * u_Aspect;
    float r2 = dot(p, p);
    vec2 q = p * (1.0 + u_Lens.x * r2 + u_Lens.y * r2 * r2) / u_Lens.z;
    vec2 uv = q / u_Aspect * 0.5 + 0.5;
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) {
        o_Color = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    o_Color = texture(u_Source, u_EyeRect.xy + uv * u_EyeRect.zw);
}
)";

// The neutral tint: multiplying by it leaves texture and vertex colours unchanged.
const Vector4 kWhite{1, 1, 1, 1};

// The defines end in a newline because Source appends them directly; without it the next line
// would run into the define. Defaults matter where zero is not neutral: a _Color of zero would
// turn a surface black with alpha 0.
std::vector<BuiltInShader> MakeShaders() {
    std::vector<BuiltInShader> s;
    // The default _Glossiness of 0.3 gives an exponent of 2^(3 + 1.8), about 28, which is a broad,
    // soft highlight.
    s.push_back({"Standard", GpuGeometry::Mesh, "#define LIT\n", kStandard, GpuBlend::Opaque, GpuCull::Back, 2000, true,
                 {{"_Color", kWhite}, {"_Glossiness", {0.3f, 0, 0, 0}}}});
    s.push_back({"Unlit/Color", GpuGeometry::Mesh, "", kUnlitColor, GpuBlend::Opaque, GpuCull::Back, 2000, true,
                 {{"_Color", kWhite}}});
    s.push_back({"Unlit/Texture", GpuGeometry::Mesh, "", kUnlitTexture, GpuBlend::Opaque, GpuCull::Back, 2000, true, {}});
    // The sprite and UI rows share one fragment and differ in name. Without culling, a quad
    // mirrored by a negative scale still shows.
    s.push_back({"Sprites/Default", GpuGeometry::Quads, "", kSprite, GpuBlend::Alpha, GpuCull::None, 3000, false,
                 {{"_Color", kWhite}}});
    s.push_back({"UI/Default", GpuGeometry::Quads, "", kSprite, GpuBlend::Alpha, GpuCull::None, 3000, false,
                 {{"_Color", kWhite}}});
    // These values switch the effects off. A grade of 6 gives (6 + 2) / 8 = 1, the painted colour,
    // where 0 would give 0.25 and look mostly dull. An emission of 1 adds nothing, while 3 adds
    // 0.4 of the albedo. A saturation of 1 keeps the colour, and 0 would leave grey.
    const std::vector<ShaderPropertyDefault> character = {{"_Color", kWhite},
                                                          {"_GradeValue", {6, 0, 0, 0}},
                                                          {"_Emission_Intensity", {1, 0, 0, 0}},
                                                          {"_Saturation", {1, 0, 0, 0}}};
    s.push_back({"Brambleton/Character", GpuGeometry::Mesh, "#define LIT\n", kCharacter, GpuBlend::Opaque,
                 GpuCull::Back, 2000, true, character});
    s.push_back({"Brambleton/Highlight", GpuGeometry::Mesh, "#define LIT\n", kCharacter, GpuBlend::Opaque,
                 GpuCull::Back, 2000, true, character});
    // Eyes can be opaque because the shader discards alpha below 0.5 and writes 1 for the rest.
    // Light counts for only 0.35, so in full darkness they keep 0.65 of their colour. The left or
    // right choice uses v_UV0, so a material's tiling cannot move the split.
    s.push_back({"Brambleton/Eyes", GpuGeometry::Mesh, "#define LIT\n", kEyes, GpuBlend::Opaque, GpuCull::Back, 2000,
                 true, {{"_Color", kWhite}}});
    // Culling is off because the plane is seen from both sides. With the default normal (0, 0, -1)
    // and the point at the origin, a camera at z = -5 gives a dot product of 5 and sees _MainTex;
    // at z = 5 it gives -5 and sees _BackTex.
    s.push_back({"Brambleton/MouthCameraAngleDependant", GpuGeometry::Mesh, "#define LIT\n", kMouth, GpuBlend::Opaque,
                 GpuCull::None, 2000, false, {{"_Color", kWhite}, {"_GradeValue", {6, 0, 0, 0}}, {"_ForwardNormal", {0, 0, -1, 0}}}});
    // Culling front faces leaves only the far side of the shell, so it does not cover the object
    // it surrounds. _ScaleFactor is read by both stages and must mean the same in each: at 1.05
    // the glow reaches full strength where away is sqrt(1 - 1 / 1.1025), about 0.30. The shader's
    // floor of 1.0001 keeps the smoothstep range from collapsing at a factor of 1.
    s.push_back({"Brambleton/Outline", GpuGeometry::Mesh, "#define INFLATE\n", kOutline, GpuBlend::Alpha, GpuCull::Front,
                 2900, false, {{"_OutlineColor", kWhite}, {"_ScaleFactor", {1.05f, 0, 0, 0}}}});
    // The turn can push a channel below zero: with _Hue 0.5, pure red becomes about (-0.33, 0.67,
    // 0.67), and the shader lifts the red back to 0.
    s.push_back({"Brambleton/UIHue", GpuGeometry::Quads, "", kUiHue, GpuBlend::Alpha, GpuCull::None, 3000, false,
                 {{"_Color", kWhite}}});
    // The same fragment as Unlit/Color, but blended, and unculled because a camera inside the cube
    // sees its back faces.
    s.push_back({"Brambleton/Fade", GpuGeometry::Mesh, "", kUnlitColor, GpuBlend::Alpha, GpuCull::None, 4000, false,
                 {{"_Color", {0, 0, 0, 1}}}});
    // Has to stay the last row: Fallback returns the back of the table.
    s.push_back({"Hidden/Fallback", GpuGeometry::Mesh, "", kFallback, GpuBlend::Opaque, GpuCull::None,
                 2000, true, {}});
    return s;
}

const std::vector<BuiltInShader>& Shaders() {
    // Built on the first call and never changed after, so the pointers and references handed out
    // stay valid until the program exits.
    static const std::vector<BuiltInShader> shaders = MakeShaders();
    return shaders;
}

}  // namespace

const std::vector<BuiltInShader>& ShaderLibrary::All() { return Shaders(); }

// Matches the whole name, case included, and returns null when there is none; Fallback offers a
// shader to draw with instead.
const BuiltInShader* ShaderLibrary::Find(std::string_view name) {
    for (const BuiltInShader& s : Shaders()) {
        if (name == s.name) return &s;
    }
    return nullptr;
}

const BuiltInShader& ShaderLibrary::Fallback() { return Shaders().back(); }

const BuiltInShader& ShaderLibrary::ShadowPass() {
    // With no culling, both sides of a surface leave depth, so single-sided meshes cast from
    // either side.
    static const BuiltInShader s{"Hidden/ShadowPass", GpuGeometry::Mesh, "", kShadowPass, GpuBlend::Opaque, GpuCull::None, 0, false, {}};
    return s;
}

const BuiltInShader& ShaderLibrary::Sky() {
    // The view direction runs from the near to the far point of each pixel, which works for
    // perspective and orthographic cameras alike. The ground colour is reached in full at d.y =
    // -0.25, since the shader multiplies by 4 and caps at 1.
    static const BuiltInShader s{"Hidden/Sky", GpuGeometry::Mesh, "#define FULLSCREEN\n", kSky, GpuBlend::Opaque, GpuCull::None, 0, false, {}};
    return s;
}

const BuiltInShader& ShaderLibrary::Blit() {
    static const BuiltInShader s{"Hidden/Blit", GpuGeometry::Mesh, "#define FULLSCREEN\n", kBlit, GpuBlend::Opaque, GpuCull::None, 0, false, {}};
    return s;
}

const BuiltInShader& ShaderLibrary::Distortion() {
    // The scale in u_Lens must not be zero, since the shader divides by it. With aspect (1, 1), k1
    // = 0.2, k2 = 0 and scale 1, the middle of the right edge, p = (1, 0), reads from 1.2, which
    // is uv.x = 1.1 and so black; a scale of 1.2 brings it back to the picture's edge.
    static const BuiltInShader s{"Hidden/Distortion", GpuGeometry::Mesh, "#define FULLSCREEN\n", kDistortion, GpuBlend::Opaque, GpuCull::None, 0, false, {}};
    return s;
}

const BuiltInShader& ShaderLibrary::Decode() {
    // Undoes ToSrgb, so 0.5 becomes about 0.214 and the target's own encoding restores 0.5. Alpha
    // passes through unchanged.
    static const BuiltInShader s{"Hidden/Decode", GpuGeometry::Mesh, "#define FULLSCREEN\n", kDecode, GpuBlend::Opaque, GpuCull::None, 0, false, {}};
    return s;
}

// Geometry is a parameter rather than read from the shader, so one fragment can be built for
// meshes and for quads; the two results are separate programs.
std::string ShaderLibrary::Source(const BuiltInShader& shader, GpuGeometry geometry, bool vertexStage, bool es) {
    // The version line has to come first in GLSL, and ES fragment shaders have no default float
    // precision, so it is set here.
    std::string source = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    source += vertexStage ? "#define VARYING out\n" : "#define VARYING in\n";
    // Defines go in before any code that tests them with #ifdef.
    source += shader.defines;
    if (geometry == GpuGeometry::Quads) source += "#define QUADS\n";
    source += kVaryings;
    if (vertexStage) {
        const std::string_view defines = shader.defines;
        if (defines.find("FULLSCREEN") != std::string_view::npos) {
            // FULLSCREEN wins over geometry. Vertex indices 0, 1 and 2 give the corners (-1, -1),
            // (3, -1) and (-1, 3), so a draw needs three vertices and no attributes, and v_UV runs
            // from 0 to 1 across the visible part.
            source += kFullscreenVertex;
        } else {
            source += geometry == GpuGeometry::Quads ? kQuadVertex : kMeshVertex;
        }
    } else {
        // The common part comes first because it declares o_Color and the functions the fragment
        // bodies call.
        source += kFragmentCommon;
        source += shader.fragment;
    }
    return source;
}

}  // namespace engine
