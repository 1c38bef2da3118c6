/*
 * Turns content paths without extensions into cached assets. The path is vetted as text, each
 * registered kind that accepts the requested type tries its extensions under the root, and the
 * file found is decoded to a payload from which the kind makes the asset. Load does all this in
 * one call; Preload stops at payloads and changes nothing in the store, and Adopt later finishes
 * them into the same cache. The store owns its assets and hands out raw pointers, while the list
 * of kinds is shared by all stores, so kinds must be registered before the loads that need them.
 */
#include "engine/assets/ResourceStore.h"

#include <algorithm>

#include "engine/log/Log.h"

namespace engine {
namespace {

// A function-local static is built on first use, so registering from another file's static
// initialiser works whatever the initialisation order.
std::vector<AssetKind>& KindList() {
    static std::vector<AssetKind> kinds;
    return kinds;
}

// A path as it may be shown in a log line: control characters replaced, length bounded.
std::string Printable(std::string_view path) {
    std::string out;
    for (char c : path.substr(0, 200)) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; the cast keeps UTF-8 text intact.
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    if (path.size() > 200) out += "...";
    return out;
}

// Compares whole path components after symbolic links are resolved, so with root /data/content a
// file in /data/content2 does not match, as a plain string prefix would. A path that cannot be
// resolved counts as outside.
bool IsInside(const std::filesystem::path& file, const std::filesystem::path& root) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
    auto rootIt = root.begin();
    auto fileIt = canonical.begin();
    for (; rootIt != root.end(); ++rootIt, ++fileIt) {
        if (fileIt == canonical.end() || *rootIt != *fileIt) return false;
    }
    return true;
}

}  // namespace

ResourceStore::ResourceStore(std::filesystem::path root) : root_(std::move(root)) {
    std::error_code ec;
    canonicalRoot_ = std::filesystem::weakly_canonical(root_, ec);
    if (ec) canonicalRoot_ = root_;
}

ResourceStore::~ResourceStore() = default;

// The index returned becomes part of the cache keys, so kinds are only appended. Registration
// order also decides which kind wins when several accept a type and have a file.
std::size_t ResourceStore::RegisterKind(AssetKind kind) {
    KindList().push_back(std::move(kind));
    return KindList().size() - 1;
}

const std::vector<AssetKind>& ResourceStore::Kinds() { return KindList(); }

// Checks the text alone; links that lead out of the root are caught by FindFile.
bool ResourceStore::IsSafePath(std::string_view path, std::string* why) {
    auto fail = [why](const char* reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    if (path.empty()) return fail("the path is empty");
    for (char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return fail("it contains a control character");
        if (c == '\\') return fail("it uses a backslash; separate folders with '/'");
    }
    if (path.front() == '/') return fail("it is absolute");
    if (path.size() >= 2 && path[1] == ':') return fail("it names a drive");
    std::size_t start = 0;
    // Takes one segment per pass: "a/../b" yields "a" at 0 to 1, then ".." at 2 to 4 and fails,
    // while "a..b" is one segment and passes. After the last segment, start is size + 1, which
    // ends the loop.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return fail("it climbs out with '..'");
        start = end + 1;
    }
    return true;
}

// The first extension with a regular file wins, so list order is priority. A file outside the root
// ends the search instead of falling through to the next extension.
std::filesystem::path ResourceStore::FindFile(std::string_view path, const std::vector<std::string>& extensions,
                                              bool& outside) const {
    outside = false;
    for (const std::string& extension : extensions) {
        std::filesystem::path file = root_ / (std::string(path) + extension);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        if (!IsInside(file, canonicalRoot_)) {
            outside = true;
            return {};
        }
        return file;
    }
    return {};
}

bool ResourceStore::CheckPath(std::string_view path) const {
    std::string why;
    if (IsSafePath(path, &why)) return true;
    Log::Warning("Resource path '" + Printable(path) + "' is refused: " + why);
    return false;
}

std::filesystem::path ResourceStore::Resolve(std::string_view path, const std::vector<std::string>& extensions) const {
    if (!CheckPath(path)) return {};
    bool outside = false;
    std::filesystem::path file = FindFile(path, extensions, outside);
    if (outside) Log::Warning("Resource path '" + Printable(path) + "' is refused: it leads outside the content folder");
    return file;
}

bool ResourceStore::Find(std::string_view path, std::type_index type, std::size_t& kind,
                         std::filesystem::path& file) const {
    if (!CheckPath(path)) return false;
    const auto& kinds = Kinds();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (!kinds[k].accepts(type)) continue;
        bool outside = false;
        file = FindFile(path, kinds[k].extensions, outside);
        if (outside) {
            Log::Warning("Resource path '" + Printable(path) + "' is refused: it leads outside the content folder");
            return false;
        }
        if (!file.empty()) {
            kind = k;
            return true;
        }
    }
    return false;
}

