// Costs of the language table. The targets: loading a 20 MB table at least twice as fast as
// Debian's libcsv parses the same bytes into an equivalent key -> texts hash map, and one lookup
// under 50 ns. The table has ten languages and 100,000 keys; some cells are quoted around a comma
// or a doubled quote. Each load is timed from the bytes in memory to the finished table, the
// previous table's release included; the load benchmark checks once, untimed, that its table
// holds exactly the keys and texts libcsv read.

#include <benchmark/benchmark.h>
#include <csv.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/assets/TextAsset.h"
#include "localization/LocalizationSystem.h"
#include "support/TempContent.h"

namespace {

using Corvane::Utilities::Localization::LanguageTable;
using Corvane::Utilities::Localization::LocalizationSystem;

constexpr int kLanguages = 10;
constexpr int kKeys = 100000;
constexpr std::size_t kTargetBytes = 20u * 1000u * 1000u;

std::string KeyName(int i) {
    std::string digits = std::to_string(i);
    return "KEY_" + std::string(6 - digits.size(), '0') + digits;
}

// Built once: every benchmark reads the very same bytes.
const std::string& TableBytes() {
    static const std::string bytes = [] {
        static const char* const words[] = {"the",  "little", "fox",   "sees", "a",     "bright", "moon",
                                            "over", "quiet",  "river", "and",  "sings", "softly", "home"};
        std::mt19937 rng(5);
        // Cell length chosen so the whole table lands near the target size.
        const std::size_t cellLength = (kTargetBytes / kKeys - 11) / kLanguages - 3;
        std::string out = "KEY";
        for (int l = 0; l < kLanguages; ++l)
            out += ",L" + std::to_string(l);
        out += '\n';
        for (int k = 1; k <= kKeys; ++k) {
            out += KeyName(k);
            for (int l = 0; l < kLanguages; ++l) {
                std::string cell;
                while (cell.size() < cellLength) {
                    if (!cell.empty()) cell += ' ';
                    cell += words[rng() % 14];
                }
                const unsigned kind = rng() % 16;
                out += ',';
                if (kind == 0) {
                    out += "\"" + cell.substr(0, cellLength / 2) + ", " + cell.substr(cellLength / 2) + "\"";
                } else if (kind == 1) {
                    out +=
                        "\"" + cell.substr(0, cellLength / 2) + "\"\"" + cell.substr(cellLength / 2) + "\"";
                } else {
                    out += cell;
                }
            }
            out += '\n';
        }
        return out;
    }();
    return bytes;
}

// A content folder holding the table and the template the shared instance is copied from.
struct TableContent : testsupport::TempContent {
    TableContent() {
        Write("Localization/Table.csv", TableBytes());
        Write("Prefabs/LocalizationSystem.prefab.json",
              R"({ "name": "LocalizationSystem", "components": [ { "type": "Corvane.Utilities.Localization.LocalizationSystem",
                  "dictionaryFileName": "Localization/Table", "defaultLanguage": "L0", "defaultCascadingLanguage": "L0" } ] })");
    }
};

// A running engine whose resource store holds the generated table, with its LocalizationSystem.
struct TableEngine {
    TableContent content;
    engine::Engine engine;
    TableEngine() { engine.AddModule<engine::ResourcesModule>(content.Root()); }
    // The shared instance; null, with the benchmark skipped, when the template did not make one.
    LocalizationSystem* Table(benchmark::State& state) {
        LocalizationSystem* table = LocalizationSystem::Instance();
        if (table == nullptr) state.SkipWithError("no LocalizationSystem instance: check the template in the content folder");
        return table;
    }
};

void SetBytesCounters(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(TableBytes().size()));
}

// What libcsv's callbacks build, in the two forms measured. Both keep the header's languages,
// skip rows of fewer than two fields and let a later row replace an earlier one of the same key.
//  - Map: what a straightforward libcsv user builds for key -> texts lookups, a hash map from key
//    to a vector of texts, its buckets reserved up front, each field copied once into a string
//    and then moved into the map (one allocation per field longer than the short-string buffer).
//  - LanguageTable: the very store LoadDictionary builds, filled from libcsv's fields, so only
//    the parsers differ.
using Map = std::unordered_map<std::string, std::vector<std::string>>;

template <class Table>
struct CsvBuilder {
    Table dictionary;
    std::vector<std::string> languages;
    std::vector<std::string> row;
    bool header = true;
};

template <class Table>
void OnField(void* field, std::size_t length, void* data) {
    static_cast<CsvBuilder<Table>*>(data)->row.emplace_back(static_cast<const char*>(field), length);
}

template <class Table>
void OnRow(int, void* data) {
    auto& b = *static_cast<CsvBuilder<Table>*>(data);
    if (b.header) {
        b.languages.assign(b.row.begin() + 1, b.row.end());
        b.header = false;
    } else if (b.row.size() >= 2) {
        if constexpr (std::is_same_v<Table, Map>) {
            b.dictionary[std::move(b.row[0])] = std::vector<std::string>(
                std::make_move_iterator(b.row.begin() + 1), std::make_move_iterator(b.row.end()));
        } else {
            const std::vector<std::string_view> texts(b.row.begin() + 1, b.row.end());
            b.dictionary.Assign(b.row[0], texts);
        }
    }
    b.row.clear();
}

