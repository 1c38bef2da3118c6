/*
 * Pins how a shared component is found or made, either by searching the scene and creating one on
 * demand, or by name with a prefab template to fall back on. The fixture serves prefabs from a
 * temporary folder, so a test writes its template there before asking for it. Warnings count as
 * behaviour here, and some tests check how many were logged.
 */
#include <gtest/gtest.h>

#include "engine/assets/ResourceStore.h"
#include "engine/core/World.h"
#include "engine/reflection/Registration.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"
#include "toolkit/core/LazySingleIstanceBehaviour.h"
#include "toolkit/core/PersistAcrossScenes.h"
#include "toolkit/core/SingletonUtility.h"

using Corvane::Utilities::LazySingleIstanceBehaviour;
using Corvane::Utilities::SingletonUtility;
using engine::SceneObject;

namespace singletontest {

class Single : public LazySingleIstanceBehaviour<Single> {
    REFLECTED_TYPE(Single);
};

// The registered name appears in the name of the created object and in the warnings, and the tests
// match both word for word.
REGISTER_COMPONENT(Single, "Tests.Single") {}

class SingletonTest : public testsupport::EngineTest {
protected:
    SingletonTest() { engine.AddModule<engine::ResourcesModule>(content.Root()); }
    // Built before the constructor body passes its path on, and removed before the engine in the
    // base fixture is torn down.
    testsupport::TempContent content;
};

TEST_F(SingletonTest, CreatesOneNamedAfterItsTypeWhenNoneExists) {
    Single* first = Single::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSceneObject().Name(), "Tests.Single (SingleIstance)");
    EXPECT_EQ(Single::Instance(), first);
    EXPECT_FALSE(first->GetSceneObject().IsPersistent());
}

TEST_F(SingletonTest, TwoActiveOnesWarnOnceAndTheFirstIsUsed) {
    Single& a = SceneObject::Create("A").AddComponent<Single>();
    SceneObject::Create("B").AddComponent<Single>();
    EXPECT_EQ(Single::Instance(), &a);
    // Asked a second time so that the count of 1 below shows the warning is not repeated.
    EXPECT_EQ(Single::Instance(), &a);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                        "[SingleIstanceBehaviour] More than one instance of 'Tests.Single' was found!"),
              1);
    EXPECT_EQ(engine::FindObjectsOfType<Single>().size(), 2u) << "nothing is destroyed";
    SceneObject::Create("C").AddComponent<Single>();
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "An instance of 'Tests.Single' already exist."), 0)
        << "the first found is still the recorded one";
}

TEST_F(SingletonTest, InactiveOnesAreNotFoundAndDestroyedOnesAreReplaced) {
    SceneObject& hidden = SceneObject::Create("Hidden");
    hidden.AddComponent<Single>();
    hidden.SetActive(false);
    Single* made = Single::Instance();
    // Handles tell the two objects apart: the hidden one is passed over and a new one is made.
    EXPECT_NE(made->GetSceneObject().Handle(), hidden.Handle());
    // Destroyed at once, without a step, so the next request meets an instance that is already
    // gone.
    engine::DestroyImmediate(&made->GetSceneObject());
    Single* again = Single::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetSceneObject().Handle(), hidden.Handle());
}

TEST_F(SingletonTest, LoadSingletonPrefersTheSceneThenCopiesTheTemplateOnce) {
    // The template calls itself Something while its file is called Keeper, so the name check below
    // shows which of the two the copy gets.
    content.Write("Prefabs/Keeper.prefab.json", R"({ "name": "Something", "components": [ { "type": "Tests.Recorder" } ] })");
    auto* copy = SingletonUtility::LoadSingleton<testsupport::Recorder>("Keeper");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetSceneObject().Name(), "Keeper") << "named exactly after the template";
    EXPECT_TRUE(copy->GetSceneObject().IsPersistent());
    EXPECT_EQ(SingletonUtility::LoadSingleton<testsupport::Recorder>("Keeper"), copy) << "found by name the second time";

    SceneObject& existing = SceneObject::Create("Placed");
    EXPECT_EQ(SingletonUtility::LoadSingleton<testsupport::Recorder>("Placed"), nullptr)
        << "an object of that name without the component gives null, not a template copy";
    // Neither an object nor a template has this name, and the answer is again null.
    EXPECT_EQ(SingletonUtility::LoadSingleton<testsupport::Recorder>("Nowhere"), nullptr);
    (void)existing;
    // The two failed requests have to stay silent: null is their whole report.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

TEST_F(SingletonTest, PersistAcrossScenesKeepsItsObject) {
    SceneObject& object = SceneObject::Create("Keeper");
    auto& persist = object.AddComponent<Corvane::Utilities::PersistAcrossScenes>();
    EXPECT_TRUE(object.IsPersistent());
    // Taken before the destruction, since the object itself cannot be asked once it is freed.
    engine::Ref<SceneObject> ref(&object);
    persist.DestroySelf();
    Step();
    EXPECT_FALSE(ref);
}

}  // namespace singletontest
