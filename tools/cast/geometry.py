"""Rounded solids for the cast, built as surfaces of revolution with exact smooth normals.

All geometry is made in glTF space: right-handed, y up, metres, a figure's front facing +z, so
the figure's own left is +x. Every part carries one texture coordinate (a palette swatch) or a
planar mapping (eyes, mouths); triangles wind counter-clockwise seen from outside.
"""
import math


def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def rot_x(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return [[1, 0, 0], [0, c, -s], [0, s, c]]


def rot_y(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return [[c, 0, s], [0, 1, 0], [-s, 0, c]]


def rot_z(deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return [[c, -s, 0], [s, c, 0], [0, 0, 1]]


IDENTITY = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]


def euler(x=0.0, y=0.0, z=0.0):
    """Right-handed rotation: z first, then x, then y."""
    return mat_mul(rot_y(y), mat_mul(rot_x(x), rot_z(z)))


def normalize(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v] if n > 1e-12 else [0.0, 1.0, 0.0]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def aim(direction):
    """A rotation that turns +y onto `direction` (shortest arc)."""
    d = normalize(direction)
    up = [0.0, 1.0, 0.0]
    c = dot(up, d)
    if c > 0.999999:
        return IDENTITY
    if c < -0.999999:
        return rot_x(180)
    axis = normalize(cross(up, d))
    angle = math.acos(max(-1.0, min(1.0, c)))
    x, y, z = axis
    s, cc = math.sin(angle), math.cos(angle)
    t = 1 - cc
    return [[t * x * x + cc, t * x * y - s * z, t * x * z + s * y],
            [t * x * y + s * z, t * y * y + cc, t * y * z - s * x],
            [t * x * z - s * y, t * y * z + s * x, t * z * z + cc]]


# --- profiles: lists of (radius, height, normal radius, normal height) -------------------------

def sphere_profile(rings):
    out = []
    for i in range(rings + 1):
        t = math.pi * i / rings - math.pi / 2
        out.append((math.cos(t), math.sin(t), math.cos(t), math.sin(t)))
    return out


def tapered_profile(r1, r2, length, rings):
    """Two spheres (r1 at height 0, r2 at `length`) and the cone that wraps them."""
    alpha = math.asin(max(-1.0, min(1.0, (r1 - r2) / length))) if length > 0 else 0.0
    lower = max(2, int(rings * (alpha + math.pi / 2) / math.pi + 0.5))
    upper = max(2, rings - lower)
    out = []
    for i in range(lower + 1):
        t = -math.pi / 2 + (alpha + math.pi / 2) * i / lower
        out.append((r1 * math.cos(t), r1 * math.sin(t), math.cos(t), math.sin(t)))
    for i in range(upper + 1):
        t = alpha + (math.pi / 2 - alpha) * i / upper
        out.append((r2 * math.cos(t), length + r2 * math.sin(t), math.cos(t), math.sin(t)))
    return out


def capsule_profile(radius, length, rings):
    """A capsule centred on the origin, `length` between the centres of its caps."""
    return [(r, y - length / 2, nr, ny) for r, y, nr, ny in tapered_profile(radius, radius, length, rings)]


def rounded_cylinder_profile(radius, height, bevel, steps=3):
    """A cylinder from height 0 to `height` with rounded rims."""
    out = [(0.0, 0.0, 0.0, -1.0)]
    for i in range(steps + 1):
        t = -math.pi / 2 + (math.pi / 2) * i / steps
        out.append((radius - bevel + bevel * math.cos(t), bevel + bevel * math.sin(t), math.cos(t), math.sin(t)))
    for i in range(steps + 1):
        t = (math.pi / 2) * i / steps
        out.append((radius - bevel + bevel * math.cos(t), height - bevel + bevel * math.sin(t), math.cos(t), math.sin(t)))
    out.append((0.0, height, 0.0, 1.0))
    return out


def torus_profile(major, minor, rings):
    out = []
    for i in range(rings + 1):
        t = -math.pi + 2 * math.pi * i / rings
        out.append((major + minor * math.cos(t), minor * math.sin(t), math.cos(t), math.sin(t)))
    return out


def disc_profile(radius, rings):
    return [(radius * i / rings, 0.0, 0.0, 1.0) for i in range(rings + 1)]


def lathe(profile, segments):
    """Revolves a profile about the y axis: returns local positions, normals, triangles."""
    positions, normals, triangles = [], [], []
    rows = []
    for r, y, nr, ny in profile:
        row = []
        if r < 1e-9:
            row = [len(positions)] * segments
            positions.append([0.0, y, 0.0])
            n = normalize([0.0, ny, 0.0]) if abs(ny) > 1e-9 else [0.0, 1.0, 0.0]
            normals.append(n)
        else:
            for j in range(segments):
                phi = 2 * math.pi * j / segments
                c, s = math.cos(phi), math.sin(phi)
                row.append(len(positions))
                positions.append([r * c, y, r * s])
                normals.append(normalize([nr * c, ny, nr * s]))
        rows.append(row)
    for i in range(len(rows) - 1):
        a_row, b_row = rows[i], rows[i + 1]
        for j in range(segments):
            k = (j + 1) % segments
            for tri in ((a_row[j], b_row[j], b_row[k]), (a_row[j], b_row[k], a_row[k])):
                if len(set(tri)) == 3:
                    triangles.append(tri)
    return positions, normals, triangles


def _inverse_transpose(m):
    a, b, c = m[0]
    d, e, f = m[1]
    g, h, i = m[2]
    # the cofactor matrix is the inverse transpose up to the determinant, which normalising drops
    cof = [[e * i - f * h, f * g - d * i, d * h - e * g],
           [c * h - b * i, a * i - c * g, b * g - a * h],
           [b * f - c * e, c * d - a * f, a * e - b * d]]
    det = a * cof[0][0] + b * cof[0][1] + c * cof[0][2]
    return [[v / det for v in row] for row in cof]


class Primitive:
    """One triangle list drawn with one material slot."""

    def __init__(self, material):
        self.material = material
        self.positions = []
        self.normals = []
        self.uvs = []
        self.indices = []

    def add(self, surface, scale=(1, 1, 1), rotation=IDENTITY, offset=(0, 0, 0), uv=(0.5, 0.5),
            uv_of=None, inside=False):
        """Adds a lathe surface, scaled, rotated and moved. `uv_of(local point)` overrides `uv`."""
        positions, normals, triangles = surface
        base = len(self.positions)
        linear = [[rotation[i][j] * scale[j] for j in range(3)] for i in range(3)]
        normal_matrix = _inverse_transpose(linear)
        world = []
        for p, n in zip(positions, normals):
            q = [dot(linear[i], p) + offset[i] for i in range(3)]
            m = normalize([dot(normal_matrix[i], n) for i in range(3)])
            if inside:
                m = [-c for c in m]
            world.append(q)
            self.positions.append(q)
            self.normals.append(m)
            self.uvs.append(list(uv_of(p)) if uv_of else list(uv))
        for a, b, c in triangles:
            pa, pb, pc = world[a], world[b], world[c]
            face = cross([pb[i] - pa[i] for i in range(3)], [pc[i] - pa[i] for i in range(3)])
            n = [self.normals[base + a][i] + self.normals[base + b][i] + self.normals[base + c][i] for i in range(3)]
            if dot(face, n) < 0:
                b, c = c, b
            self.indices += [base + a, base + b, base + c]

    def add_quad_grid(self, corners_of, nu, nv, normal_of, uv_of):
        """A grid surface from a parametric function (s, t in 0..1)."""
        base = len(self.positions)
        for j in range(nv + 1):
            for i in range(nu + 1):
                s, t = i / nu, j / nv
                self.positions.append(list(corners_of(s, t)))
                self.normals.append(list(normal_of(s, t)))
                self.uvs.append(list(uv_of(s, t)))
        for j in range(nv):
            for i in range(nu):
                a = base + j * (nu + 1) + i
                b, c, d = a + 1, a + nu + 2, a + nu + 1
                for tri in ((a, b, c), (a, c, d)):
                    pa, pb, pc = (self.positions[k] for k in tri)
                    face = cross([pb[x] - pa[x] for x in range(3)], [pc[x] - pa[x] for x in range(3)])
                    if dot(face, self.normals[tri[0]]) < 0:
                        tri = (tri[0], tri[2], tri[1])
                    self.indices += list(tri)


class Node:
    def __init__(self, name, translation=(0, 0, 0), children=None):
        self.name = name
        self.translation = list(translation)
        self.children = children or []
        self.primitives = []

    def primitive(self, material):
        for p in self.primitives:
            if p.material == material:
                return p
        p = Primitive(material)
        self.primitives.append(p)
        return p

    def child(self, name, translation=(0, 0, 0)):
        n = Node(name, translation)
        self.children.append(n)
        return n

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()

    def find(self, name):
        for n in self.walk():
            if n.name == name:
                return n
        raise KeyError(name)
