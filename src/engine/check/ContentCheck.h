#pragma once
// Checks a content folder without playing it: every scene, template and asset file is
// read and built the way a run would, and every value that names something outside its
// file (a scene, a clip, a table key, an asset) is resolved. Types say what a field
// names with `TypeBuilder::Refers("kind")`; each kind has one reference check,
// registered by the subsystem that owns it (`ContentCheck::RegisterReference`), and
// subsystems add checks of whole files of their own (`ContentCheck::RegisterFolderCheck`),
// so the checker does not grow with every subsystem.

#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reflection/Json.h"

namespace engine {

class ResourceStore;
struct CheckRun;

// One authoring mistake, located as precisely as the file allows.
struct ContentMistake {
    std::string file;    // relative to the content folder ("Scenes/Meadow.scene.json")
    int line = 0;        // 1-based; 0 when unknown
    int column = 0;      // 1-based; 0 when unknown
    std::string path;    // JSON pointer of the value; empty for text files
    std::string object;  // the object it belongs to ("#switch \"To the pond\""); may be empty
    std::string cause;
    std::string fix;  // what to do about it; may be empty
    // Said, but no mistake of the content as it plays: a data asset of a type not registered
    // (yet) that nothing in the content names.
    bool warning = false;

    // "file:line:column: /path (object): cause; fix"
    std::string Text() const;
    Json ToJson() const;
};

// A content file the check read, with its parsed JSON (null for files that are not JSON
// or did not parse).
struct CheckedFile {
    std::string file;  // relative to the content folder, with '/'
    std::string kind;  // "scene", or the asset kind's name ("object template", "audio clip", ...)
    Json document;
};

// What reference and folder checks see: the content folder and where the value stands.
class CheckContext {
public:
    ResourceStore& Store() { return *store_; }
    const std::vector<CheckedFile>& Files() const { return *files_; }
    // The text of a content file (relative path); empty when it cannot be read.
    const std::string& Text(const std::string& file);

    // Reports a mistake at the value being checked.
    void Report(std::string cause, std::string fix = {});
    // Reports a mistake at a line of a file (text files, or a place other than the value's).
    void ReportAt(std::string file, int line, int column, std::string cause, std::string fix = {});
    // Says something worth fixing that does not stop the content from playing, at a value of a
    // JSON file (a JSON pointer, such as "/objects/2/components/1/key").
    void WarnAt(std::string file, std::string path, std::string cause, std::string fix = {});
    // True the first time it is asked with `key`: for mistakes worth saying once per check.
    bool Once(const std::string& key) { return once_.emplace(key, true).second; }
    // A value shared by every check of one run, made by `make` on first use.
    template <class T>
    T& Shared(const std::string& key, const std::function<T()>& make) {
        auto it = shared_.find(key);
        if (it == shared_.end()) it = shared_.emplace(key, std::make_shared<std::any>(make())).first;
        return *std::any_cast<T>(it->second.get());
    }

private:
    friend struct CheckRun;
    friend class ContentCheck;
    ResourceStore* store_ = nullptr;
    const std::vector<CheckedFile>* files_ = nullptr;
    std::vector<ContentMistake>* mistakes_ = nullptr;
    std::function<ContentMistake(std::string file, std::string path)> locate_;
    std::string file_;
    std::string path_;
    std::map<std::string, bool> once_;
    std::map<std::string, std::shared_ptr<std::any>> shared_;
    std::map<std::string, std::string> texts_;
};

// Resolves one text value of a kind a field refers to; reports through the context.
using ReferenceCheck = std::function<void(const std::string& value, CheckContext& context)>;
// Checks the folder as a whole once every file was read.
using FolderCheck = std::function<void(CheckContext& context)>;

class ContentCheck {
public:
    // Registers the check for values of one reference kind; subsystems call this from their own
    // source files.
    static bool RegisterReference(std::string kind, ReferenceCheck check);
    // Registers a check of the whole folder.
    static bool RegisterFolderCheck(FolderCheck check);
    // Whether a reference kind has a check.
    static bool KnowsReference(std::string_view kind);

    // Checks every file below `root`; mistakes ordered by file and line. False with `error`
    // when the folder cannot be checked at all. Needs no running engine (it makes its own).
    static bool Run(const std::filesystem::path& root, std::vector<ContentMistake>& mistakes,
                    std::size_t& filesChecked, std::string& error);
};

}  // namespace engine
