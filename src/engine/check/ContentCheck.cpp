/*
 * Finds the mistakes in a content folder by loading it into a throwaway engine. Run lists the
 * files, parses the JSON, decodes and makes the assets, builds templates and scenes, then follows
 * the references in them and calls the folder checks, which must be registered beforehand.
 * Mistakes gather in one CheckRun; registered checks add theirs through its CheckContext, and
 * Locate turns a file and JSON path into line, column and object. At the end repeats are dropped
 * and the rest sorted by place.
 */
#include "engine/check/ContentCheck.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "engine/Engine.h"
#include "engine/assets/FileBytes.h"
#include "engine/assets/ResourceStore.h"
#include "engine/assets/TextAsset.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/JsonLocation.h"
#include "engine/reflection/MemberPath.h"
#include "engine/reflection/Suggest.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/scenes/ContentBuilder.h"
#include "engine/scenes/ObjectTemplate.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// References are keyed by kind name; folder checks run in the order they were registered.
struct Registry {
    std::map<std::string, ReferenceCheck, std::less<>> references;
    std::vector<FolderCheck> folders;
};

// A local static is built on first use, so registrations made while other statics are being
// initialized find it ready, whatever order the source files' statics start in.
Registry& Checks() {
    static Registry registry;
    return registry;
}

constexpr std::uintmax_t kMaxCheckedTextBytes = 64u * 1024u * 1024u;

// Writes a key as one JSON Pointer segment: "a/b~c" becomes "a~1b~0c". Unescaped, the slash would
// split the key in two when PointerSegments takes the path apart.
std::string EscapePointerKey(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

// Undoes EscapePointerKey for a whole path: "/objects/3/a~1b" gives "objects", "3" and "a/b". An
// empty pointer means the whole document and gives no segments.
std::vector<std::string> PointerSegments(std::string_view pointer) {
    std::vector<std::string> segments;
    std::size_t at = 0;
    while (at < pointer.size() && pointer[at] == '/') {
        const std::size_t end = std::min(pointer.find('/', at + 1), pointer.size());
        std::string segment(pointer.substr(at + 1, end - at - 1));
        // The search moves on past each replacement, so a decoded "~" is not read again: "~01"
        // becomes "~1" and not a slash.
        for (std::size_t p = 0; (p = segment.find('~', p)) != std::string::npos; ++p) {
            segment.replace(p, 2, p + 1 < segment.size() && segment[p + 1] == '1' ? "/" : "~");
        }
        segments.push_back(std::move(segment));
        at = end;
    }
    return segments;
}

// "#id \"Name\"" of the innermost object node on the pointer's way: a node in "objects" or
// "children", or a template's root.
std::string DescribeObject(const Json& document, std::string_view pointer, bool rootIsObject) {
    // Remembers the last object node passed, so the deepest wins:
    // /objects/2/children/0/components/1/speed names the child, as entries of "components" do not
    // count. A segment that leads nowhere ends the walk, and the node found so far still serves.
    const Json* node = &document;
    const Json* object = rootIsObject && document.is_object() ? &document : nullptr;
    std::string parentKey;
    for (const std::string& segment : PointerSegments(pointer)) {
        if (node->is_object()) {
            auto it = node->find(segment);
            if (it == node->end()) break;
            node = &*it;
            parentKey = segment;
        } else if (node->is_array()) {
            // At most nine digits, so std::stoul can neither throw nor overflow.
            if (segment.empty() || segment.size() > 9 || segment.find_first_not_of("0123456789") != std::string::npos) {
                break;
            }
            const std::size_t index = std::stoul(segment);
            if (index >= node->size()) break;
            node = &(*node)[index];
            if ((parentKey == "objects" || parentKey == "children") && node->is_object()) object = node;
            parentKey.clear();
        } else {
            break;
        }
    }
    if (object == nullptr) return {};
    std::string text;
    if (auto id = object->find("id"); id != object->end() && id->is_string()) text = "#" + id->get<std::string>();
    // Dumping through Json quotes and escapes the name. A nameless copy of a template is told by
    // the template instead, as in "#d1 copy of Props/Door".
    if (auto name = object->find("name"); name != object->end() && name->is_string()) {
        text += (text.empty() ? "" : " ") + Json(name->get<std::string>()).dump();
    } else if (auto copied = object->find("template"); copied != object->end() && copied->is_string()) {
        text += (text.empty() ? "" : " ") + std::string("copy of ") + copied->get<std::string>();
    }
    return text;
}

// Splits a loader's "file: /json/path: cause" into its parts.
void SplitError(const std::string& error, std::string& file, std::string& path, std::string& cause) {
    // "A.scene.json: /objects/0: no such type" splits into file, path and cause. An error without
    // ": " is all cause and leaves `file` as the caller set it.
    const std::size_t colon = error.find(": ");
    if (colon == std::string::npos) {
        cause = error;
        return;
    }
    file = error.substr(0, colon);
    std::string rest = error.substr(colon + 2);
    if (!rest.empty() && rest[0] == '/') {
        const std::size_t end = rest.find(": ");
        path = rest.substr(0, end);
        cause = end == std::string::npos ? std::string() : rest.substr(end + 2);
        if (path == "/") path.clear();
    } else {
        cause = rest;
    }
}

// Moves advice that follows the cause ("...; did you mean ...", "...; give it with ...") into `fix`.
void SplitFix(std::string& cause, std::string& fix) {
    const std::size_t semicolon = cause.find("; ");
    if (semicolon == std::string::npos) return;
    fix = cause.substr(semicolon + 2);
    cause.resize(semicolon);
}


// The asset kind of a file: the kind whose extension ends its name (the longest such).
bool KindOf(const std::string& file, std::size_t& kind, std::size_t& extension) {
    // The results are set only when true is returned. With ".json" and ".prefab.json" both listed,
    // "Door.prefab.json" goes to the longer.
    const auto& kinds = ResourceStore::Kinds();
    std::size_t best = 0;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        for (std::size_t e = 0; e < kinds[k].extensions.size(); ++e) {
            const std::string& ext = kinds[k].extensions[e];
            if (ext.size() > best && file.ends_with(ext)) {
                best = ext.size();
                kind = k;
                extension = e;
            }
        }
    }
    return best > 0;
}

}  // namespace

