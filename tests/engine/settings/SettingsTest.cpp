/*
 * Checks that typed settings survive a trip through a JSON file, and what happens when the file, a
 * value or a write is bad. Store tests hand one folder from a SettingsStore to the next, so the
 * file is the only link between them. Module tests run an Engine whose SettingsModule decides when
 * pending changes are written, and facade tests go through the static Settings calls. A TempFolder
 * must outlive the store or engine that writes into it, and a LogCapture must exist before the
 * step whose messages are counted. Many checks count warnings as well as values, so an extra log
 * line can fail a test.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/settings/Settings.h"
#include "engine/settings/SettingsFile.h"
#include "engine/settings/SettingsStore.h"
#include "support/DeepJson.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system temp folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string that ends in them, and path_ is taken from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "brambleton-settings-XXXXXX").string();
        // ADD_FAILURE marks the test as failed without returning; the ASSERT macros contain a
        // return statement that a constructor does not accept.
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
        path_ = pattern;
    }
    ~TempFolder() {
        // The error_code overload reports a failed removal through ec instead of throwing a
        // filesystem_error out of the destructor, which would end the test process.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return path_; }
    // This name and the one below must match what the store uses on disk, since the tests plant
    // and inspect files through them.
    fs::path File() const { return path_ / "settings.json"; }
    fs::path Corrupt() const { return path_ / "settings.json.corrupt"; }

private:
    fs::path path_;
};

// Returns the bytes unchanged, which the whole-file comparisons rely on. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file. The stream is closed when the function returns, so a store opened
// afterwards sees the full text.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Floats compare by bits: a store must bring back the very value, sign of zero included.
::testing::AssertionResult Same(const SettingValue& actual, const SettingValue& expected) {
    // The type index is compared first: std::get<float> on an expected value of another type would
    // throw. An int 2 and a float 2.0 therefore never count as the same.
    bool same = actual.index() == expected.index();
    if (same && std::holds_alternative<float>(actual)) {
        // With ==, -0.0f equals 0.0f and a lost sign would go unnoticed; as bits they are
        // 0x80000000 and 0.
        same = std::bit_cast<std::uint32_t>(std::get<float>(actual)) ==
               std::bit_cast<std::uint32_t>(std::get<float>(expected));
    } else if (same) {
        same = actual == expected;
    }
    if (same) return ::testing::AssertionSuccess();
    auto describe = [](const SettingValue& v) {
        std::ostringstream out;
        // Nine significant digits are enough to tell any two different floats apart. With the
        // default six, 0.1f and its neighbour would print alike and the failure message would show
        // no difference.
        out.precision(9);
        std::visit([&](const auto& x) { out << x; }, v);
        // The index separates values that print the same, such as int 1 and float 1.
        return out.str() + " (type " + std::to_string(v.index()) + ")";
    };
    return ::testing::AssertionFailure() << "got " << describe(actual) << ", expected " << describe(expected);
}

// Turns a SettingValue into the matching typed setter call, so that tables of mixed values can
// drive the store's public interface.
void Put(SettingsStore& store, const std::string& key, const SettingValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // decay_t has removed the const and the reference from T; otherwise none of these
            // comparisons would match and nothing would be stored. A type added to SettingValue
            // needs its own line here, because one without a match is passed over silently.
            if constexpr (std::is_same_v<T, int>) store.SetInt(key, v);
            if constexpr (std::is_same_v<T, float>) store.SetFloat(key, v);
            if constexpr (std::is_same_v<T, std::string>) store.SetString(key, v);
        },
        value);
}

struct Entry {
    std::string key;
    SettingValue value;
};

TEST(SettingsStoreTest, EveryTypeSurvivesARestart) {
    constexpr float kFloatMax = std::numeric_limits<float>::max();
    // The rows sit at the edges of each type. 16777218 is 2^24 + 2, in the range where a float can
    // no longer hold every whole number. The embedded NUL needs the explicit length 3, as a string
    // built from the bare literal would stop after "a". The code point row holds U+D7FF and
    // U+E000, the neighbours of the surrogate range, then U+FFFF and U+10FFFF, the last code point
    // of all.
    const std::vector<Entry> entries = {
        {"isFirstOpening", 0},
        {"intMin", std::numeric_limits<int>::min()},
        {"intMax", std::numeric_limits<int>::max()},
        {"minusOne", -1},
        {"tenth", 0.1f},
        {"third", 1.0f / 3.0f},
        {"negativeZero", -0.0f},
        {"smallestDenormal", std::numeric_limits<float>::denorm_min()},
        {"smallestNormal", std::numeric_limits<float>::min()},
        {"largest", kFloatMax},
        {"mostNegative", -kFloatMax},
        {"pastIntegerPrecision", 16777218.0f},
        // Its shortest digits read through a double round to the neighbouring float.
        {"doubleRounding", 7.038531e-26f},
        {"languagePicked", std::string("Italian")},
        {"empty", std::string()},
        {"escapes", std::string("quote \" backslash \\ slash / newline \n tab \t bell \x07")},
        {"embeddedNul", std::string("a\0b", 3)},
        {"unicode", std::string("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x90\xBB")},
        {"codePointEdges", std::string("\xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF")},
        {"key with spaces.and/dots", 7},
        {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x90\xBB", 8},
        {"\"quoted\\key\"", 9},
    };
    TempFolder temp;
    // Neither level exists yet, so opening the store has to create the missing parents too.
    const fs::path folder = temp.Path() / "nested" / "deeper";
    {
        // Save is not called in this block; the values can reach the file only when the store is
        // destroyed at its end.
        SettingsStore store(folder);
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_FALSE(fs::exists(folder / "settings.json")) << "opening alone must not write";
        for (const auto& e : entries)
            Put(store, e.key, e.value);
    }
    // Starts after the first store is gone, so it hears only what the reopening logs.
    LogCapture capture;
    SettingsStore reopened(folder);
    EXPECT_TRUE(capture.Entries().empty());
    ASSERT_EQ(reopened.Values().size(), entries.size());
    for (const auto& e : entries) {
        SCOPED_TRACE(e.key);
        // ASSERT rather than EXPECT, because the next line dereferences the result of find, which
        // would be the end iterator for a missing key.
        ASSERT_TRUE(reopened.HasKey(e.key));
        EXPECT_TRUE(Same(reopened.Values().find(e.key)->second, e.value));
    }
}

// A stored value is never converted to the type asked for. The defaults differ from what a
// conversion would give, for instance 2.5 where the int 3 would become 3.0, so a conversion could
// not pass by accident. Without a default argument the result is 0, 0.0f or an empty string.
TEST(SettingsStoreTest, GetOfAnotherTypeGivesTheDefault) {
    SettingsStore store;
    store.SetInt("count", 3);
    store.SetFloat("volume", 0.5f);
    store.SetString("language", "Italian");

    EXPECT_EQ(store.GetInt("count"), 3);
    EXPECT_EQ(store.GetFloat("count", 2.5f), 2.5f);
    EXPECT_EQ(store.GetString("count", "none"), "none");
    EXPECT_EQ(store.GetInt("volume", -4), -4);
    EXPECT_EQ(store.GetString("volume"), "");
    EXPECT_EQ(store.GetInt("language", 11), 11);
    EXPECT_EQ(store.GetFloat("language"), 0.0f);
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");

    // Setting another type replaces the value rather than keeping both.
    store.SetString("count", "three");
    EXPECT_EQ(store.GetInt("count", -1), -1);
    EXPECT_EQ(store.GetString("count"), "three");
}

// Three stores open the same folder in turn, each closed before the next one reads. The first must
// leave out "b", and the second must write the emptied state when it is destroyed.
TEST(SettingsStoreTest, DeletionsReachTheFile) {
    TempFolder temp;
    {
        SettingsStore store(temp.Path());
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        store.SetString("c", "x");
        store.DeleteKey("b");
        EXPECT_FALSE(store.HasKey("b"));
        EXPECT_TRUE(store.HasKey("a"));
    }
    {
        SettingsStore store(temp.Path());
        EXPECT_TRUE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("b"));
        EXPECT_TRUE(store.HasKey("c"));

        // Removing what is not there changes nothing and costs no write.
        store.DeleteKey("b");
        // The store has only just loaded, so this also shows that loading a file does not count as
        // a change.
        EXPECT_FALSE(store.IsDirty());
        store.DeleteAll();
        EXPECT_FALSE(store.HasKey("a"));
    }
    SettingsStore store(temp.Path());
    EXPECT_TRUE(store.Values().empty());
}

// Each row is tried on a fresh store holding only "kept" = 5. Rows with a bad key must add no
// entry, and rows with a bad value aim at "kept" itself to show that the old 5 stays.
TEST(SettingsStoreTest, RefusedValuesWarnAndKeepTheOldValue) {
    struct Case {
        const char* name;
        std::string key;
        SettingValue value;
        const char* warning;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The UTF-8 rows each break one rule. 0xC0 0xAF spells '/' in two bytes where one is enough,
    // 0xED 0xA0 0x80 would be the surrogate U+D800, and 0xF4 0x90 0x80 0x80 would be U+110000, one
    // past the last code point. In 0xC3 0x28 the second byte lies outside 0x80 to 0xBF.
    const std::vector<Case> cases = {
        {"empty key", "", 1, "empty key"},
        {"stray continuation byte", "k\x80", 1, "not valid UTF-8"},
        {"bad continuation", "\xC3\x28", 1, "not valid UTF-8"},
        {"overlong slash", "\xC0\xAF", 1, "not valid UTF-8"},
        {"overlong three bytes", "\xE0\x80\xAF", 1, "not valid UTF-8"},
        {"surrogate", "\xED\xA0\x80", 1, "not valid UTF-8"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 1, "not valid UTF-8"},
        {"truncated sequence", "\xE2\x82", 1, "not valid UTF-8"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", 1, "not valid UTF-8"},
        {"NaN", "kept", std::numeric_limits<float>::quiet_NaN(), "not finite"},
        {"infinity", "kept", inf, "not finite"},
        {"minus infinity", "kept", -inf, "not finite"},
        {"text not UTF-8", "kept", std::string("Itali\xE0"), "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore store;
        store.SetInt("kept", 5);
        // Clears the dirty flag left by SetInt; without this the IsDirty check below could not
        // tell whether the refused value had set it.
        store.Save();
        LogCapture capture;
        Put(store, c.key, c.value);
        EXPECT_EQ(capture.Count(LogLevel::Warning, c.warning), 1);
        // Together with the count above, this means the expected warning is the only message of
        // any level.
        EXPECT_EQ(capture.Entries().size(), 1u);
        EXPECT_FALSE(store.IsDirty());
        EXPECT_EQ(store.Values().size(), 1u);
        EXPECT_EQ(store.GetInt("kept"), 5);
    }
}

TEST(SettingsStoreTest, FileIsSortedAndReadable) {
    TempFolder temp;
    SettingsStore store(temp.Path());
    store.SetString("languagePicked", "Italian");
    store.SetInt("sliderVRVal", 3);
    store.SetFloat("musicVolume", 0.25f);
    store.SetInt("isFirstOpening", 0);
    store.SetString("caf\xC3\xA9", "\xF0\x9F\x90\xBB");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadText(temp.File()),
              "{\n"
              "  \"version\": 1,\n"
              "  \"values\": {\n"
              "    \"caf\xC3\xA9\": {\"type\": \"string\", \"value\": \"\xF0\x9F\x90\xBB\"},\n"
              "    \"isFirstOpening\": {\"type\": \"int\", \"value\": 0},\n"
              "    \"languagePicked\": {\"type\": \"string\", \"value\": \"Italian\"},\n"
              "    \"musicVolume\": {\"type\": \"float\", \"value\": 0.25},\n"
              "    \"sliderVRVal\": {\"type\": \"int\", \"value\": 3}\n"
              "  }\n"
              "}\n");
    // Writing goes through a temporary file whose name carries the process id; after a successful
    // save that name must be gone.
    EXPECT_FALSE(fs::exists(temp.Path() / ("settings.json.tmp-" + std::to_string(::getpid()))));

    store.DeleteAll();
    ASSERT_TRUE(store.Save());
    // With no entries the braces close on the same line, unlike the layout above.
    EXPECT_EQ(ReadText(temp.File()), "{\n  \"version\": 1,\n  \"values\": {}\n}\n");
}

TEST(SettingsStoreTest, ChangeObserverHearsEveryChangedKey) {
    SettingsStore store;
    std::vector<std::string> heard;
    store.onChanged = [&](const std::string& key) { heard.push_back(key); };
    store.SetInt("a", 1);
    store.SetInt("a", 1);  // same value: no change
    store.SetFloat("a", 1.0f);
    store.SetString("b", "x");
    store.DeleteKey("missing");
    store.DeleteAll();
    // The first "a" is the new key and the second its change from int 1 to float 1.0, which counts
    // although the numbers are equal. Then comes the new "b", and DeleteAll reports "a" and "b"
    // one by one. The repeated set and the deletion of a missing key add nothing.
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "a", "b", "a", "b"}));
}

// Sets a value from Update every frame, as a slider being dragged would.
class SliderWriter : public Component {
public:
    int value = 0;
    // Goes through the facade, so it needs no reference to the store. Repeating an unchanged value
    // is harmless because the store does not treat it as a change.
    void Update() override { Settings::SetInt("sliderVRVal", value); }
};

class SettingsModuleTest : public ::testing::Test {
protected:
    // As a fixture member the folder outlives the Engine declared in a test body, so the write
    // made while the engine shuts down still finds it.
    TempFolder temp;
};

// Follows the write count through idle frames, several sets in one frame, an unchanged set and a
// component that sets its value each frame. The count may rise only for a frame in which some
// value really changed.
TEST_F(SettingsModuleTest, WritesAtTheEndOfFramesThatChangedSomething) {
    Engine engine;
    SettingsStore& store = engine.AddModule<SettingsModule>(temp.Path()).Store();
    std::vector<FramePhase> writePhases;
    // Records the engine's phase at the moment of each write; the loop at the end then requires
    // Teardown for them all.
    store.onWritten = [&] { writePhases.push_back(engine.Phase()); };

    engine.RunFrames(3);
    EXPECT_EQ(store.WriteCount(), 0);
    EXPECT_FALSE(fs::exists(temp.File()));

    Settings::SetString("languagePicked", "Italian");
    Settings::SetInt("isFirstOpening", 0);
    EXPECT_FALSE(fs::exists(temp.File())) << "a set must not write by itself";
    engine.Step(1.0 / 60);
    EXPECT_EQ(store.WriteCount(), 1) << "two changes in one frame make one write";
    EXPECT_EQ(ParseSettingsFile(ReadText(temp.File())).values.size(), 2u);

    engine.RunFrames(5);
    Settings::SetInt("isFirstOpening", 0);  // the value it already has
    engine.Step(1.0 / 60);
    EXPECT_EQ(store.WriteCount(), 1);

    auto& slider = SceneObject::Create("Slider").AddComponent<SliderWriter>();
    slider.value = 4;
    // The first frame stores 4 and the other two set 4 again, so the count goes from 1 to 2 and
    // not to 4.
    engine.RunFrames(3);  // changes in the first frame only
    EXPECT_EQ(store.WriteCount(), 2);
    slider.value = 5;
    engine.Step(1.0 / 60);
    EXPECT_EQ(store.WriteCount(), 3);
    EXPECT_EQ(ParseSettingsFile(ReadText(temp.File())).values.at("sliderVRVal"), SettingValue(5));

    for (FramePhase phase : writePhases)
        EXPECT_EQ(phase, FramePhase::Teardown);
}

// Covers the two moments outside the normal end of a frame when changes must reach the disk. No
// frame is run here, so neither write can come from the frame loop.
TEST_F(SettingsModuleTest, PendingChangesAreWrittenOnPauseAndWhenTheEngineStops) {
    {
        Engine engine;
        SettingsStore& store = engine.AddModule<SettingsModule>(temp.Path()).Store();
        Settings::SetInt("firstTimeClapScene", 1);
        engine.SetPaused(true);
        EXPECT_EQ(store.WriteCount(), 1);
        EXPECT_TRUE(fs::exists(temp.File()));
        // Set after the pause has already written 1, so the 2 read back below can only come from
        // the write made when the engine is destroyed.
        Settings::SetInt("firstTimeClapScene", 2);
    }
    SettingsStore reopened(temp.Path());
    EXPECT_EQ(reopened.GetInt("firstTimeClapScene"), 2);
}

TEST_F(SettingsModuleTest, FacadeReachesTheModuleStore) {
    Engine engine;
    SettingsStore& store = engine.AddModule<SettingsModule>(temp.Path()).Store();
    // Compares addresses: the facade must hand out the module's own store, not another one with
    // equal values.
    EXPECT_EQ(&Settings::Store(), &store);
    Settings::SetFloat("musicVolume", 0.75f);
    EXPECT_EQ(store.GetFloat("musicVolume"), 0.75f);
    EXPECT_TRUE(Settings::HasKey("musicVolume"));
    Settings::DeleteKey("musicVolume");
    EXPECT_FALSE(store.HasKey("musicVolume"));
    Settings::SetString("languagePicked", "English");
    Settings::Save();
    // No frame has run, so the earlier changes were still pending and the explicit Save made the
    // only write.
    EXPECT_EQ(store.WriteCount(), 1);
    EXPECT_TRUE(fs::exists(temp.File()));
}

// The same steps run once without an engine and once with an engine that lacks the module. Both
// times the facade must keep values in memory and log nothing, even when Save is called.
TEST(SettingsFacadeTest, WithoutAModuleValuesLiveInMemoryQuietly) {
    LogCapture capture;
    auto exercise = [] {
        // Drops whatever earlier use of the facade may have left; the matching call at the end
        // keeps these values from leaking into later tests.
        Settings::DeleteAll();
        Settings::SetInt("isFirstOpening", 1);
        Settings::SetString("languagePicked", "Italian");
        EXPECT_EQ(Settings::GetInt("isFirstOpening"), 1);
        EXPECT_EQ(Settings::GetString("languagePicked"), "Italian");
        Settings::Save();
        EXPECT_FALSE(Settings::Store().IsPersistent());
        Settings::DeleteAll();
    };
    exercise();  // no engine at all
    {
        Engine engine;  // an engine without the module
        exercise();
        engine.Step(1.0 / 60);
    }
    EXPECT_TRUE(capture.Entries().empty());
}

// Valid as it stands. The damage cases cut it in half or append a brace, so that the single
// alteration is what makes it fail.
const char* const kGoodFile = R"({
  "version": 1,
  "values": {
    "isFirstOpening": {"type": "int", "value": 0},
    "languagePicked": {"type": "string", "value": "Italian"}
  }
}
)";

// Wraps entries in an otherwise valid document, so a case differs from a good file only in its
// entries. The text is pasted in without escaping, which lets a case put broken bytes or tokens
// there.
std::string File(const std::string& values) {
    return R"({"version": 1, "values": {)" + values + "}}";
}

// Whatever the damage, the outcome must be the same: one warning, an empty store, the original
// bytes kept under the .corrupt name, and a store that can still save. One bad entry condemns the
// whole file.
TEST(SettingsStoreTest, DamagedFileIsMovedAsideAndDefaultsApply) {
    const std::string good = kGoodFile;
    struct Case {
        const char* name;
        std::string text;
    };
    // Numbers sit just past their limits: 2147483648 is one above the largest int, 3.5e38 fits a
    // double but not a float (about 3.4e38), and 1e400 does not fit a double either. The NUL is
    // appended as a char because a string literal would end at it. The last text is a little over
    // 17 MiB, as 17 << 20 is 17825792 bytes.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"blank", " \n\t "},
        {"not JSON", "languagePicked=Italian"},
        {"cut short mid-write", good.substr(0, good.size() / 2)},
        {"trailing garbage", good + "}"},
        {"NUL inside", std::string(R"({"version": 1,)") + '\0' + R"("values": {}})"},
        {"array", "[]"},
        {"null", "null"},
        {"number", "42"},
        {"no version", R"({"values": {}})"},
        {"version as text", R"({"version": "1", "values": {}})"},
        {"version with fraction", R"({"version": 1.0, "values": {}})"},
        {"newer version", R"({"version": 2, "values": {}})"},
        {"negative version", R"({"version": -1, "values": {}})"},
        {"no values", R"({"version": 1})"},
        {"values as array", R"({"version": 1, "values": []})"},
        {"entry not an object", File(R"("a": 3)")},
        {"entry without type", File(R"("a": {"value": 3})")},
        {"type not text", File(R"("a": {"type": 1, "value": 3})")},
        {"known type without value", File(R"("a": {"type": "int"})")},
        {"int as text", File(R"("a": {"type": "int", "value": "3"})")},
        {"int with fraction", File(R"("a": {"type": "int", "value": 1.5})")},
        {"int written as float", File(R"("a": {"type": "int", "value": 1.0})")},
        {"int too large", File(R"("a": {"type": "int", "value": 2147483648})")},
        {"int too small", File(R"("a": {"type": "int", "value": -2147483649})")},
        {"int past 64 bits", File(R"("a": {"type": "int", "value": 99999999999999999999})")},
        {"float as text", File(R"("a": {"type": "float", "value": "0.5"})")},
        {"float null (how NaN is written)", File(R"("a": {"type": "float", "value": null})")},
        {"float past the float range", File(R"("a": {"type": "float", "value": 3.5e38})")},
        {"float past the double range", File(R"("a": {"type": "float", "value": -1e400})")},
        {"string as number", File(R"("a": {"type": "string", "value": 3})")},
        {"string as bool", File(R"("a": {"type": "string", "value": false})")},
        {"empty key", File(R"("": {"type": "int", "value": 3})")},
        {"bytes not UTF-8", File("\"a\": {\"type\": \"string\", \"value\": \"Itali\xE0\"}")},
        {"lone surrogate escape", File(R"("a": {"type": "string", "value": "\ud800"})")},
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']')},
        {"deep value followed by another key", testsupport::DeepObjectsWithALaterKey(20000)},
        {"far too large",
         File(R"("a": {"type": "string", "value": ")" + std::string(17u << 20, 'x') + "\"}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        // An older damaged file is already there, so the move must replace it; the comparison with
        // c.text below would otherwise find this sentence.
        WriteText(temp.Corrupt(), "damage found on an earlier run");
        WriteText(temp.File(), c.text);

        LogCapture capture;
        {
            SettingsStore store(temp.Path());
            // One warning in total and one match for each of the two phrases below: both phrases
            // must be in the same message.
            EXPECT_EQ(capture.CountLevel(LogLevel::Warning), 1);
            EXPECT_EQ(capture.Count(LogLevel::Warning, temp.File().string() + " is damaged"), 1);
            EXPECT_EQ(capture.Count(LogLevel::Warning, "defaults apply"), 1);
            EXPECT_TRUE(store.Values().empty());
            EXPECT_FALSE(fs::exists(temp.File()));
            // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which run to
            // many megabytes in the largest case.
            EXPECT_TRUE(ReadText(temp.Corrupt()) == c.text) << "the damaged file must be kept as it was";

            // The store must remain usable after the damage: this save creates a new settings.json
            // with just this entry and must leave the .corrupt file alone.
            store.SetInt("isFirstOpening", 1);
            EXPECT_TRUE(store.Save());
        }
        const SettingsParseResult fresh = ParseSettingsFile(ReadText(temp.File()));
        EXPECT_TRUE(fresh.ok);
        EXPECT_EQ(fresh.values.size(), 1u);
        EXPECT_TRUE(ReadText(temp.Corrupt()) == c.text);
    }
}

TEST(SettingsStoreTest, DamagedEntryNamesItsKeyCutShortAtACharacter) {
    // 47 letters, then a two-byte character across the 48-byte limit: the cut falls before it.
    const std::string longKey = std::string(47, 'k') + "\xC3\xA9" + std::string(20, 'z');
    // The row with 48 letters sits exactly on the limit and is named whole, without dots. In
    // longKey the two-byte character takes bytes 48 and 49, so only the 47 letters before it are
    // kept.
    const struct {
        std::string key;
        std::string named;
    } cases[] = {
        {"a", "entry 'a' is not an object"},
        {std::string(48, 'k'), "entry '" + std::string(48, 'k') + "' is not an object"},
        {longKey, "entry '" + std::string(47, 'k') + "...' is not an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const SettingsParseResult parsed = ParseSettingsFile(File("\"" + c.key + "\": 3"));
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.error, c.named);
    }
}

// The counterpart of the damage cases: forms the writer itself would not produce but which must
// load without any message.
TEST(SettingsStoreTest, ReadingAcceptsWhatAPersonMightWrite) {
    constexpr float kFloatMax = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        std::string text;
        SettingValue expected;
    };
    const std::vector<Case> cases = {
        {"float written as a whole number", File(R"("k": {"type": "float", "value": 2})"), 2.0f},
        {"float written in exponent form", File(R"("k": {"type": "float", "value": 25E-2})"), 0.25f},
        {"float just above the largest rounds to it",
         File(R"("k": {"type": "float", "value": 3.40282356e38})"), kFloatMax},
        {"negative side too", File(R"("k": {"type": "float", "value": -3.40282356e38})"), -kFloatMax},
        {"float too small for a denormal is zero", File(R"("k": {"type": "float", "value": 1e-50})"), 0.0f},
        {"unknown members are ignored",
         R"({"version": 1, "writer": "hand", "values": {"k": {"type": "int", "value": 7, "note": "x"}}})", 7},
        {"members in any order", R"({"values": {"k": {"value": "v", "type": "string"}}, "version": 1})",
         std::string("v")},
        {"byte order mark", "\xEF\xBB\xBF" + File(R"("k": {"type": "int", "value": -3})"), -3},
        {"escaped text", File(R"("k": {"type": "string", "value": "\u00e9\ud83d\udc3b\n"})"),
         std::string("\xC3\xA9\xF0\x9F\x90\xBB\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        WriteText(temp.File(), c.text);
        LogCapture capture;
        SettingsStore store(temp.Path());
        EXPECT_TRUE(capture.Entries().empty());
        ASSERT_TRUE(store.HasKey("k"));
        // Compares bits, so the tiny float must become positive zero.
        EXPECT_TRUE(Same(store.Values().at("k"), c.expected));
    }
}

// An unknown type name is not damage: the file stays in place, its other entries load, and one
// warning lists all the skipped keys together.
TEST(SettingsStoreTest, EntriesOfUnknownTypeAreSkippedWithOneWarning) {
    TempFolder temp;
    WriteText(temp.File(), File(R"("a": {"type": "vector3", "value": [1, 2, 3]},
                                    "b": {"type": "int", "value": 4},
                                    "c": {"type": "bool", "value": true},
                                    "d": {"type": "string", "value": "kept"})"));
    LogCapture capture;
    {
        SettingsStore store(temp.Path());
        EXPECT_EQ(capture.CountLevel(LogLevel::Warning), 1);
        EXPECT_EQ(
            capture.Count(LogLevel::Warning, "2 entries of a type this version does not know ('a', 'c')"), 1);
        EXPECT_FALSE(fs::exists(temp.Corrupt()));
        EXPECT_EQ(store.Values().size(), 2u);
        EXPECT_EQ(store.GetInt("b"), 4);
        EXPECT_EQ(store.GetString("d"), "kept");
        // Gives the store a change to write when it closes. That write replaces the file, and with
        // it go the entries "a" and "c" that were skipped on loading.
        store.SetInt("b", 5);
    }
    // The next write holds only what this version understands.
    const SettingsParseResult written = ParseSettingsFile(ReadText(temp.File()));
    EXPECT_TRUE(written.skippedKeys.empty());
    EXPECT_EQ(written.values.size(), 2u);
}

TEST(SettingsStoreTest, FailedWritesWarnOnceAndKeepTheValues) {
    TempFolder temp;
    // Opened while the folder is still empty, so loading succeeds and only the later writes meet
    // the obstacle.
    SettingsStore store(temp.Path());
    // A folder where the file belongs: it can be neither read nor replaced.
    fs::create_directories(temp.File() / "in the way");

    LogCapture capture;
    store.SetInt("a", 1);
    EXPECT_FALSE(store.Save());
    // A new value after the failure, so the attempt below has a real change to write. It must fail
    // without a second warning.
    store.SetInt("a", 2);
    store.WritePendingChanges();
    store.WritePendingChanges();  // nothing changed since the failed attempt: no retry
    EXPECT_EQ(capture.Count(LogLevel::Warning, "could not rename"), 1);
    EXPECT_EQ(capture.CountLevel(LogLevel::Warning), 1);
    // Failed attempts leave the change pending and are not included in WriteCount, so a later Save
    // still has work to do.
    EXPECT_TRUE(store.IsDirty());
    EXPECT_EQ(store.GetInt("a"), 2);
    EXPECT_EQ(store.WriteCount(), 0);

    fs::remove_all(temp.File());
    EXPECT_TRUE(store.Save());
    // The first success after a failure is announced once, at Info level.
    EXPECT_EQ(capture.Count(LogLevel::Info, "written again"), 1);
    // The file must hold 2, the latest value, not the 1 of the first failed attempt.
    EXPECT_EQ(ParseSettingsFile(ReadText(temp.File())).values.at("a"), SettingValue(2));
    for (const auto& entry : fs::directory_iterator(temp.Path())) {
        EXPECT_EQ(entry.path().filename(), "settings.json") << "a failed write must leave no temporary file";
    }
}

// A folder in the file's place makes reading itself fail. Only content that was read and found
// damaged is moved aside; here nothing is known about the content, so it stays where it is.
TEST(SettingsStoreTest, UnreadableFileWarnsAndIsNotMovedAside) {
    TempFolder temp;
    fs::create_directories(temp.File());
    LogCapture capture;
    SettingsStore store(temp.Path());
    EXPECT_EQ(capture.Count(LogLevel::Warning, "could not read " + temp.File().string()), 1);
    EXPECT_TRUE(fs::is_directory(temp.File()));
    EXPECT_FALSE(fs::exists(temp.Corrupt()));
}

// A writer killed at random moments, again and again, must always leave a file that
// reads back whole: every key from one and the same save.
TEST(SettingsStoreTest, KilledWriterAlwaysLeavesACompleteEarlierState) {
    constexpr int kRounds = 8;
    constexpr int kKeys = 64;
    TempFolder temp;
    const unsigned seed = std::random_device{}();
    // A failure prints the seed, from which the same series of pauses can be produced again,
    // although the exact moment of each kill still depends on scheduling.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pauseMicroseconds(0, 20000);

    int lastSaved = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The child sends one byte through this pipe after its first complete save, so the parent
        // never kills a round that has saved nothing.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must never leave this branch, or it would carry on as a second copy of the
        // test run. It loops until killed or calls _exit, which skips destructors, so it cannot
        // remove the shared TempFolder.
        if (child == 0) {
            ::close(ready[0]);
            Log::SetTerminalEnabled(false);
            SettingsStore store(temp.Path());
            // Continues from the last number found in the file, so n keeps growing from round to
            // round. Every key in one save carries the same n, which is what later exposes a mix
            // of two saves.
            for (int n = store.GetInt("saves") + 1;; ++n) {
                for (int k = 0; k < kKeys; ++k)
                    store.SetInt("number" + std::to_string(k), n);
                for (int k = 0; k < kKeys / 4; ++k) {
                    // The text length changes with n, and so does the file size: n = 100 gives
                    // "ttt100", as 100 % 97 is 3.
                    store.SetString("text" + std::to_string(k),
                                    std::string(static_cast<std::size_t>(n % 97), 't') + std::to_string(n));
                }
                store.SetInt("saves", n);
                if (!store.Save()) ::_exit(2);
                // ready[1] becomes -1 after the byte is sent, so later saves skip this block.
                if (ready[1] >= 0) {  // the parent kills only after a first complete save
                    const char byte = 1;
                    if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
                    ::close(ready[1]);
                    ready[1] = -1;
                }
            }
        }
        ::close(ready[1]);
        // The parent has closed its own copy of the write end. If the child dies before its first
        // save, read then returns 0 instead of waiting forever.
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        // A pause of 0 to 20 ms lets the kill land at any point of the endless set-and-save loop.
        std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Checked only after the child has been killed and waited for, because a failed ASSERT
        // returns at once and would otherwise leave the writer running.
        ASSERT_TRUE(started) << "the writer stopped before its first save, status " << status;
        // A child that gave up by itself with exit code 2 (save failed) or 3 (pipe failed) is
        // caught here.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer failed, status " << status;

        LogCapture capture;
        SettingsStore store(temp.Path());
        // The streamed part is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(capture.Entries().empty()) << capture.Entries().front().message;
        ASSERT_FALSE(fs::exists(temp.Corrupt()));
        const int saved = store.GetInt("saves");
        // The byte on the pipe proves a save with a number higher than last round's, so an equal
        // or lower one would mean a finished save was lost.
        EXPECT_GT(saved, lastSaved) << "every round saved at least once more";
        lastSaved = saved;
        // 64 numbers, 16 texts and the "saves" counter make 81 entries.
        ASSERT_EQ(store.Values().size(), static_cast<std::size_t>(kKeys + kKeys / 4 + 1));
        for (int k = 0; k < kKeys; ++k)
            ASSERT_EQ(store.GetInt("number" + std::to_string(k)), saved);
        for (int k = 0; k < kKeys / 4; ++k) {
            ASSERT_EQ(store.GetString("text" + std::to_string(k)),
                      std::string(static_cast<std::size_t>(saved % 97), 't') + std::to_string(saved));
        }
    }
    // The killed writers' temporary files were cleared when the store was reopened.
    for (const auto& entry : fs::directory_iterator(temp.Path())) {
        EXPECT_EQ(entry.path().filename(), "settings.json");
    }
}

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
    // A null value removes the variable for the test, while an empty string sets it to empty. Only
    // the name's pointer is kept, so the name must outlive this object, as a string literal does.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string because the pointer from getenv may stop being valid once the
        // variable is changed.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // An empty optional means the variable did not exist before, so it is removed again
        // instead of being left set to an empty string.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, possibly over a value set in between.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsStoreTest, DefaultDataDirectoryFollowsTheBaseDirectoryConvention) {
    struct Case {
        const char* xdg;  // null: unset
        const char* expected;
    };
    // An absolute XDG_DATA_HOME wins over HOME. Unset, empty and relative values all fall back to
    // .local/share under HOME.
    const Case cases[] = {
        {"/data/kid", "/data/kid/brambleton"},
        {nullptr, "/home/kid/.local/share/brambleton"},
        {"", "/home/kid/.local/share/brambleton"},
        {"relative/data", "/home/kid/.local/share/brambleton"},  // relative values are invalid
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg == nullptr ? "unset" : c.xdg);
        // HOME is fixed as well, so the expected paths do not depend on who runs the test. Both
        // variables get their old values back at the end of each pass.
        ScopedEnv home("HOME", "/home/kid");
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(DefaultDataDirectory(), fs::path(c.expected));
    }
}

}  // namespace
}  // namespace engine
