/*
 * Turns a glTF model file into an object template in two stages joined by a plain data struct.
 * DecodeModelFile parses the file with tinygltf, then copies its meshes, materials, textures and
 * nodes into a DecodedModel, checking indices and byte ranges and mirroring x on the way.
 * MakeModelTemplate takes that struct and makes the engine's textures, materials and meshes,
 * embedded in the template under "#" keys that the node JSON refers to. The stages agree by
 * position: entry i of each decoded list matches entry i of the glTF list, so no entry may be
 * dropped or reordered. A static registration at the end hands both stages to the resource store
 * as the "model" kind.
 */
#include "engine/scenes/GltfModel.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/assets/FileBytes.h"
#include "engine/assets/ResourceStore.h"
#include "engine/log/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

// Everything a model file holds that the template needs, decoded and checked: plain data, so
// it can be made on a worker thread.
struct DecodedModel {
    // One glTF node with its placement already mirrored in x. The mesh and the children are
    // indices into the model's lists; ReadNodes has checked them, so later code uses them without
    // a range test.
    struct Node {
        std::string name;
        Vector3 position;
        Quaternion rotation = Quaternion::Identity;
        Vector3 scale{1, 1, 1};
        int mesh = -1;
        std::vector<int> children;
    };
    // One glTF mesh with its primitives merged: they share a single vertex list and each primitive
    // that is read becomes one sub-mesh. Normals and uv run parallel to the vertices, except that
    // normals may be empty as a whole.
    struct MeshData {
        std::vector<Vector3> vertices;
        std::vector<Vector3> normals;  // empty: computed
        std::vector<Vector2> uv;
        // Triangle corners index the merged vertex list, not the vertices of the primitive they
        // came from.
        std::vector<std::vector<int>> subMeshes;
        std::vector<int> materials;  // per sub-mesh; -1: the default material
    };
    struct MaterialData {
        std::string name;
        Color color = Color::White;
        // Index into the textures list, or -1 for none. A valid index can still lead to a texture
        // without pixels, which ends up as a null texture on the material.
        int texture = -1;
        int normalTexture = -1;
        float metallic = 1;
        float roughness = 1;
        Color emission = Color(0, 0, 0, 1);
        bool blend = false;
        bool mask = false;
        float cutoff = 0.5f;
        bool doubleSided = false;
    };
    // Pixels stay empty when the image could not be used. The entry is kept even so, because
    // materials refer to textures by position.
    struct TextureData {
        int width = 0;
        int height = 0;
        std::vector<Color32> pixels;
        TextureWrapMode wrap = TextureWrapMode::Repeat;
        FilterMode filter = FilterMode::Bilinear;
    };
    std::string file;
    std::string rootName;
    // Indices of the nodes placed directly under the template's root. A node that none of these
    // leads to is decoded but does not appear in the template.
    std::vector<int> roots;
    std::vector<Node> nodes;
    std::vector<MeshData> meshes;
    std::vector<MaterialData> materials;
    std::vector<TextureData> textures;
    // Problems that do not stop the load. They are gathered here while decoding and logged by
    // MakeModelTemplate.
    std::vector<std::string> warnings;
};

namespace {

// Applies to the model file and, separately, to each outside file it names, so a model with
// several buffers may take more than this in total.
constexpr std::uintmax_t kMaxModelBytes = 512u * 1024u * 1024u;
// Bounds each accessor, index lists included, and also the summed vertices of one mesh. It keeps
// every merged index well within an int, which the triangle lists use.
constexpr std::size_t kMaxVertices = 16u * 1024u * 1024u;
constexpr int kMaxNodeDepth = 60;  // the scene builder refuses trees deeper than 64

// Buffers and images named by a .gltf are read only from the model's own folder and below.
struct Folder {
    std::filesystem::path root;
};

// Tells whether a path lies below the folder by comparing whole path components after links and
// ".." are resolved. With the root /models/tree, /models/tree/a.bin is inside, while
// /models/tree2/a.bin is not, although a plain text prefix test would accept it. A path that
// cannot be resolved counts as outside.
bool Inside(const std::filesystem::path& file, const Folder& folder) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
    const auto mismatch =
        std::mismatch(folder.root.begin(), folder.root.end(), canonical.begin(), canonical.end());
    return mismatch.first == folder.root.end();
}

// Whether the file is there at all; ReadWholeFile says when it lies outside the folder.
bool FileExists(const std::string& path, void*) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Paths are used exactly as written, with no expansion of "~" or variables, so the text that
// Inside judges is the text that gets opened.
std::string ExpandFilePath(const std::string& path, void*) {
    return path;
}

