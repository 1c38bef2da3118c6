/*
 * Puts translated text on a 3D text mesh. The base class decides when OnLocalize runs; it finds
 * the mesh, lets TextToShow settle the key and look it up, and hands the result to SetValue.
 */
#include "localization/MeshLocalize.h"

#include "engine/core/SceneObject.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/TextMesh.h"

namespace Corvane::Utilities::Localization {

engine::TextMesh* MeshLocalize::Label() {
    // Searched again whenever the reference holds no mesh, so one that appears later is still
    // picked up.
    if (label.IsAbsent()) label = GetSceneObject().GetComponent<engine::TextMesh>();
    return label.Get();
}

void MeshLocalize::SetValue(std::string_view text) {
    engine::TextMesh* display = Label();
    if (text.empty() || display == nullptr) return;
    display->SetText(std::string(text));
}

void MeshLocalize::OnLocalize() {
    const engine::TextMesh* display = Label();
    // The mesh's text goes along because the base adopts it as the key while none is set, before
    // SetValue overwrites it.
    if (const auto text = TextToShow(display != nullptr ? &display->GetText() : nullptr)) SetValue(*text);
}

REGISTER_COMPONENT(MeshLocalize, "Corvane.Utilities.Localization.MeshLocalize") {
    type.Doc("Shows a key of the language table on a 3D text mesh, in the current language.")
        .Field("label", &MeshLocalize::label)
        .Field("key", &MeshLocalize::key)
        .State("mStarted", &MeshLocalize::mStarted)
        .Operation("OnLocalize", &MeshLocalize::OnLocalize)
        .Operation("AddToLocalizationEvents", &MeshLocalize::AddToLocalizationEvents)
        .Operation("RemoveFromLocalizationEvents", &MeshLocalize::RemoveFromLocalizationEvents);
}

}  // namespace Corvane::Utilities::Localization
