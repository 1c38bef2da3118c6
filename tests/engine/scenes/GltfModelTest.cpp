/*
 * Checks that glTF models load as object templates, both as .gltf with separate files and as one
 * packed .glb. ModelFile builds the model in memory, its bytes and its JSON; the fixture writes
 * the binary file and a texture to a temporary content folder, and each test writes the model text
 * it needs. The store then loads it by path without the extension. ExpectBoard holds the
 * conversion rules: x is mirrored, triangles are wound the other way and v is flipped. The last
 * test breaks one thing at a time and expects a null result with a warning.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/assets/ResourceStore.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scenes/ObjectTemplate.h"
#include "engine/scenes/SceneManager.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using engine::LogLevel;

namespace {

// A small model written by the test: a "Board" node (moved and turned) with a mesh of two
// primitives, a red textured quad and an untextured triangle without material, and a "Post"
// child without mesh. Its binary data: 7 positions, 7 normals, 7 texture coordinates, then
// the indices of both primitives as unsigned shorts.
struct ModelFile {
    // Laid out as 84 bytes of positions, 84 of normals, 56 of texture coordinates and 20 of
    // indices, 244 in all. The offsets in the JSON depend on this order.
    std::vector<unsigned char> bin;
    engine::Json json;

    ModelFile() {
        // The first four points are the quad at z = 0, the last three the triangle at z = 1.
        const float positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1};
        const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        const float uv[] = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1};
        // Six indices for the quad, three for the triangle. With the extra one they take 20 bytes,
        // a multiple of 4.
        const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 0};  // the last one pads to 4 bytes
        Append(positions, sizeof positions);
        Append(normals, sizeof normals);
        Append(uv, sizeof uv);
        Append(indices, sizeof indices);
        // Both primitives read the same position, normal and coordinate accessors and differ in
        // their indices and material. Some sizes in this text do not fit the final layout and are
        // set just after parsing, so the JSON is ready for use only when the constructor ends.
        json = engine::Json::parse(R"({
          "asset": { "version": "2.0" },
          "scene": 0,
          "scenes": [ { "nodes": [0] } ],
          "nodes": [
            { "name": "Board", "mesh": 0, "translation": [1, 2, 3], "rotation": [0, 0.7071068, 0, 0.7071068],
              "children": [1] },
            { "name": "Post", "scale": [1, 3, 1] } ],
          "meshes": [ { "primitives": [
            { "attributes": { "POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2 }, "indices": 3, "material": 0 },
            { "attributes": { "POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2 }, "indices": 4 } ] } ],
          "materials": [ { "name": "Red", "pbrMetallicRoughness": { "baseColorFactor": [1, 0, 0, 1],
                           "baseColorTexture": { "index": 0 }, "metallicFactor": 0, "roughnessFactor": 0.25 } } ],
          "textures": [ { "source": 0, "sampler": 0 } ],
          "samplers": [ { "wrapS": 33071, "wrapT": 33071 } ],
          "images": [ { "uri": "checker.png" } ],
          "buffers": [ { "byteLength": 188, "uri": "board.bin" } ],
          "bufferViews": [ { "buffer": 0, "byteOffset": 0, "byteLength": 168 },
                           { "buffer": 0, "byteOffset": 168, "byteLength": 20 } ],
          "accessors": [
            { "bufferView": 0, "byteOffset": 0, "componentType": 5126, "count": 7, "type": "VEC3",
              "min": [0, 0, 0], "max": [1, 1, 1] },
            { "bufferView": 0, "byteOffset": 84, "componentType": 5126, "count": 7, "type": "VEC3" },
            { "bufferView": 0, "byteOffset": 168, "componentType": 5126, "count": 7, "type": "VEC2" },
            { "bufferView": 1, "byteOffset": 0, "componentType": 5123, "count": 6, "type": "SCALAR" },
            { "bufferView": 1, "byteOffset": 12, "componentType": 5123, "count": 3, "type": "SCALAR" } ]
        })");
        // The coordinates follow the normals in the one view; the view spans all three.
        json["bufferViews"][0]["byteLength"] = 224;
        // The indices start after 84 + 84 + 56 = 224 bytes.
        json["bufferViews"][1]["byteOffset"] = 224;
        // Taken from the bytes themselves, so it needs all four Append calls to have run.
        json["buffers"][0]["byteLength"] = bin.size();
    }
    // Copies the values as they lie in memory. glTF data is little-endian, so the machine running
    // the test must be too.
    void Append(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        bin.insert(bin.end(), bytes, bytes + size);
    }
    // A .glb: the JSON chunk (buffer without a uri) and the binary chunk.
    std::string Glb() const {
        // Works on a copy, as the member must keep its uri for the .gltf form. Without a uri, the
        // first buffer means the binary chunk.
        engine::Json inner = json;
        inner["buffers"][0].erase("uri");
        std::string text = inner.dump();
        // Chunks must end on a 4-byte boundary. Spaces are used here because they leave the JSON
        // valid; the binary chunk is filled with zeros.
        while (text.size() % 4 != 0)
            text += ' ';
        std::vector<unsigned char> data = bin;
        while (data.size() % 4 != 0)
            data.push_back(0);
        std::string out;
        auto word = [&out](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
        word(0x46546C67);  // "glTF"
        word(2);
        // The length of the whole file: a 12-byte header, then for each chunk 8 bytes of length
        // and type and its padded data. Both texts must be padded before this is worked out.
        word(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + data.size()));
        word(static_cast<std::uint32_t>(text.size()));
        word(0x4E4F534A);  // "JSON"
        out += text;
        word(static_cast<std::uint32_t>(data.size()));
        word(0x004E4942);  // "BIN"
        out.append(reinterpret_cast<const char*>(data.data()), data.size());
        return out;
    }
};

class GltfModelTest : public testsupport::EngineTest {
protected:
    // Members are built in the order they are declared: content first, as the store needs its
    // root, then store, then model, whose bytes are written in the body.
    GltfModelTest() : store(engine.AddModule<engine::ResourcesModule>(content.Root()).Store()) {
        engine::Texture2D checker(2, 2);
        // ExpectBoard reads this pixel back at the same coordinates, after it has gone through PNG
        // and the model's material.
        checker.SetPixel32(0, 0, engine::Color32(255, 255, 255, 255));  // bottom left
        const std::vector<std::uint8_t> png = checker.EncodeToPNG();
        // Built from a pair of iterators, which keeps zero bytes; the same holds for the binary
        // file.
        content.Write("Models/checker.png", std::string(png.begin(), png.end()));
        content.Write("Models/board.bin", std::string(model.bin.begin(), model.bin.end()));
    }

    // The template's root copied into the scene, with its checks.
    static void ExpectBoard(engine::SceneObject& root) {
        // An ASSERT in this helper returns from the helper alone, so the calling loop still goes
        // on to the next format.
        engine::Transform* board = root.GetTransform().Find("Board");
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->LocalPosition(), engine::Vector3(-1, 2, 3));  // x mirrored
        // Mirroring x reverses a turn about y, so the file's 0.7071068 becomes negative.
        EXPECT_NEAR(board->LocalRotation().y, -0.7071068f, 1e-5f);
        ASSERT_NE(board->Find("Post"), nullptr);
        EXPECT_EQ(board->Find("Post")->LocalScale(), engine::Vector3(1, 3, 1));

        auto* filter = board->GetSceneObject().GetComponent<engine::MeshFilter>();
        auto* renderer = board->GetSceneObject().GetComponent<engine::MeshRenderer>();
        ASSERT_NE(filter, nullptr);
        ASSERT_NE(renderer, nullptr);
        const engine::Mesh* mesh = filter->SharedMesh();
        ASSERT_NE(mesh, nullptr);
        // Each primitive brings its own copy of the 7 shared vertices, 2 x 7 = 14, and becomes one
        // submesh.
        EXPECT_EQ(mesh->VertexCount(), 14);
        ASSERT_EQ(mesh->SubMeshCount(), 2);
        EXPECT_EQ(mesh->Vertices()[1], engine::Vector3(-1, 0, 0));
        EXPECT_EQ(mesh->UV()[0], engine::Vector2(0, 0));  // v flipped
        // Wound the other way for the engine's clockwise front faces.
        EXPECT_EQ(mesh->GetTriangles(0), (std::vector<int>{0, 2, 1, 0, 3, 2}));
        // The second primitive's vertices start at 7, so its indices 4, 5, 6 become 11, 12, 13.
        // Swapping the last two turns the winding round.
        EXPECT_EQ(mesh->GetTriangles(1), (std::vector<int>{11, 13, 12}));

        const std::vector<engine::Material*> materials = renderer->SharedMaterials();
        ASSERT_EQ(materials.size(), 2u);
        ASSERT_NE(materials[0], nullptr);
        EXPECT_EQ(materials[0]->Color(), engine::Color(1, 0, 0, 1));
        // The material stores smoothness, the opposite of roughness: 1 - 0.25 = 0.75.
        EXPECT_FLOAT_EQ(materials[0]->GetFloat("_Glossiness"), 0.75f);
        ASSERT_NE(materials[0]->MainTexture(), nullptr);
        EXPECT_EQ(materials[0]->MainTexture()->GetPixel32(0, 0), engine::Color32(255, 255, 255, 255));
        EXPECT_EQ(materials[0]->MainTexture()->WrapMode(), engine::TextureWrapMode::Clamp);
        // A primitive without a material still gets one, plain white, and so the list stays in
        // step with the submeshes.
        ASSERT_NE(materials[1], nullptr);
        EXPECT_EQ(materials[1]->Color(), engine::Color::White);
    }

    testsupport::TempContent content;
    engine::ResourceStore& store;
    ModelFile model;
};

TEST_F(GltfModelTest, BothFormatsBecomeATemplateOfObjectsMeshesAndMaterials) {
    // This form finds board.bin and checker.png beside it. The packed one carries its geometry but
    // still takes the texture from the folder.
    content.Write("Models/Board.gltf", model.json.dump());
    content.Write("Models/Packed.glb", model.Glb());
    for (const char* path : {"Models/Board", "Models/Packed"}) {
        SCOPED_TRACE(path);
        const auto* original = store.Load<engine::ObjectTemplate>(path);
        ASSERT_NE(original, nullptr);
        engine::SceneObject* copy = engine::Instantiate(*original);
        ASSERT_NE(copy, nullptr);
        // The 7 characters dropped are "Models/".
        EXPECT_EQ(copy->Name(), std::string(path).substr(7));  // named after the file
        ExpectBoard(*copy);
    }
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
}

// The override's path starts below the template's root. Its one material replaces the model's list
// of two, so the renderer ends with a single entry.
TEST_F(GltfModelTest, AScenePlacesAModelLikeAnyTemplate) {
    content.Write("Models/Board.gltf", model.json.dump());
    content.Write("Materials/Blue.asset.json", R"({ "type": "Material", "color": [0, 0, 1, 1] })");
    content.Write("Scenes/Yard.scene.json", R"({ "objects": [
        { "template": "Models/Board", "name": "Sign", "transform": { "position": [0, 0, 5] },
          "overrides": [ { "path": "Board", "type": "MeshRenderer", "materials": ["Materials/Blue"] } ] } ] })");
    // The fixture adds just the resources, so the scene manager is added here. LoadScene asks for
    // the load, and the Step after it carries it out.
    engine.AddModule<engine::SceneManager>().LoadScene("Yard");
    Step();
    engine::SceneObject* sign = engine::SceneObject::Find("Sign");
    ASSERT_NE(sign, nullptr) << (log.Entries().empty() ? "" : log.Entries().back().message);
    EXPECT_EQ(sign->GetTransform().LocalPosition(), engine::Vector3(0, 0, 5));
    const auto* renderer =
        sign->GetTransform().Find("Board")->GetSceneObject().GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    const std::vector<engine::Material*> materials = renderer->SharedMaterials();
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0]->Color(), engine::Color(0, 0, 1, 1));
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
}

TEST_F(GltfModelTest, ABrokenModelIsRefusedWithAClearWarning) {
    // A real file with good data, outside the Models folder. The case that points at it must
    // therefore fail for its path and not because nothing is there.
    content.Write("secret.bin", std::string(model.bin.begin(), model.bin.end()));
    const std::string glb = model.Glb();
    // Each change is made to a new copy of the good model, so a case has exactly one mistake in
    // it.
    auto with = [this](const std::function<void(engine::Json&)>& change) {
        engine::Json json = model.json;
        change(json);
        return json.dump();
    };
    struct Case {
        std::string extension;
        std::string text;
        std::string message;
    };
    // With a count of 70 the positions would need 70 x 12 = 840 bytes of a 244-byte buffer. The
    // loop case makes Board, node 0, a child of its own child Post.
    const Case cases[] = {
        {".gltf", "{ \"asset\": ", "it is not a glTF 2.0 model"},
        {".glb", glb.substr(0, glb.size() / 2), "it is not a glTF 2.0 model"},
        {".gltf", with([](engine::Json& j) { j["accessors"][0]["count"] = 70; }),
         "its data lies outside its buffer"},
        // The index view moved onto the positions: their bytes read as indices far past 7.
        {".gltf", with([](engine::Json& j) { j["bufferViews"][1]["byteOffset"] = 0; }),
         "an index points past"},
        {".gltf", with([](engine::Json& j) { j["buffers"][0]["uri"] = "../secret.bin"; }),
         "outside the model's folder"},
        {".gltf", with([](engine::Json& j) { j["nodes"][1]["children"] = {0}; }), "the node tree loops"},
        {".gltf",
         with([](engine::Json& j) { j["meshes"][0]["primitives"][0]["attributes"].erase("POSITION"); }),
         "no POSITION"},
    };
    int n = 0;
    for (const auto& [extension, text, message] : cases) {
        // A new path for each case, so an answer the store kept for one cannot serve the next, and
        // the warning naming the path can be expected exactly once.
        const std::string path = "Models/Broken" + std::to_string(n++);
        content.Write(path + extension, text);
        // The log is not cleared between cases and the first two share a message, so the count is
        // compared with the one before the load.
        const int before = log.Count(LogLevel::Warning, message);
        EXPECT_EQ(store.Load<engine::ObjectTemplate>(path), nullptr) << message;
        EXPECT_EQ(log.Count(LogLevel::Warning, "The model at '" + path + "' could not be read: "), 1)
            << message;
        EXPECT_EQ(log.Count(LogLevel::Warning, message), before + 1) << message;
    }
    EXPECT_EQ(store.Load<engine::ObjectTemplate>("Models/Missing"), nullptr);
}

}  // namespace