// --- ContentMistake ---------------------------------------------------------------

std::string ContentMistake::Text() const {
    std::string text = file;
    if (line > 0) text += ":" + std::to_string(line) + ":" + std::to_string(column);
    text += ": ";
    if (!path.empty()) text += path;
    if (!object.empty()) text += (path.empty() ? "(" : " (") + object + ")";
    if (!path.empty() || !object.empty()) text += ": ";
    if (warning) text += "warning: ";
    text += cause;
    if (!fix.empty()) text += "; " + fix;
    return text;
}

Json ContentMistake::ToJson() const {
    Json out = Json::object();
    out["file"] = file;
    out["line"] = line;
    out["column"] = column;
    out["path"] = path;
    out["object"] = object;
    out["cause"] = cause;
    out["fix"] = fix;
    out["warning"] = warning;
    return out;
}

// --- CheckContext -----------------------------------------------------------------

const std::string& CheckContext::Text(const std::string& file) {
    auto it = texts_.find(file);
    if (it == texts_.end()) {
        std::string text;
        std::string error;
        // A file that cannot be read is kept as empty text, so it is not tried again for each
        // mistake.
        if (!ReadFileBytes(store_->Root() / file, kMaxCheckedTextBytes, text, error)) text.clear();
        it = texts_.emplace(file, std::move(text)).first;
    }
    return it->second;
}

// Takes the place from file_ and path_, which References and Resolve set before a reference check
// is called.
void CheckContext::Report(std::string cause, std::string fix) {
    ContentMistake mistake = locate_(file_, path_);
    mistake.cause = std::move(cause);
    mistake.fix = std::move(fix);
    mistakes_->push_back(std::move(mistake));
}

