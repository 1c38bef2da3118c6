/*
 * Registers, during static initialization, the kind that lets the resource store turn ".csv" and
 * ".txt" files into text assets. Decoding reads the whole file into a shared string, and making
 * copies that string into the asset.
 */
#include "engine/assets/TextAsset.h"


#include "engine/assets/FileBytes.h"
#include "engine/assets/ResourceStore.h"

namespace engine {
namespace {

// Text files larger than this are refused rather than read whole into memory.
constexpr std::uintmax_t kMaxTextBytes = 256u * 1024u * 1024u;

const std::size_t kTextKind = ResourceStore::RegisterKind(AssetKind{
    "text",
    {".csv", ".txt"},
    [](std::type_index type) { return type == typeid(TextAsset) || type == typeid(Asset); },
    [](const std::filesystem::path& file, std::string& error) -> AssetPayload {
        auto text = std::make_shared<std::string>();
        if (!ReadFileBytes(file, kMaxTextBytes, *text, error)) return nullptr;
        return text;
    },
    [](const AssetPayload& payload, std::string&) -> std::unique_ptr<Asset> {
        // The payload is untyped, so this cast must name the type the decoding step stored.
        return std::make_unique<TextAsset>(*std::static_pointer_cast<std::string>(payload));
    },
});

}  // namespace
}  // namespace engine