// The user pointer is the Folder that DecodeModelFile passes to SetFsCallbacks. Messages are
// appended and end in a newline, since the loader gathers several in one string; DecodeModelFile
// trims the last newline.
bool ReadWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    if (!Inside(path, *static_cast<Folder*>(user))) {
        if (err != nullptr) *err += "'" + path + "' lies outside the model's folder, so it is not read\n";
        return false;
    }
    std::string why;
    if (!ReadFileBytes(std::filesystem::path(path), kMaxModelBytes, *out, why)) {
        if (err != nullptr) *err += "'" + path + "': " + why + "\n";
        return false;
    }
    return true;
}

// Fills the writing slot of the loader's callback set. It always refuses, so reading a model
// cannot create or change a file.
bool WriteWholeFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err != nullptr) *err += "models are never written\n";
    return false;
}

// Images are decoded as every texture is: PNG or JPEG, bottom row first, RGBA.
bool LoadImage(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
               const unsigned char* bytes, int size, void*) {
    int width = 0;
    int height = 0;
    std::vector<Color32> pixels;
    std::string why;
    if (!Texture2D::Decode(std::vector<std::uint8_t>(bytes, bytes + size), width, height, pixels, why)) {
        if (err != nullptr) *err += "image " + std::to_string(index) + ": " + why + "\n";
        return false;
    }
    // ReadTextures accepts an image only with 4 components of 8 bits and a matching byte count, so
    // these fields must describe the decoded pixels and not the format stored in the file.
    image->width = width;
    image->height = height;
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image.resize(pixels.size() * sizeof(Color32));
    std::memcpy(image->image.data(), pixels.data(), image->image.size());
    return true;
}

// Reads an accessor's elements as floats (normalised integers scaled to 0..1 or -1..1) or, for
// indices, as whole numbers, after checking that every byte it names lies in its buffer.
class AccessorReader {
public:
    AccessorReader(const tinygltf::Model& model, std::string& error) : model_(model), error_(error) {}

    // Fills the output with count times components floats, packed without the buffer's stride.
    // With 3 components, element 2 lands at positions 6, 7 and 8. An accessor with no elements
    // succeeds and leaves the output empty.
    bool Floats(int index, int components, std::vector<float>& out, const std::string& what) {
        const tinygltf::Accessor* accessor = Check(index, components, what);
        if (accessor == nullptr) return false;
        out.resize(accessor->count * static_cast<std::size_t>(components));
        for (std::size_t i = 0; i < accessor->count; ++i) {
            const unsigned char* element = data_ + i * stride_;
            for (int c = 0; c < components; ++c) {
                out[i * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] =
                    Component(element, c, accessor->componentType, accessor->normalized);
            }
        }
        return true;
    }

    // Widens the three index types to 32 bits. It does not compare the values with a vertex count,
    // which this class does not know; ReadMesh does that.
    bool Indices(int index, std::vector<std::uint32_t>& out, const std::string& what) {
        const tinygltf::Accessor* accessor = Check(index, 1, what);
        if (accessor == nullptr) return false;
        const int type = accessor->componentType;
        if (type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
            return Fail(what + ": indices are unsigned bytes, shorts or ints");
        }
        out.resize(accessor->count);
        for (std::size_t i = 0; i < accessor->count; ++i) {
            const unsigned char* element = data_ + i * stride_;
            if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
                out[i] = element[0];
            } else if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                std::uint16_t v = 0;
                // Copied byte by byte because offsets and strides come from the file and need not
                // be aligned for the type.
                std::memcpy(&v, element, sizeof v);
                out[i] = v;
            } else {
                std::memcpy(&out[i], element, sizeof(std::uint32_t));
            }
        }
        return true;
    }

