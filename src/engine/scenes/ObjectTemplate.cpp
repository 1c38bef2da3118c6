/*
 * Reads JSON content files, builds data assets from them and copies object templates into scenes.
 * Two asset kinds register with the resource store during static initialisation. Both load in two
 * steps: a shared reader parses the file into a payload, then a maker casts the payload back and
 * builds the asset. Errors travel as strings that begin with the file's name, so a JSON pointer
 * inside one can later be turned into a line and column by reading that file again.
 */
#include "engine/scenes/ObjectTemplate.h"


#include "engine/assets/FileBytes.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/FieldTraits.h"
#include "engine/reflection/JsonLocation.h"
#include "engine/reflection/Suggest.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/scenes/ContentBuilder.h"

namespace engine {
namespace {

// Content files are small; anything larger than this is refused rather than parsed.
constexpr std::uintmax_t kMaxJsonBytes = 64u * 1024u * 1024u;

// The payload ReadJsonFile hands to the makers at the bottom. The full path is kept beside the
// bare name because ContentName needs it to work out the path below the store's root.
struct ParsedJson {
    Json document;
    std::string file;
    std::filesystem::path path;
};

// The name messages give a template or data asset file: its path below the content folder, as
// the author wrote it ("Prefabs/Sign.prefab.json"); the bare file name without a store.
std::string ContentName(const ParsedJson& parsed) {
    ResourceStore* store = Resources::Current();
    if (store == nullptr) return parsed.file;
    std::error_code ec;
    // With the root "/content", "/content/Prefabs/Sign.prefab.json" becomes
    // "Prefabs/Sign.prefab.json". A file outside the root gives a path starting with "..", which
    // falls back to the bare name, as an error or an empty result does.
    const std::filesystem::path relative = std::filesystem::relative(parsed.path, store->Root(), ec);
    return ec || relative.empty() || *relative.begin() == ".." ? parsed.file : relative.generic_string();
}

}  // namespace

bool ReadJsonDocument(const std::filesystem::path& file, Json& document, std::string& error,
                      std::string_view shown) {
    // This name becomes the prefix of the error. WithLineAndColumn reads it back as a path below
    // the root, so callers that want a line and column must pass `shown` as such a path.
    const std::string name = shown.empty() ? file.filename().string() : std::string(shown);
    std::string text;
    if (!ReadFileBytes(file, kMaxJsonBytes, text, error)) {
        error = name + ": " + error;
        return false;
    }
    if (!ParseJson(text, document, error)) {
        error = name + ": " + error;
        return false;
    }
    return true;
}

// Splits at the first ": /": in "Scenes/A.scene.json: /objects/0: bad" it is at index 19, so the
// first 19 characters are the file. An error without that mark, or starting with it, comes back
// unchanged.
std::string WithLineAndColumn(const std::string& error, const std::filesystem::path& root) {
    const std::size_t colon = error.find(": /");
    if (colon == std::string::npos || colon == 0) return error;
    const std::string file = error.substr(0, colon);
    std::string text;
    std::string unused;
    // The parsed text is not kept, so the file is read a second time. The name was cut out of a
    // message, hence the path check before it is joined to the root; if either test fails, the
    // caller still gets the original error.
    if (!ResourceStore::IsSafePath(file) || !ReadFileBytes(root / file, kMaxJsonBytes, text, unused))
        return error;
    return PlaceJsonPointer(error, file, text);
}

namespace {

AssetPayload ReadJsonFile(const std::filesystem::path& file, std::string& error) {
    auto parsed = std::make_shared<ParsedJson>();
    parsed->file = file.filename().string();
    parsed->path = file;
    if (!ReadJsonDocument(file, parsed->document, error)) return nullptr;
    return parsed;
}

}  // namespace

std::string ObjectTemplate::RootName() const {
    if (root_.is_object() && root_.contains("name") && root_["name"].is_string()) return root_["name"].get<std::string>();
    return "New Object";
}

void ObjectTemplate::Embed(std::string name, std::unique_ptr<Asset> asset) {
    // The path joins both names: "Models/Duck.glb" and "#mesh/0" give "Models/Duck.glb#mesh/0".
    // `asset` must not be null. A repeated name is stored again, but Embedded returns the first
    // match.
    asset->SetPath(file_ + name);
    embedded_.emplace_back(std::move(name), std::move(asset));
}

Asset* ObjectTemplate::Embedded(std::string_view name) const {
    for (const auto& [key, asset] : embedded_) {
        if (key == name) return asset.get();
    }
    return nullptr;
}

SceneObject* Instantiate(const ObjectTemplate& original, Transform* parent) {
    World& world = World::Current();
    std::string error;
    ContentBuilder builder(Resources::Current());
    // A parent that belongs to a scene decides where the copy goes; otherwise it is the active
    // scene.
    Scene& scene = parent != nullptr && parent->GetSceneObject().GetScene() != nullptr ? *parent->GetSceneObject().GetScene()
                                                                                       : world.ActiveScene();
    SceneObject* root = builder.BuildTemplate(original, scene, parent, error);
    if (root == nullptr) {
        ResourceStore* store = Resources::Current();
        Log::Error(store != nullptr ? WithLineAndColumn(error, store->Root()) : error);
        return nullptr;
    }
    // The active state is refreshed first, because FinishBuild then wakes the copy's active part.
    world.RefreshActive(*root);
    world.FinishBuild(*root);
    return root;
}

std::unique_ptr<DataAsset> ReadDataAsset(const Json& document, const std::string& file, ResourceStore* store,
                                         std::string& error) {
    ReadContext context(file);
    if (!document.is_object() || !document.contains("type") || !document["type"].is_string()) {
        context.Fail("a data asset is { \"type\": \"Qualified.Name\", field: value, ... }");
        error = context.Error();
        return nullptr;
    }
    const std::string typeName = document["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::Find(typeName);
    // An unknown type gets a spelling suggestion; a known one that is of another kind or can't be
    // created gets its own message. The scope makes the error point at "type".
    if (type == nullptr || type->Kind() != TypeKind::DataAsset || !type->IsCreatable()) {
        ReadContext::Scope scope(context, "type");
        context.Fail(type == nullptr ? "unknown type \"" + typeName + "\"" +
                                           DidYouMean(typeName, TypeRegistry::NamesOf(TypeKind::DataAsset))
                                     : "\"" + typeName + "\" is not a data asset type");
        error = context.Error();
        return nullptr;
    }
    std::unique_ptr<Asset> made = type->CreateAsset();
    // The kind check above is what makes this downcast valid. Ownership moves from one pointer to
    // the other.
    std::unique_ptr<DataAsset> asset(static_cast<DataAsset*>(made.release()));
    // A data asset belongs to no scene, so a reference to a scene object resolves to null here.
    context.findObject = [](std::string_view) -> SceneObject* { return nullptr; };
    context.loadAsset = [store](std::string_view path, std::type_index t) -> Asset* {
        return store != nullptr ? store->Load(path, t) : nullptr;
    };
    // The first unknown field or failed read ends the whole load, and the half-filled asset is
    // freed on return. Fields the document leaves out keep the values CreateAsset gave them.
    for (const auto& [key, value] : document.items()) {
        if (key == "type") continue;
        ReadContext::Scope scope(context, key);
        const FieldInfo* field = type->FindField(key);
        if (field == nullptr) {
            context.Fail("unknown field \"" + key + "\" of " + typeName + DidYouMean(key, type->FieldNames()));
            error = context.Error();
            return nullptr;
        }
        if (!field->read(static_cast<Object*>(asset.get()), value, context)) {
            error = context.Error();
            return nullptr;
        }
    }
    return asset;
}

namespace {

const std::size_t kTemplateKind = ResourceStore::RegisterKind(AssetKind{
    "object template",
    {".prefab.json"},
    [](std::type_index type) { return type == typeid(ObjectTemplate) || type == typeid(Asset); },
    ReadJsonFile,
    [](const AssetPayload& payload, std::string&) -> std::unique_ptr<Asset> {
        auto parsed = std::static_pointer_cast<ParsedJson>(payload);
        // The document is copied out of the payload, not moved, so the payload stays intact.
        return std::make_unique<ObjectTemplate>(parsed->document, ContentName(*parsed));
    },
});

const std::size_t kDataAssetKind = ResourceStore::RegisterKind(AssetKind{
    "data asset",
    {".asset.json"},
    [](std::type_index type) {
        // Besides the two base types, a request for a C++ type matches when the registry lists it
        // as a data asset.
        if (type == typeid(DataAsset) || type == typeid(Asset)) return true;
        const TypeInfo* info = TypeRegistry::FindByCppType(type);
        return info != nullptr && info->Kind() == TypeKind::DataAsset;
    },
    ReadJsonFile,
    [](const AssetPayload& payload, std::string& error) -> std::unique_ptr<Asset> {
        auto parsed = std::static_pointer_cast<ParsedJson>(payload);
        return ReadDataAsset(parsed->document, ContentName(*parsed), Resources::Current(), error);
    },
});

}  // namespace
}  // namespace engine
