#pragma once
// A component that writes every lifecycle call it receives into a journal, so
// tests can pin the order of calls across a scene.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/reflection/Registration.h"

namespace testsupport {

struct Journal {
    std::vector<std::string> entries;
    void Add(const std::string& who, const std::string& what) { entries.push_back(who + "." + what); }
    void Clear() { entries.clear(); }
    // The journal recorders write to; Awake runs inside AddComponent, before a test could set it.
    static Journal*& Active() {
        static Journal* active = nullptr;
        return active;
    }
    static std::string& NextLabel() {
        static std::string label = "r";
        return label;
    }
};

class Recorder : public engine::Component {
    REFLECTED_TYPE(Recorder);

public:
    Recorder() : label(Journal::NextLabel()), journal_(Journal::Active()) {}

    std::string label;
    int updates = 0;
    int pings = 0;
    int lastValue = 0;
    engine::Ref<engine::SceneObject> target;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        ++updates;
        Note("Update");
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    void Ping() {
        ++pings;
        Note("Ping");
    }
    void SetValue(int v) {
        lastValue = v;
        Note("SetValue(" + std::to_string(v) + ")");
    }

private:
    void Note(const std::string& what) {
        if (journal_ != nullptr) journal_->Add(label, what);
    }
    Journal* journal_;
};

// Attaches a recorder that writes to the active journal under `label`.
inline Recorder& AddRecorder(engine::SceneObject& object, const std::string& label) {
    Journal::NextLabel() = label;
    return object.AddComponent<Recorder>();
}

}  // namespace testsupport