private:
    // Replaces the error text and returns false, so a caller can fail in one statement.
    bool Fail(const std::string& message) {
        error_ = message;
        return false;
    }

    // Zero marks a type this reader does not know, and Check turns it into an error. A type added
    // here needs a case in Component too, as its default branch reads four bytes.
    static std::size_t ComponentSize(int type) {
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_BYTE:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return 1;
            case TINYGLTF_COMPONENT_TYPE_SHORT:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                return 2;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            case TINYGLTF_COMPONENT_TYPE_FLOAT:
                return 4;
            default:
                return 0;
        }
    }

    // Converts one component to float. Normalised unsigned bytes map 255 to 1; signed ones divide
    // by 127, so -128 would give about -1.008 and is clamped to -1.
    static float Component(const unsigned char* element, int c, int type, bool normalized) {
        const unsigned char* at = element + static_cast<std::size_t>(c) * ComponentSize(type);
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float v = 0;
                std::memcpy(&v, at, sizeof v);
                // A NaN or infinity in the file becomes 0, so it cannot spread through positions
                // or normals into later calculations.
                return std::isfinite(v) ? v : 0.0f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return normalized ? static_cast<float>(*at) / 255.0f : static_cast<float>(*at);
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const auto v = static_cast<float>(static_cast<std::int8_t>(*at));
                return normalized ? std::max(v / 127.0f, -1.0f) : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t v = 0;
                std::memcpy(&v, at, sizeof v);
                return normalized ? static_cast<float>(v) / 65535.0f : static_cast<float>(v);
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                std::int16_t v = 0;
                std::memcpy(&v, at, sizeof v);
                return normalized ? std::max(static_cast<float>(v) / 32767.0f, -1.0f) : static_cast<float>(v);
            }
            // Reached for unsigned ints alone, since Check has refused unknown types. They are
            // converted without scaling, whatever the normalised flag says.
            default: {
                std::uint32_t v = 0;
                std::memcpy(&v, at, sizeof v);
                return static_cast<float>(v);
            }
        }
    }

    // Follows the accessor to its buffer view and buffer, testing each index first, and points
    // data_ and stride_ at the first element. Both hold only until the next call, so a caller must
    // finish reading one accessor before it checks another. Returns null with the error set when
    // anything does not fit.
    const tinygltf::Accessor* Check(int index, int components, const std::string& what) {
        if (index < 0 || static_cast<std::size_t>(index) >= model_.accessors.size()) {
            Fail(what + ": there is no accessor " + std::to_string(index));
            return nullptr;
        }
        const tinygltf::Accessor& accessor = model_.accessors[static_cast<std::size_t>(index)];
        if (accessor.sparse.isSparse) {
            Fail(what + ": sparse accessors are not read");
            return nullptr;
        }
        const std::size_t size = ComponentSize(accessor.componentType);
        // The library returns a negative count for an accessor type it does not know, which never
        // equals the count asked for and so fails below.
        const int count = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
        if (size == 0 || count != components) {
            Fail(what + ": expected " + std::to_string(components) + " components of a known type");
            return nullptr;
        }
        if (accessor.bufferView < 0 ||
            static_cast<std::size_t>(accessor.bufferView) >= model_.bufferViews.size()) {
            Fail(what + ": its accessor has no buffer view");
            return nullptr;
        }
        const tinygltf::BufferView& view = model_.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model_.buffers.size()) {
            Fail(what + ": its buffer view names no buffer");
            return nullptr;
        }
        const std::vector<unsigned char>& buffer = model_.buffers[static_cast<std::size_t>(view.buffer)].data;
        const std::size_t elementSize = size * static_cast<std::size_t>(components);
        // A stride of zero means the elements are tightly packed, so the step is the element's own
        // size, for example 12 bytes for three floats.
        stride_ = view.byteStride != 0 ? view.byteStride : elementSize;
        const std::size_t start = view.byteOffset + accessor.byteOffset;
        // The last element needs its own size and not a full stride, as interleaved data may end
        // right after it. Three elements of 12 bytes at a stride of 32 span 2 * 32 + 12 = 76
        // bytes.
        const std::size_t span = accessor.count == 0 ? 0 : (accessor.count - 1) * stride_ + elementSize;
        // The order matters: each subtraction follows the test that keeps it from wrapping below
        // zero. Take a buffer of 100 bytes, a view at offset 40 with length 60 and an accessor at
        // offset 12: 48 bytes remain, so four packed elements of 12 bytes fit and a fifth is
        // refused.
        if (stride_ < elementSize || accessor.count > kMaxVertices || view.byteOffset > buffer.size() ||
            view.byteLength > buffer.size() - view.byteOffset || accessor.byteOffset > view.byteLength ||
            span > view.byteLength - accessor.byteOffset) {
            Fail(what + ": its data lies outside its buffer (the file is cut short or damaged)");
            return nullptr;
        }
        data_ = buffer.data() + start;
        return &accessor;
    }

    // Both references are borrowed: the model and the error string must outlive the reader, and
    // data_ points into the model's buffers.
    const tinygltf::Model& model_;
    std::string& error_;
    const unsigned char* data_ = nullptr;
    std::size_t stride_ = 0;
};

