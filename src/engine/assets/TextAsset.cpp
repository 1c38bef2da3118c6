#include "engine/assets/TextAsset.h"

#include <fstream>
#include <sstream>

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
        std::error_code ec;
        if (std::filesystem::file_size(file, ec) > kMaxTextBytes) {
            error = "the file is larger than 256 MiB";
            return nullptr;
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            error = "the file cannot be opened";
            return nullptr;
        }
        std::ostringstream text;
        text << in.rdbuf();
        return std::make_shared<std::string>(text.str());
    },
    [](const AssetPayload& payload, std::string&) -> std::unique_ptr<Asset> {
        return std::make_unique<TextAsset>(*std::static_pointer_cast<std::string>(payload));
    },
});

}  // namespace
}  // namespace engine
