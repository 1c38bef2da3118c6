#pragma once
// glTF 2.0 models (".gltf" with its buffers and images beside it, or one ".glb") as object
// templates: an author places "Models/Duck" like any template, with overrides.
//
// What is read: the default scene's node tree (names, translation/rotation/scale or a
// matrix) becomes objects under one root named after the file; a node's mesh becomes a
// MeshFilter and a MeshRenderer, each primitive of the mesh one sub-mesh and one material
// slot; positions, normals (computed when missing) and the first texture coordinates;
// triangle lists, strips and fans; materials (base colour and its texture, metallic,
// roughness, emission, normal map, alpha mode and cut-off, double-sided) on the "Standard"
// shader; textures (PNG or JPEG, embedded, in the .glb or in files beside the model) with
// their samplers' wrap and filter modes.
//
// What is not read: skins, morph targets, animations, cameras, lights, sparse accessors,
// vertex colours, second texture coordinates, texture transforms and other extensions;
// points and lines are skipped with a warning.
//
// glTF is right-handed; the engine is left-handed: x is mirrored (positions and normals
// negate x, rotations negate y and z) and triangles are wound the other way, so a model
// faces +z in both. Texture coordinates flip v, since engine textures start at the bottom row.
//
// The meshes, materials and textures live inside the template (ObjectTemplate::Embed) and
// are named "#mesh/0", "#material/0", "#texture/0" in its object tree.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/scenes/ObjectTemplate.h"

namespace engine {

// Reads a .gltf or .glb file into a template; null with `error` saying what is wrong.
// Decoding (file reading, parsing, images) touches no engine object and may run on any
// thread; building the template (meshes, materials) is MakeModelTemplate's, on the main one.
struct DecodedModel;
std::shared_ptr<DecodedModel> DecodeModelFile(const std::filesystem::path& file, std::string& error);
std::unique_ptr<ObjectTemplate> MakeModelTemplate(const DecodedModel& model, std::string& error);

}  // namespace engine