// Triangles of a primitive as a list of index triples, wound for the engine (clockwise).
bool Triangles(const tinygltf::Primitive& primitive, const std::vector<std::uint32_t>& indices,
               std::vector<int>& out) {
    auto add = [&out](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        // Mirroring x keeps glTF's counter-clockwise order counter-clockwise; the engine's front is
        // clockwise.
        out.insert(out.end(), {static_cast<int>(a), static_cast<int>(c), static_cast<int>(b)});
    };
    const std::size_t n = indices.size();
    switch (primitive.mode) {
        case TINYGLTF_MODE_TRIANGLES:
            // Written as i + 2 < n because n is unsigned and n - 2 would wrap for short lists. One
            // or two leftover indices at the end are ignored.
            for (std::size_t i = 0; i + 2 < n; i += 3)
                add(indices[i], indices[i + 1], indices[i + 2]);
            return true;
        case TINYGLTF_MODE_TRIANGLE_STRIP:
            // Each index after the second adds a triangle, and the winding flips every time, so
            // odd triangles swap their first two corners. The strip 0 1 2 3 passes (0, 1, 2) and
            // (2, 1, 3) to add, which stores 0 2 1 and 2 3 1.
            for (std::size_t i = 0; i + 2 < n; ++i) {
                if (i % 2 == 0)
                    add(indices[i], indices[i + 1], indices[i + 2]);
                else
                    add(indices[i + 1], indices[i], indices[i + 2]);
            }
            return true;
        case TINYGLTF_MODE_TRIANGLE_FAN:
            // Every triangle shares the first index. The fan 0 1 2 3 gives (0, 1, 2) and (0, 2,
            // 3), stored as 0 2 1 and 0 3 2.
            for (std::size_t i = 1; i + 1 < n; ++i)
                add(indices[0], indices[i], indices[i + 1]);
            return true;
        default:
            return false;
    }
}

// Merges the primitives of one glTF mesh into one MeshData and appends it. An entry is added even
// if no primitive could be used, since nodes refer to meshes by position. Damaged data fails the
// whole model, while points and lines are left out with a warning.
bool ReadMesh(const tinygltf::Model& model, std::size_t index, DecodedModel& out, std::string& error) {
    const tinygltf::Mesh& mesh = model.meshes[index];
    DecodedModel::MeshData data;
    AccessorReader reader(model, error);
    bool allNormals = true;
    for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
        const tinygltf::Primitive& primitive = mesh.primitives[p];
        const std::string what = "mesh " + std::to_string(index) + " primitive " + std::to_string(p);
        if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
            primitive.mode != TINYGLTF_MODE_TRIANGLE_FAN) {
            out.warnings.push_back(what + " draws points or lines, which are not read");
            continue;
        }
        const auto position = primitive.attributes.find("POSITION");
        if (position == primitive.attributes.end()) {
            error = what + ": it has no POSITION";
            return false;
        }
        std::vector<float> positions;
        std::vector<float> normals;
        std::vector<float> uv;
        if (!reader.Floats(position->second, 3, positions, what + " POSITION")) return false;
        const std::size_t count = positions.size() / 3;
        if (auto it = primitive.attributes.find("NORMAL"); it != primitive.attributes.end()) {
            if (!reader.Floats(it->second, 3, normals, what + " NORMAL")) return false;
        }
        if (auto it = primitive.attributes.find("TEXCOORD_0"); it != primitive.attributes.end()) {
            if (!reader.Floats(it->second, 2, uv, what + " TEXCOORD_0")) return false;
        }
        // An attribute with no elements is treated as missing; otherwise it needs one entry per
        // position, because the copy loop below reads all three lists with the same index.
        if ((!normals.empty() && normals.size() != positions.size()) ||
            (!uv.empty() && uv.size() / 2 != count)) {
            error = what + ": its attributes have different lengths";
            return false;
        }
        // Tested on the running total, since the primitives share one vertex list.
        if (data.vertices.size() + count > kMaxVertices) {
            error = "mesh " + std::to_string(index) + " has more than 16777216 vertices";
            return false;
        }
        std::vector<std::uint32_t> indices;
        if (primitive.indices >= 0) {
            if (!reader.Indices(primitive.indices, indices, what + " indices")) return false;
        } else {
            // A primitive without indices uses its vertices in order, so the list 0, 1, 2 and so
            // on lets the rest treat both cases alike.
            indices.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                indices[i] = static_cast<std::uint32_t>(i);
        }
        // Indices count from the primitive's own first vertex, so they are checked against its
        // count and then shifted past the vertices already merged. After a first primitive of 24
        // vertices, index 0 of the second becomes 24. This must run before the new vertices are
        // appended, or the shift would be too large.
        for (std::uint32_t& i : indices) {
            if (i >= count) {
                error = what + ": an index points past its " + std::to_string(count) + " vertices";
                return false;
            }
            i += static_cast<std::uint32_t>(data.vertices.size());
        }
        allNormals = allNormals && !normals.empty();
        for (std::size_t i = 0; i < count; ++i) {
            // Negating x mirrors the model into the engine's handedness. Normals, node placements
            // and the winding in Triangles follow the same mirror and have to change together with
            // it.
            data.vertices.emplace_back(-positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
            // Zero normals keep the list in step with the vertices. They are never used, because
            // one primitive without normals clears the whole list below.
            data.normals.push_back(normals.empty()
                                       ? Vector3::Zero
                                       : Vector3(-normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]));
            // glTF measures v from the top of the image, while the decoded pixels start with the
            // bottom row, so v is turned over: 0.25 becomes 0.75.
            data.uv.push_back(uv.empty() ? Vector2() : Vector2(uv[2 * i], 1.0f - uv[2 * i + 1]));
        }
        std::vector<int> triangles;
        // The result can be ignored, as the mode was checked at the top of the loop.
        Triangles(primitive, indices, triangles);
        data.subMeshes.push_back(std::move(triangles));
        const bool known =
            primitive.material >= 0 && static_cast<std::size_t>(primitive.material) < model.materials.size();
        // Pushed together with the sub-mesh above, so both lists keep the same length and order. A
        // material index out of range becomes -1, the default material.
        data.materials.push_back(known ? primitive.material : -1);
    }
    // Normals are kept for the whole mesh or not at all. An empty list makes MakeModelTemplate
    // compute them, also for the primitives that had their own.
    if (!allNormals) data.normals.clear();
    out.meshes.push_back(std::move(data));
    return true;
}

