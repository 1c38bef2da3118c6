/*
 * Exercises an event channel by adding listeners, raising it and comparing what they recorded with
 * the expected order or count. The fixture holds one channel and one list of names. Listeners
 * built by Note append to that list, so a test clears it between raises to look at one raise
 * alone. The component tests count calls on components instead, where a listener may be destroyed
 * or disabled between or during raises. The last test needs no engine and checks the helpers that
 * call a callback only if it is set and a condition holds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "toolkit/events/EventBehaviour.h"
#include "toolkit/events/EventUtilities.h"
#include "toolkit/events/ScriptableEvent.h"
#include "toolkit/events/ScriptableEventListener.h"
#include "toolkit/events/ScriptableEventRaiser.h"

using namespace Corvane::Utilities;
using namespace Corvane::Utilities::Events;
using engine::SceneObject;

namespace scriptableeventtest {

// Counts the raises it hears through a bound member, as components listen.
class Hearer : public engine::Component {
public:
    int heard = 0;
    void Hear(const ScriptableEventArgs&) { ++heard; }
};

class ScriptableEventTest : public testsupport::EngineTest {
protected:
    std::unique_ptr<ScriptableEvent> channel = std::make_unique<ScriptableEvent>();
    std::vector<std::string> heard;
    // The returned listener keeps its own copy of the name but points back at the fixture, so it
    // must not be called after the fixture is gone.
    ScriptableEvent::Listener Note(std::string who) {
        return [this, who](const ScriptableEventArgs&) { heard.push_back(who); };
    }
};

TEST_F(ScriptableEventTest, ListenersHearEachRaiseInTheOrderTheyWereAdded) {
    channel->Invoke(ScriptableEventArgs(nullptr));  // no listeners: nothing happens
    const auto a = Note("a");
    const auto b = Note("b");
    channel->Add(a);
    channel->Add(b);
    // Adding the same listener twice keeps both entries, so one raise calls it twice.
    channel->Add(a);
    channel->Invoke(ScriptableEventArgs(nullptr));
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "a"}));
    heard.clear();
    // Removing takes one entry per call: a, b, a becomes a, b, whereas dropping the first match
    // would leave b, a.
    channel->Remove(a);
    channel->Invoke(ScriptableEventArgs(nullptr));
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"})) << "the last occurrence goes";
    // The static forms accept a null channel. There is nothing to compare afterwards; the test
    // only has to get past both calls.
    ScriptableEvent::Invoke(nullptr, ScriptableEventArgs(nullptr));
    ScriptableEvent::Add(nullptr, a);
}

TEST_F(ScriptableEventTest, ArgumentsCarrySenderAndPayload) {
    SceneObject& sender = SceneObject::Create("Sender");
    channel->Add([&](const ScriptableEventArgs& args) {
        EXPECT_EQ(args.Sender(), &sender);
        // A failed ASSERT leaves just this lambda, not the test. The name is then not recorded,
        // and the size check after the raise fails as well.
        ASSERT_TRUE(args.HasPayload());
        EXPECT_EQ(std::any_cast<int>(args.Payload()), 7);
        heard.emplace_back("payload");
    });
    channel->Invoke(ScriptableEventArgs(&sender, 7));
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_FALSE(ScriptableEventArgs(&sender).HasPayload());
}

TEST_F(ScriptableEventTest, ChangesDuringARaiseTakeEffectSafely) {
    const auto late = Note("late");
    ScriptableEvent::Listener second = Note("second");
    // This listener runs again on the second raise, so its removal must also cope with a listener
    // that is already gone.
    channel->Add([&](const ScriptableEventArgs&) {
        heard.emplace_back("first");
        channel->Remove(second);  // not called in this raise any more
        for (int i = 0; i < 64; ++i) channel->Add(late);  // would move the list being walked
    });
    channel->Add(second);
    channel->Invoke(ScriptableEventArgs(nullptr));
    EXPECT_EQ(heard, std::vector<std::string>{"first"});
    // Two listeners, minus the removed one, plus 64 added ones make 65.
    EXPECT_EQ(channel->ListenerCount(), 65);
    heard.clear();
    // This raise records "first" and 64 times "late", which is 65. The 64 entries it adds in turn
    // are not heard until a further raise.
    channel->Invoke(ScriptableEventArgs(nullptr));
    EXPECT_EQ(heard.size(), 65u) << "the added ones hear the next raise";
}

TEST_F(ScriptableEventTest, AListenerComponentDestroyedMidRaiseIsNotCalled) {
    SceneObject& first = SceneObject::Create("First");
    SceneObject& second = SceneObject::Create("Second");
    auto& survivor = first.AddComponent<Hearer>();
    auto& doomed = second.AddComponent<Hearer>();
    // The weak reference reads as null once the object is destroyed, so the second raise skips the
    // destruction instead of repeating it.
    const engine::Ref<SceneObject> doomedObject(&second);
    channel->Add([&](const ScriptableEventArgs&) {
        if (SceneObject* alive = doomedObject.Get()) engine::DestroyImmediate(alive);
    });
    // This binding sits after the destroying listener, so its component is already gone when the
    // raise reaches it. From then on doomed dangles, which is why the test reads just the
    // survivor's count.
    channel->Add(engine::Bind<const ScriptableEventArgs&>(&doomed, &Hearer::Hear));
    channel->Add(engine::Bind<const ScriptableEventArgs&>(&survivor, &Hearer::Hear));
    channel->Invoke(ScriptableEventArgs(&first));
    EXPECT_EQ(survivor.heard, 1) << "the listeners after it still hear the raise";
    channel->Invoke(ScriptableEventArgs(&first));
    EXPECT_EQ(survivor.heard, 2);
}

TEST_F(ScriptableEventTest, AListenerComponentFollowsItsChannelOnlyWhileEnabled) {
    SceneObject& object = SceneObject::Create("Listener");
    auto& recorder = object.AddComponent<testsupport::Recorder>();
    // The channel is an asset the listener names by path; here it is given in code.
    auto& listener = testsupport::AddAuthored<ScriptableEventListener>(
        object, "Corvane.Utilities.Events.ScriptableEventListener",
        engine::Json{{"scriptableInvokedEvent", {{{"call", "#Listener/Tests.Recorder.Ping"}}}}});
    // The listener is already enabled here, so setting the channel must subscribe it at once; the
    // first raise below depends on that.
    listener.SetScriptableEvent(channel.get());
    channel->Invoke(ScriptableEventArgs(nullptr));
    EXPECT_EQ(recorder.pings, 1);
    listener.SetEnabled(false);
    channel->Invoke(ScriptableEventArgs(nullptr));
    EXPECT_EQ(recorder.pings, 1);
    listener.SetEnabled(true);
    channel->Invoke(ScriptableEventArgs(nullptr));
    EXPECT_EQ(recorder.pings, 2) << "once per raise after re-enabling";
}

TEST(EventUtilitiesTest, NotifiesOnlyWhenNeededAndListenedTo) {
    int calls = 0;
    int sum = 0;
    // An empty callback must be skipped, with or without a condition, rather than called.
    engine::Callback<> none;
    EventUtilities::Notify(none);
    EventUtilities::NotifyIfNeeded(true, none);
    engine::Callback<> bare = [&] { ++calls; };
    EventUtilities::NotifyIfNeeded(false, bare);
    EventUtilities::Notify(false, bare);
    EXPECT_EQ(calls, 0);
    EventUtilities::NotifyIfNeeded(true, bare);
    EventUtilities::Notify(bare);
    EXPECT_EQ(calls, 2);
    engine::Callback<int, int, int, int> four = [&](int a, int b, int c, int d) { sum = a + b + c + d; };
    EventUtilities::Notify(four, 1, 2, 3, 4);
    EXPECT_EQ(sum, 10);
    engine::Callback<int, int, int> three = [&](int a, int b, int c) { sum = a * b * c; };
    // A false condition drops the call and its arguments, so the sum stays at 10 from the previous
    // callback; the true one gives 2 * 3 * 4 = 24.
    EventUtilities::Notify(false, three, 2, 3, 4);
    EXPECT_EQ(sum, 10);
    EventUtilities::Notify(true, three, 2, 3, 4);
    EXPECT_EQ(sum, 24);
}

}  // namespace scriptableeventtest
