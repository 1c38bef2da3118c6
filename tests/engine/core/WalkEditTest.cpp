// Edits made by a component while the world walks its per-frame lists: every edit is safe, and
// each component is called exactly as the walk rule says (the list as it stood when the walk
// began; removed, disabled or deactivated ones are skipped when their turn comes; added ones
// wait for the next frame).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "engine/core/World.h"
#include "support/EngineFixture.h"

using engine::SceneObject;
using testsupport::AddRecorder;
using testsupport::Recorder;

namespace {

enum class Edit { Add, Enable, Disable, Destroy, DestroyImmediate };
enum class Target { Self, Earlier, Later, OwnObject };
enum class Walk { Update, LateUpdate };

// A recorder that makes one edit the first time the chosen step reaches it while armed.
class Editor : public Recorder {
public:
    void Update() override {
        Recorder::Update();
        if (walk == Walk::Update) Act();
    }
    void LateUpdate() override {
        Recorder::LateUpdate();
        if (walk == Walk::LateUpdate) Act();
    }

    Walk walk = Walk::Update;
    Edit edit = Edit::Add;
    engine::Component* component = nullptr;  // the target; null for the editor's own object
    bool armed = false;

private:
    void Act() {
        if (!armed) return;
        armed = false;
        SceneObject& object = component != nullptr ? component->GetSceneObject() : GetSceneObject();
        engine::Object* edited = component != nullptr ? static_cast<engine::Object*>(component) : &object;
        switch (edit) {
            case Edit::Add: AddRecorder(object, "new"); break;  // to the target's object
            case Edit::Enable: component->SetEnabled(true); break;
            case Edit::Disable:
                if (component != nullptr) {
                    component->SetEnabled(false);
                } else {
                    object.SetActive(false);
                }
                break;
            case Edit::Destroy: engine::Destroy(edited); break;
            case Edit::DestroyImmediate: engine::DestroyImmediate(edited); break;
        }
    }
};

struct Case {
    const char* name;
    Edit edit;
    Target target;
    // Calls of the walked step in the frame of the edit, for a, x (the editor), b (after x on
    // x's object), c and d (each on an object after x's) and the component the edit adds.
    std::array<int, 6> calls;
    // The same in the frame after (destroyed ones are gone by then).
    std::array<int, 6> next;
    // Whether d, an editor as well, destroys its own object at once when its turn comes.
    bool laterDestroysItsObject = false;
};

// clang-format off
const Case kCases[] = {
    {"AddToOwnObject",         Edit::Add,              Target::OwnObject, {1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1}},
    {"AddToEarlierObject",     Edit::Add,              Target::Earlier,   {1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1}},
    {"AddToLaterObject",       Edit::Add,              Target::Later,     {1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1}},
    {"EnableEarlier",          Edit::Enable,           Target::Earlier,   {0, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 0}},
    {"EnableLater",            Edit::Enable,           Target::Later,     {1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 0}},
    {"DisableSelf",            Edit::Disable,          Target::Self,      {1, 1, 1, 1, 1, 0}, {1, 0, 1, 1, 1, 0}},
    {"DisableEarlier",         Edit::Disable,          Target::Earlier,   {1, 1, 1, 1, 1, 0}, {0, 1, 1, 1, 1, 0}},
    {"DisableLater",           Edit::Disable,          Target::Later,     {1, 1, 1, 0, 1, 0}, {1, 1, 1, 0, 1, 0}},
    {"DeactivateOwnObject",    Edit::Disable,          Target::OwnObject, {1, 1, 0, 1, 1, 0}, {1, 0, 0, 1, 1, 0}},
    {"DestroySelf",            Edit::Destroy,          Target::Self,      {1, 1, 1, 1, 1, 0}, {1, 0, 1, 1, 1, 0}},
    {"DestroyEarlier",         Edit::Destroy,          Target::Earlier,   {1, 1, 1, 1, 1, 0}, {0, 1, 1, 1, 1, 0}},
    {"DestroyLater",           Edit::Destroy,          Target::Later,     {1, 1, 1, 1, 1, 0}, {1, 1, 1, 0, 1, 0}},
    {"DestroyOwnObject",       Edit::Destroy,          Target::OwnObject, {1, 1, 1, 1, 1, 0}, {1, 0, 0, 1, 1, 0}},
    {"DestroyImmediateSelf",   Edit::DestroyImmediate, Target::Self,      {1, 1, 1, 1, 1, 0}, {1, 0, 1, 1, 1, 0}},
    {"DestroyImmediateEarlier", Edit::DestroyImmediate, Target::Earlier,  {1, 1, 1, 1, 1, 0}, {0, 1, 1, 1, 1, 0}},
    {"DestroyImmediateLater",  Edit::DestroyImmediate, Target::Later,     {1, 1, 1, 0, 1, 0}, {1, 1, 1, 0, 1, 0}},
    {"DestroyImmediateOwnObject", Edit::DestroyImmediate, Target::OwnObject, {1, 1, 0, 1, 1, 0}, {1, 0, 0, 1, 1, 0}},
    // Two objects removed at once in one walk: the second after the first has left its holes.
    {"DestroyImmediateOwnObjectTwice", Edit::DestroyImmediate, Target::OwnObject, {1, 1, 0, 1, 1, 0}, {1, 0, 0, 1, 0, 0}, true},
};
// clang-format on

class WalkEditTest : public testsupport::EngineTest,
                     public testing::WithParamInterface<std::tuple<Case, Walk>> {
protected:
    // Calls of `step` per label in the journal, in the order of kLabels.
    std::array<int, 6> Calls(const std::string& step) {
        static const std::array<std::string, 6> kLabels = {"a", "x", "b", "c", "d", "new"};
        std::array<int, 6> calls{};
        for (std::size_t i = 0; i < kLabels.size(); ++i)
            calls[i] = static_cast<int>(std::count(Entries().begin(), Entries().end(), kLabels[i] + "." + step));
        return calls;
    }
};

TEST_P(WalkEditTest, EachComponentIsCalledAsTheWalkRuleSays) {
    const auto& [test, walk] = GetParam();
    // a on A; x then b on B; c on C; d on D: the list holds a, x, b, c, d in that order.
    SceneObject& objectA = SceneObject::Create("A");
    Recorder& a = AddRecorder(objectA, "a");
    SceneObject& objectB = SceneObject::Create("B");
    testsupport::Journal::NextLabel() = "x";
    Editor& x = objectB.AddComponent<Editor>();
    AddRecorder(objectB, "b");
    SceneObject& objectC = SceneObject::Create("C");
    Recorder& c = AddRecorder(objectC, "c");
    testsupport::Journal::NextLabel() = "d";
    Editor& d = SceneObject::Create("D").AddComponent<Editor>();
    Step();  // everything has started

    d.walk = walk;
    d.edit = Edit::DestroyImmediate;
    d.armed = test.laterDestroysItsObject;

    x.walk = walk;
    x.edit = test.edit;
    x.component = test.target == Target::Self      ? static_cast<engine::Component*>(&x)
                  : test.target == Target::Earlier ? static_cast<engine::Component*>(&a)
                  : test.target == Target::Later   ? static_cast<engine::Component*>(&c)
                                                   : nullptr;
    if (test.edit == Edit::Enable) {
        x.component->SetEnabled(false);  // started before, so enabling it again needs no Start
        Step();
    }
    x.armed = true;

    const std::string step = walk == Walk::Update ? "Update" : "LateUpdate";
    Entries().clear();
    Step();
    EXPECT_EQ(Calls(step), test.calls) << "in the frame of the edit";
    Entries().clear();
    Step();
    EXPECT_EQ(Calls(step), test.next) << "in the frame after";
}

std::string CaseName(const testing::TestParamInfo<std::tuple<Case, Walk>>& info) {
    const char* walk = std::get<1>(info.param) == Walk::Update ? "InUpdate" : "InLateUpdate";
    return std::string(std::get<0>(info.param).name) + walk;
}

INSTANTIATE_TEST_SUITE_P(Edits, WalkEditTest,
                         testing::Combine(testing::ValuesIn(kCases), testing::Values(Walk::Update, Walk::LateUpdate)),
                         CaseName);

}  // namespace