// Maps a missing or out of range texture reference to -1, so a bad one costs the material its
// texture and does not fail the model.
int TextureIndex(const tinygltf::Model& model, int texture) {
    return texture >= 0 && static_cast<std::size_t>(texture) < model.textures.size() ? texture : -1;
}

// Copies each material in order, so that "#material/i" and the indices held by the sub-meshes name
// the same one. Factors with an unexpected number of values leave the default in place.
void ReadMaterials(const tinygltf::Model& model, DecodedModel& out) {
    for (const tinygltf::Material& m : model.materials) {
        DecodedModel::MaterialData data;
        data.name = m.name;
        const auto& pbr = m.pbrMetallicRoughness;
        if (pbr.baseColorFactor.size() == 4) {
            data.color =
                Color(static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
                      static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3]));
        }
        data.texture = TextureIndex(model, pbr.baseColorTexture.index);
        data.normalTexture = TextureIndex(model, m.normalTexture.index);
        data.metallic = static_cast<float>(pbr.metallicFactor);
        data.roughness = static_cast<float>(pbr.roughnessFactor);
        if (m.emissiveFactor.size() == 3) {
            data.emission =
                Color(static_cast<float>(m.emissiveFactor[0]), static_cast<float>(m.emissiveFactor[1]),
                      static_cast<float>(m.emissiveFactor[2]), 1);
        }
        data.blend = m.alphaMode == "BLEND";
        data.mask = m.alphaMode == "MASK";
        data.cutoff = static_cast<float>(m.alphaCutoff);
        data.doubleSided = m.doubleSided;
        out.materials.push_back(data);
    }
}

// Makes one entry per glTF texture, joining its image with its sampler. Two textures that share an
// image each get their own copy of the pixels, as their wrap and filter may differ.
void ReadTextures(const tinygltf::Model& model, DecodedModel& out) {
    for (const tinygltf::Texture& t : model.textures) {
        DecodedModel::TextureData data;
        if (t.source >= 0 && static_cast<std::size_t>(t.source) < model.images.size()) {
            const tinygltf::Image& image = model.images[static_cast<std::size_t>(t.source)];
            // The exact byte count must match, because the copy below fills width times height
            // pixels of four bytes each.
            if (image.component == 4 && image.bits == 8 && image.width > 0 && image.height > 0 &&
                image.image.size() ==
                    static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
                data.width = image.width;
                data.height = image.height;
                data.pixels.resize(image.image.size() / 4);
                std::memcpy(data.pixels.data(), image.image.data(), image.image.size());
            }
        }
        if (t.sampler >= 0 && static_cast<std::size_t>(t.sampler) < model.samplers.size()) {
            const tinygltf::Sampler& s = model.samplers[static_cast<std::size_t>(t.sampler)];
            // One wrap mode is kept per texture and it comes from wrapS; wrapT is not consulted.
            data.wrap = s.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE     ? TextureWrapMode::Clamp
                        : s.wrapS == TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT ? TextureWrapMode::Mirror
                                                                           : TextureWrapMode::Repeat;
            // The minifying filter is tested last, so it wins: nearest magnification together with
            // linear mipmap minification gives trilinear. Other combinations without a nearest
            // magnifier stay bilinear.
            if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST) data.filter = FilterMode::Point;
            if (s.minFilter == TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR)
                data.filter = FilterMode::Trilinear;
        }
        if (data.pixels.empty())
            out.warnings.push_back("texture " + std::to_string(out.textures.size()) +
                                   " has no image it could read");
        out.textures.push_back(std::move(data));
    }
}

