#pragma once
// Plain data records ("models") loaded from a comma-separated table: each row becomes one
// record whose named fields are filled from its cells by a typed header (line 1: field names,
// line 2: column types). The records of one model type are held in a static table and found by
// id or by the value of any other field.
//
// A model type derives from BaseModel of itself and lists its fields once:
//
//   struct Animal : BaseModel<Animal> {
//       std::string name;
//       Kind kind = Kind::nil;  // a registered enum with a "nil" value
//       static void DescribeFields(ModelFields<Animal>& fields) {
//           fields.Field("id", &Animal::id).Field("name", &Animal::name).Field("kind", &Animal::kind);
//       }
//   };

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/assets/ResourceStore.h"
#include "engine/assets/TextAsset.h"
#include "engine/log/Log.h"
#include "engine/reflection/TypeRegistry.h"
#include "localization/ModelTable.h"

namespace Corvane::Utilities::Collections {

// A field value as an index key (enumerations by their number).
using ModelValue = std::variant<std::int32_t, float, bool, std::string, long long>;

template <class T>
class ModelFields {
public:
    struct Info {
        std::string name;
        ModelFieldKind kind = ModelFieldKind::Other;
        std::string otherTypeName;  // the full type name a column must give, for Other
        std::type_index cppType = typeid(void);
        // Fills the field from a cell; false when the cell cannot be converted.
        std::function<bool(T&, std::string_view)> set;
        // The field's value as an index key; empty for fields that cannot be looked up by value.
        std::function<std::optional<ModelValue>(const T&)> get;
        std::function<void(T&, std::int32_t)> setInt;  // for "auto" columns
    };

    // Declares a field of the model type.
    template <class V, class C>
    requires std::is_base_of_v<C, T> ModelFields& Field(std::string name, V C::*member) {
        Info info;
        info.name = std::move(name);
        info.cppType = typeid(V);
        Describe<V, C>(info, member);
        fields_.push_back(std::move(info));
        return *this;
    }

    const Info* Find(std::string_view name) const {
        for (const Info& info : fields_) {
            if (info.name == name) return &info;
        }
        return nullptr;
    }

private:
    template <class E>
    static bool ReadEnum(std::string_view cell, E& out) {
        const engine::TypeInfo* type = engine::TypeOfOrNull<E>();
        if (type == nullptr) return false;
        const std::string wanted = ModelTable::EnumName(cell);
        const engine::EnumValue* nil = nullptr;
        for (const engine::EnumValue& value : type->EnumValues()) {
            if (value.name == wanted) {
                out = static_cast<E>(value.value);
                return true;
            }
            if (value.name == "nil") nil = &value;
        }
        if (nil == nullptr) return false;
        out = static_cast<E>(nil->value);
        return true;
    }

    template <class E>
    static bool ReadScalar(std::string_view cell, E& out) {
        if constexpr (std::is_same_v<E, bool>) {
            out = ModelTable::ParseBool(cell);
        } else if constexpr (std::is_same_v<E, std::int32_t>) {
            out = ModelTable::ParseInt(cell);
        } else if constexpr (std::is_same_v<E, float>) {
            out = ModelTable::ParseFloat(cell);
        } else if constexpr (std::is_same_v<E, std::string>) {
            out = std::string(cell);
        } else if constexpr (std::is_enum_v<E>) {
            return ReadEnum(cell, out);
        }
        return true;
    }

    template <class E>
    static constexpr ModelFieldKind ScalarKind() {
        if constexpr (std::is_same_v<E, bool>) return ModelFieldKind::Bool;
        if constexpr (std::is_same_v<E, std::int32_t>) return ModelFieldKind::Int;
        if constexpr (std::is_same_v<E, float>) return ModelFieldKind::Float;
        if constexpr (std::is_same_v<E, std::string>) return ModelFieldKind::String;
        if constexpr (std::is_enum_v<E>) return ModelFieldKind::Enum;
        return ModelFieldKind::Other;
    }

    template <class V, class C>
    static void Describe(Info& info, V C::*member) {
        if constexpr (ScalarKind<V>() != ModelFieldKind::Other) {
            info.kind = ScalarKind<V>();
            info.set = [member](T& record, std::string_view cell) {
                return ReadScalar(cell, record.*member);
            };
            info.get = [member](const T& record) -> std::optional<ModelValue> {
                if constexpr (std::is_enum_v<V>) {
                    return ModelValue(static_cast<long long>(record.*member));
                } else {
                    return ModelValue(record.*member);
                }
            };
            if constexpr (std::is_same_v<V, std::int32_t>) {
                info.setInt = [member](T& record, std::int32_t value) { record.*member = value; };
            }
        } else if constexpr (requires { typename V::value_type; } && !std::is_same_v<V, std::string>) {
            using E = typename V::value_type;
            constexpr ModelFieldKind scalar = ScalarKind<E>();
            info.kind = scalar == ModelFieldKind::Int      ? ModelFieldKind::IntArray
                        : scalar == ModelFieldKind::Float  ? ModelFieldKind::FloatArray
                        : scalar == ModelFieldKind::Bool   ? ModelFieldKind::BoolArray
                        : scalar == ModelFieldKind::String ? ModelFieldKind::StringArray
                        : scalar == ModelFieldKind::Enum   ? ModelFieldKind::EnumArray
                                                           : ModelFieldKind::Other;
            if (info.kind == ModelFieldKind::Other) {
                info.otherTypeName = OtherName<V>();
                return;
            }
            info.set = [member](T& record, std::string_view cell) {
                // Spaces of enumeration names become underscores before the split.
                const std::string text = std::is_enum_v<E> ? ModelTable::EnumName(cell) : std::string(cell);
                V values;
                for (std::string_view part : ModelTable::ArrayParts(text)) {
                    E value{};
                    if (!ReadScalar(part, value)) return false;
                    values.push_back(std::move(value));
                }
                record.*member = std::move(values);
                return true;
            };
        } else {
            info.otherTypeName = OtherName<V>();
        }
    }

