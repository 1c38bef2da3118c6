// Uses every library of the web build once, as the engine does, on files bundled with the
// program, and checks each result against what the input must give. Prints one line per library
// and OK at the end; any failure names the library and exits non-zero.

#include <box2d/box2d.h>
#include <btBulletDynamicsCommon.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <kiss_fftr.h>
#include <png.h>
#include <sndfile.h>
#include <soxr.h>
#include <tiny_gltf.h>
#include <turbojpeg.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <glm/glm.hpp>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// Check is the only place that raises this count, and main reads it once at the end. A failed
// check therefore doesn't stop the later ones, and one run shows every library that gave a wrong
// result.
int failures = 0;

// Reports and returns in both cases, so a caller that goes on to use a result must itself guard
// against a failed one, as Audio does before resampling.
void Check(bool ok, const char* library, const std::string& what) {
    std::printf("%s %s: %s\n", ok ? "ok  " : "FAIL", library, what.c_str());
    if (!ok) ++failures;
}

// A path that can't be opened gives an empty vector, not an error, because the iterator of an
// unopened stream already equals the end one. Images relies on its own size test for that case.
std::vector<unsigned char> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Sound {
    int format = 0;
    int rate = 0;
    std::vector<float> samples;  // the first channel
};

// A file that can't be opened comes back as the default Sound, with format 0, rate 0 and no
// samples, so the checks in Audio fail on it without a separate error path.
Sound Decode(const char* path) {
    Sound sound;
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr) return sound;
    sound.format = info.format;
    sound.rate = info.samplerate;
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    // The decoder may deliver fewer frames than the header promises. Only the frames really read
    // are copied, so the zeros left at the end of the buffer don't count as samples.
    const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
    // Frames are interleaved, so the first channel sits at multiples of the channel count: in a
    // stereo file, frame 3 starts at index 6.
    for (sf_count_t i = 0; i < read; ++i)
        sound.samples.push_back(frames[static_cast<std::size_t>(i * info.channels)]);
    sf_close(file);
    return sound;
}

// A NaN would vanish in std::max, since every comparison with it is false. Turning each non-finite
// sample into 1e9 pushes the peak over the callers' upper bounds. No samples give 0, which falls
// below their lower bounds.
float Peak(const std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::isfinite(s) ? std::fabs(s) : 1e9f);
    return peak;
}

