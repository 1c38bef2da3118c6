"""A small software rasteriser that draws the committed models the way the game's shaders do
(palette albedo with soft wrapped light, cut-out eyes and mouths from their atlases), so the
cast can be judged without a GPU. It reads the .glb files and images back from content/, which
also checks that they parse.

Models are converted to the engine's space as the game does (x negated), posed by a clip of
the engine's own format sampled at a time, turned to face the camera and drawn.
"""
import json
import math
import os

from geometry import euler
from glb import accessor_rows, read_glb
from pngio import read_png, write_png


def _srgb_to_linear(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def _linear_to_byte(c):
    c = max(0.0, min(1.0, c))
    c = c * 12.92 if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055
    return int(round(c * 255))


class Image:
    def __init__(self, path):
        self.w, self.h, rows = read_png(path)
        self.px = [[(_srgb_to_linear(p[0]), _srgb_to_linear(p[1]), _srgb_to_linear(p[2]), p[3] / 255.0)
                    for p in row] for row in rows]

    def sample(self, u, v_engine):
        """Nearest texel; v counted up from the bottom row as the engine does; wraps."""
        x = int((u % 1.0) * self.w)
        y = int((1.0 - (v_engine % 1.0)) * self.h)
        return self.px[min(self.h - 1, max(0, y))][min(self.w - 1, max(0, x))]


def _hermite(keys, t):
    if t <= keys[0][0]:
        return keys[0][1]
    if t >= keys[-1][0]:
        return keys[-1][1]
    for a, b in zip(keys, keys[1:]):
        if a[0] <= t <= b[0]:
            dt = b[0] - a[0]
            s = (t - a[0]) / dt
            out_t = a[3] if len(a) == 4 else 0.0
            in_t = b[2] if len(b) == 4 else 0.0
            h00 = 2 * s ** 3 - 3 * s ** 2 + 1
            h10 = s ** 3 - 2 * s ** 2 + s
            h01 = -2 * s ** 3 + 3 * s ** 2
            h11 = s ** 3 - s ** 2
            return h00 * a[1] + h10 * dt * out_t + h01 * b[1] + h11 * dt * in_t
    return keys[-1][1]


def pose_from_clip(path, time):
    """{node path: {property: value}} of a clip at a time."""
    with open(path) as f:
        clip = json.load(f)
    if clip.get("loop") and clip.get("length"):
        time = time % clip["length"]
    pose = {}
    for curve in clip["curves"]:
        pose.setdefault(curve["path"], {})[curve["property"]] = _hermite(curve["keys"], time)
    return pose


def _mat_vec(m, v):
    return [m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]]


def _mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


class Drawable:
    def __init__(self, content, model, pose=None, materials=None, eye_expression=None, yaw=180.0,
                 position=(0, 0, 0), scale=1.0):
        self.content = content
        self.document, self.binary = read_glb(os.path.join(content, "Models", model + ".glb"))
        self.pose = pose or {}
        self.materials = materials or {}
        self.eye_expression = eye_expression or {}
        self.yaw = yaw
        self.position = position
        self.scale = scale


def _load_material(content, name, cache):
    if name in cache:
        return cache[name]
    path = os.path.join(content, name + ".asset.json")
    with open(path) as f:
        m = json.load(f)
    cache[name] = m
    return m


