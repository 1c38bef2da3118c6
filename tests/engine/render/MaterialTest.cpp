/*
 * Pins down when a renderer shares a material and when it holds its own copy, then how material
 * properties and material files behave. Two renderers start with the same two materials in their
 * slots; SharedMaterial hands back what a slot holds, while GetMaterial and GetMaterials first
 * swap a copy into it. The tests write through one pointer and read through the others to see how
 * far a change travels. The file tests write JSON into a temporary content folder, load it through
 * the store and check either the resulting material or the logged warning.
 */
#include <gtest/gtest.h>

#include "engine/assets/ResourceStore.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using engine::Color;
using engine::Material;
using engine::MeshRenderer;
using engine::SceneObject;
using engine::Shader;
using engine::Vector2;
using engine::Vector4;

namespace {

// Two renderers sharing one two-slot material set, as objects of one model do.
class MaterialTest : public testsupport::EngineTest {
protected:
    MaterialTest() {
        body = Material::Create(Shader::Find("Standard"));
        body->SetPath("Materials/Body");
        // Both the shared value and the one a fresh copy must start with, so tests can tell 6 from
        // whatever they set later.
        body->SetFloat("_GradeValue", 6);
        eyes = Material::Create(Shader::Find("Standard"));
        eyes->SetPath("Materials/Eyes");
        first = &SceneObject::Create("First").AddComponent<MeshRenderer>();
        second = &SceneObject::Create("Second").AddComponent<MeshRenderer>();
        // Slot 0 is body and slot 1 is eyes, on both renderers. The slots receive raw pointers, so
        // the fixture keeps ownership.
        first->SetSharedMaterials({body.get(), eyes.get()});
        second->SetSharedMaterials({body.get(), eyes.get()});
    }