// Looks nothing up: the position is used as given, and path and object stay empty. Line and column
// 0 leave the position out of the message.
void CheckContext::ReportAt(std::string file, int line, int column, std::string cause, std::string fix) {
    ContentMistake mistake;
    mistake.file = std::move(file);
    mistake.line = line;
    mistake.column = column;
    mistake.cause = std::move(cause);
    mistake.fix = std::move(fix);
    mistakes_->push_back(std::move(mistake));
}

void CheckContext::WarnAt(std::string file, std::string path, std::string cause, std::string fix) {
    ContentMistake mistake = locate_(std::move(file), std::move(path));
    mistake.cause = std::move(cause);
    mistake.fix = std::move(fix);
    mistake.warning = true;
    mistakes_->push_back(std::move(mistake));
}

// --- the run ----------------------------------------------------------------------

struct CheckRun {
    ResourceStore& store;
    std::vector<CheckedFile> files;
    std::vector<ContentMistake> mistakes;
    // "TimedSwitch.prefab.json" -> its relative path, for loaders that name a file by its bare
    // name; empty for a name that two files have, which no message can tell apart.
    std::map<std::string, std::string> byFileName;
    // Points into `files`, so that list must be complete before this is filled and must not grow
    // afterwards.
    std::map<std::string, const CheckedFile*> byPath;
    CheckContext context;
    std::map<const TypeInfo*, Json> defaults;

    // The context keeps pointers to members and a callback that captures `this`, so a CheckRun
    // must stay where it was built; a copy would report into the old object.
    explicit CheckRun(ResourceStore& s) : store(s) {
        context.store_ = &store;
        context.files_ = &files;
        context.mistakes_ = &mistakes;
        context.locate_ = [this](std::string file, std::string path) { return Locate(std::move(file), std::move(path)); };
    }

    ContentMistake Locate(std::string file, std::string path) {
        ContentMistake mistake;
        // A bare name becomes a relative path only if a single file has it, and not if it is
        // itself a path in the content: a file at the root keeps its own name.
        if (auto it = byFileName.find(file); it != byFileName.end() && !it->second.empty() && byPath.count(file) == 0) {
            file = it->second;
        }
        mistake.file = file;
        mistake.path = path;
        auto found = byPath.find(file);
        // Only a parsed document has positions to look up. A template's root is itself an object,
        // so a mistake with an empty path can still name it.
        if (found != byPath.end() && !found->second->document.is_null()) {
            const TextPosition at = LocateJsonPointer(context.Text(file), path);
            mistake.line = at.line;
            mistake.column = at.column;
            mistake.object = DescribeObject(found->second->document, path, found->second->kind == "object template");
        }
        return mistake;
    }

    // Turns a loader's error text into a mistake.
    void ReportError(const std::string& error, const std::string& defaultFile) {
        std::string file = defaultFile;
        std::string path;
        std::string cause;
        SplitError(error, file, path, cause);
        // A bare file name that is the checked file's own names that file, whatever other folder
        // holds a file of the same name.
        if (file != defaultFile && fs::path(defaultFile).filename() == file) file = defaultFile;
        ContentMistake mistake = Locate(file, path);
        // A JSON syntax error carries its own position.
        const std::size_t at = cause.find(" at line ");
        if (cause.rfind("JSON syntax error", 0) == 0 && at != std::string::npos) {
            int line = 0;
            int column = 0;
            if (std::sscanf(cause.c_str() + at, " at line %d, column %d", &line, &column) == 2) {
                mistake.line = line;
                mistake.column = column;
                // The position now stands in front; keep the parser's own words only.
                const std::size_t words = cause.find(": ", at);
                if (words != std::string::npos) cause = "JSON syntax error: " + cause.substr(words + 2);
            }
        }
        SplitFix(cause, mistake.fix);
        mistake.cause = std::move(cause);
        mistakes.push_back(std::move(mistake));
    }