// Shared last step of Load and Adopt. An empty payload skips make and reports the error passed in;
// a failure is not cached, so a later Load tries the file again.
Asset* ResourceStore::Finish(const std::string& path, std::size_t kind, const AssetPayload& payload,
                             const std::string& error) {
    const AssetKind& k = Kinds()[kind];
    std::string makeError = error;
    std::unique_ptr<Asset> asset;
    if (payload) asset = k.make(payload, makeError);
    if (!asset) {
        const std::string message =
            "The " + k.name + " at '" + Printable(path) + "' could not be read: " + makeError;
        Log::Warning(message);
        if (onReadFailed) onReadFailed(message);
        return nullptr;
    }
    asset->SetPath(path);
    Asset* raw = asset.get();
    cache_[Key{path, kind}] = std::move(asset);
    return raw;
}

Asset* ResourceStore::Load(std::string_view path, std::type_index type) {
    const std::string key(path);
    // Assets put in by Add take precedence over cached ones and files at the same path.
    if (auto it = added_.find(key); it != added_.end()) return it->second.get();
    std::size_t kind = 0;
    std::filesystem::path file;
    // The cache is looked up per kind, so a path holding both a clip and a text gives each.
    for (std::size_t k = 0; k < Kinds().size(); ++k) {
        if (!Kinds()[k].accepts(type)) continue;
        if (auto it = cache_.find(Key{key, k}); it != cache_.end()) return it->second.get();
    }
    if (!Find(path, type, kind, file)) return nullptr;
    const Key loadingKey{key, kind};
    if (std::find(loading_.begin(), loading_.end(), loadingKey) != loading_.end()) {
        Log::Warning("The " + Kinds()[kind].name + " at '" + Printable(path) +
                     "' refers to itself (directly or through other assets); that reference is left empty");
        return nullptr;
    }
    // The key stays listed until Finish returns, so a nested Load of the same path and kind, while
    // this one is being read or made, gets null instead of recursing forever.
    loading_.push_back(loadingKey);
    std::string error;
    AssetPayload payload;
    try {
        const AssetKind& k = Kinds()[kind];
        payload = k.open ? k.open(file, error) : k.decode(file, error);
    } catch (const std::exception& e) {
        // The payload is still empty here, so Finish reports the exception's text as an ordinary
        // read failure.
        error = e.what();
    }
    Asset* asset = Finish(key, kind, payload, error);
    // Searched for afresh because nested loads may have grown the vector and invalidated earlier
    // iterators.
    loading_.erase(std::find(loading_.begin(), loading_.end(), loadingKey));
    return asset;
}

// The asset must not be null. Adding at a path already added destroys the earlier asset, and
// pointers to it with it.
Asset& ResourceStore::Add(std::string path, std::unique_ptr<Asset> asset) {
    asset->SetPath(path);
    Asset& ref = *asset;
    added_[path] = std::move(asset);
    return ref;
}

// Pointers and references obtained from Load or Add dangle afterwards; registered kinds remain.
void ResourceStore::UnloadAll() {
    cache_.clear();
    added_.clear();
}

PreloadedAssets ResourceStore::Preload(const std::vector<std::pair<std::string, std::type_index>>& wanted) const {
    PreloadedAssets out;
    const auto& kinds = Kinds();
    for (const auto& [path, type] : wanted) {
        if (!IsSafePath(path)) continue;  // Load refuses it later, with the warning
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            if (!kinds[k].accepts(type)) continue;
            bool outside = false;
            const std::filesystem::path file = FindFile(path, kinds[k].extensions, outside);
            if (outside) break;  // likewise
            if (file.empty()) continue;
            PreloadedAssets::Entry entry;
            entry.path = path;
            entry.kind = k;
            try {
                // Errors travel in the entry without being logged; Adopt reports them through
                // Finish.
                entry.payload = kinds[k].decode(file, entry.error);
            } catch (const std::exception& e) {
                entry.error = e.what();
            }
            out.entries.push_back(std::move(entry));
            break;
        }
    }
    return out;
}

void ResourceStore::Adopt(PreloadedAssets preloaded) {
    for (auto& entry : preloaded.entries) {
        // Replacing a cached asset would destroy one that callers may still point to, so the
        // existing one stays and the payload is dropped.
        if (cache_.count(Key{entry.path, entry.kind}) != 0) continue;
        Finish(entry.path, entry.kind, entry.payload, entry.error);
    }
}

// Null when no engine is current or it has no resources module, so callers must check.
ResourceStore* Resources::Current() {
    if (!Engine::HasCurrent()) return nullptr;
    auto* module = Engine::Current().GetModule<ResourcesModule>();
    return module != nullptr ? &module->Store() : nullptr;
}

}  // namespace engine
