#pragma once
// The resource store: assets by path below the content folder ("Audio/Menu_Italian",
// "Prefabs/LocalizationSystem"), without extension; the asset kind asked for picks
// the file. Loaded assets are cached and owned here.
//
// Paths come from content and from stored settings (a language name becomes part
// of a clip path), so this is where path safety lives: a path that is empty,
// absolute, has a drive, a ".." part, a backslash, a NUL or another control
// character, or that reaches outside the folder through a link, is refused with a
// warning and reads as absent.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Asset.h"

namespace engine {

// What a decoded file holds before it becomes an asset on the main thread.
using AssetPayload = std::shared_ptr<void>;

// One kind of asset file: its extensions, which asset types it answers for, how to decode a
// file (any thread, touching no engine object) and how to make the asset (main thread).
// A kind whose decoding is slow can also say how to open a file on the main thread (`open`):
// quickly, leaving the slow part to the asset itself; Load then uses it instead of `decode`,
// while the workers of asynchronous scene loads still decode whole.
struct AssetKind {
    std::string name;                     // "audio clip", "text", ...
    std::vector<std::string> extensions;  // ".wav", ".ogg", ...; tried in this order
    std::function<bool(std::type_index requested)> accepts;
    std::function<AssetPayload(const std::filesystem::path& file, std::string& error)> decode;
    std::function<std::unique_ptr<Asset>(const AssetPayload& payload, std::string& error)> make;
    std::function<AssetPayload(const std::filesystem::path& file, std::string& error)> open = {};
};

// Decoded files of one asynchronous load, ready to become assets.
struct PreloadedAssets {
    struct Entry {
        std::string path;
        std::size_t kind = 0;
        AssetPayload payload;
        std::string error;
    };
    std::vector<Entry> entries;
};

class ResourceStore {
public:
    // A store rooted at a content folder.
    explicit ResourceStore(std::filesystem::path root);
    ~ResourceStore();
    ResourceStore(const ResourceStore&) = delete;
    ResourceStore& operator=(const ResourceStore&) = delete;

    // Registers a kind of asset file; subsystems call this from their own source files.
    static std::size_t RegisterKind(AssetKind kind);
    static const std::vector<AssetKind>& Kinds();

    const std::filesystem::path& Root() const { return root_; }

    // The asset of type T at `path`; null when there is no such file, when the file holds
    // another kind of asset, when it cannot be decoded (with a warning), or for unsafe paths.
    template <class T>
    T* Load(std::string_view path) {
        return dynamic_cast<T*>(Load(path, typeid(T)));
    }
    Asset* Load(std::string_view path, std::type_index type);

    // Whether a file for an asset of `type` exists at `path`, without decoding it.
    bool Exists(std::string_view path, std::type_index type) const {
        std::size_t kind = 0;
        std::filesystem::path file;
        return Find(path, type, kind, file);
    }

    // Adds an asset made in code under a path; it replaces a cached one.
    Asset& Add(std::string path, std::unique_ptr<Asset> asset);
    // Forgets cached assets; references to them become absent.
    void UnloadAll();

    // The file for `path` with one of the extensions, or empty; unsafe paths are refused
    // with a warning.
    std::filesystem::path Resolve(std::string_view path, const std::vector<std::string>& extensions) const;
    // Whether a path stays inside the content folder; `why` says what is wrong with it.
    static bool IsSafePath(std::string_view path, std::string* why = nullptr);

    // Decodes the named assets; safe to call from a worker thread.
    PreloadedAssets Preload(const std::vector<std::pair<std::string, std::type_index>>& wanted) const;
    // Makes the assets of a preload (main thread); failures are logged like in Load.
    void Adopt(PreloadedAssets preloaded);

    // Told the warning of every file that could not be read, after it is logged; runs that must
    // not pass over broken content listen here (the warning level is the game's, not theirs).
    std::function<void(const std::string& message)> onReadFailed;

private:
    struct Key {
        std::string path;
        std::size_t kind;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const { return std::hash<std::string>()(k.path) ^ (k.kind * 0x9E3779B97F4A7C15ull); }
    };
    // The first existing file for `path` with one of the extensions, without any check of the
    // path itself; `outside` when that file leads out of the content folder. Any thread.
    std::filesystem::path FindFile(std::string_view path, const std::vector<std::string>& extensions,
                                   bool& outside) const;
    // Whether the path is safe, with the warning when it is not.
    bool CheckPath(std::string_view path) const;
    // The kinds that answer for `type` whose file exists for `path`: first match wins.
    bool Find(std::string_view path, std::type_index type, std::size_t& kind, std::filesystem::path& file) const;
    Asset* Finish(const std::string& path, std::size_t kind, const AssetPayload& payload, const std::string& error);

    std::filesystem::path root_;
    std::filesystem::path canonicalRoot_;
    std::unordered_map<Key, std::unique_ptr<Asset>, KeyHash> cache_;
    std::unordered_map<std::string, std::unique_ptr<Asset>> added_;
    std::vector<Key> loading_;  // assets being made now: an asset naming itself must not recurse
};

// The running engine's resource store, installed as a module.
class ResourcesModule final : public EngineModule {
public:
    explicit ResourcesModule(std::filesystem::path root) : store_(std::move(root)) {}
    ResourceStore& Store() { return store_; }

private:
    ResourceStore store_;
};

// Loads from the running engine's store (see ResourceStore::Load); null without a store.
class Resources {
public:
    template <class T>
    static T* Load(std::string_view path) {
        ResourceStore* store = Current();
        return store != nullptr ? store->Load<T>(path) : nullptr;
    }
    // The running engine's store, or null when none is installed.
    static ResourceStore* Current();
};

}  // namespace engine
