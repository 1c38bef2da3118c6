// Feeds arbitrary bytes to the data asset reader. Reading must either refuse with a
// message or give an asset whose written fields read back into the same written form.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/reflection/TypeInfo.h"
#include "engine/scenes/ContentBuilder.h"
#include "support/FuzzSupport.h"

namespace {

// The document a data asset's fields write: { "type": ..., field: value, ... }.
engine::Json Written(const engine::DataAsset& asset) {
    engine::Json out = engine::Json::object();
    out["type"] = asset.Type()->Name();
    for (const engine::FieldInfo* field : asset.Type()->AllFields()) {
        out[field->name] = field->write(static_cast<const engine::Object*>(&asset));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Json document;
    if (!fuzzsupport::BeginInput(data, size, document)) return 0;

    std::string error;
    const std::unique_ptr<engine::DataAsset> asset =
        engine::ReadDataAsset(document, "fuzz.asset.json", &fuzzsupport::Store(), error);
    if (asset == nullptr) {
        fuzzsupport::ExpectReason(error, "a refused data asset must say why");
        return 0;
    }
    if (asset->Type() == nullptr) fuzzsupport::Fail("a data asset read from a file must know its type");
    // Only the fuzz type promises an exact round trip; other registered types are just read.
    if (asset->Type()->Name() != "Fuzz.Tuning") return 0;
    const engine::Json written = Written(*asset);
    std::string againError;
    const std::unique_ptr<engine::DataAsset> again =
        engine::ReadDataAsset(written, "fuzz.asset.json", &fuzzsupport::Store(), againError);
    if (again == nullptr) {
        std::fprintf(stderr, "the written form of a data asset does not read back: %s\n%s\n",
                     againError.c_str(), written.dump().c_str());
        std::abort();
    }
    if (Written(*again) != written) {
        std::fprintf(stderr, "a data asset reads back differently:\n%s\n%s\n", written.dump().c_str(),
                     Written(*again).dump().c_str());
        std::abort();
    }
    return 0;
}