void Audio() {
    const Sound voice = Decode("/smoke/voice.ogg");
    Check((voice.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG &&
              (voice.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS,
          "sndfile", "the narration clip opens as Ogg Vorbis");
    const float voicePeak = Peak(voice.samples);
    // The clip must last over a quarter of a second, which is 12000 samples at 48 kHz. The peak
    // may pass 1.0 here because lossy decoding to float can overshoot full scale; the lossless
    // FLAC clip below gets no such room.
    Check(voice.samples.size() > static_cast<std::size_t>(voice.rate) / 4 && voicePeak > 0.05f &&
              voicePeak <= 1.5f,
          "vorbis",
          std::to_string(voice.samples.size()) + " samples at " + std::to_string(voice.rate) + " Hz, peak " +
              std::to_string(voicePeak));

    const Sound claps = Decode("/smoke/claps.flac");
    Check((claps.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && claps.samples.size() > 1000 &&
              Peak(claps.samples) > 0.01f && Peak(claps.samples) <= 1.0f,
          "flac",
          std::to_string(claps.samples.size()) + " samples, peak " + std::to_string(Peak(claps.samples)));

    // Resampled to 16 kHz, the clip keeps its length in seconds and its loudness, in the quality
    // the engine uses (single-precision engine) and the very high one (double precision).
    if (voice.rate <= 0) return;
    // The return above keeps a clip that didn't open, with rate 0, from reaching this division. At
    // 48 kHz the ratio is one third, so 48000 samples should become about 16000.
    const double ratio = 16000.0 / voice.rate;
    const double expected = voice.samples.size() * ratio;
    const struct {
        unsigned long recipe;
        const char* name;
    } qualities[] = {{SOXR_HQ, "HQ"}, {SOXR_VHQ, "VHQ"}};
    for (const auto& quality : qualities) {
        const soxr_quality_spec_t spec = soxr_quality_spec(quality.recipe, 0);
        // The 64 spare samples leave room for rounding, so that a result slightly too long shows
        // up in the count instead of being cut off at the expected length.
        std::vector<float> resampled(static_cast<std::size_t>(expected + 64));
        std::size_t produced = 0;
        const soxr_error_t error =
            soxr_oneshot(voice.rate, 16000, 1, voice.samples.data(), voice.samples.size(), nullptr,
                         resampled.data(), resampled.size(), &produced, nullptr, &spec, nullptr);
        // Drops the unused zeros at the end, so the buffer holds just what soxr wrote.
        resampled.resize(produced);
        // The length may be off by two samples for rounding. The peak gets a quarter either way,
        // since filtering and new sample positions both move it.
        Check(error == nullptr && std::fabs(static_cast<double>(produced) - expected) <= 2 &&
                  std::fabs(Peak(resampled) - voicePeak) < 0.25f * voicePeak,
              "soxr",
              std::string(quality.name) + ": " + std::to_string(produced) + " samples at 16 kHz (expected " +
                  std::to_string(expected) + ")");
    }
}

void Fft() {
    // A 1 kHz tone sampled at 16 kHz over 512 points lands in bin 32.
    const int n = 512;
    // The 0 asks for the forward transform, and the null memory arguments make kiss_fft allocate
    // the state itself, which is why it's freed below.
    kiss_fftr_cfg config = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    std::vector<kiss_fft_scalar> in(n);
    // A real input of n points has only n / 2 + 1 distinct bins, here 257, from 0 Hz up to half
    // the sample rate.
    std::vector<kiss_fft_cpx> out(n / 2 + 1);
    for (int i = 0; i < n; ++i)
        in[static_cast<std::size_t>(i)] = std::sin(2.0f * 3.14159265f * 1000.0f * i / 16000.0f);
    kiss_fftr(config, in.data(), out.data());
    kiss_fftr_free(config);
    int peak = 0;
    for (int k = 1; k <= n / 2; ++k) {
        if (std::hypot(out[k].r, out[k].i) > std::hypot(out[peak].r, out[peak].i)) peak = k;
    }
    // The tone makes exactly 32 cycles in 512 points, so its energy doesn't leak into neighbouring
    // bins. The transform is unscaled, so a sine of amplitude 1 has magnitude n / 2 = 256 there.
    Check(peak == 32 && std::fabs(std::hypot(out[32].r, out[32].i) - n / 2.0f) < 1.0f, "kissfft",
          "1 kHz at 16 kHz peaks in bin " + std::to_string(peak));
}

void Physics() {
    // A ball of radius 0.5 dropped from 3 m comes to rest on the ground, its centre at 0.5.
    b2World world(b2Vec2(0.0f, -9.8f));
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(-10, 0), b2Vec2(10, 0));
    ground->CreateFixture(&edge, 0.0f);
    b2BodyDef ballDef;
    ballDef.type = b2_dynamicBody;
    ballDef.position.Set(0.0f, 3.0f);
    b2Body* ball = world.CreateBody(&ballDef);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    ball->CreateFixture(&circle, 1.0f);
    // 240 steps are four seconds. The fall of 2.5 m takes about 0.7 s, and the rest is for the
    // ball to settle.
    for (int i = 0; i < 240; ++i)
        world.Step(1.0f / 60.0f, 8, 3);
    const float y2d = ball->GetPosition().y;
    Check(std::fabs(y2d - 0.5f) < 0.05f, "box2d", "the ball rests at " + std::to_string(y2d));

    // Each shape dropped from 3 m onto a static box comes to rest on its top face (y = 0): a
    // sphere against the box, a box against the box, a capsule lying on its side.
    btSphereShape sphere(0.5f);
    // Bullet takes half extents, so this is a cube of side 1. With the capsule on its side at
    // radius 0.5, all three shapes rest with their centre at 0.5, and one check serves them all.
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    btCapsuleShapeX capsule(0.5f, 1.0f);
    const struct {
        btCollisionShape* shape;
        const char* name;
    } shapes[] = {{&sphere, "sphere"}, {&box, "box"}, {&capsule, "capsule"}};
    for (const auto& drop : shapes) {
        // The world keeps pointers to these four objects, so they're declared before it and
        // destroyed after it. Building everything anew for each shape keeps one drop from
        // affecting the next.
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld dynamics(&dispatcher, &broadphase, &solver, &configuration);
        dynamics.setGravity(btVector3(0, -9.8f, 0));
        // Half a height of 1 with the centre at y = -1 puts the top face at y = 0. Mass 0 below
        // makes the body static.
        btBoxShape groundShape(btVector3(10, 1, 10));
        btDefaultMotionState groundMotion(btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)));
        btRigidBody ground3d(btRigidBody::btRigidBodyConstructionInfo(0, &groundMotion, &groundShape));
        dynamics.addRigidBody(&ground3d);
        btVector3 inertia;
        drop.shape->calculateLocalInertia(1, inertia);
        btDefaultMotionState motion(btTransform(btQuaternion::getIdentity(), btVector3(0, 3, 0)));
        btRigidBody body(btRigidBody::btRigidBodyConstructionInfo(1, &motion, drop.shape, inertia));
        dynamics.addRigidBody(&body);
        // The time passed equals Bullet's default fixed step, so each call advances the simulation
        // by one step.
        for (int i = 0; i < 240; ++i)
            dynamics.stepSimulation(1.0f / 60.0f, 1);
        const float y3d = body.getWorldTransform().getOrigin().y();
        Check(std::fabs(y3d - 0.5f) < 0.05f, "bullet",
              std::string("the ") + drop.name + " rests at " + std::to_string(y3d));
        // The bodies are declared after the world and so are destroyed before it. They must leave
        // it first, or its destructor would reach bodies that no longer exist.
        dynamics.removeRigidBody(&body);
        dynamics.removeRigidBody(&ground3d);
    }
}

