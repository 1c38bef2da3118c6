// Feeds arbitrary bytes to the glTF model reader as a ".glb" file, and the same bytes as a
// ".gltf" text, the way content loading reads a model template. Damaged files must be
// refused with an error and never crash or read past a buffer; whatever is accepted must
// build a template whose meshes only name vertices they have.
//
// Sources: fuzz/GltfModelFuzz.cpp src/engine/scenes/GltfModel.cpp src/engine/render/Mesh.cpp
//   src/engine/render/Material.cpp src/engine/render/Texture.cpp, with libtinygltf; the fuzz
//   build links the whole engine library, which holds them all.
//   Seeds: the small model tests/engine/scenes/GltfModelTest.cpp writes, as .gltf and .glb.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Engine.h"
#include "engine/render/Mesh.h"
#include "engine/scenes/GltfModel.h"
#include "support/FuzzSupport.h"

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "gltf-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void Check(const std::uint8_t* data, std::size_t size, const char* name) {
    const std::filesystem::path file = Folder() / name;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    const auto decoded = engine::DecodeModelFile(file, error);
    if (decoded == nullptr) {
        if (error.empty()) std::abort();  // a refusal says why
        return;
    }
    const auto made = engine::MakeModelTemplate(*decoded, error);
    if (made == nullptr) std::abort();
    for (int i = 0;; ++i) {
        const auto* mesh = dynamic_cast<const engine::Mesh*>(made->Embedded("#mesh/" + std::to_string(i)));
        if (mesh == nullptr) break;
        for (int index : mesh->Triangles()) {
            if (index < 0 || index >= mesh->VertexCount()) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();
    engine::Engine engine;
    Check(data, size, "model.glb");
    Check(data, size, "model.gltf");
    return 0;
}
