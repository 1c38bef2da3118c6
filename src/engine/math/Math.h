#pragma once
// The engine's maths: vectors, rotations, matrices, colours and scalar helpers.
//
// Conventions, shared by every type here:
// - Coordinates are left-handed: x right, y up, z forward (Vector3::Right, Up, Forward).
// - Angles in the API are degrees. A positive rotation about an axis is clockwise when looking from
//   the positive end of the axis towards the origin (the left-hand rule), so +90 degrees turns
//   Forward into Right about y, Up into Forward about x, and Right into Up about z.
// - Euler angles (x, y, z) apply z about Forward first, then x about Right, then y about Up:
//   Euler(x, y, z) == AngleAxis(y, Up) * AngleAxis(x, Right) * AngleAxis(z, Forward).
//   EulerAngles() reads each angle back in 0..360.
// - q * v rotates v by q; q1 * q2 applies q2 first, then q1.
// - Matrices are 4x4, column-major in memory, and multiply column vectors (M * v), so A * B applies B
//   first. A transform is T * R * S: scale, then rotate, then translate.
// - View space looks along +z. Projections map it to OpenGL-style clip space with x, y and depth in
//   -1..1 (near plane at -1) and, for perspective, clip w equal to the view depth.
// - Approximate equality: vectors and colours compare equal within a distance of 1e-5, quaternions
//   when they are the same rotation within about 0.16 degrees (q and -q included), matrices column by
//   column. Use MathUtil's Approximately for scalars.

#include "engine/math/Color.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