// glTF's placement of a node, mirrored in x.
void ReadPlacement(const tinygltf::Node& node, DecodedModel::Node& out) {
    // A matrix takes precedence over separate translation, rotation and scale, which are then not
    // looked at.
    if (node.matrix.size() == 16) {
        glm::mat4 m = glm::make_mat4(node.matrix.data());
        const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
        // Mirroring on both sides expresses the same transform in mirrored space, the mirror being
        // its own inverse. A translation of (2, 3, 4) becomes (-2, 3, 4), and a matrix that only
        // scales is unchanged.
        m = mirror * m * mirror;
        glm::vec3 scale, translation, skew;
        glm::vec4 perspective;
        glm::quat rotation;
        // Skew and perspective are dropped, as a node holds no place for them. If the matrix
        // cannot be split, the node keeps its identity placement.
        if (glm::decompose(m, scale, rotation, translation, skew, perspective)) {
            out.position = Vector3(translation.x, translation.y, translation.z);
            out.rotation = Quaternion(rotation.x, rotation.y, rotation.z, rotation.w);
            out.scale = Vector3(scale.x, scale.y, scale.z);
        }
        return;
    }
    if (node.translation.size() == 3) {
        out.position =
            Vector3(-static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
                    static_cast<float>(node.translation[2]));
    }
    // Mirroring x keeps a turn about x and reverses turns about y and z, hence the two negated
    // parts. A quarter turn about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707).
    if (node.rotation.size() == 4) {
        out.rotation =
            Quaternion(static_cast<float>(node.rotation[0]), -static_cast<float>(node.rotation[1]),
                       -static_cast<float>(node.rotation[2]), static_cast<float>(node.rotation[3]));
    }
    // Scale acts along the node's own axes, so the mirror leaves it alone.
    if (node.scale.size() == 3) {
        out.scale = Vector3(static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]),
                            static_cast<float>(node.scale[2]));
    }
}

// Copies the nodes, proves that they form trees of limited depth, and then picks the roots.
// NodeJson recurses over the children without a check of its own and relies on this.
bool ReadNodes(const tinygltf::Model& model, DecodedModel& out, std::string& error) {
    const std::size_t count = model.nodes.size();
    // The parent of each node, -1 for none. It serves to refuse a second parent, to measure depth
    // and to recognise roots.
    std::vector<int> parents(count, -1);
    for (std::size_t i = 0; i < count; ++i) {
        const tinygltf::Node& node = model.nodes[i];
        DecodedModel::Node data;
        data.name = node.name.empty() ? "Node " + std::to_string(i) : node.name;
        ReadPlacement(node, data);
        // A mesh index out of range leaves the node without a mesh, where a bad child index below
        // fails the model.
        if (node.mesh >= 0 && static_cast<std::size_t>(node.mesh) < model.meshes.size())
            data.mesh = node.mesh;
        for (int child : node.children) {
            // A child must exist, must not be claimed already and must not be the node itself. A
            // node with two parents would otherwise be built twice.
            if (child < 0 || static_cast<std::size_t>(child) >= count ||
                parents[static_cast<std::size_t>(child)] != -1 || static_cast<std::size_t>(child) == i) {
                error = "node " + std::to_string(i) + " has a child that is not a node of its own (" +
                        std::to_string(child) + ")";
                return false;
            }
            parents[static_cast<std::size_t>(child)] = static_cast<int>(i);
            data.children.push_back(child);
        }
        out.nodes.push_back(std::move(data));
    }
    // A loop of parents would never end: each node must reach a root within the depth limit.
    for (std::size_t i = 0; i < count; ++i) {
        int depth = 0;
        for (int at = static_cast<int>(i); parents[static_cast<std::size_t>(at)] != -1;
             at = parents[static_cast<std::size_t>(at)]) {
            // Counts the steps up to a root. A chain of 61 nodes passes, its last node taking 60
            // steps, and one of 62 fails. In a loop no parent is -1, so the count passes the limit
            // and ends the walk.
            if (++depth > kMaxNodeDepth) {
                error = "the node tree loops or is deeper than " + std::to_string(kMaxNodeDepth) + " levels";
                return false;
            }
        }
    }
    // Without a default scene the first one is used. If that scene does not exist, the roots are
    // all nodes without a parent.
    const int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (static_cast<std::size_t>(sceneIndex) < model.scenes.size()) {
        for (int root : model.scenes[static_cast<std::size_t>(sceneIndex)].nodes) {
            // A scene entry that is out of range or has a parent is skipped; one with a parent
            // would otherwise appear both there and as a root.
            if (root >= 0 && static_cast<std::size_t>(root) < count &&
                parents[static_cast<std::size_t>(root)] == -1) {
                out.roots.push_back(root);
            }
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            if (parents[i] == -1) out.roots.push_back(static_cast<int>(i));
        }
    }
    return true;
}

