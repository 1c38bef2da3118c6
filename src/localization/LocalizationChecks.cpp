// What the content check knows about the language table: which table the game reads, what the
// loader would cut short or warn about (rows against the header, a quote never closed, bytes
// that are no UTF-8 text), and the three kinds of values that name something in it (a
// language, a key, a voice-over clip in every language).

#include <map>
#include <string>
#include <vector>

#include "engine/assets/ResourceStore.h"
#include "engine/assets/TextAsset.h"
#include "engine/audio/AudioClip.h"
#include "engine/check/ContentCheck.h"
#include "engine/reflection/Suggest.h"
#include "engine/reflection/TypeRegistry.h"
#include "localization/ByteReader.h"
#include "localization/LocalizationSystem.h"
#include "toolkit/core/SingletonUtility.h"

namespace Corvane::Utilities::Localization {
namespace {

constexpr const char* kTypeName = "Corvane.Utilities.Localization.LocalizationSystem";

struct TableFacts {
    bool found = false;       // a LocalizationSystem exists (template or scene object)
    bool hasTemplate = false;  // the template the game copies when a scene has none
    std::string source;        // the file whose LocalizationSystem names the table
    std::string tablePath;     // its dictionaryFileName
    std::string tableFile;     // the table's file, relative to the content folder; empty when missing
    std::string fault;         // what makes the table's bytes no text (ByteReader::TextFault)
    std::vector<std::string> languages;
    std::map<std::string, int, std::less<>> keys;  // the keys the game reads
};

// The LocalizationSystem component of an object node (or its first child that has one).
const engine::Json* FindComponent(const engine::Json& node, int depth = 0) {
    if (!node.is_object() || depth > 64) return nullptr;
    if (auto components = node.find("components"); components != node.end() && components->is_array()) {
        for (const engine::Json& component : *components) {
            if (component.is_object() && component.value("type", std::string()) == kTypeName) return &component;
        }
    }
    if (auto children = node.find("children"); children != node.end() && children->is_array()) {
        for (const engine::Json& child : *children) {
            if (const engine::Json* found = FindComponent(child, depth + 1)) return found;
        }
    }
    return nullptr;
}

TableFacts ReadFacts(engine::CheckContext& context) {
    TableFacts facts;
    const std::string templateFile =
        std::string(SingletonUtility::PrefabFolder) + LocalizationSystem::PrefabName + ".prefab.json";
    const engine::Json* component = nullptr;
    for (const engine::CheckedFile& file : context.Files()) {
        if (file.file == templateFile) {
            facts.hasTemplate = true;
            component = FindComponent(file.document);
            facts.source = file.file;
            break;
        }
    }
    // Without the template the game can still find a scene's own LocalizationSystem object.
    for (const engine::CheckedFile& file : context.Files()) {
        if (component != nullptr || facts.hasTemplate) break;
        if (file.kind != "scene" || !file.document.is_object() || !file.document.contains("objects")) continue;
        for (const engine::Json& node : file.document["objects"]) {
            if ((component = FindComponent(node)) != nullptr) {
                facts.source = file.file;
                break;
            }
        }
    }
    if (component == nullptr) return facts;
    facts.found = true;
    facts.tablePath = component->value("dictionaryFileName", std::string());
    if (facts.tablePath.empty() || !engine::ResourceStore::IsSafePath(facts.tablePath)) return facts;
    const std::filesystem::path file = context.Store().Resolve(facts.tablePath, {".csv", ".txt"});
    if (file.empty()) return facts;
    facts.tableFile = file.lexically_relative(context.Store().Root()).generic_string();
    const std::string& text = context.Text(facts.tableFile);
    ByteReader reader(text);
    // Rows read from bytes that are no text are noise (UTF-16 reads as letters and zero bytes).
    facts.fault = reader.TextFault();
    if (!facts.fault.empty()) return facts;
    std::vector<std::string_view> cells;
    if (!reader.ReadCells(cells) || cells.size() < 2) return facts;
    for (std::size_t i = 1; i < cells.size(); ++i) facts.languages.emplace_back(cells[i]);
    // The keys the game will know: up to the first row without a text, as it reads them.
    while (reader.ReadCells(cells) && cells.size() >= 2) facts.keys.emplace(std::string(cells.front()), 0);
    return facts;
}

TableFacts& Facts(engine::CheckContext& context) {
    return context.Shared<TableFacts>("language table", [&context] { return ReadFacts(context); });
}

// The table's facts, or null after saying once why there is no table to check against.
const TableFacts* Table(engine::CheckContext& context) {
    TableFacts& facts = Facts(context);
    if (!facts.found) {
        if (context.Once("no localization system")) {
            context.Report("this value needs the language table, and the content has no " +
                               std::string(SingletonUtility::PrefabFolder) + LocalizationSystem::PrefabName +
                               " template",
                           "add Prefabs/LocalizationSystem.prefab.json with a " + std::string(kTypeName) +
                               " component naming the table (see docs/CONTENT.md)");
        }
        return nullptr;
    }
    if (facts.languages.empty()) {
        // A table that is no text is reported at the table itself (CheckRows).
        if (facts.fault.empty() && context.Once("no language table")) {
            context.Report("this value needs the language table \"" + facts.tablePath + "\" named by " + facts.source +
                               ", which is missing or names no language",
                           "add the table, with a header row KEY,English,...");
        }
        return nullptr;
    }
    return &facts;
}

std::string LanguageList(const std::vector<std::string>& languages) {
    std::string text;
    for (const std::string& language : languages) text += (text.empty() ? "" : ", ") + language;
    return text;
}

// Reads every row once: its line, its cells against the header, keys met twice; then what the
// loader would warn about the bytes (a quoted cell never closed, bytes that are not UTF-8).
void CheckRows(engine::CheckContext& context) {
    const TableFacts& facts = Facts(context);
    if (facts.tableFile.empty()) return;
    if (!facts.fault.empty()) {
        const std::size_t fix = facts.fault.find("; ");
        context.ReportAt(facts.tableFile, 0, 0, "the table " + facts.fault.substr(0, fix),
                         fix == std::string::npos ? std::string() : facts.fault.substr(fix + 2));
        return;
    }
    const std::string& text = context.Text(facts.tableFile);
    ByteReader reader(text);
    std::vector<std::string_view> cells;
    // Lines as the loader's warnings count them.
    const auto lineOf = [&reader](std::size_t offset) { return static_cast<int>(reader.LineOf(offset)); };
    const auto reportBytes = [&] {
        if (reader.UnclosedQuote() != ByteReader::kNone) {
            context.ReportAt(facts.tableFile, lineOf(reader.UnclosedQuote()), 1,
                             "the quoted cell opened on this line is never closed, so the table ends inside it: "
                             "the row from line " + std::to_string(lineOf(reader.RowStart())) + " on is not loaded",
                             "add the closing quote");
        }
        if (reader.FirstInvalidUtf8() != ByteReader::kNone) {
            context.ReportAt(facts.tableFile, lineOf(reader.FirstInvalidUtf8()), 1,
                             "the table has bytes that are not UTF-8 (the first on this line); they read as U+FFFD",
                             "save the table as UTF-8");
        }
    };
    if (!reader.ReadCells(cells)) {
        reportBytes();
        return;
    }
    if (cells.size() < 2) {
        context.ReportAt(facts.tableFile, lineOf(reader.RowStart()), 1, "the header row names no language",
                         "start the table with KEY,English,Italian (one column per language)");
        return;
    }
    const std::size_t columns = cells.size();
    std::map<std::string, int, std::less<>> lines;
    while (reader.ReadCells(cells)) {
        const int line = lineOf(reader.RowStart());
        const std::string key(cells.front());
        if (cells.size() < 2) {
            context.ReportAt(facts.tableFile, line, 1,
                             "the row \"" + key + "\" has no text, so the table ends here: every row after it is ignored",
                             "give the key its texts (at least the first language's) or delete the row");
            break;
        }
        if (cells.size() != columns) {
            const std::string more = cells.size() > columns ? "more" : "fewer";
            context.ReportAt(facts.tableFile, line, 1,
                             "the row \"" + key + "\" has " + std::to_string(cells.size() - 1) + " texts, " + more +
                                 " than the " + std::to_string(columns - 1) + " languages of the header (" +
                                 LanguageList(facts.languages) + ")",
                             cells.size() > columns ? "put a text that holds a comma in double quotes"
                                                    : "give every language a cell; an empty cell \"\" falls back");
        }
        auto [it, fresh] = lines.emplace(key, line);
        if (!fresh) {
            context.ReportAt(facts.tableFile, line, 1,
                             "the key \"" + key + "\" is given again (first on line " + std::to_string(it->second) +
                                 "); this later row wins",
                             "keep one row per key");
        }
    }
    reportBytes();
}

// The label kinds, the display each drives and where the key comes from when `key` is empty.
struct LabelKind {
    const char* type;
    const char* display;
    bool followsLabelField;  // the display named by `label` when set (else the one on its object)
};
constexpr LabelKind kLabelKinds[] = {
    {"Corvane.Utilities.Localization.UILocalize", "Text", true},
    {"Corvane.Utilities.Localization.UIFormattedLocalize", "Text", false},
    {"Corvane.Utilities.Localization.RichTextUILocalize", "RichTextLabel", false},
    {"Corvane.Utilities.Localization.MeshLocalize", "TextMesh", true},
};

// One object of a scene or template file, with its JSON pointer and its path of names.
struct LabelNode {
    const engine::Json* node;
    std::string pointer;
    std::string names;
};

void CollectNodes(const engine::Json& node, std::string pointer, std::string names, int depth,
                  std::vector<LabelNode>& out) {
    if (!node.is_object() || depth > 64) return;
    const std::string name = node.value("name", node.value("id", std::string("?")));
    names += (names.empty() ? "" : "/") + name;
    out.push_back({&node, pointer, names});
    if (auto children = node.find("children"); children != node.end() && children->is_array()) {
        for (std::size_t i = 0; i < children->size(); ++i) {
            CollectNodes((*children)[i], pointer + "/children/" + std::to_string(i), names, depth + 1, out);
        }
    }
}

// The display's authored text, and its pointer: the first component of the display's type on
// `node`.
bool DisplayText(const LabelNode& node, const char* display, std::string& text, std::string& pointer) {
    const auto components = node.node->find("components");
    if (components == node.node->end() || !components->is_array()) return false;
    for (std::size_t i = 0; i < components->size(); ++i) {
        const engine::Json& component = (*components)[i];
        if (!component.is_object() || component.value("type", std::string()) != display) continue;
        const auto found = component.find("text");
        text = found != component.end() && found->is_string() ? found->get<std::string>() : std::string();
        pointer = node.pointer + "/components/" + std::to_string(i) + "/text";
        return true;
    }
    return false;
}

// Every localized label of the scenes and templates whose key, given or taken from its display's
// authored text, is not a key of the table: such a label shows its key, or nothing changes.
void CheckLabels(engine::CheckContext& context) {
    for (const engine::CheckedFile& file : context.Files()) {
        std::vector<LabelNode> nodes;
        if (file.kind == "scene" && file.document.is_object()) {
            const auto objects = file.document.find("objects");
            if (objects == file.document.end() || !objects->is_array()) continue;
            for (std::size_t i = 0; i < objects->size(); ++i) {
                CollectNodes((*objects)[i], "/objects/" + std::to_string(i), "", 0, nodes);
            }
        } else if (file.kind == "object template") {
            CollectNodes(file.document, "", "", 0, nodes);
        }
        for (const LabelNode& node : nodes) {
            const auto components = node.node->find("components");
            if (components == node.node->end() || !components->is_array()) continue;
            for (std::size_t i = 0; i < components->size(); ++i) {
                const engine::Json& component = (*components)[i];
                if (!component.is_object()) continue;
                const std::string type = component.value("type", std::string());
                const LabelKind* kind = nullptr;
                for (const LabelKind& k : kLabelKinds)
                    kind = type == k.type ? &k : kind;
                if (kind == nullptr) continue;
                const std::string at = node.pointer + "/components/" + std::to_string(i);
                std::string key;
                std::string pointer = at + "/key";
                if (const auto given = component.find("key");
                    given != component.end() && given->is_string()) {
                    key = given->get<std::string>();
                }
                std::string source = "its key";
                std::string outcome = "the display keeps its authored text in every language";
                if (key.empty()) {
                    // The display named by `label` ("#id" or "#id/Type") when the kind reads it.
                    const LabelNode* shown = &node;
                    const auto label = component.find("label");
                    if (kind->followsLabelField && label != component.end() && label->is_string() &&
                        label->get<std::string>().rfind('#', 0) == 0) {
                        const std::string id =
                            label->get<std::string>().substr(1, label->get<std::string>().find('/') - 1);
                        for (const LabelNode& other : nodes)
                            shown = other.node->value("id", std::string()) == id ? &other : shown;
                    }
                    if (!DisplayText(*shown, kind->display, key, pointer) || key.empty()) continue;
                    source =
                        "the text of its " + std::string(kind->display) + ", its key while `key` is empty";
                    outcome = "that text shows in every language";
                }
                const TableFacts& table = Facts(context);
                if (!table.found || table.languages.empty()) {
                    if (context.Once("labels without a table")) {
                        context.WarnAt(file.file, pointer,
                                       "the label on " + node.names +
                                           " needs the language table, and the content has none",
                                       "add Prefabs/LocalizationSystem.prefab.json naming the table (see "
                                       "docs/CONTENT.md)");
                    }
                    continue;
                }
                if (table.keys.count(key) != 0) continue;
                context.WarnAt(file.file, pointer,
                               "the label on " + node.names + " has the key \"" + key + "\" (" + source +
                                   "), which the language table " + table.tableFile +
                                   " does not have: " + outcome,
                               "add a row " + key + ",<text in each language> to the table, or fix the key");
            }
        }
    }
}

std::vector<std::string_view> Views(const std::vector<std::string>& texts) {
    return std::vector<std::string_view>(texts.begin(), texts.end());
}

[[maybe_unused]] const bool kChecks = [] {
    engine::ContentCheck::RegisterReference("language", [](const std::string& language, engine::CheckContext& context) {
        const TableFacts* table = Table(context);
        if (table == nullptr) return;
        for (const std::string& known : table->languages) {
            if (known == language) return;
        }
        const std::string closest = engine::ClosestName(language, Views(table->languages));
        context.Report("\"" + language + "\" is not a language of the table " + table->tableFile + " (" +
                           LanguageList(table->languages) + ")",
                       closest.empty() ? "add a column for it to the table's header row"
                                       : "did you mean \"" + closest + "\"?");
    });
    engine::ContentCheck::RegisterReference("tableKey", [](const std::string& key, engine::CheckContext& context) {
        const TableFacts* table = Table(context);
        if (table == nullptr) return;
        if (table->keys.count(key) != 0) return;
        context.Report("the language table " + table->tableFile + " has no key \"" + key + "\"",
                       "add a row " + key + ",<text in each language>");
    });
    engine::ContentCheck::RegisterReference("voiceClip", [](const std::string& name, engine::CheckContext& context) {
        const TableFacts* table = Table(context);
        if (table == nullptr) return;
        std::string missing;
        for (const std::string& language : table->languages) {
            const std::string path = "Audio/" + name + (name.back() == '_' ? "" : "_") + language;
            if (!engine::ResourceStore::IsSafePath(path) || !context.Store().Exists(path, typeid(engine::AudioClip))) {
                missing += (missing.empty() ? "" : ", ") + path;
            }
        }
        if (missing.empty()) return;
        context.Report("the voice-over \"" + name + "\" has no clip " + missing,
                       "run tools/synthesize-voices after adding its text to the table, or add the recorded clip");
    });
    engine::ContentCheck::RegisterFolderCheck([](engine::CheckContext& context) { CheckRows(context); });
    engine::ContentCheck::RegisterFolderCheck([](engine::CheckContext& context) { CheckLabels(context); });
    return true;
}();

}  // namespace
}  // namespace Corvane::Utilities::Localization