def render(content, drawables, width, height, camera_pos, look_at, fov=40.0, background=None, ss=2):
    W, H = width * ss, height * ss
    depth = [[1e30] * W for _ in range(H)]
    color = [[background(x / W, y / H) if background else (0.8, 0.9, 1.0) for x in range(W)] for y in range(H)]
    images, mats = {}, {}

    def image(path):
        if path not in images:
            images[path] = Image(os.path.join(content, path + ".png"))
        return images[path]

    # camera basis, left-handed: forward f, right r = up x f, up u = f x r
    f = [look_at[i] - camera_pos[i] for i in range(3)]
    n = math.sqrt(sum(c * c for c in f))
    f = [c / n for c in f]
    r = [f[2], 0.0, -f[0]]  # (0,1,0) x f
    n = math.sqrt(sum(c * c for c in r))
    r = [c / n for c in r]
    u = [f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]]
    focal = (H / 2) / math.tan(math.radians(fov) / 2)
    key = [-0.45, 0.75, -0.5]  # towards the light: upper left, in front of a camera looking along +z
    kn = math.sqrt(sum(c * c for c in key))
    key = [c / kn for c in key]
    sky, groundc = (0.42, 0.47, 0.55), (0.30, 0.26, 0.20)
    sun = (1.05, 0.95, 0.82)

    for d in drawables:
        doc, binary = d.document, d.binary
        nodes = doc["nodes"]
        world_yaw = euler(0, d.yaw, 0)

        def visit(index, parent_m, parent_t, path):
            node = nodes[index]
            t = node.get("translation", [0, 0, 0])
            local_t = [-t[0], t[1], t[2]]
            p = d.pose.get(path, {})
            local_t = [p.get("localPosition.x", local_t[0]), p.get("localPosition.y", local_t[1]),
                       p.get("localPosition.z", local_t[2])]
            rot = euler(p.get("localEulerAngles.x", 0.0), p.get("localEulerAngles.y", 0.0),
                        p.get("localEulerAngles.z", 0.0))
            sc = [p.get("localScale.x", 1.0), p.get("localScale.y", 1.0), p.get("localScale.z", 1.0)]
            lin = [[rot[i][j] * sc[j] for j in range(3)] for i in range(3)]
            m = _mat_mul(parent_m, lin)
            wt = [parent_t[i] + _mat_vec(parent_m, local_t)[i] for i in range(3)]
            if "mesh" in node:
                draw_mesh(doc["meshes"][node["mesh"]], m, wt, d)
            for c in node.get("children", []):
                cname = nodes[c]["name"]
                visit(c, m, wt, cname if not path else path + "/" + cname)

        def draw_mesh(mesh, m, wt, d):
            for slot, prim in enumerate(mesh["primitives"]):
                mat_name = doc["materials"][prim["material"]]["name"]
                mat_name = d.materials.get(mat_name, mat_name)
                mat = _load_material(content, mat_name, mats)
                shader = mat["shader"]
                tex = image(mat["mainTexture"]) if "mainTexture" in mat else None
                base_offset = mat.get("mainTextureOffset", [0, 0])
                props = mat.get("properties", {})
                grade = props.get("floats", {}).get("_GradeValue", 6)
                grade = d.materials.get("_GradeValue", grade)
                mask = props.get("textures", {}).get("_DetailMask")
                mask = image(mask) if mask else None
                detail = props.get("colors", {}).get("_DetailColor", [1, 1, 1, 1])
                detail = d.materials.get("_DetailColor", detail)
                flat = mat.get("color", [1, 1, 1, 1])
                if shader == "Brambleton/Eyes" and d.eye_expression:
                    base_offset = d.eye_expression.get("mainTextureOffset", base_offset)
                pos = accessor_rows(doc, binary, prim["attributes"]["POSITION"])
                nor = accessor_rows(doc, binary, prim["attributes"]["NORMAL"])
                uvs = accessor_rows(doc, binary, prim["attributes"]["TEXCOORD_0"])
                idx = accessor_rows(doc, binary, prim["indices"])
                full = _mat_mul(world_yaw, m)
                verts = []
                for p, nn, uv in zip(pos, nor, uvs):
                    q = _mat_vec(full, [-p[0], p[1], p[2]])
                    w = [_mat_vec(world_yaw, wt)[i] + q[i] for i in range(3)]
                    w = [w[i] * d.scale + d.position[i] for i in range(3)]
                    nq = _mat_vec(full, [-nn[0], nn[1], nn[2]])
                    ln = math.sqrt(sum(c * c for c in nq)) or 1
                    nq = [c / ln for c in nq]
                    rel = [w[i] - camera_pos[i] for i in range(3)]
                    z = sum(rel[i] * f[i] for i in range(3))
                    x = sum(rel[i] * r[i] for i in range(3))
                    y = sum(rel[i] * u[i] for i in range(3))
                    if z < 0.05:
                        verts.append(None)
                        continue
                    verts.append((W / 2 + focal * x / z, H / 2 - focal * y / z, z, nq, (uv[0], 1.0 - uv[1])))
                for k in range(0, len(idx), 3):
                    tri = [verts[idx[k]], verts[idx[k + 1]], verts[idx[k + 2]]]
                    if None in tri:
                        continue
                    raster(tri, shader, tex, base_offset, grade, mask, detail, flat, d)

        def shade_light(nrm):
            hemi = (nrm[1] * 0.5 + 0.5)
            amb = [groundc[i] + (sky[i] - groundc[i]) * hemi for i in range(3)]
            wrapped = max(0.0, min(1.0, (sum(nrm[i] * key[i] for i in range(3)) + 0.35) / 1.35))
            return [amb[i] + sun[i] * wrapped for i in range(3)]

        def raster(tri, shader, tex, base_offset, grade, mask, detail, flat, d):
            (x0, y0, z0, n0, t0), (x1, y1, z1, n1, t1), (x2, y2, z2, n2, t2) = tri
            area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
            if abs(area) < 1e-9:
                return
            minx, maxx = max(0, int(min(x0, x1, x2))), min(W - 1, int(max(x0, x1, x2)) + 1)
            miny, maxy = max(0, int(min(y0, y1, y2))), min(H - 1, int(max(y0, y1, y2)) + 1)
            for py in range(miny, maxy + 1):
                cy = py + 0.5
                for px in range(minx, maxx + 1):
                    cx = px + 0.5
                    w0 = ((x1 - cx) * (y2 - cy) - (x2 - cx) * (y1 - cy)) / area
                    w1 = ((x2 - cx) * (y0 - cy) - (x0 - cx) * (y2 - cy)) / area
                    w2 = 1 - w0 - w1
                    if w0 < 0 or w1 < 0 or w2 < 0:
                        continue
                    # perspective-correct interpolation
                    iz = w0 / z0 + w1 / z1 + w2 / z2
                    z = 1 / iz
                    if z >= depth[py][px]:
                        continue
                    a0, a1, a2 = w0 / z0 * z, w1 / z1 * z, w2 / z2 * z
                    uu = a0 * t0[0] + a1 * t1[0] + a2 * t2[0]
                    vv = a0 * t0[1] + a1 * t1[1] + a2 * t2[1]
                    nrm = [a0 * n0[i] + a1 * n1[i] + a2 * n2[i] for i in range(3)]
                    ln = math.sqrt(sum(c * c for c in nrm)) or 1
                    nrm = [c / ln for c in nrm]
                    if shader == "Brambleton/Eyes":
                        off = d.eye_expression.get("left" if uu < 0.5 else "right", (0, 0))
                        c = tex.sample(uu + base_offset[0] + off[0], vv + base_offset[1] + off[1])
                        if c[3] < 0.5:
                            continue
                        light = shade_light(nrm)
                        rgb = [c[i] * (0.65 + 0.35 * light[i]) for i in range(3)]
                    elif shader == "Brambleton/MouthCameraAngleDependant":
                        c = tex.sample(uu, vv)
                        if c[3] < 0.5:
                            continue
                        g = max(0.0, min(1.0, (grade + 2) / 8))
                        lum = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]
                        base = [lum * 0.45 + (c[i] - lum * 0.45) * g for i in range(3)]
                        light = shade_light(nrm)
                        rgb = [base[i] * (0.5 + 0.5 * light[i]) for i in range(3)]
                    elif shader == "Unlit/Texture":
                        c = tex.sample(uu, vv)
                        rgb = c[:3]
                    else:
                        c = tex.sample(uu, vv) if tex else (1, 1, 1, 1)
                        c = [c[i] * _srgb_to_linear(flat[i] * 255) for i in range(3)]
                        if mask:
                            mk = mask.sample(uu, vv)[0] * detail[3]
                            c = [c[i] * (1 + (_srgb_to_linear(detail[i] * 255) - 1) * mk) for i in range(3)]
                        g = max(0.0, min(1.0, (grade + 2) / 8))
                        lum = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]
                        c = [lum * 0.45 + (c[i] - lum * 0.45) * g for i in range(3)]
                        light = shade_light(nrm)
                        rgb = [c[i] * light[i] for i in range(3)]
                    depth[py][px] = z
                    color[py][px] = rgb

        # the file's object is the character's "Model" child; clips name paths from the character
        identity = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
        for root in doc["scenes"][0]["nodes"]:
            visit(root, identity, [0, 0, 0], "Model/" + nodes[root]["name"])

    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            acc = [0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    c = color[y * ss + sy][x * ss + sx]
                    for i in range(3):
                        acc[i] += c[i]
            row += bytes(_linear_to_byte(acc[i] / (ss * ss)) for i in range(3))
        rows.append(row)
    return rows


def sheet(cells, columns, cell_w, cell_h, path):
    """Tiles rendered cells (lists of rows) into one image."""
    n = len(cells)
    rows_n = (n + columns - 1) // columns
    out = []
    blank = bytes([250, 250, 245] * cell_w)
    for r in range(rows_n):
        for y in range(cell_h):
            line = bytearray()
            for c in range(columns):
                i = r * columns + c
                line += cells[i][y] if i < n else blank
            out.append(line)
    write_png(path, cell_w * columns, cell_h * rows_n, out, channels=3)