    template <class V>
    static std::string OtherName() {
        const engine::TypeInfo* type = engine::TypeOfOrNull<V>();
        return type != nullptr ? type->Name() : std::string();
    }

    std::vector<Info> fields_;
};

template <class T>
class BaseModel {
public:
    virtual ~BaseModel() = default;

    std::int32_t id = 0;

    // Whether a table has been loaded.
    static bool Initialized() { return !State().cache.empty(); }
    // Loads the text asset at `path` from the resource store; an empty path does nothing.
    static void LoadFromResource(const std::string& path) {
        if (path.empty()) return;
        LoadFromTextAsset(engine::Resources::Load<engine::TextAsset>(path));
    }
    // Loads the asset's text, when there is an asset.
    static void LoadFromTextAsset(const engine::TextAsset* asset) {
        if (asset != nullptr) LoadFromText(asset->Text());
    }
    // Replaces the table by the records of the text. The list of All, once read, and the
    // automatic counter are kept.
    static void LoadFromText(std::string_view text);

    // Every record: built on the first read and kept from then on.
    static const std::vector<std::shared_ptr<T>>& All() {
        auto& state = State();
        if (!state.allBuilt) {
            state.allBuilt = true;
            if (const auto ids = state.cache.find("id"); ids != state.cache.end()) {
                for (const auto& [key, record] : ids->second)
                    state.all.push_back(record);
            }
        }
        return state.all;
    }
    // The record with this id; null when there is none.
    static T* Find(std::int32_t recordId) { return FindByProperty("id", recordId); }
    static bool ContainsId(std::int32_t recordId) { return Find(recordId) != nullptr; }

    // The record whose field `prop` holds `value` (of exactly the field's type); null when there
    // is none. The field's values must be unique, or the lookup logs the first duplicate and fails.
    template <class V>
    static T* FindByProperty(const std::string& prop, const V& value);
    // Every record whose field `prop` holds `value`, in id order.
    template <class V>
    static std::vector<T*> FindAllByProperty(const std::string& prop, const V& value);

    // Whether the model type has a field `prop` that a column of type `type` fills.
    static bool CheckForField(const std::string& prop, const std::string& type);
    // The field kind a column type names (for `prop`).
    static ModelFieldKind ParseType(const std::string& type, const std::string& /*prop*/) {
        return ModelTable::KindOfColumn(type);
    }
    // The next automatic id; the counter then moves on.
    static std::int32_t GetNextAutoIncrement() { return State().autoincrement++; }
    static std::int32_t ParseInt(std::string_view cell) { return ModelTable::ParseInt(cell); }
    static float ParseFloat(std::string_view cell) { return ModelTable::ParseFloat(cell); }

    // Fills the field `fieldName` from a cell of a column of type `propType`.
    void PopulateField(const std::string& prop, const std::string& propType, const std::string& fieldName,
                       std::string_view value);
    // Runs after a record's fields are filled (also for a row too short to be kept).
    virtual void OnCreationComplete() {}

    // Forgets every table, record and count; for tests.
    static void ResetForTests() { State() = StateData{}; }

private:
    using Index = std::map<ModelValue, std::shared_ptr<T>>;
    struct StateData {
        std::map<std::string, Index> cache;
        std::vector<std::shared_ptr<T>> all;
        bool allBuilt = false;
        std::int32_t autoincrement = 0;
    };
    static StateData& State() {
        static StateData state;
        return state;
    }
    static const ModelFields<T>& Fields() {
        static const ModelFields<T> fields = [] {
            ModelFields<T> f;
            T::DescribeFields(f);
            if (f.Find("id") == nullptr) f.Field("id", &BaseModel<T>::id);
            return f;
        }();
        return fields;
    }
    static std::string Text(const ModelValue& value) {
        return std::visit(
            [](const auto& v) -> std::string {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>) {
                    return v;
                } else if constexpr (std::is_same_v<V, bool>) {
                    return v ? "True" : "False";
                } else {
                    return std::to_string(v);
                }
            },
            value);
    }
    template <class V>
    static std::optional<ModelValue> Key(const V& value) {
        if constexpr (std::is_enum_v<V>) {
            return ModelValue(static_cast<long long>(value));
        } else if constexpr (std::is_constructible_v<ModelValue, V>) {
            return ModelValue(value);
        } else {
            return std::nullopt;
        }
    }
    static const Index* IndexFor(const std::string& prop, const typename ModelFields<T>::Info& field);
};