Json ToJson(Vector3 v) {
    return Json::array({v.x, v.y, v.z});
}

// Writes a node and its descendants in the form the scene builder reads. The "#mesh/" and
// "#material/" names must match the keys MakeModelTemplate embeds, for example "#mesh/2" for the
// third mesh.
Json NodeJson(const DecodedModel& model, int index) {
    const DecodedModel::Node& node = model.nodes[static_cast<std::size_t>(index)];
    Json json{
        {"name", node.name},
        {"transform",
         {{"position", ToJson(node.position)},
          {"rotation", Json::array({node.rotation.x, node.rotation.y, node.rotation.z, node.rotation.w})},
          {"scale", ToJson(node.scale)}}}};
    if (node.mesh >= 0) {
        Json materials = Json::array();
        // One entry per sub-mesh in the same order, so repeated materials are listed again and not
        // merged.
        for (int m : model.meshes[static_cast<std::size_t>(node.mesh)].materials) {
            materials.push_back(m >= 0 ? "#material/" + std::to_string(m) : std::string("#material/default"));
        }
        json["components"] =
            Json::array({Json{{"type", "MeshFilter"}, {"mesh", "#mesh/" + std::to_string(node.mesh)}},
                         Json{{"type", "MeshRenderer"}, {"materials", materials}}});
    }
    if (!node.children.empty()) {
        Json children = Json::array();
        for (int child : node.children)
            children.push_back(NodeJson(model, child));
        json["children"] = std::move(children);
    }
    return json;
}

}  // namespace

// Reads and checks a model file, giving null with the error set when it cannot be used. It makes
// no engine objects, which leaves the result free to be made away from the main thread.
std::shared_ptr<DecodedModel> DecodeModelFile(const std::filesystem::path& file, std::string& error) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(file, kMaxModelBytes, bytes, error)) return nullptr;
    Folder folder;
    std::error_code ec;
    // Made absolute first, because a bare file name has no parent folder to take. The folder
    // object is passed by address to the callbacks below and has to stay alive until loading ends.
    folder.root = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec).parent_path(), ec);
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks(
        tinygltf::FsCallbacks{FileExists, ExpandFilePath, ReadWholeFile, WriteWholeFile, &folder});
    loader.SetImageLoader(LoadImage, nullptr);
    tinygltf::Model model;
    std::string err;
    std::string warn;
    const bool binary = file.extension() == ".glb";
    // The loader takes the length as an unsigned int, so a larger size would be cut short by the
    // cast below.
    if (bytes.size() > 0xFFFFFFFFu) {
        error = "the file is larger than 4 GiB";
        return nullptr;
    }
    const auto length = static_cast<unsigned int>(bytes.size());
    const std::string base = file.parent_path().string();
    bool loaded = false;
    // An exception from the parser is turned into an error text; loaded is still false then, so it
    // takes the same path as an ordinary failure.
    try {
        loaded = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), length, base)
                        : loader.LoadASCIIFromString(
                              &model, &err, &warn, reinterpret_cast<const char*>(bytes.data()), length, base);
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!loaded) {
        while (!err.empty() && err.back() == '\n')
            err.pop_back();
        error = "it is not a glTF 2.0 model this engine reads: " +
                (err.empty() ? std::string("unknown error") : err);
        return nullptr;
    }
    auto decoded = std::make_shared<DecodedModel>();
    decoded->file = file.filename().string();
    decoded->rootName = file.stem().string();
    if (!warn.empty()) decoded->warnings.push_back(warn);
    for (std::size_t i = 0; i < model.meshes.size(); ++i) {
        if (!ReadMesh(model, i, *decoded, error)) return nullptr;
    }
    ReadMaterials(model, *decoded);
    ReadTextures(model, *decoded);
    if (!ReadNodes(model, *decoded, error)) return nullptr;
    // The model still loads, with its nodes at their stored placement and its meshes unskinned.
    if (!model.skins.empty() || !model.animations.empty()) {
        decoded->warnings.push_back("its skins and animations are not read");
    }
    return decoded;
}

