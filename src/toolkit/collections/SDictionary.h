#pragma once
// A dictionary that content can store: before it is written its pairs go to two parallel
// lists the concrete type keeps, and after it is read they come back from them.

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/reflection/FieldTraits.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities::Collections {

// What the field reader calls around storing and loading a value of a type derived from it.
class SerializationCallbacks {
public:
    virtual ~SerializationCallbacks() = default;
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;
};

template <class TK, class TV>
class SDictionary : public SerializationCallbacks {
public:
    using Map = std::map<TK, TV>;

    TV& operator[](const TK& key) { return dictionary[key]; }
    // Adds a pair; false (and nothing changed) when the key is there already.
    bool Add(const TK& key, TV value) { return dictionary.emplace(key, std::move(value)).second; }
    bool ContainsKey(const TK& key) const { return dictionary.count(key) > 0; }
    bool Remove(const TK& key) { return dictionary.erase(key) > 0; }
    bool TryGetValue(const TK& key, TV& value) const {
        const auto found = dictionary.find(key);
        if (found == dictionary.end()) return false;
        value = found->second;
        return true;
    }
    std::vector<TK> Keys() const {
        std::vector<TK> keys;
        for (const auto& pair : dictionary) keys.push_back(pair.first);
        return keys;
    }
    std::vector<TV> Values() const {
        std::vector<TV> values;
        for (const auto& pair : dictionary) values.push_back(pair.second);
        return values;
    }
    int Count() const { return static_cast<int>(dictionary.size()); }
    void Clear() { dictionary.clear(); }
    auto begin() const { return dictionary.begin(); }
    auto end() const { return dictionary.end(); }

    // The pairs, in the dictionary's order, into the two lists.
    void OnBeforeSerialize() override {
        SerializedKeys() = Keys();
        SerializedValues() = Values();
    }
    // The pairs back from the lists; lists of different lengths give an empty dictionary.
    void OnAfterDeserialize() override {
        dictionary.clear();
        std::vector<TK>& keys = SerializedKeys();
        std::vector<TV>& values = SerializedValues();
        if (keys.size() == values.size()) {
            for (std::size_t i = 0; i < keys.size(); ++i) dictionary.emplace(keys[i], values[i]);
        }
        keys.clear();
        values.clear();
    }

protected:
    virtual std::vector<TK>& SerializedKeys() = 0;
    virtual std::vector<TV>& SerializedValues() = 0;

    Map dictionary;
};

// Names to scene objects.
class SDictionaryStringSceneObject : public SDictionary<std::string, engine::Ref<engine::SceneObject>> {
    REFLECTED_TYPE(SDictionaryStringSceneObject);

protected:
    std::vector<std::string>& SerializedKeys() override { return serializedKeys; }
    std::vector<engine::Ref<engine::SceneObject>>& SerializedValues() override { return serializedValues; }

private:
    std::vector<std::string> serializedKeys;
    std::vector<engine::Ref<engine::SceneObject>> serializedValues;
};

}  // namespace Corvane::Utilities::Collections

namespace engine {

// Records that keep their state in other fields than they store call back around reading and
// writing: the stored fields are filled before a write and read back into the state after a read.
template <class V>
struct FieldTraits<V, std::enable_if_t<std::is_base_of_v<Corvane::Utilities::Collections::SerializationCallbacks, V>>> {
    static constexpr bool kIsRecord = true;
    static std::string Name() {
        const TypeInfo* t = TypeOfOrNull<V>();
        return t != nullptr ? t->Name() : std::string("unregistered record");
    }
    static bool Read(const Json& j, V& out, ReadContext& ctx) {
        const TypeInfo* t = TypeOfOrNull<V>();
        if (t == nullptr) return ctx.Fail("this value's type is not registered, so content cannot set it");
        if (!ReadRecord(*t, &out, j, ctx)) return false;
        out.OnAfterDeserialize();
        return true;
    }
    static Json Write(const V& v) {
        const TypeInfo* t = TypeOfOrNull<V>();
        if (t == nullptr) return Json();
        V stored = v;
        stored.OnBeforeSerialize();
        return WriteRecord(*t, &stored);
    }
    static void Copy(V& dst, const V& src, CloneContext& ctx) {
        const TypeInfo* t = TypeOfOrNull<V>();
        if (t == nullptr) return;
        V stored = src;
        stored.OnBeforeSerialize();
        CopyRecord(*t, &dst, &stored, ctx);
        dst.OnAfterDeserialize();
    }
    static Json Schema() { return Json{{"$ref", "#/$defs/" + Name()}}; }
};

}  // namespace engine
