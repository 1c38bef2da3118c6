"""A small, deterministic glTF 2.0 binary (.glb) writer and reader for the cast.

Writer: nodes with names, translations and children; one mesh per node that has primitives,
one primitive per material slot in slot order; POSITION, NORMAL and TEXCOORD_0 as floats,
indices as unsigned shorts (or ints past 65535 vertices); materials named after the engine
material asset they stand for, with a PBR fallback for other viewers (a base colour texture
referred to by a relative URI, so the images are stored once, under content/Art). The JSON is
written with sorted keys and fixed float formatting, so the same model gives the same bytes.

Reader: what the preview needs (nodes, meshes, accessors of the kinds the writer writes).
"""
import json
import struct

FLOAT, USHORT, UINT = 5126, 5123, 5125


def _r(v):
    # Six decimals (micrometres) are plenty and keep the bytes independent of float noise.
    return float("%.6f" % v) + 0.0


def write_glb(path, root, materials):
    """root: geometry.Node; materials: list of dicts with name, texture (relative uri or None),
    color (rgba), alpha_mode ('OPAQUE' / 'MASK'), double_sided."""
    bin_data = bytearray()
    buffer_views, accessors = [], []

    def view(data, target):
        while len(bin_data) % 4:
            bin_data.append(0)
        offset = len(bin_data)
        bin_data.extend(data)
        buffer_views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(data), "target": target})
        return len(buffer_views) - 1

    def float_accessor(rows, kind, with_bounds=False):
        flat = [_r(c) for row in rows for c in row]
        idx = view(struct.pack("<%df" % len(flat), *flat), 34962)
        acc = {"bufferView": idx, "componentType": FLOAT, "count": len(rows), "type": kind}
        if with_bounds:
            n = len(rows[0])
            acc["min"] = [min(row[i] for row in rows) for i in range(n)]
            acc["max"] = [max(row[i] for row in rows) for i in range(n)]
            acc["min"] = [_r(v) for v in acc["min"]]
            acc["max"] = [_r(v) for v in acc["max"]]
        accessors.append(acc)
        return len(accessors) - 1

    def index_accessor(indices, vertex_count):
        if vertex_count <= 65535:
            idx = view(struct.pack("<%dH" % len(indices), *indices), 34963)
            ctype = USHORT
        else:
            idx = view(struct.pack("<%dI" % len(indices), *indices), 34963)
            ctype = UINT
        accessors.append({"bufferView": idx, "componentType": ctype, "count": len(indices), "type": "SCALAR"})
        return len(accessors) - 1

    material_index = {m["name"]: i for i, m in enumerate(materials)}
    images, textures = [], []
    image_index = {}
    gltf_materials = []
    for m in materials:
        pbr = {"baseColorFactor": [_r(c) for c in m.get("color", (1, 1, 1, 1))],
               "metallicFactor": 0.0, "roughnessFactor": 0.9}
        tex = m.get("texture")
        if tex:
            if tex not in image_index:
                image_index[tex] = len(images)
                images.append({"uri": tex})
                textures.append({"sampler": 0, "source": image_index[tex]})
            pbr["baseColorTexture"] = {"index": image_index[tex]}
        entry = {"name": m["name"], "pbrMetallicRoughness": pbr}
        if m.get("alpha_mode", "OPAQUE") != "OPAQUE":
            entry["alphaMode"] = m["alpha_mode"]
            entry["alphaCutoff"] = 0.5
        if m.get("double_sided"):
            entry["doubleSided"] = True
        gltf_materials.append(entry)

    nodes, meshes = [], []

    def add_node(node):
        index = len(nodes)
        entry = {"name": node.name}
        nodes.append(entry)
        if any(abs(c) > 0 for c in node.translation):
            entry["translation"] = [_r(c) for c in node.translation]
        if node.primitives:
            prims = []
            for p in node.primitives:
                prims.append({
                    "attributes": {
                        "POSITION": float_accessor(p.positions, "VEC3", True),
                        "NORMAL": float_accessor(p.normals, "VEC3"),
                        "TEXCOORD_0": float_accessor(p.uvs, "VEC2"),
                    },
                    "indices": index_accessor(p.indices, len(p.positions)),
                    "material": material_index[p.material],
                    "mode": 4,
                })
            meshes.append({"name": node.name, "primitives": prims})
            entry["mesh"] = len(meshes) - 1
        kids = [add_node(c) for c in node.children]
        if kids:
            entry["children"] = kids
        return index

    # A figure's root carries nothing but its name: its children are the scene's nodes, so the
    # object the loader makes for the file (named after it) is the figure's root itself.
    if root.primitives or any(abs(c) > 0 for c in root.translation):
        scene_nodes = [add_node(root)]
    else:
        scene_nodes = [add_node(c) for c in root.children]
    while len(bin_data) % 4:
        bin_data.append(0)
    document = {
        "asset": {"version": "2.0", "generator": "Brambleton tools/make-cast"},
        "scene": 0,
        "scenes": [{"name": root.name, "nodes": scene_nodes}],
        "nodes": nodes,
        "meshes": meshes,
        "materials": gltf_materials,
        "accessors": accessors,
        "bufferViews": buffer_views,
        "buffers": [{"byteLength": len(bin_data)}],
    }
    if images:
        document["images"] = images
        document["textures"] = textures
        document["samplers"] = [{"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}]
    text = json.dumps(document, sort_keys=True, separators=(",", ":")).encode("utf-8")
    while len(text) % 4:
        text += b" "
    total = 12 + 8 + len(text) + 8 + len(bin_data)
    out = struct.pack("<III", 0x46546C67, 2, total)
    out += struct.pack("<II", len(text), 0x4E4F534A) + text
    out += struct.pack("<II", len(bin_data), 0x004E4942) + bytes(bin_data)
    with open(path, "wb") as f:
        f.write(out)
    return len(out)


def read_glb(path):
    """Returns (document, binary chunk)."""
    with open(path, "rb") as f:
        data = f.read()
    magic, version, total = struct.unpack("<III", data[:12])
    if magic != 0x46546C67 or version != 2 or total != len(data):
        raise ValueError(path + ": not a glTF 2.0 binary")
    jlen, jtype = struct.unpack("<II", data[12:20])
    document = json.loads(data[20:20 + jlen])
    blen, btype = struct.unpack("<II", data[20 + jlen:28 + jlen])
    return document, data[28 + jlen:28 + jlen + blen]


def accessor_rows(document, binary, index):
    acc = document["accessors"][index]
    bv = document["bufferViews"][acc["bufferView"]]
    n = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4}[acc["type"]]
    fmt = {FLOAT: "f", USHORT: "H", UINT: "I"}[acc["componentType"]]
    count = acc["count"] * n
    start = bv["byteOffset"] + acc.get("byteOffset", 0)
    values = struct.unpack_from("<%d%s" % (count, fmt), binary, start)
    if n == 1:
        return list(values)
    return [values[i:i + n] for i in range(0, count, n)]
