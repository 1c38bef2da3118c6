#pragma once
// State carried through reading one content file: where in the file we are (for
// messages that name the file and the JSON path), how to resolve "#id" references
// and resource paths, and the first error met. The path is kept as views and
// numbers, and turned into text only when an error is reported.

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Object;
class SceneObject;
class Asset;

// One step of a JSON path: an object key (a view of text that outlives the read) or a list index.
struct PathSegment {
    std::string_view key;
    std::size_t index = 0;
    bool isIndex = false;
};

// Appends "/key" or "/3" for each segment.
void AppendPath(std::string& out, const std::vector<PathSegment>& segments);

class ReadContext {
public:
    explicit ReadContext(std::string file = "<memory>") : file_(std::move(file)) { path_.reserve(16); }

    const std::string& File() const { return file_; }
    // Reports positions below `base` (a path kept alive by the caller), e.g. a component's
    // place in its scene file; null for the file's root.
    void SetBase(const std::vector<PathSegment>* base) { base_ = base; }

    // Enters one level of the JSON path for its lifetime. A key must outlive the scope.
    class Scope {
    public:
        Scope(ReadContext& context, std::string_view key) : context_(context) {
            context_.path_.push_back(PathSegment{key, 0, false});
        }
        Scope(ReadContext& context, std::size_t index) : context_(context) {
            context_.path_.push_back(PathSegment{{}, index, true});
        }
        ~Scope() { context_.path_.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadContext& context_;
    };

    // The JSON path of the current position, as a JSON pointer ("/objects/3/fadeTime").
    std::string PathText() const;
    // Records an error at the current position (the first one wins) and returns false.
    bool Fail(std::string_view cause);
    bool Failed() const { return !error_.empty(); }
    // "file: /json/path: cause" for the first error.
    const std::string& Error() const { return error_; }

    // Resolves "#id" to a scene object of the file being read; null when unknown.
    std::function<SceneObject*(std::string_view id)> findObject;
    // Loads an asset of the given C++ type from a resource path; null when missing.
    std::function<Asset*(std::string_view path, std::type_index type)> loadAsset;

private:
    std::string file_;
    const std::vector<PathSegment>* base_ = nullptr;
    std::vector<PathSegment> path_;
    std::string error_;
};

// Maps originals to their copies while a subtree is copied, so references inside
// the subtree point at the copies and references outside it stay as they were.
class CloneContext {
public:
    void Map(const Object* original, Object* copy) { map_[original] = copy; }
    // The copy of `original` when it was copied, otherwise `original` itself.
    Object* Remap(Object* original) const {
        auto it = map_.find(original);
        return it == map_.end() ? original : it->second;
    }

private:
    std::unordered_map<const Object*, Object*> map_;
};

}  // namespace engine
