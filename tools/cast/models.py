"""The cast and the scenery, as node trees of rounded parts.

Coordinates: glTF space (right-handed, y up, metres), every figure standing on y = 0, its front
facing +z, its own left at +x. Each moving part is a node whose origin is its pivot (shoulder,
hip, neck, ear root, tail root); nodes carry translations only, no rest rotation, so clips can
turn them from zero.

Material slots of the animals' head node (the renderer the character components drive):
0 body (palette texture, colour grade), 1 mouth (beak for the bird), 2 eyes (eye atlas). The
other nodes have slot 0 only, with the same body material, so a grade change on it reaches
the whole figure.
"""
import math

import textures as tx
from geometry import (IDENTITY, Node, aim, capsule_profile, disc_profile, euler, lathe, mat_mul,
                      normalize, cross, rot_x, rounded_cylinder_profile, sphere_profile,
                      tapered_profile, torus_profile)

# Segment counts: low-poly, but round enough that smooth normals hide the facets.
BIG, MID, SMALL = 14, 11, 8


class Figure:
    def __init__(self, name, size=1.0):
        self.name = name
        self.size = size  # scales every placement and part
        self.root = Node(name)
        self.pivots = {name: (0.0, 0.0, 0.0)}
        self.body_material = "Materials/%s/Body" % name

    def node(self, name, parent, pivot):
        parent_node = self.root.find(parent)
        pivot = tuple(c * self.size for c in pivot)
        pp = self.pivots[parent]
        n = parent_node.child(name, tuple(pivot[i] - pp[i] for i in range(3)))
        self.pivots[name] = tuple(pivot)
        return n

    def head_slots(self, mouth=None, eyes=None):
        """Reserves the head renderer's slots 1 (mouth) and 2 (eyes) after slot 0, the body."""
        head = self.root.find("Head")
        head.primitive(mouth or "Materials/%s/MouthHappy" % self.name)
        head.primitive(eyes or "Materials/%s/Eyes" % self.name)

    def local(self, node_name, point):
        p = self.pivots[node_name]
        return tuple(point[i] - p[i] for i in range(3))

    def part(self, node_name, surface, centre, scale=(1, 1, 1), rotation=IDENTITY, color=None,
             material=None, uv_of=None, inside=False):
        node = self.root.find(node_name)
        prim = node.primitive(material or self.body_material)
        uv = tx.swatch_uv(color) if color else (0.5, 0.5)
        centre = tuple(c * self.size for c in centre)
        scale = tuple(c * self.size for c in scale)
        prim.add(surface, scale, rotation, self.local(node_name, centre), uv, uv_of, inside)

    # -- shapes in model space --
    def ellipsoid(self, node, centre, radii, color, rotation=IDENTITY, segments=MID, **kw):
        rings = max(6, segments * 2 // 3)
        self.part(node, lathe(sphere_profile(rings), segments), centre, radii, rotation, color, **kw)

    def limb(self, node, a, b, r1, r2, color, segments=SMALL, squash=(1.0, 1.0)):
        """A tapered capsule from point a (radius r1) to point b (radius r2)."""
        d = [b[i] - a[i] for i in range(3)]
        length = math.sqrt(sum(c * c for c in d))
        rotation = aim(d)
        rings = max(6, segments * 2 // 3)
        self.part(node, lathe(tapered_profile(r1, r2, length, rings), segments), a,
                  (squash[0], 1.0, squash[1]), rotation, color)

    def surface_point(self, centre, radii, direction):
        """The point of an ellipsoid's surface along a direction from its centre."""
        d = normalize(direction)
        s = 1.0 / math.sqrt(sum((d[i] / radii[i]) ** 2 for i in range(3)))
        return tuple(centre[i] + d[i] * s for i in range(3))

    def eyes(self, node, head_centre, head_radii, azimuth, elevation, size, depth=0.45,
             v_shift=0.0, material=None):
        """Two eye domes on a head ellipsoid, mapped onto the eye atlas' window."""
        material = material or "Materials/%s/Eyes" % self.name
        w, h = size
        for side in (1, -1):  # +1: the figure's left eye
            a = math.radians(azimuth * side)
            e = math.radians(elevation)
            direction = (math.sin(a) * math.cos(e), math.sin(e), math.cos(a) * math.cos(e))
            centre = self.surface_point(head_centre, head_radii, direction)
            # the surface normal of the head there, so the dome sits flat on it
            normal = normalize([(centre[i] - head_centre[i]) / head_radii[i] ** 2 for i in range(3)])
            up = normalize([0.0 - normal[1] * normal[0], 1.0 - normal[1] * normal[1], 0.0 - normal[1] * normal[2]])
            right = normalize(cross(up, normal))
            # columns: local x -> right, y -> up, z -> normal
            rotation = [[right[i], up[i], normal[i]] for i in range(3)]
            embed = tuple(centre[i] - normal[i] * w * depth * 0.35 for i in range(3))
            right_eye = side < 0

            def uv_of(p, right_eye=right_eye):
                return tx.eye_uv(right_eye, p[0], p[1], v_shift)

            # lathe about y, so turn the sphere's axis onto z first: the uv map uses local x, y.
            self.part(node, lathe(sphere_profile(8), 12), embed, (1, 1, 1),
                      mat_mul(rotation, mat_mul([[w, 0, 0], [0, h, 0], [0, 0, w * depth]], rot_x(90))),
                      material=material, uv_of=lambda p, f=uv_of: f(_unrot(p)))

    def mouth(self, node, centre_on, radii, y, z_out, width, height, material, lift=0.004, bend=True):
        """A mouth patch that follows the front of an ellipsoid (the muzzle)."""
        prim = self.root.find(node).primitive(material)
        cx, cy, cz = centre_on
        rx, ry, rz = radii
        pivot = self.pivots[node]

        def point(s, t):
            x = (s - 0.5) * width
            yy = y + (t - 0.5) * height
            k = 1 - (x / rx) ** 2 - ((yy - cy) / ry) ** 2
            z = cz + rz * math.sqrt(max(0.0, k)) if bend else z_out
            n = normalize([x / rx ** 2, (yy - cy) / ry ** 2, (z - cz) / rz ** 2]) if bend else [0, 0, 1]
            return [cx + x + n[0] * lift - pivot[0], yy + n[1] * lift - pivot[1], z + n[2] * lift - pivot[2]], n

        prim.add_quad_grid(lambda s, t: point(s, t)[0], 6, 3, lambda s, t: point(s, t)[1],
                           lambda s, t: (s, 1.0 - t))


def biped(f, body, head, shoulder, hip, tail, eye_lift=0.0):
    """The nodes every animal but the bird shares: hips, neck, the eyes' bone, shoulders, hips of
    the legs and the tail root; `shoulder` and `hip` are the left side's, mirrored for the right."""
    f.node("Body", f.name, body)
    f.node("Head", "Body", head)
    f.node("EyeTarget", "Head", (head[0], head[1] + eye_lift, head[2]))
    f.node("ArmL", "Body", shoulder)
    f.node("ArmR", "Body", (-shoulder[0], shoulder[1], shoulder[2]))
    f.node("LegL", f.name, hip)
    f.node("LegR", f.name, (-hip[0], hip[1], hip[2]))
    f.node("Tail", "Body", tail)


def _unrot(p):
    # undo rot_x(90) on the unit sphere point so (x, y) are the dome's face coordinates
    return (p[0], -p[2], p[1])


def _mouth_slot(f):
    return "Materials/%s/MouthHappy" % f.name


# --------------------------------------------------------------------------------------------
def bear():
    f = Figure("Bear")
    # the eyes' bone rests where the bear's own irisOffsetPosition says, so the eyes look ahead
    biped(f, (0, 0.30, 0), (0, 0.80, 0.02), (0.26, 0.70, 0.04), (0.15, 0.28, 0.0), (0, 0.36, -0.27),
          eye_lift=0.004609155)
    f.node("PotHolder", "Body", (0, 0.40, 0.37))
    # body and belly
    f.ellipsoid("Body", (0, 0.50, 0), (0.32, 0.34, 0.29), "bear_fur", segments=BIG)
    f.ellipsoid("Body", (0, 0.46, 0.16), (0.22, 0.24, 0.155), "bear_light", segments=BIG)
    f.ellipsoid("Tail", (0, 0.36, -0.28), (0.07, 0.065, 0.06), "bear_fur")
    # head: slot 0 body, 1 mouth, 2 iris, in that order
    head_c, head_r = (0, 0.95, 0.03), (0.25, 0.225, 0.23)
    f.ellipsoid("Head", head_c, head_r, "bear_fur", segments=BIG)
    f.head_slots(eyes="Materials/Bear/Iris")
    for s in (1, -1):
        f.ellipsoid("Head", (0.175 * s, 1.115, -0.01), (0.085, 0.085, 0.05), "bear_fur", rotation=euler(z=-20 * s))
        f.ellipsoid("Head", (0.178 * s, 1.112, 0.028), (0.05, 0.05, 0.02), "bear_inner_ear", rotation=euler(z=-20 * s))
    muzzle_c, muzzle_r = (0, 0.885, 0.19), (0.13, 0.095, 0.11)
    f.ellipsoid("Head", muzzle_c, muzzle_r, "bear_light")
    f.ellipsoid("Head", (0, 0.935, 0.292), (0.052, 0.036, 0.034), "nose_black", segments=SMALL)
    f.mouth("Head", muzzle_c, muzzle_r, 0.862, 0, 0.11, 0.055, "Materials/Bear/MouthHappy")
    f.eyes("Head", head_c, head_r, 27, 17, (0.052, 0.062), v_shift=tx.BEAR_IRIS_OFFSET,
           material="Materials/Bear/Iris")
    # arms reach forward around the pot; legs are short and round
    for s, arm in ((1, "ArmL"), (-1, "ArmR")):
        f.limb(arm, (0.26 * s, 0.70, 0.04), (0.19 * s, 0.50, 0.27), 0.09, 0.08, "bear_fur")
        f.ellipsoid(arm, (0.18 * s, 0.49, 0.30), (0.075, 0.07, 0.06), "bear_light", segments=SMALL)
    for s, leg in ((1, "LegL"), (-1, "LegR")):
        f.limb(leg, (0.15 * s, 0.26, 0.0), (0.16 * s, 0.10, 0.02), 0.12, 0.105, "bear_fur")
        f.ellipsoid(leg, (0.16 * s, 0.065, 0.05), (0.11, 0.065, 0.14), "bear_fur")
        f.ellipsoid(leg, (0.16 * s, 0.07, 0.165), (0.07, 0.045, 0.03), "bear_light", segments=SMALL)
    return f


def fox():
    f = Figure("Fox")
    biped(f, (0, 0.16, 0), (0, 0.46, 0.01), (0.11, 0.40, 0.02), (0.07, 0.15, 0), (0, 0.2, -0.1))
    f.node("MouthPlane", "Head", (0, 0.447, 0.2))
    f.ellipsoid("Body", (0, 0.30, 0), (0.14, 0.19, 0.13), "fox_orange", segments=BIG)
    f.ellipsoid("Body", (0, 0.32, 0.065), (0.095, 0.15, 0.08), "fox_white")
    head_c, head_r = (0, 0.56, 0.02), (0.15, 0.13, 0.135)
    f.ellipsoid("Head", head_c, head_r, "fox_orange", segments=BIG)
    f.head_slots()
    for s in (1, -1):
        f.ellipsoid("Head", (0.085 * s, 0.515, 0.075), (0.075, 0.06, 0.065), "fox_white")
        # tall pointed ears
        f.limb("Head", (0.085 * s, 0.63, -0.005), (0.125 * s, 0.80, -0.02), 0.06, 0.012, "fox_orange",
               squash=(1.0, 0.55))
        f.limb("Head", (0.085 * s, 0.64, 0.018), (0.118 * s, 0.765, 0.004), 0.04, 0.008, "fox_inner_ear",
               squash=(1.0, 0.35))
    # pointed snout with a black nose tip
    f.limb("Head", (0, 0.525, 0.07), (0, 0.50, 0.25), 0.075, 0.022, "fox_orange")
    f.limb("Head", (0, 0.505, 0.09), (0, 0.49, 0.235), 0.06, 0.02, "fox_white", squash=(1.0, 1.0))
    f.ellipsoid("Head", (0, 0.502, 0.262), (0.028, 0.024, 0.024), "nose_black", segments=SMALL)
    f.eyes("Head", head_c, head_r, 30, 16, (0.045, 0.05))
    # the two-sided mouth: a flat plane under the snout, both faces drawn
    head = f.root.find("Head")
    prim = head.primitive("Materials/Fox/MouthHappy")
    pivot = f.pivots["Head"]

    def point(s, t):
        return [(s - 0.5) * 0.085 - pivot[0], 0.447 + (t - 0.5) * 0.045 - pivot[1], 0.2 - pivot[2]]
    prim.add_quad_grid(point, 2, 1, lambda s, t: [0, 0, 1], lambda s, t: (s, 1.0 - t))
    for s, arm in ((1, "ArmL"), (-1, "ArmR")):
        f.limb(arm, (0.11 * s, 0.40, 0.02), (0.13 * s, 0.22, 0.07), 0.045, 0.04, "fox_orange")
        f.ellipsoid(arm, (0.13 * s, 0.21, 0.08), (0.042, 0.04, 0.042), "fox_dark", segments=SMALL)
    for s, leg in ((1, "LegL"), (-1, "LegR")):
        f.limb(leg, (0.07 * s, 0.15, 0), (0.075 * s, 0.04, 0.02), 0.055, 0.045, "fox_dark")
        f.ellipsoid(leg, (0.075 * s, 0.035, 0.05), (0.05, 0.035, 0.075), "fox_dark", segments=SMALL)
    # a big bushy tail curling up behind, white at the tip
    tail = [((0, 0.19, -0.11), 0.05), ((0.05, 0.17, -0.22), 0.085), ((0.1, 0.24, -0.31), 0.11),
            ((0.12, 0.37, -0.34), 0.11), ((0.1, 0.48, -0.3), 0.085)]
    for (c, r) in tail:
        f.ellipsoid("Tail", c, (r, r, r), "fox_orange")
    f.ellipsoid("Tail", (0.08, 0.54, -0.27), (0.07, 0.07, 0.07), "fox_white")
    return f


def raccoon():
    f = Figure("Raccoon")
    biped(f, (0, 0.14, 0), (0, 0.40, 0.01), (0.12, 0.34, 0.03), (0.08, 0.13, 0), (0, 0.14, -0.13))
    f.ellipsoid("Body", (0, 0.26, 0), (0.16, 0.18, 0.15), "raccoon_grey", segments=BIG)
    f.ellipsoid("Body", (0, 0.25, 0.07), (0.115, 0.14, 0.1), "raccoon_light")
    head_c, head_r = (0, 0.50, 0.02), (0.15, 0.13, 0.135)
    f.ellipsoid("Head", head_c, head_r, "raccoon_grey", segments=BIG)
    f.head_slots()
    # the black mask: a band a little proud of the head, across the eyes
    f.ellipsoid("Head", (0, 0.515, 0.03), (0.148, 0.05, 0.136), "raccoon_mask", segments=BIG)
    f.ellipsoid("Head", (0, 0.575, 0.09), (0.05, 0.035, 0.06), "raccoon_light", segments=SMALL)
    for s in (1, -1):
        f.ellipsoid("Head", (0.1 * s, 0.605, -0.01), (0.05, 0.055, 0.025), "raccoon_grey", rotation=euler(z=-25 * s))
        f.ellipsoid("Head", (0.102 * s, 0.603, 0.006), (0.03, 0.034, 0.012), "raccoon_mask", rotation=euler(z=-25 * s))
        f.ellipsoid("Head", (0.07 * s, 0.45, 0.095), (0.06, 0.045, 0.05), "raccoon_light")
    muzzle_c, muzzle_r = (0, 0.455, 0.12), (0.065, 0.05, 0.055)
    f.ellipsoid("Head", muzzle_c, muzzle_r, "raccoon_light")
    f.ellipsoid("Head", (0, 0.475, 0.172), (0.026, 0.02, 0.02), "nose_black", segments=SMALL)
    f.mouth("Head", muzzle_c, muzzle_r, 0.44, 0, 0.06, 0.03, "Materials/Raccoon/MouthHappy")
    f.eyes("Head", head_c, head_r, 27, 10, (0.042, 0.048))
    for s, arm in ((1, "ArmL"), (-1, "ArmR")):
        f.limb(arm, (0.12 * s, 0.34, 0.03), (0.10 * s, 0.22, 0.13), 0.045, 0.04, "raccoon_grey")
        f.ellipsoid(arm, (0.095 * s, 0.215, 0.145), (0.045, 0.04, 0.04), "raccoon_paw", segments=SMALL)
    for s, leg in ((1, "LegL"), (-1, "LegR")):
        f.limb(leg, (0.08 * s, 0.13, 0), (0.085 * s, 0.04, 0.02), 0.06, 0.05, "raccoon_grey")
        f.ellipsoid(leg, (0.085 * s, 0.035, 0.05), (0.055, 0.035, 0.07), "raccoon_paw", segments=SMALL)
    # ringed tail, curving out to one side
    points = [(0.0, 0.14, -0.14), (0.04, 0.12, -0.22), (0.1, 0.13, -0.29), (0.16, 0.17, -0.34),
              (0.21, 0.23, -0.37), (0.24, 0.3, -0.38)]
    for i, c in enumerate(points):
        r = 0.06 + 0.012 * math.sin(i / 5 * math.pi)
        f.ellipsoid("Tail", c, (r, r, r), "raccoon_ring" if i % 2 else "raccoon_grey")
    f.ellipsoid("Tail", (0.255, 0.35, -0.375), (0.045, 0.045, 0.045), "raccoon_ring")
    return f


def rabbit():
    f = Figure("Rabbit")
    biped(f, (0, 0.06, 0), (0, 0.24, 0.02), (0.07, 0.2, 0.05), (0.07, 0.07, 0), (0, 0.08, -0.11))
    f.node("EarL", "Head", (0.035, 0.37, -0.0))
    f.node("EarR", "Head", (-0.035, 0.37, -0.0))
    f.ellipsoid("Body", (0, 0.14, 0), (0.12, 0.135, 0.115), "rabbit_white", segments=BIG)
    f.ellipsoid("Body", (0, 0.13, 0.055), (0.08, 0.095, 0.07), "rabbit_grey")
    head_c, head_r = (0, 0.3, 0.02), (0.1, 0.09, 0.095)
    f.ellipsoid("Head", head_c, head_r, "rabbit_white", segments=BIG)
    f.head_slots()
    for s in (1, -1):
        f.ellipsoid("Head", (0.042 * s, 0.268, 0.085), (0.045, 0.035, 0.035), "rabbit_white", segments=SMALL)
    muzzle_c, muzzle_r = (0, 0.27, 0.075), (0.06, 0.04, 0.045)
    f.ellipsoid("Head", (0, 0.287, 0.112), (0.016, 0.012, 0.012), "rabbit_pink", segments=SMALL)
    f.mouth("Head", muzzle_c, muzzle_r, 0.258, 0, 0.04, 0.022, "Materials/Rabbit/MouthHappy", lift=0.012)
    f.eyes("Head", head_c, head_r, 32, 14, (0.032, 0.036))
    for s, ear in ((1, "EarL"), (-1, "EarR")):
        f.limb(ear, (0.035 * s, 0.36, 0.0), (0.06 * s, 0.54, -0.015), 0.03, 0.028, "rabbit_white",
               squash=(1.0, 0.55))
        f.limb(ear, (0.036 * s, 0.375, 0.011), (0.058 * s, 0.525, -0.003), 0.018, 0.016, "rabbit_pink",
               squash=(1.0, 0.3))
    for s, arm in ((1, "ArmL"), (-1, "ArmR")):
        f.limb(arm, (0.07 * s, 0.2, 0.05), (0.06 * s, 0.12, 0.1), 0.028, 0.025, "rabbit_white")
    for s, leg in ((1, "LegL"), (-1, "LegR")):
        f.ellipsoid(leg, (0.075 * s, 0.06, 0.02), (0.05, 0.06, 0.06), "rabbit_white")
        f.ellipsoid(leg, (0.08 * s, 0.022, 0.08), (0.035, 0.022, 0.075), "rabbit_white", segments=SMALL)
    f.ellipsoid("Tail", (0, 0.09, -0.115), (0.045, 0.045, 0.045), "rabbit_white")
    return f


def red_bird():
    f = Figure("RedBird")
    f.node("Body", "RedBird", (0, 0.03, 0))
    f.node("Head", "Body", (0, 0.12, 0.01))
    f.node("EyeTarget", "Head", (0, 0.12, 0.01))
    f.node("WingL", "Body", (0.055, 0.1, 0))
    f.node("WingR", "Body", (-0.055, 0.1, 0))
    f.node("Tail", "Body", (0, 0.06, -0.06))
    f.ellipsoid("Body", (0, 0.08, 0), (0.06, 0.058, 0.07), "bird_red", segments=MID)
    f.ellipsoid("Body", (0, 0.07, 0.03), (0.042, 0.045, 0.045), "bird_breast", segments=SMALL)
    head_c, head_r = (0, 0.15, 0.025), (0.045, 0.043, 0.044)
    f.ellipsoid("Head", head_c, head_r, "bird_red", segments=MID)
    beak = "Materials/RedBird/Beak"
    f.head_slots(mouth=beak)
    # slot 1 of the bird is its beak, where the others have a mouth
    node = "Head"
    d = (0, -0.004, 0.037)
    f.part(node, lathe(tapered_profile(0.016, 0.003, 0.037, 6), SMALL), (0, 0.142, 0.055), (1, 1, 1),
           aim(d), "beak_orange", material=beak)
    for i, (x, tilt) in enumerate(((0, -15), (0, -35), (0, 5))):
        f.limb("Head", (0, 0.185, 0.02 - 0.012 * i), (0, 0.215 - 0.008 * i, 0.0 - 0.025 * i), 0.012, 0.004,
               "bird_red")
    f.eyes("Head", head_c, head_r, 40, 12, (0.016, 0.018))
    for s, wing in ((1, "WingL"), (-1, "WingR")):
        f.ellipsoid(wing, (0.058 * s, 0.085, -0.01), (0.016, 0.04, 0.055), "bird_dark_red",
                    rotation=euler(x=25), segments=SMALL)
    f.ellipsoid("Tail", (0, 0.07, -0.09), (0.03, 0.012, 0.05), "bird_dark_red", rotation=euler(x=-30),
                segments=SMALL)
    for s in (1, -1):
        f.limb("Body", (0.02 * s, 0.03, 0.0), (0.02 * s, 0.0, 0.005), 0.005, 0.004, "bird_leg", segments=6)
    return f


def skunk():
    f = Figure("Skunk")
    biped(f, (0, 0.11, 0), (0, 0.33, 0.01), (0.09, 0.28, 0.02), (0.06, 0.1, 0), (0, 0.12, -0.1))
    f.ellipsoid("Body", (0, 0.21, 0), (0.12, 0.14, 0.115), "skunk_black", segments=BIG)
    head_c, head_r = (0, 0.41, 0.02), (0.11, 0.1, 0.1)
    f.ellipsoid("Head", head_c, head_r, "skunk_black", segments=BIG)
    f.head_slots()
    # the white stripe: over the crown, down the back, along the tail
    f.ellipsoid("Head", (0, 0.425, 0.02), (0.045, 0.103, 0.104), "skunk_white")
    f.ellipsoid("Body", (0, 0.22, -0.03), (0.05, 0.143, 0.097), "skunk_white")
    muzzle_c, muzzle_r = (0, 0.38, 0.09), (0.05, 0.04, 0.05)
    f.ellipsoid("Head", muzzle_c, muzzle_r, "skunk_black")
    f.ellipsoid("Head", (0, 0.392, 0.14), (0.018, 0.014, 0.014), "skunk_pink", segments=SMALL)
    f.mouth("Head", muzzle_c, muzzle_r, 0.365, 0, 0.045, 0.022, "Materials/Skunk/MouthHappy")
    for s in (1, -1):
        f.ellipsoid("Head", (0.075 * s, 0.49, -0.005), (0.035, 0.035, 0.018), "skunk_black", rotation=euler(z=-20 * s))
    f.eyes("Head", head_c, head_r, 30, 12, (0.034, 0.038))
    for s, arm in ((1, "ArmL"), (-1, "ArmR")):
        f.limb(arm, (0.09 * s, 0.28, 0.02), (0.1 * s, 0.16, 0.07), 0.035, 0.03, "skunk_black")
    for s, leg in ((1, "LegL"), (-1, "LegR")):
        f.limb(leg, (0.06 * s, 0.1, 0), (0.065 * s, 0.03, 0.02), 0.045, 0.04, "skunk_black")
        f.ellipsoid(leg, (0.065 * s, 0.028, 0.045), (0.04, 0.028, 0.06), "skunk_black", segments=SMALL)
    # the big tail, raised and curling forward over the back
    tail = [((0, 0.12, -0.12), 0.06), ((0, 0.17, -0.22), 0.1), ((0, 0.3, -0.27), 0.13),
            ((0, 0.44, -0.24), 0.13), ((0, 0.53, -0.16), 0.1)]
    for c, r in tail:
        f.ellipsoid("Tail", c, (r, r, r), "skunk_black")
        f.ellipsoid("Tail", (c[0], c[1], c[2]), (r * 0.45, r * 1.03, r * 1.03), "skunk_white")
    return f


# --------------------------------------------------------------------------------------------
def honey_pot():
    f = Figure("HoneyPot", size=1.25)
    f.node("Lid", "HoneyPot", (0, 0.16, 0))
    mat = "Materials/Props/HoneyPot"
    f.body_material = mat
    profile = []
    for i in range(13):
        t = i / 12
        y = 0.16 * t
        r = 0.075 + 0.045 * math.sin(math.pi * (0.15 + 0.75 * t))
        profile.append((r, y))
    pts = [(0.0, 0.0, 0.0, -1.0), (0.06, 0.0, 0.0, -1.0)]
    for i, (r, y) in enumerate(profile):
        a = profile[max(0, i - 1)]
        b = profile[min(len(profile) - 1, i + 1)]
        dr, dy = b[0] - a[0], b[1] - a[1]
        n = normalize([dy, -dr, 0])
        pts.append((r, y, n[0], n[1]))
    f.part("HoneyPot", lathe(pts, BIG), (0, 0, 0), color="pot_gold")
    f.part("HoneyPot", lathe(torus_profile(0.083, 0.012, 8), BIG), (0, 0.155, 0), color="pot_dark")
    f.part("HoneyPot", lathe(torus_profile(0.118, 0.008, 6), BIG), (0, 0.085, 0), color="pot_label")
    # honey dripping over the rim
    for a in (20, 140, 250):
        x, z = math.sin(math.radians(a)), math.cos(math.radians(a))
        f.ellipsoid("HoneyPot", (0.092 * x, 0.15, 0.092 * z), (0.02, 0.03, 0.02), "honey", segments=8)
    f.part("Lid", lathe(rounded_cylinder_profile(0.09, 0.025, 0.01), BIG), (0, 0.155, 0), color="pot_dark")
    f.ellipsoid("Lid", (0, 0.195, 0), (0.025, 0.022, 0.025), "pot_dark", segments=SMALL)
    return f


def drum():
    f = Figure("Drum")
    mat = "Materials/Props/Drum"
    f.body_material = mat
    f.part("Drum", lathe(rounded_cylinder_profile(0.13, 0.15, 0.012), BIG), (0, 0, 0), color="drum_blue")
    f.part("Drum", lathe(disc_profile(0.118, 3), BIG), (0, 0.1505, 0), color="drum_head")
    for y in (0.012, 0.148):
        f.part("Drum", lathe(torus_profile(0.13, 0.012, 8), BIG), (0, y, 0), color="drum_rim")
    return f


def bush(name="Bush", colors=("bush_a", "bush_b", "bush_c"), scale=1.0, material=None):
    f = Figure(name)
    f.body_material = material or "Materials/Scenery/Bush"
    blobs = [((0, 0.42, 0), 0.42, 0), ((0.38, 0.3, 0.05), 0.32, 1), ((-0.38, 0.32, 0.02), 0.34, 2),
             ((0.15, 0.62, -0.12), 0.3, 1), ((-0.18, 0.6, 0.12), 0.28, 0), ((0.05, 0.28, 0.3), 0.28, 2),
             ((-0.12, 0.3, -0.3), 0.3, 1)]
    for c, r, k in blobs:
        f.ellipsoid(name, tuple(v * scale for v in c), (r * scale, r * scale * 0.92, r * scale), colors[k],
                    segments=MID)
    return f


def tree(name="Tree", blossoms=True, material=None, crown_colors=("leaf_a", "leaf_b", "leaf_c")):
    f = Figure(name)
    f.body_material = material or "Materials/Scenery/Tree"
    # The perch is the top of a branch reaching out below the crown, so the bird (shown up to
    # 1.5 times life size) sits in the open with her head clear of the leaves.
    f.node("BirdPerch", name, (1.0, 1.54, 0.0))
    f.limb(name, (0, 0, 0), (0, 2.1, 0), 0.2, 0.12, "trunk", segments=MID)
    f.limb(name, (0, 1.2, 0), (1.02, 1.5, 0.0), 0.07, 0.04, "trunk_dark", segments=SMALL)
    f.limb(name, (0, 1.6, 0), (-0.5, 2.1, 0.2), 0.06, 0.04, "trunk_dark", segments=SMALL)
    crown = [((0, 2.75, 0), 0.95, 0), ((0.7, 2.45, 0.1), 0.62, 1), ((-0.7, 2.5, -0.05), 0.66, 2),
             ((0.25, 3.3, -0.1), 0.65, 1), ((-0.3, 3.2, 0.25), 0.58, 0), ((0.1, 2.5, 0.6), 0.6, 2),
             ((0, 2.55, -0.65), 0.6, 1)]
    for c, r, k in crown:
        f.ellipsoid(name, c, (r, r * 0.92, r), crown_colors[k], segments=BIG)
    if blossoms:
        # small blossoms dotted over the crown's surface: the parts the detail colour pulses
        import random
        rng = random.Random(7)
        placed = 0
        while placed < 22:
            c, r, k = crown[rng.randrange(len(crown))]
            theta = rng.uniform(0, 2 * math.pi)
            y = rng.uniform(-0.35, 0.9)
            d = (math.sqrt(1 - y * y) * math.cos(theta), y, math.sqrt(1 - y * y) * math.sin(theta))
            p = tuple(c[i] + d[i] * r * (0.92 if i == 1 else 1.0) for i in range(3))
            # keep blossoms that are not buried in another blob of the crown
            if any(math.dist(p, c2) < r2 * 0.97 for c2, r2, _ in crown if c2 != c):
                continue
            f.ellipsoid(name, p, (0.085, 0.085, 0.085), "blossom", segments=8)
            placed += 1
    return f


def ground():
    f = Figure("Ground")
    f.body_material = "Materials/Scenery/Ground"
    f.part("Ground", lathe(disc_profile(14.0, 6), 40), (0, 0, 0), color="meadow")
    # the path: a ribbon 1.2 m wide that comes from the far left, passes 3 m in front of the
    # viewer's place (the origin) and leaves to the far right
    prim = f.root.primitive(f.body_material)
    uv = tx.swatch_uv("path")

    def centre(t):
        x = -12 + 24 * t
        return x, 3.0 + 3.2 * ((2 * t - 1) ** 2)

    def point(s, t):
        x, z = centre(t)
        x2, z2 = centre(min(1.0, t + 1e-3))
        x1, z1 = centre(max(0.0, t - 1e-3))
        dx, dz = x2 - x1, z2 - z1
        n = math.hypot(dx, dz)
        side = (-dz / n, dx / n)
        w = 0.6 * (1 - 0.15 * math.cos(9 * t))
        return [x + side[0] * (s - 0.5) * 2 * w, 0.012, z + side[1] * (s - 0.5) * 2 * w]

    prim.add_quad_grid(point, 1, 48, lambda s, t: [0, 1, 0], lambda s, t: uv)
    # a few flowers in the grass, away from the path
    import random
    rng = random.Random(3)
    for i in range(26):
        while True:
            a, r = rng.uniform(0, 2 * math.pi), rng.uniform(1.5, 9)
            x, z = r * math.sin(a), r * math.cos(a)
            if min(math.hypot(x - centre(t / 40)[0], z - centre(t / 40)[1]) for t in range(41)) > 1.0:
                break
        f.ellipsoid("Ground", (x, 0.02, z), (0.05, 0.025, 0.05), "flower_yellow" if i % 3 else "flower_white",
                    segments=6)
    return f


def sky():
    f = Figure("Sky")
    f.body_material = "Materials/Scenery/Sky"
    rings = 12
    pts = []
    for i in range(rings + 1):
        e = math.radians(tx.SKY_LOW + (90 - tx.SKY_LOW) * i / rings)
        pts.append((math.cos(e), math.sin(e), math.cos(e), math.sin(e)))
    surface = lathe(pts, 32)
    # the texture coordinate follows the elevation: the gradient image's rim-to-zenith column
    f.part("Sky", surface, (0, 0, 0), (80, 80, 80), inside=True,
           uv_of=lambda p: (0.5, 1.0 - (math.degrees(math.asin(max(-1, min(1, p[1])))) - tx.SKY_LOW) / (90 - tx.SKY_LOW)))
    return f


def navigation_arrow():
    f = Figure("NavigationArrow")
    f.body_material = "Materials/NavigationButton"
    f.part("NavigationArrow", lathe(rounded_cylinder_profile(0.25, 0.05, 0.02, 4), 32), (0, 0, 0),
           rotation=rot_x(90), color="white")
    arrow = "Materials/NavigationArrow"
    for a, b in (((-0.12, 0, 0.06), (0.12, 0, 0.06)), ((0.13, 0, 0.06), (0.02, 0.1, 0.06)),
                 ((0.13, 0, 0.06), (0.02, -0.1, 0.06))):
        f.part("NavigationArrow", lathe(tapered_profile(0.028, 0.028, math.dist(a, b), 6), 10), a, (1, 1, 0.6),
               aim([b[i] - a[i] for i in range(3)]), "white", material=arrow)
    return f


ANIMALS = [bear, fox, raccoon, rabbit, red_bird, skunk]
PROPS = [honey_pot, drum, bush, tree, ground, sky, navigation_arrow,
         lambda: tree("BackdropTree", blossoms=False, material="Materials/Scenery/BackdropTree",
                      crown_colors=("backdrop_a", "backdrop_b", "leaf_c")),
         lambda: bush("BackdropBush", colors=("backdrop_a", "backdrop_b", "bush_c"), scale=1.4,
                      material="Materials/Scenery/BackdropBush")]