template <class T>
bool BaseModel<T>::CheckForField(const std::string& prop, const std::string& type) {
    const auto* field = Fields().Find(prop);
    if (field == nullptr) return false;
    const ModelFieldKind column = ModelTable::KindOfColumn(type);
    if (column == ModelFieldKind::Other)
        return field->kind == ModelFieldKind::Other && field->otherTypeName == type;
    return column == field->kind && (type != "auto" || static_cast<bool>(field->setInt));
}

template <class T>
void BaseModel<T>::PopulateField(const std::string& prop, const std::string& propType,
                                 const std::string& fieldName, std::string_view value) {
    const auto* field = Fields().Find(fieldName);
    if (field == nullptr) return;
    T& self = static_cast<T&>(*this);
    if (propType == "auto" && field->setInt) {
        field->setInt(self, GetNextAutoIncrement());
    } else if (field->set && !field->set(self, value)) {
        engine::Log::Error(
            "BaseModel: the cell '" + std::string(value) + "' of column '" + prop +
            "' names no value of its enumeration and it has no 'nil'; the field keeps its value");
    }
}

template <class T>
void BaseModel<T>::LoadFromText(std::string_view text) {
    if (text.empty()) return;
    StateData& state = State();
    state.cache.clear();
    Index& ids = state.cache["id"];
    const std::vector<std::string_view> lines = ModelTable::Lines(text);
    if (lines.size() < 2) return;
    std::vector<std::string> names;
    for (std::string_view cell : ModelTable::Cells(lines[0]))
        names.emplace_back(cell);
    std::vector<std::string> types;
    for (std::string_view cell : ModelTable::Cells(lines[1]))
        types.emplace_back(cell);
    std::vector<bool> used(names.size(), false);
    for (std::size_t c = 0; c < names.size(); ++c)
        used[c] = c < types.size() && CheckForField(names[c], types[c]);
    for (std::size_t l = 2; l < lines.size(); ++l) {
        auto record = std::make_shared<T>();
        const std::vector<std::string_view> cells = ModelTable::Cells(lines[l]);
        if (cells.size() >= names.size()) {
            for (std::size_t c = 0; c < names.size(); ++c) {
                if (used[c]) record->PopulateField(names[c], types[c], names[c], cells[c]);
            }
            if (!ids.emplace(ModelValue(record->id), record).second) {
                engine::Log::Error("BaseModel: a second record with id " + std::to_string(record->id) +
                                   " on line " + std::to_string(l + 1) +
                                   "; the rest of the table is not loaded. Give every row its own id");
                return;
            }
        }
        record->OnCreationComplete();
    }
}

template <class T>
const typename BaseModel<T>::Index* BaseModel<T>::IndexFor(const std::string& prop,
                                                           const typename ModelFields<T>::Info& field) {
    StateData& state = State();
    if (const auto found = state.cache.find(prop); found != state.cache.end()) return &found->second;
    if (!field.get) return nullptr;
    const auto ids = state.cache.find("id");
    Index& index = state.cache[prop];
    if (ids == state.cache.end()) return &index;
    for (const auto& [key, record] : ids->second) {
        const std::optional<ModelValue> value = field.get(*record);
        if (!value || !index.emplace(*value, record).second) {
            // The index made so far stays, as the next lookup then uses it.
            engine::Log::Error("Illegal attempt to fetch models on non-unique or non-ubiquitous property \"" +
                               prop + "\" (value = '" + (value ? Text(*value) : std::string()) + "').");
            return nullptr;
        }
    }
    return &index;
}

template <class T>
template <class V>
T* BaseModel<T>::FindByProperty(const std::string& prop, const V& value) {
    const auto* field = Fields().Find(prop);
    if (field == nullptr || field->cppType != std::type_index(typeid(V))) return nullptr;
    const std::optional<ModelValue> key = Key(value);
    if (!key) return nullptr;
    const Index* index = IndexFor(prop, *field);
    if (index == nullptr) return nullptr;
    const auto found = index->find(*key);
    return found != index->end() ? found->second.get() : nullptr;
}

template <class T>
template <class V>
std::vector<T*> BaseModel<T>::FindAllByProperty(const std::string& prop, const V& value) {
    std::vector<T*> out;
    const auto* field = Fields().Find(prop);
    if (field == nullptr || field->cppType != std::type_index(typeid(V)) || !field->get) return out;
    const std::optional<ModelValue> key = Key(value);
    if (!key) return out;
    StateData& state = State();
    if (const auto index = state.cache.find(prop); index != state.cache.end()) {
        if (const auto found = index->second.find(*key); found != index->second.end())
            out.push_back(found->second.get());
        return out;
    }
    if (const auto ids = state.cache.find("id"); ids != state.cache.end()) {
        for (const auto& [k, record] : ids->second) {
            if (field->get(*record) == key) out.push_back(record.get());
        }
    }
    return out;
}

}  // namespace Corvane::Utilities::Collections