    std::unique_ptr<Material> body, eyes;
    MeshRenderer* first = nullptr;
    MeshRenderer* second = nullptr;
};

TEST_F(MaterialTest, SharedMaterialChangesReachEveryObject) {
    first->SharedMaterial()->SetFloat("_GradeValue", -2);
    EXPECT_EQ(second->SharedMaterial()->GetFloat("_GradeValue"), -2);
    EXPECT_EQ(body->GetFloat("_GradeValue"), -2);
}

TEST_F(MaterialTest, OwnCopiesAreIndependentOfTheSharedMaterialAndOfEachOther) {
    // GetMaterial has a side effect: it replaces slot 0 of this renderer with the copy it returns.
    Material* own = first->GetMaterial();
    ASSERT_NE(own, body.get());
    EXPECT_TRUE(own->IsInstance());
    EXPECT_EQ(own->GetFloat("_GradeValue"), 6) << "a copy starts with the shared values";
    EXPECT_EQ(own->Path(), "Materials/Body (Instance)");

    own->SetFloat("_GradeValue", 1);
    EXPECT_EQ(body->GetFloat("_GradeValue"), 6);
    // The second renderer copies body, which still reads 6, and not the first renderer's copy,
    // which now reads 1.
    EXPECT_EQ(second->GetMaterial()->GetFloat("_GradeValue"), 6);
    EXPECT_NE(second->GetMaterial(), own);

    EXPECT_EQ(first->GetMaterial(), own) << "the copy is made once";
    EXPECT_EQ(first->SharedMaterial(), own) << "the slot now holds the copy";
    EXPECT_EQ(second->SharedMaterials()[1], eyes.get()) << "slots not asked for stay shared";
}

TEST_F(MaterialTest, CopiesOfEverySlotAndAnAssignedMaterialIsCopiedAgain) {
    const std::vector<Material*> own = first->GetMaterials();
    ASSERT_EQ(own.size(), 2u);
    own[1]->SetVector("_OffsetLeft", Vector4(0.1f, 0.2f, 0, 0));
    // eyes never had _OffsetLeft set, so it still reads zero; a write leaking from the copy would
    // show here.
    EXPECT_EQ(eyes->GetVector("_OffsetLeft"), Vector4::Zero);

    // Drops the copy from slot 0 and shares body again, so the next GetMaterial must make a new
    // copy and not return own[0].
    first->SetMaterial(body.get());
    EXPECT_EQ(first->SharedMaterial(), body.get()) << "assigning puts the material in as it is";
    Material* again = first->GetMaterial();
    EXPECT_NE(again, body.get());
    EXPECT_NE(again, own[0]);
    own[0]->SetFloat("_GradeValue", 3);  // earlier copies stay alive for whoever holds them
    EXPECT_EQ(own[0]->GetFloat("_GradeValue"), 3);
}

TEST_F(MaterialTest, ACopiedObjectGetsItsOwnCopiesAndSurvivesTheOriginal) {
    first->GetMaterial()->SetColor(Color::Red);
    SceneObject* clone = engine::Instantiate(first->GetSceneObject());
    auto* cloneRenderer = clone->GetComponent<MeshRenderer>();
    // Instantiate must not leave both objects pointing at one copy, yet the red set on the
    // original has to carry over.
    ASSERT_NE(cloneRenderer->SharedMaterial(), first->SharedMaterial());
    EXPECT_EQ(cloneRenderer->SharedMaterial()->Color(), Color::Red);
    // The clone's material must not depend on the destroyed original. The pointer first is not
    // used after this line.
    engine::DestroyImmediate(&first->GetSceneObject());
    ASSERT_NE(cloneRenderer->SharedMaterial(), nullptr);
    EXPECT_EQ(cloneRenderer->SharedMaterial()->Color(), Color::Red);
}

TEST(MaterialPropertiesTest, MainColourAndTextureAreTheirNamedProperties) {
    // A null shader is accepted and falls back to Standard.
    std::unique_ptr<Material> m = Material::Create(nullptr);
    EXPECT_EQ(m->GetShader(), Shader::Find("Standard"));
    m->SetColor("_Color", Color(0, 0, 0, 0.5f));
    EXPECT_EQ(m->Color(), Color(0, 0, 0, 0.5f));
    // Written by property name and read back through the main texture accessor, which shows that
    // both reach the same value.
    m->SetTextureOffset("_MainTex", Vector2(0, -0.21f));
    EXPECT_EQ(m->MainTextureOffset(), Vector2(0, -0.21f));
    EXPECT_EQ(m->GetFloat("_Saturation"), 0) << "unset properties read as zero";
    EXPECT_TRUE(m->HasProperty("_Metallic")) << "declared by the Standard shader";
    EXPECT_FALSE(m->HasProperty("_Saturation"));
    m->SetFloat("_Saturation", 2);
    EXPECT_TRUE(m->HasProperty("_Saturation"));
    EXPECT_EQ(Shader::PropertyToID("_Saturation"), Shader::PropertyToID(std::string("_Saturation")));
}

class MaterialFileTest : public testsupport::EngineTest {
protected:
    // The store reads below the temporary folder; content is already constructed when this body
    // runs, because members are initialised first.
    MaterialFileTest() { store = &engine.AddModule<engine::ResourcesModule>(content.Root()).Store(); }
    testsupport::TempContent content;
    engine::ResourceStore* store = nullptr;
};

TEST_F(MaterialFileTest, AMaterialFileSetsShaderColourAndProperties) {
    content.Write("Materials/Bear.asset.json", R"({ "type": "Material", "shader": "Brambleton/BearGrade",
        "color": "#FF000080", "mainTextureOffset": [0, -0.21],
        "properties": { "floats": { "_GradeValue": 6 }, "colors": { "_DetailColor": [1, 0, 0] },
                        "vectors": { "_OffsetLeft": [0.5, 0.25, 0, 0] } } })");
    // Asset paths leave out the ".asset.json" ending.
    Material* m = store->Load<Material>("Materials/Bear");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->GetShader(), nullptr);
    EXPECT_EQ(m->GetShader()->Name(), "Brambleton/BearGrade");
    EXPECT_EQ(Shader::Find("Brambleton/BearGrade"), m->GetShader()) << "a shader content names can be found";
    EXPECT_FALSE(m->GetShader()->IsBuiltIn());
    // The last hex pair is alpha: 80 is 128, so alpha is 128 / 255, about 0.502.
    EXPECT_NEAR(m->Color().a, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(m->GetFloat("_GradeValue"), 6);
    // Three components are enough for a colour in a file: [1, 0, 0] has to equal Color::Red, alpha
    // included.
    EXPECT_EQ(m->GetColor("_DetailColor"), Color::Red);
    EXPECT_EQ(m->GetVector("_OffsetLeft"), Vector4(0.5f, 0.25f, 0, 0));
}

TEST_F(MaterialFileTest, MistakesInAMaterialFileNameTheProperty) {
    struct Case {
        const char* properties;
        const char* message;
    };
    // Each text is spliced in as the "properties" value. The third case is well formed but sets
    // _Color, which has a field of its own.
    const std::vector<Case> cases = {
        {R"({ "ints": { "_A": 1 } })", "unknown group \"ints\""},
        {R"({ "floats": { "_A": "x" } })", "/properties/floats/_A: expected a number"},
        {R"({ "colors": { "_Color": [1, 1, 1] } })", "with the material's \"color\" field"},
        {R"({ "textures": { "_Eyes": "Art/Missing" } })", "/properties/textures/_Eyes"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        // A new path per case, Bad0 to Bad3, so no load can be answered by an earlier one.
        const std::string path = "Materials/Bad" + std::to_string(n++);
        content.Write(path + ".asset.json",
                      std::string(R"({ "type": "Material", "properties": )") + c.properties + "}");
        log.Clear();
        EXPECT_EQ(store->Load<Material>(path), nullptr);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, c.message), 1);
    }
}

}  // namespace
