/*
 * Wraps the page's text functions in C++ strings and turns a browser language tag into a language
 * name. Text received from the page goes through one helper that copies it and frees the page's
 * buffer, so callers have no raw memory to release. The name lookup asks the page for nothing and
 * works on the tag alone.
 */
#include "engine/backends/web/WebBrowser.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace engine::web {
namespace {

// Takes ownership of the text, which must come from malloc because it is released with free. Null
// becomes an empty optional, while an empty string stays a value.
std::optional<std::string> Take(char* text) {
    if (text == nullptr) return std::nullopt;
    std::string value(text);
    std::free(text);
    return value;
}

}  // namespace

std::optional<std::string> StorageGet(const std::string& key) {
    return Take(brambleton_storage_get(key.c_str()));
}

bool StorageSet(const std::string& key, const std::string& value) {
    return brambleton_storage_set(key.c_str(), value.c_str()) != 0;
}

std::string BrowserLanguageTag() {
    return Take(brambleton_browser_language()).value_or("");
}

std::string LanguageNameForTag(const std::string& tag) {
    // The primary subtag decides; regions and scripts do not change the story's language.
    std::string primary;
    // "de-CH" stops at the hyphen and gives "de"; "PT_br" gives "pt". An empty tag matches no row
    // and ends as "Unknown".
    for (const char c : tag) {
        if (c == '-' || c == '_') break;
        primary += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"af", "Afrikaans"},  {"ar", "Arabic"},        {"be", "Belarusian"}, {"bg", "Bulgarian"},
        {"ca", "Catalan"},    {"cs", "Czech"},         {"da", "Danish"},     {"de", "German"},
        {"el", "Greek"},      {"en", "English"},       {"es", "Spanish"},    {"et", "Estonian"},
        {"eu", "Basque"},     {"fi", "Finnish"},       {"fo", "Faroese"},    {"fr", "French"},
        {"he", "Hebrew"},     {"hu", "Hungarian"},     {"id", "Indonesian"}, {"is", "Icelandic"},
        {"it", "Italian"},    {"ja", "Japanese"},      {"ko", "Korean"},     {"lt", "Lithuanian"},
        {"lv", "Latvian"},    {"nb", "Norwegian"},     {"nl", "Dutch"},      {"nn", "Norwegian"},
        {"no", "Norwegian"},  {"pl", "Polish"},        {"pt", "Portuguese"}, {"ro", "Romanian"},
        {"ru", "Russian"},    {"sh", "SerboCroatian"}, {"sk", "Slovak"},     {"sl", "Slovenian"},
        {"sv", "Swedish"},    {"th", "Thai"},          {"tr", "Turkish"},    {"uk", "Ukrainian"},
        {"vi", "Vietnamese"}, {"zh", "Chinese"},
    };
    for (const auto& [code, name] : kNames) {
        if (primary == code) return std::string(name);
    }
    return "Unknown";
}

}  // namespace engine::web