// Second stage: makes the engine objects from decoded data. Textures come first, as materials take
// pointers to them. It always returns a template, and the error parameter is there to fit the
// loader's signature.
std::unique_ptr<ObjectTemplate> MakeModelTemplate(const DecodedModel& model, std::string& error) {
    Json children = Json::array();
    for (int root : model.roots)
        children.push_back(NodeJson(model, root));
    // An extra root named after the file holds the scene's roots, so a model with several of them
    // is still one tree. The deepest chain allowed, 61 nodes, makes 62 levels with it, within the
    // builder's limit of 64.
    Json root{{"name", model.rootName}, {"children", std::move(children)}};
    auto made = std::make_unique<ObjectTemplate>(std::move(root), model.file);

    const Shader* standard = Shader::Find("Standard");
    std::vector<Texture2D*> textures;
    for (std::size_t i = 0; i < model.textures.size(); ++i) {
        const DecodedModel::TextureData& data = model.textures[i];
        Texture2D* texture = nullptr;
        if (!data.pixels.empty()) {
            auto owned = std::make_unique<Texture2D>(data.width, data.height);
            owned->SetPixels32(data.pixels);
            owned->SetWrapMode(data.wrap);
            owned->SetFilterMode(data.filter);
            texture = owned.get();
            // The template takes ownership here; the plain pointer taken just before is kept for
            // the materials and stays valid through the template.
            made->Embed("#texture/" + std::to_string(i), std::move(owned));
        }
        // Pushed even when null, so that a material's texture index still finds the right entry.
        textures.push_back(texture);
    }
    auto texture = [&textures](int index) {
        return index >= 0 ? textures[static_cast<std::size_t>(index)] : nullptr;
    };
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        const DecodedModel::MaterialData& data = model.materials[i];
        std::unique_ptr<Material> material = Material::Create(standard);
        material->SetColor(data.color);
        material->SetMainTexture(texture(data.texture));
        material->SetFloat("_Metallic", data.metallic);
        // Roughness and glossiness run in opposite directions: a roughness of 0.25 gives a
        // glossiness of 0.75.
        material->SetFloat("_Glossiness", 1.0f - data.roughness);
        material->SetColor("_EmissionColor", data.emission);
        if (data.normalTexture >= 0) material->SetTexture("_BumpMap", texture(data.normalTexture));
        // The cutoff is set for masked materials only, so an opaque one keeps the shader's own
        // value even if the file gives a cutoff.
        if (data.mask) material->SetFloat("_Cutoff", data.cutoff);
        if (data.blend) material->SetRenderQueue(3000);
        if (data.doubleSided) material->SetFloat("_Cull", 0.0f);
        made->Embed("#material/" + std::to_string(i), std::move(material));
    }
    // Embedded whether or not it is used, because NodeJson names it for every sub-mesh without a
    // known material.
    made->Embed("#material/default", Material::Create(standard));
    for (std::size_t i = 0; i < model.meshes.size(); ++i) {
        const DecodedModel::MeshData& data = model.meshes[i];
        auto mesh = std::make_unique<Mesh>();
        mesh->SetVertices(data.vertices);
        mesh->SetUV(data.uv);
        mesh->SetSubMeshCount(static_cast<int>(data.subMeshes.size()));
        for (std::size_t s = 0; s < data.subMeshes.size(); ++s)
            mesh->SetTriangles(data.subMeshes[s], static_cast<int>(s));
        // Comes after the triangles are set, since computing normals needs them.
        if (data.normals.empty()) {
            mesh->RecalculateNormals();
        } else {
            mesh->SetNormals(data.normals);
        }
        made->Embed("#mesh/" + std::to_string(i), std::move(mesh));
    }
    for (const std::string& warning : model.warnings)
        Log::Warning("The model '" + model.file + "': " + warning);
    (void)error;
    return made;
}

namespace {

// Registers the loader during static initialisation, by extension and for requests of type
// ObjectTemplate. The first function decodes the file and the second finishes the asset.
const std::size_t kModelKind = ResourceStore::RegisterKind(AssetKind{
    "model",
    {".glb", ".gltf"},
    [](std::type_index type) { return type == typeid(ObjectTemplate); },
    [](const std::filesystem::path& file, std::string& error) -> AssetPayload {
        return DecodeModelFile(file, error);
    },
    [](const AssetPayload& payload, std::string& error) -> std::unique_ptr<Asset> {
        // The payload has lost its type on the way, so this cast is right only because the decode
        // function above returns a DecodedModel; the two must change together.
        return MakeModelTemplate(*std::static_pointer_cast<DecodedModel>(payload), error);
    },
});

}  // namespace
}  // namespace engine