    // --- references ---

    void Resolve(const std::string& kind, const Json& value, const std::string& path) {
        // A kind that nobody registered is passed over without a mistake.
        auto& references = Checks().references;
        auto check = references.find(kind);
        if (check == references.end()) return;
        auto one = [&](const Json& item, const std::string& at) {
            // Empty strings and other types never reach the check. The path is set per item, so a
            // bad third entry is reported at index 2.
            if (!item.is_string() || item.get_ref<const std::string&>().empty()) return;
            context.path_ = at;
            check->second(item.get<std::string>(), context);
        };
        if (value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i) one(value[i], path + "/" + std::to_string(i));
        } else {
            one(value, path);
        }
    }

    // Tells whether a reference counts, given the boolean field that turns it on. The object's own
    // value decides; if it is left out the type's default does, computed once per type, and a
    // default that does not exist counts as on.
    bool Switched(const TypeInfo& type, const Json& object, const std::string& when) {
        if (when.empty()) return true;
        if (auto it = object.find(when); it != object.end()) return it->is_boolean() && it->get<bool>();
        auto known = defaults.find(&type);
        if (known == defaults.end()) known = defaults.emplace(&type, type.Defaults()).first;
        const Json& values = known->second;
        return !values.is_object() || !values.contains(when) || values[when] == true;
    }

    // An argument is a reference only if the called operation says so through `refers`, so each
    // call is traced to its type and operation first. Calls that cannot be traced, or that have no
    // argument, are passed over here.
    void Hook(const Json& calls, const std::string& path) {
        if (!calls.is_array()) return;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const Json& call = calls[i];
            if (!call.is_object() || !call.contains("call") || !call["call"].is_string() || !call.contains("arg")) continue;
            const std::string text = call["call"].get<std::string>();
            if (text.size() < 2 || text[0] != '#') continue;
            const std::optional<MemberPath> member = ParseMemberPath(std::string_view(text).substr(1), true);
            if (!member) continue;
            const TypeInfo* type = TypeRegistry::Find(member->type);
            const OperationInfo* operation = type != nullptr ? type->FindOperation(member->member, true) : nullptr;
            if (operation == nullptr || operation->refers.empty()) continue;
            Resolve(operation->refers, call["arg"], path + "/" + std::to_string(i) + "/arg");
        }
    }

    // Goes through the keys the object holds, not the type's fields, so a field left out of the
    // JSON is not checked. A key may be a reference, an event hook or a record; records, single or
    // in a list, are walked by calling this again with the record's type and the longer path.
    void Fields(const TypeInfo& type, const Json& object, const std::string& path) {
        if (!object.is_object()) return;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const FieldInfo* field = type.FindField(it.key());
            if (field == nullptr) continue;
            const std::string at = path + "/" + EscapePointerKey(it.key());
            if (!field->refers.empty() && Switched(type, object, field->refersWhen)) Resolve(field->refers, it.value(), at);
            if (field->typeName == "event hook") Hook(it.value(), at);
            const TypeInfo* record = field->recordType != nullptr ? field->recordType() : nullptr;
            if (record == nullptr) continue;
            if (it->is_array()) {
                for (std::size_t i = 0; i < it->size(); ++i) Fields(*record, (*it)[i], at + "/" + std::to_string(i));
            } else {
                Fields(*record, it.value(), at);
            }
        }
    }

    void Components(const Json& list, const std::string& path) {
        if (!list.is_array()) return;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& component = list[i];
            if (!component.is_object() || !component.contains("type") || !component["type"].is_string()) continue;
            const TypeInfo* type = TypeRegistry::Find(component["type"].get<std::string>());
            if (type != nullptr) Fields(*type, component, path + "/" + std::to_string(i));
        }
    }

    // Visits an object and its children, lengthening the path on the way. The root has depth 0 and
    // nodes deeper than 64 are skipped, which bounds the recursion.
    void Node(const Json& node, const std::string& path, int depth) {
        if (!node.is_object() || depth > 64) return;
        if (auto it = node.find("components"); it != node.end()) Components(*it, path + "/components");
        if (auto it = node.find("overrides"); it != node.end()) Components(*it, path + "/overrides");
        if (auto it = node.find("children"); it != node.end() && it->is_array()) {
            for (std::size_t i = 0; i < it->size(); ++i) Node((*it)[i], path + "/children/" + std::to_string(i), depth + 1);
        }
    }

    void References(const CheckedFile& file) {
        context.file_ = file.file;
        const Json& document = file.document;
        if (file.kind == "scene" && document.is_object()) {
            if (auto objects = document.find("objects"); objects != document.end() && objects->is_array()) {
                for (std::size_t i = 0; i < objects->size(); ++i) Node((*objects)[i], "/objects/" + std::to_string(i), 0);
            }
        } else if (file.kind == "object template") {
            Node(document, "", 0);
        } else if (file.kind == "data asset" && document.is_object() && document.contains("type") &&
                   document["type"].is_string()) {
            if (const TypeInfo* type = TypeRegistry::Find(document["type"].get<std::string>())) Fields(*type, document, "");
        }
    }
};