void Images() {
    // The size libpng reads must be the one in the file's header chunk.
    const std::vector<unsigned char> bytes = ReadFile("/smoke/palette.png");
    // Reads a big-endian 32-bit number, so the bytes 0, 0, 1, 0 give 256. Past the end of the data
    // it gives 0. In a PNG the width is at byte 16 and the height at 20, after the 8-byte
    // signature and the chunk's length and type.
    auto be32 = [&](std::size_t at) {
        return bytes.size() < at + 4 ? 0u
                                     : (unsigned{bytes[at]} << 24 | unsigned{bytes[at + 1]} << 16 |
                                        unsigned{bytes[at + 2]} << 8 | bytes[at + 3]);
    };
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    bool decoded = png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0;
    std::vector<unsigned char> pixels;
    if (decoded) {
        // Must be set between the two read calls: the first fills in the file's own format, and
        // both PNG_IMAGE_SIZE and the second call go by this one. Palette entries are thus
        // expanded to four bytes a pixel.
        image.format = PNG_FORMAT_RGBA;
        pixels.resize(PNG_IMAGE_SIZE(image));
        decoded = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    }
    const bool varied =
        decoded && std::any_of(pixels.begin(), pixels.end(), [&](unsigned char p) { return p != pixels[0]; });
    Check(decoded && image.width == be32(16) && image.height == be32(20) && varied, "libpng",
          std::to_string(image.width) + "x" + std::to_string(image.height) + " pixels decoded");

    // A gradient through JPEG and back stays within a few levels.
    const int w = 64, h = 32;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w * h * 3));
    // i / 3 % w is the column, so each row runs from 0 to 252 in grey. For i = 200 the pixel is
    // 66, its column 2 and its value 8.
    for (int i = 0; i < w * h * 3; ++i)
        rgb[static_cast<std::size_t>(i)] = static_cast<unsigned char>((i / 3 % w) * 4);
    tjhandle compressor = tjInitCompress();
    // A null buffer of size 0 lets tjCompress2 allocate the output, which has to be released with
    // tjFree.
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    bool ok =
        tjCompress2(compressor, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &jpegSize, TJSAMP_444, 95, 0) == 0;
    tjDestroy(compressor);
    std::vector<unsigned char> back(rgb.size());
    tjhandle decompressor = tjInitDecompress();
    ok = ok && tjDecompress2(decompressor, jpeg, jpegSize, back.data(), w, 0, h, TJPF_RGB, 0) == 0;
    tjDestroy(decompressor);
    tjFree(jpeg);
    int worst = 0;
    for (std::size_t i = 0; i < rgb.size(); ++i)
        worst = std::max(worst, std::abs(int{rgb[i]} - int{back[i]}));
    Check(ok && worst <= 8, "turbojpeg",
          std::to_string(jpegSize) + " bytes, worst error " + std::to_string(worst));
}