// Debian's libcsv on the same bytes, building key -> texts as `Table`.
template <class Table>
CsvBuilder<Table> LibcsvBuild(const std::string& bytes) {
    CsvBuilder<Table> builder;
    // Sized for the table as LoadDictionary sizes its own: a key per line.
    const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    if constexpr (std::is_same_v<Table, Map>) {
        builder.dictionary.reserve(lines);
    } else {
        builder.dictionary.Reserve(lines, bytes.size());
    }
    csv_parser parser;
    csv_init(&parser, 0);
    csv_parse(&parser, bytes.data(), bytes.size(), OnField<Table>, OnRow<Table>, &builder);
    csv_fini(&parser, OnField<Table>, OnRow<Table>, &builder);
    csv_free(&parser);
    return builder;
}

template <class Table>
std::size_t LibcsvLoad(const std::string& bytes) {
    CsvBuilder<Table> builder = LibcsvBuild<Table>(bytes);
    benchmark::DoNotOptimize(builder.dictionary);
    return builder.dictionary.size();
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Seconds per libcsv load into the map, kept by its benchmark so the load benchmark can state the
// ratio.
double gLibcsvSeconds = 0;

void BM_LibcsvDictionary(benchmark::State& state) {
    const std::string& bytes = TableBytes();
    std::size_t keys = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        keys = LibcsvLoad<Map>(bytes);
    gLibcsvSeconds =
        Seconds(std::chrono::steady_clock::now() - begin) / static_cast<double>(state.iterations());
    if (keys != static_cast<std::size_t>(kKeys)) state.SkipWithError("wrong number of keys");
    SetBytesCounters(state);
}
BENCHMARK(BM_LibcsvDictionary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// For reference, not a target: libcsv feeding the same store LoadDictionary fills.
void BM_LibcsvIntoLanguageTable(benchmark::State& state) {
    const std::string& bytes = TableBytes();
    std::size_t keys = 0;
    for (auto _ : state)
        keys = LibcsvLoad<LanguageTable>(bytes);
    if (keys != static_cast<std::size_t>(kKeys)) state.SkipWithError("wrong number of keys");
    SetBytesCounters(state);
}
BENCHMARK(BM_LibcsvIntoLanguageTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Whether the table LoadDictionary built holds exactly what libcsv read from the same bytes.
bool SameAsLibcsv(const LocalizationSystem::Table& ours) {
    const Map theirs = LibcsvBuild<Map>(TableBytes()).dictionary;
    if (ours.size() != theirs.size()) return false;
    for (const auto& [key, texts] : theirs) {
        const auto found = ours.Find(key);
        if (!found || found->size() != texts.size()) return false;
        for (std::size_t j = 0; j < texts.size(); ++j)
            if ((*found)[j] != texts[j]) return false;
    }
    return true;
}

// The real load: LoadDictionary on the shared instance, the text asset already in memory.
void BM_LoadDictionary(benchmark::State& state) {
    TableEngine running;
    LocalizationSystem* table = running.Table(state);
    if (table == nullptr) return;
    table->LoadDictionary();  // reads the file once, so the loop measures the parse and the map
    // A language in use, as in the game: each load then also picks every key's text in it.
    table->SetLanguage("L3");
    benchmark::DoNotOptimize(table->Get(KeyName(1)));
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        table->LoadDictionary();
        benchmark::DoNotOptimize(table->Dictionary().size());
    }
    const double ours =
        Seconds(std::chrono::steady_clock::now() - begin) / static_cast<double>(state.iterations());
    if (gLibcsvSeconds == 0) {  // run alone: time libcsv here
        const auto csvBegin = std::chrono::steady_clock::now();
        for (int i = 0; i < 3; ++i)
            LibcsvLoad<Map>(TableBytes());
        gLibcsvSeconds = Seconds(std::chrono::steady_clock::now() - csvBegin) / 3;
    }
    // Speed of ours over libcsv's: 2 or more meets the target.
    state.counters["oursVsLibcsv"] = gLibcsvSeconds / ours;
    if (table->Dictionary().size() != static_cast<std::size_t>(kKeys))
        state.SkipWithError("wrong number of keys");
    else if (!SameAsLibcsv(table->Dictionary()))
        state.SkipWithError("the table differs from what libcsv read");
    SetBytesCounters(state);
    state.counters["tableMB"] = static_cast<double>(TableBytes().size()) / 1e6;
}
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One lookup of a random known key in the current language.
void BM_Get(benchmark::State& state) {
    TableEngine running;
    LocalizationSystem* table = running.Table(state);
    if (table == nullptr) return;
    table->SetLanguage("L3");
    std::mt19937 rng(9);
    std::vector<std::string> keys;
    for (int i = 0; i < 4096; ++i)
        keys.push_back(KeyName(1 + static_cast<int>(rng() % kKeys)));
    benchmark::DoNotOptimize(table->Get(keys[0]));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(table->Get(keys[i++ & 4095]));
}
BENCHMARK(BM_Get)->Unit(benchmark::kNanosecond);

// For reference, not a target: a change of language and the first lookup after it, which picks
// every key's text in the new language again.
void BM_ChangeLanguage(benchmark::State& state) {
    TableEngine running;
    LocalizationSystem* table = running.Table(state);
    if (table == nullptr) return;
    const std::string key = KeyName(kKeys / 2);
    benchmark::DoNotOptimize(table->Get(key));
    bool other = false;
    for (auto _ : state) {
        table->SetLanguage(other ? "L3" : "L5");
        other = !other;
        benchmark::DoNotOptimize(table->Get(key));
    }
}
BENCHMARK(BM_ChangeLanguage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
