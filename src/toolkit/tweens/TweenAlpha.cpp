/*
 * Reads and writes one alpha across whichever drawable targets the object carries. Value and
 * SetValue both go through Cache, which looks the targets up once on first access; reading takes
 * the first target present, while writing reaches all of them, so targets that began with
 * different alphas are brought to the same one.
 */
#include "toolkit/tweens/TweenAlpha.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Tweens {

void TweenAlpha::Cache() {
    // Set even when nothing is found, so the search runs once; components added later are not
    // noticed.
    cached = true;
    canvasGroup = GetComponent<engine::PanelGroup>();
    graphic = GetComponent<engine::Graphic>();
    if (engine::Renderer* renderer = GetComponent<engine::Renderer>()) {
        // A sprite renderer is faded through its own colour; the material is taken only for other
        // renderers, so the two are never both set.
        if (auto* sprite = dynamic_cast<engine::SpriteRenderer*>(renderer)) {
            spriteRenderer = sprite;
        } else {
            material = renderer->GetMaterial();
        }
    }
}

float TweenAlpha::Value() {
    if (!cached) Cache();
    if (engine::Graphic* g = graphic.Get()) return g->Color().a;
    if (engine::PanelGroup* group = canvasGroup.Get()) return group->Alpha();
    if (engine::SpriteRenderer* sprite = spriteRenderer.Get()) return sprite->Color().a;
    if (engine::Material* m = material.Get()) return m->Color().a;
    return 0;
}

void TweenAlpha::SetValue(const float& alpha) {
    if (!cached) Cache();
    if (engine::Graphic* g = graphic.Get()) {
        // The colour is read back on each write so that only alpha changes and red, green and blue
        // keep their present values.
        engine::Color c = g->Color();
        c.a = alpha;
        g->SetColor(c);
    }
    if (engine::PanelGroup* group = canvasGroup.Get()) group->SetAlpha(alpha);
    if (engine::SpriteRenderer* sprite = spriteRenderer.Get()) {
        engine::Color c = sprite->Color();
        c.a = alpha;
        sprite->SetColor(c);
    }
    if (engine::Material* m = material.Get()) {
        engine::Color c = m->Color();
        c.a = alpha;
        m->SetColor(c);
    }
}

REGISTER_COMPONENT(TweenAlpha, "Corvane.Utilities.Tweens.TweenAlpha") {
    type.Doc("Tweens the alpha of the object's UI graphic, panel group, sprite and material.")
        .Base<Tween>()
        .Field("from", &TweenAlpha::from)
        .Field("to", &TweenAlpha::to);
}

}  // namespace Corvane::Utilities::Tweens