void Font() {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The chain stops at the first error and leaves the handles not yet made null, which the
    // cleanup at the end tests for.
    bool ok = FT_Init_FreeType(&library) == 0 && FT_New_Face(library, "/smoke/font.ttf", 0, &face) == 0 &&
              FT_Set_Pixel_Sizes(face, 0, 48) == 0 && FT_Load_Char(face, 'A', FT_LOAD_RENDER) == 0;
    int inked = 0;
    unsigned width = 0, rows = 0;
    if (ok) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        width = bitmap.width;
        rows = bitmap.rows;
        for (unsigned y = 0; y < rows; ++y) {
            // Rows are pitch bytes apart, which can be more than the width, so the index can't use
            // width. A pixel counts as inked when it's more than about half covered.
            for (unsigned x = 0; x < width; ++x)
                inked += bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x] > 128;
        }
    }
    // A 48 px capital stands between a third and all of the size, and ink covers part of its box.
    Check(ok && rows >= 16 && rows <= 48 && inked > 0 && inked < static_cast<int>(width * rows), "freetype",
          "'A' at 48 px is " + std::to_string(width) + "x" + std::to_string(rows) + ", " +
              std::to_string(inked) + " pixels inked");
    // The face goes before the library, because FT_Done_FreeType also destroys the faces that are
    // still open.
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
}

void HeadersAndModels() {
    bool caught = false;
    try {
        (void)nlohmann::json::parse("{ not json");
    } catch (const nlohmann::json::parse_error&) {
        caught = true;
    }
    // The cross product of the x and y axes is exactly the z axis, already of length 1, so the
    // check can compare n.z with 1 without a tolerance.
    const glm::vec3 n = glm::normalize(glm::cross(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)));
    CLI::App app("smoke");
    int count = 0;
    app.add_option("--count", count);
    const char* argv[] = {"smoke", "--count", "3"};
    app.parse(3, argv);
    Check(caught && n.z == 1.0f && count == 3, "headers", "JSON errors are caught, glm and CLI11 work");

    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error, warning;
    const std::string gltf =
        R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"name":"bear"}]})";
    const bool loaded = loader.LoadASCIIFromString(&model, &error, &warning, gltf.c_str(),
                                                   static_cast<unsigned>(gltf.size()), "");
    // The node count is tested before the name, so an empty model fails the check instead of being
    // indexed. When loading fails, the loader's own error text is printed.
    Check(loaded && model.nodes.size() == 1 && model.nodes[0].name == "bear", "tinygltf",
          loaded ? "one node named " + model.nodes[0].name : error);
}

}  // namespace

int main() {
    Audio();
    Fft();
    Physics();
    Images();
    Font();
    HeadersAndModels();
    if (failures != 0) {
        std::printf("%d failed\n", failures);
        return 1;
    }
    std::printf("OK\n");
    return 0;
}