// The first check for a kind stays; a second is dropped and gives false. Returning a value lets a
// static initializer do the registering, as kEngineReferences does.
bool ContentCheck::RegisterReference(std::string kind, ReferenceCheck check) {
    return Checks().references.emplace(std::move(kind), std::move(check)).second;
}

bool ContentCheck::RegisterFolderCheck(FolderCheck check) {
    Checks().folders.push_back(std::move(check));
    return true;
}

bool ContentCheck::KnowsReference(std::string_view kind) { return Checks().references.count(kind) != 0; }

// False means only that the folder is missing or not a folder, with `error` set and the other
// results untouched. Content full of mistakes still returns true, so the caller must look at the
// list.
bool ContentCheck::Run(const fs::path& root, std::vector<ContentMistake>& mistakes, std::size_t& filesChecked,
                       std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        error = "the content folder " + root.string() + " does not exist or is not a folder";
        return false;
    }
    LogCapture quiet;  // the store's own warnings repeat what the check reports
    Engine engine;
    ResourceStore& store = engine.AddModule<ResourcesModule>(root).Store();
    World& world = engine.GetWorld();
    Scene& scratch = world.CreateScene("Content check");
    CheckRun run(store);

    // Every file the store could be asked for, in a stable order.
    std::vector<std::pair<std::string, std::size_t>> assets;  // relative path, kind
    // Maps a name without extension and its kind to the file a load would find, with its
    // extension's place in the kind's list. Files of different kinds may share a name.
    std::map<std::pair<std::string, std::size_t>, std::pair<std::string, std::size_t>> names;
    std::vector<std::string> all;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind('.', 0) == 0) {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec)) all.push_back(it->path().lexically_relative(root).generic_string());
    }
    std::sort(all.begin(), all.end());
    for (const std::string& rel : all) {
        CheckedFile file;
        file.file = rel;
        std::size_t kind = 0;
        std::size_t extension = 0;
        if (rel.rfind("Scenes/", 0) == 0 && rel.ends_with(".scene.json")) {
            file.kind = "scene";
        } else if (KindOf(rel, kind, extension)) {
            const AssetKind& assetKind = ResourceStore::Kinds()[kind];
            file.kind = assetKind.name;
            const std::string name = rel.substr(0, rel.size() - assetKind.extensions[extension].size());
            auto [seen, fresh] = names.emplace(std::make_pair(name, kind), std::make_pair(rel, extension));
            if (!fresh) {
                // Extensions are tried in order, so the file with the earlier one hides the other.
                const bool hidesSeen = extension < seen->second.second;
                const std::string hidden = hidesSeen ? seen->second.first : rel;
                const std::string shown = hidesSeen ? rel : seen->second.first;
                run.context.ReportAt(hidden, 0, 0, "this file is never read: \"" + name + "\" finds " + shown + " first",
                                     "keep one file per name; delete one of the two");
                if (hidesSeen) seen->second = {rel, extension};
            }
            assets.emplace_back(rel, kind);
        } else {
            continue;
        }
        if (auto [named, fresh] = run.byFileName.emplace(fs::path(rel).filename().string(), rel); !fresh) {
            named->second.clear();
        }
        run.files.push_back(std::move(file));
    }
    for (const CheckedFile& file : run.files) run.byPath[file.file] = &file;

    // JSON syntax first: a file that does not parse is reported once and read no further.
    std::set<std::string> broken;
    for (CheckedFile& file : run.files) {
        if (!file.file.ends_with(".json")) continue;
        std::string parseError;
        if (!ReadJsonDocument(root / file.file, file.document, parseError)) {
            // Reset before reporting, so Locate looks for no position in text that did not parse;
            // the one in the parser's message is used.
            file.document = Json();
            run.ReportError(parseError, file.file);
            broken.insert(file.file);
        }
    }

    // What the content names by path, so a data asset nothing uses can be told apart.
    std::set<std::string> named;
    for (const CheckedFile& file : run.files) {
        const Json* document = &file.document;
        Json wrapped;
        if (file.kind == "object template") {
            // Wrapped as the one entry of an "objects" list, the root has the place it would have
            // in a scene.
            wrapped = Json{{"objects", Json::array({file.document})}};
            document = &wrapped;
        }
        if (file.kind == "scene" || file.kind == "object template") {
            for (const auto& [path, type] : ContentBuilder::CollectAssets(*document)) named.insert(path);
        } else if (file.kind == "data asset" && file.document.is_object()) {
            // Any top-level string counts as a name, whatever its field means. One too many only
            // keeps an error from being softened to a warning below.
            for (auto it = file.document.begin(); it != file.document.end(); ++it) {
                if (it->is_string()) named.insert(it->get<std::string>());
            }
        }
    }

    // Every asset decoded and made as a load would; templates are built below.
    for (const auto& [rel, kindIndex] : assets) {
        if (broken.count(rel) != 0) continue;
        const AssetKind& kind = ResourceStore::Kinds()[kindIndex];
        std::string assetError;
        // What decodes is also made, since making can fail on its own. Files with broken JSON were
        // skipped, so they are not reported twice.
        AssetPayload payload = kind.decode(root / rel, assetError);
        if (payload) kind.make(payload, assetError);
        if (assetError.empty()) continue;
        run.ReportError(assetError, rel);
        // A data asset of a type that is not registered yet is content waiting for its code; while
        // nothing names it, nothing loads it.
        const CheckedFile* file = run.byPath.count(rel) != 0 ? run.byPath[rel] : nullptr;
        const std::string name = rel.substr(0, rel.size() - (kind.extensions.empty() ? 0 : kind.extensions[0].size()));
        // Only a data asset with an unregistered type that nothing names is softened; the mistake
        // ReportError just added is still the last in the list, so back() is that one.
        if (file != nullptr && file->kind == "data asset" && file->document.is_object() &&
            file->document.contains("type") && file->document["type"].is_string() &&
            TypeRegistry::Find(file->document["type"].get<std::string>()) == nullptr && named.count(name) == 0) {
            run.mistakes.back().warning = true;
            run.mistakes.back().fix = "nothing in the content names this file, so nothing loads it yet; register the type "
                                      "before content uses it";
        }
    }
    for (const CheckedFile& file : run.files) {
        if (broken.count(file.file) != 0) continue;
        std::string buildError;
        if (file.kind == "object template") {
            const std::string name = file.file.substr(0, file.file.size() - std::string_view(".prefab.json").size());
            const ObjectTemplate* original = store.Load<ObjectTemplate>(name);
            if (original == nullptr) continue;
            ContentBuilder builder(&store);
            if (SceneObject* built = builder.BuildTemplate(*original, scratch, nullptr, buildError)) {
                // Taken out again at once, so built templates do not pile up in the scratch scene.
                world.DestroyImmediate(built);
            }
        } else if (file.kind == "scene") {
            SceneBuild build(&store, file.document, file.file, scratch);
            build.Continue();
            if (!build.Succeeded()) buildError = build.Error();
        }
        if (!buildError.empty()) run.ReportError(buildError, file.file);
    }

    // References are followed in the written JSON, not in the built objects, because a mistake's
    // line and column are found from its JSON path.
    for (const CheckedFile& file : run.files) {
        if (broken.count(file.file) == 0) run.References(file);
    }
    // Folder checks belong to no single file, so the last checked file and path must not linger
    // for a Report to pick up.
    run.context.file_.clear();
    run.context.path_.clear();
    for (const FolderCheck& check : Checks().folders) check(run.context);

    // A template's mistake also shows in every scene that places it; say it once.
    std::set<std::tuple<std::string, std::string, std::string>> seen;
    mistakes.clear();
    // The first of equal mistakes stays. The path is in the key, so one cause at two places in a
    // file remains two mistakes.
    for (ContentMistake& mistake : run.mistakes) {
        if (seen.emplace(mistake.file, mistake.path, mistake.cause + mistake.fix).second) {
            mistakes.push_back(std::move(mistake));
        }
    }
    std::stable_sort(mistakes.begin(), mistakes.end(), [](const ContentMistake& a, const ContentMistake& b) {
        return std::tie(a.file, a.line, a.column) < std::tie(b.file, b.line, b.column);
    });
    filesChecked = run.files.size();
    return true;
}

