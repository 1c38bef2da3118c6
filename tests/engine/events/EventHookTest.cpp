/*
 * Tests the ways the engine calls code indirectly: event hooks whose calls are written in content,
 * callback lists built in code, and messages sent to an object by operation name. Hook tests parse
 * a JSON list into a hook, resolve its object ids through the fixture's map, invoke it and look at
 * what a recorder component noted. The callback tests use plain counters and check identity,
 * removal and changes made during a run. The message tests check who receives a message, how its
 * argument is converted and when an error is logged.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "engine/core/World.h"
#include "engine/events/Callback.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/FieldTraits.h"
#include "support/EngineFixture.h"

using engine::SceneObject;
using testing::ElementsAre;
using testsupport::AddRecorder;

namespace {

// Supplies what content loading would otherwise provide: a way to turn the ids written in JSON
// into objects of the test. Fill ids before calling Bind, since references are looked up during
// the read.
class EventHookTest : public testsupport::EngineTest {
protected:
    // Reads hook calls written in content against objects of this test.
    template <class Hook>
    bool Bind(Hook& hook, const char* json) {
        engine::ReadContext context("test.scene.json");
        // A null result is how an unknown id is reported; the reader turns it into the "dangling
        // reference" error tested below.
        context.findObject = [this](std::string_view id) -> SceneObject* {
            auto it = ids.find(std::string(id));
            return it == ids.end() ? nullptr : it->second;
        };
        const bool ok = engine::FieldTraits<Hook>::Read(engine::Json::parse(json), hook, context);
        // Kept in the fixture because the context ends with this call, while tests print or match
        // the message afterwards.
        error = context.Error();
        return ok;
    }
    // Keys leave out the '#' that content writes: "#t" finds the entry "t". The pointers do not
    // own their objects.
    std::map<std::string, SceneObject*> ids;
    std::string error;
};

TEST_F(EventHookTest, AuthoredCallsRunBeforeListenersInOrder) {
    SceneObject& object = SceneObject::Create("Target");
    ids["t"] = &object;
    AddRecorder(object, "r");
    engine::EventHook<> hook;
    ASSERT_TRUE(Bind(hook, R"([{"call": "#t/Tests.Recorder.Ping"}, {"call": "#t/Tests.Recorder.SetValue", "arg": 7}])"))
        << error;
    std::vector<std::string> order;
    hook.AddListener([&] { order.push_back("listener 1"); });
    hook.AddListener([&] { order.push_back("listener 2"); });
    // Drops whatever setup put in the journal, so the entries checked below come from Invoke
    // alone.
    journal.Clear();
    hook.Invoke();
    // Authored calls show up in the journal and listeners in the local vector, and each record
    // must be in the order of adding.
    EXPECT_THAT(Entries(), ElementsAre("r.Ping", "r.SetValue(7)"));
    EXPECT_THAT(order, ElementsAre("listener 1", "listener 2"));
}

TEST_F(EventHookTest, RemovingListenersKeepsAuthoredCalls) {
    SceneObject& object = SceneObject::Create("Target");
    ids["t"] = &object;
    auto& r = AddRecorder(object, "r");
    engine::EventHook<> hook;
    ASSERT_TRUE(Bind(hook, R"([{"call": "#t/Tests.Recorder.Ping"}])"));
    int calls = 0;
    // Held in a variable because removal goes by identity: the same delegate is added twice and
    // then removed once, which leaves one call for the first Invoke.
    engine::Delegate<> listener([&] { ++calls; });
    hook.AddListener(listener);
    hook.AddListener(listener);
    hook.RemoveListener(listener);
    hook.Invoke();
    EXPECT_EQ(calls, 1) << "removing takes one occurrence";
    hook.RemoveAllListeners();
    hook.Invoke();
    EXPECT_EQ(calls, 1);
    // Two pings for two Invokes, the second of them after every listener had been removed.
    EXPECT_EQ(r.pings, 2) << "authored calls stay";
}

TEST_F(EventHookTest, TypedHookPassesItsArgumentWhenTheCallGivesNone) {
    SceneObject& object = SceneObject::Create("Target");
    ids["t"] = &object;
    auto& r = AddRecorder(object, "r");
    // The int parameter is what makes the missing "arg" acceptable here; with EventHook<> the same
    // JSON is an error, as the content mistakes test shows.
    engine::EventHook<int> hook;
    ASSERT_TRUE(Bind(hook, R"([{"call": "#t/Tests.Recorder.SetValue"}])")) << error;
    hook.Invoke(42);
    EXPECT_EQ(r.lastValue, 42);
}

TEST_F(EventHookTest, CallsOnADestroyedTargetAreSkipped) {
    SceneObject& object = SceneObject::Create("Target");
    ids["t"] = &object;
    AddRecorder(object, "r");
    engine::EventHook<> hook;
    ASSERT_TRUE(Bind(hook, R"([{"call": "#t/Tests.Recorder.Ping"}])"));
    // The object goes after the hook has been bound to it, so the hook must notice at Invoke that
    // its target is gone. That counts as normal and logs no error.
    engine::DestroyImmediate(&object);
    hook.Invoke();
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

TEST_F(EventHookTest, ContentMistakesNameTheFilePathAndCause) {
    SceneObject& object = SceneObject::Create("Target");
    ids["t"] = &object;
    AddRecorder(object, "r");
    struct Case {
        const char* json;
        const char* message;
    };
    // Messages carry a path into the JSON: "/0/call" is the "call" key of the first list entry.
    // Matching is by substring, so most cases give just the part that identifies the mistake; the
    // first also pins the file name.
    const std::vector<Case> cases = {
        {R"([{"call": "#x/Tests.Recorder.Ping"}])", "test.scene.json: /0/call: dangling reference \"#x\""},
        {R"([{"call": "#t/Tests.Nothing.Ping"}])", "/0/call: unknown type \"Tests.Nothing\""},
        {R"([{"call": "#t/Tests.Recorder.Pong"}])", "/0/call: unknown operation \"Pong\" of Tests.Recorder"},
        {R"([{"call": "#t/Tests.Recorder.Ping", "arg": 1}])", "takes no argument"},
        {R"([{"call": "#t/Tests.Recorder.SetValue"}])", "takes an argument (int)"},
        {R"([{"call": "#t/Tests.Recorder.SetValue", "arg": "seven"}])", "/0/call/arg: expected a whole number"},
        {R"([{"call": "Ping"}])", "is written \"#id/Type.Operation\""},
        {R"([{"call": "#t/Tests.Recorder.Ping", "when": 1}])", "unknown key \"when\""},
        {R"({"call": "#t/Tests.Recorder.Ping"})", "an event hook is a list of calls"},
        {R"([{"call": "#t/SceneObject.SetActive"}])", "takes an argument (bool)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A new hook per case, so nothing read for one mistake can affect the next.
        engine::EventHook<> hook;
        EXPECT_FALSE(Bind(hook, c.json));
        EXPECT_THAT(error, testing::HasSubstr(c.message));
    }
}

TEST_F(EventHookTest, SceneObjectOperationsCanBeBound) {
    SceneObject& object = SceneObject::Create("Target");
    ids["t"] = &object;
    engine::EventHook<> hook;
    // SceneObject is not a component, yet its operations are named in the same "Type.Operation"
    // form and take a typed argument.
    ASSERT_TRUE(Bind(hook, R"([{"call": "#t/SceneObject.SetActive", "arg": false}])")) << error;
    hook.Invoke();
    EXPECT_FALSE(object.ActiveSelf());
}

// --- Callback lists ---

struct Counter {
    int hits = 0;
    void Hit() { ++hits; }
};

TEST(Callback, CombinedAndRemovedByIdentity) {
    Counter a, b;
    engine::Callback<> list;
    list += engine::Bind(&a, &Counter::Hit);
    list += engine::Bind(&a, &Counter::Hit);
    list += engine::Bind(&b, &Counter::Hit);
    list();
    EXPECT_EQ(a.hits, 2) << "adding twice runs twice";
    // This Bind is a new delegate, but it equals the earlier ones because object and method are
    // the same. One of the two entries for a goes, so the next run takes a from 2 to 3 and b from
    // 1 to 2.
    list -= engine::Bind(&a, &Counter::Hit);
    list();
    EXPECT_EQ(a.hits, 3) << "removing takes one occurrence";
    EXPECT_EQ(b.hits, 2);
    list -= engine::Bind(&b, &Counter::Hit);
    list -= engine::Bind(&b, &Counter::Hit);  // not there any more: nothing happens
    // What remains is the second entry for a; removing b a second time took nothing else with it.
    EXPECT_EQ(list.Count(), 1);

    engine::Callback<> other = engine::Bind(&b, &Counter::Hit);
    // Adding two lists yields one that runs both: a goes from 3 to 4 and b from 2 to 3.
    engine::Callback<> both = list + other;
    both();
    EXPECT_EQ(a.hits, 4);
    EXPECT_EQ(b.hits, 3);
    EXPECT_FALSE(engine::Callback<>());
}

TEST(Callback, LambdasKeepTheirIdentityAcrossCopies) {
    int hits = 0;
    // A lambda has no object and method to compare, so the delegate made from it carries the
    // identity. Keep this variable if the lambda is to be removed later.
    engine::Delegate<int> add([&](int n) { hits += n; });
    engine::Callback<int> list;
    list += add;
    list += engine::Delegate<int>([&](int n) { hits += 100 * n; });
    list -= engine::Delegate<int>([&](int n) { hits += n; });  // a different lambda: not removed
    list(1);
    // Both delegates still run, giving 1 + 100. Once add is removed, the next run contributes 100
    // alone, which makes 201.
    EXPECT_EQ(hits, 101);
    list -= add;
    list(1);
    EXPECT_EQ(hits, 201);
}

// Short lists run from a copy on the stack, longer ones from a copy on the heap: either way every
// delegate there when the run began runs once with the argument, even when the first one empties
// the list under the run.
TEST(Callback, ARunSeesTheListAsItWasWhenItBegan) {
    struct Adder {
        int sum = 0;
        engine::Callback<int>* list = nullptr;
        void Add(int n) { sum += n; }
        // Placed first in the list, so the clearing happens while the remaining delegates are
        // still waiting for their turn.
        void AddAndClear(int n) {
            sum += n;
            list->Clear();
        }
    };
    for (int length : {1, 4, 5, 9}) {
        SCOPED_TRACE(length);
        Adder adder;
        engine::Callback<int> list;
        adder.list = &list;
        list += engine::Bind<int>(&adder, &Adder::AddAndClear);
        for (int i = 1; i < length; ++i)
            list += engine::Bind<int>(&adder, &Adder::Add);
        list(3);
        // With length 5, the clearing delegate and four others each add 3, giving 15; a run that
        // read the live list would stop short.
        EXPECT_EQ(adder.sum, 3 * length);
        EXPECT_FALSE(list);
        // The list is empty by now, so calling it does nothing and the sum stays as it was.
        list(3);
        EXPECT_EQ(adder.sum, 3 * length);
    }
}

TEST_F(EventHookTest, MembersBoundOnDestroyedComponentsAreSkipped) {
    auto& r = AddRecorder(SceneObject::Create("R"), "r");
    engine::Callback<> list = engine::Bind(&r, &testsupport::Recorder::Ping);
    // Removes the component along with its object, so r must not be used after this line.
    engine::DestroyImmediate(&r.GetSceneObject());
    list();  // would touch freed memory if the call were not skipped
    SUCCEED();
}

// --- Named messages ---

class SendMessageTest : public testsupport::EngineTest {};

TEST_F(SendMessageTest, ReachesEveryComponentWithTheOperation) {
    SceneObject& object = SceneObject::Create("Target");
    auto& a = AddRecorder(object, "a");
    auto& b = AddRecorder(object, "b");
    b.SetEnabled(false);
    object.SendMessage("Ping");
    EXPECT_EQ(a.pings, 1);
    EXPECT_EQ(b.pings, 1) << "disabled components receive messages";
    object.SendMessage("SetValue", std::any(5));
    EXPECT_EQ(a.lastValue, 5);
    // The operation takes an int and the message holds a float, so 2.0f arrives as 2.
    object.SendMessage("SetValue", std::any(2.0f));
    EXPECT_EQ(a.lastValue, 2) << "numbers convert";
    object.SendMessage("Ping", std::any(std::string("ignored")));
    EXPECT_EQ(a.pings, 2) << "an operation without argument takes a message with one";
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

TEST_F(SendMessageTest, InactiveObjectsReceiveNothingAndRaiseNoError) {
    SceneObject& object = SceneObject::Create("Target");
    auto& a = AddRecorder(object, "a");
    // Unlike disabling a component, deactivating the object stops delivery, and this does not
    // count as a missing receiver.
    object.SetActive(false);
    object.SendMessage("Ping");
    EXPECT_EQ(a.pings, 0);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

TEST_F(SendMessageTest, RequiredReceiverMissingLogsTheMessageAndObject) {
    SceneObject& object = SceneObject::Create("Lonely");
    object.SendMessage("OnLookingAt");
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "SendMessage 'OnLookingAt' has no receiver on 'Lonely'"), 1);
    object.SendMessage("OnLookingAt", engine::SendMessageOptions::DontRequireReceiver);
    // The count is still the one error from the first send, so the second, with
    // DontRequireReceiver, added none.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 1);
}

}  // namespace