// --- the engine's own reference kinds ---------------------------------------------

namespace {

std::vector<std::string> SceneNames(const CheckContext& context) {
    std::vector<std::string> names;
    for (const CheckedFile& file : context.Files()) {
        // Cuts off "Scenes/" (7 characters) and ".scene.json" (11): "Scenes/Yard.scene.json" has
        // 22, which leaves the 4 of "Yard".
        if (file.kind == "scene") names.push_back(file.file.substr(7, file.file.size() - 7 - 11));
    }
    return names;
}

// A path that the store reads as absent: the path's own fault, or no file of the kind.
bool Missing(CheckContext& context, const std::string& path, std::type_index type) {
    return !ResourceStore::IsSafePath(path) || !context.Store().Exists(path, type);
}

// The initializer does the work: the lambda runs once while statics are initialized and registers
// "scene", "text" and "audio", so a Run called from main finds them. The value itself is not read.
[[maybe_unused]] const bool kEngineReferences = [] {
    ContentCheck::RegisterReference("scene", [](const std::string& name, CheckContext& context) {
        if (ResourceStore::IsSafePath("Scenes/" + name) &&
            !context.Store().Resolve("Scenes/" + name, {".scene.json"}).empty()) {
            return;
        }
        const std::vector<std::string> names = SceneNames(context);
        // The views point into `names`, which has to live until ClosestName returns. An empty
        // result means there is no name to suggest, and general advice is given.
        const std::string closest = ClosestName(name, std::vector<std::string_view>(names.begin(), names.end()));
        context.Report("there is no scene \"" + name + "\" (no file Scenes/" + name + ".scene.json)",
                       closest.empty() ? "add the scene file or name a scene that exists"
                                       : "did you mean \"" + closest + "\"?");
    });
    ContentCheck::RegisterReference("text", [](const std::string& path, CheckContext& context) {
        if (Missing(context, path, typeid(TextAsset))) {
            context.Report("there is no text asset \"" + path + "\" (a .csv or .txt file)",
                           "check the path; it is written without its extension");
        }
    });
    ContentCheck::RegisterReference("audio", [](const std::string& path, CheckContext& context) {
        if (Missing(context, path, typeid(AudioClip))) {
            context.Report("there is no audio clip \"" + path + "\" (a .wav, .ogg or .flac file)",
                           "check the path; it is written without its extension");
        }
    });
    return true;
}();

}  // namespace
}  // namespace engine
