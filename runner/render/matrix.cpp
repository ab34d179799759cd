// Matrix arithmetic. Element (r, c) sits at 4r + c.
#include "runner/render/matrix.h"

#include <cmath>
#include <cstring>

namespace {

// This is π / 180, so 90 degrees becomes about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;

// The vector must not be zero: a length of 0 makes scale infinite and the components NaN.
void Normalize(float v[3]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  const float scale = 1.0f / length;
  v[0] *= scale;
  v[1] *= scale;
  v[2] *= scale;
}

// A right-handed cross product: (1, 0, 0) × (0, 1, 0) = (0, 0, 1).
void Cross(float out[3], const float a[3], const float b[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Zero(Matrix* m) { std::memset(m->m, 0, sizeof m->m); }

}  // namespace

void Matrix_SetIdentity(Matrix* m) {
  Zero(m);
  m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1.0f;
}

// A row of four floats, worked on at once: each element still takes the
// same products and sums in the same order as one at a time, so the bits
// are those of the plain loop.
using MatrixRow = float __attribute__((vector_size(16)));

// Computes out = a × b with rows as vectors, so out's row r is a's row r weighting b's rows. b is
// copied first and each row of a is read before that row is written, so out may be a or b.
void Matrix_Multiply(Matrix* out, const Matrix* a, const Matrix* b) {
  MatrixRow rows[4];
  std::memcpy(rows, b->m, sizeof rows);
  for (int r = 0; r < 4; ++r) {
    const float* row = a->m + 4 * r;
    const MatrixRow product =
        row[0] * rows[0] + row[1] * rows[1] + row[2] * rows[2] + row[3] * rows[3];
    std::memcpy(out->m + 4 * r, &product, sizeof product);
  }
}

// Computes the same product element by element and returns out for chaining. Only a's current row
// is copied, so out may be a but not b: writing row 0 would change b's row 0 before row 1 reads
// it.
Matrix* Matrix_Product(Matrix* out, const Matrix* a, const Matrix* b) {
  for (int r = 0; r < 4; ++r) {
    float row[4];
    std::memcpy(row, a->m + 4 * r, sizeof row);
    for (int c = 0; c < 4; ++c) {
      out->m[4 * r + c] =
          row[0] * b->m[c] + row[1] * b->m[4 + c] + row[2] * b->m[8 + c] + row[3] * b->m[12 + c];
    }
  }
  return out;
}

// Inverts in place by the adjugate: inv holds the cofactors already transposed, and they are
// divided by the determinant at the end. Only an exactly zero determinant returns false, which
// leaves the matrix unchanged. For diag(2, 2, 2, 1), inv[0] = 4, the determinant is 8, and m[0]
// becomes 0.5.
bool Matrix_Inverse(Matrix* matrix) {
  const float* m = matrix->m;
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
           m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
           m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
           m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
           m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
            m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
           m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
           m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
            m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
            m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
           m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
           m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
            m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
            m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Row 0 of m against the first column of cofactors.
  const float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (determinant == 0.0f) return false;
  const float scale = 1.0f / determinant;
  for (int i = 0; i < 16; ++i) matrix->m[i] = inv[i] * scale;
  return true;
}

// Builds a view matrix looking from eye towards at. z is forward, x = up × z and y = z × x, laid
// out as columns, and the last row moves eye to the origin. Eye (0, 0, -5) looking at the origin
// with up (0, 1, 0) gives the identity axes and a last row of (0, 0, 5). up must not be parallel
// to the view direction.
void Matrix_BuildLookAt(Matrix* out, const float eye[3], const float at[3], const float up[3]) {
  float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
  Normalize(z);
  float up_unit[3] = {up[0], up[1], up[2]};
  Normalize(up_unit);
  float x[3];
  Cross(x, up_unit, z);
  Normalize(x);
  float y[3];
  Cross(y, z, x);
  Normalize(y);
  const float rows[16] = {x[0], y[0], z[0], 0.0f, x[1],          y[1],          z[1],          0.0f,
                          x[2], y[2], z[2], 0.0f, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1.0f};
  std::memcpy(out->m, rows, sizeof rows);
}

// Degenerate sizes give the identity instead of dividing by zero. x from -width/2 to width/2 maps
// to -1 to 1, and depth (z - near) / (far - near) runs from 0 to 1: with near 1 and far 101, z 51
// gives 0.5.
void Matrix_BuildOrtho(Matrix* out, float width, float height, float near_z, float far_z) {
  if (width == 0.0f || height == 0.0f || near_z == far_z) {
    Matrix_SetIdentity(out);
    return;
  }
  Zero(out);
  out->m[0] = 2.0f / width;
  out->m[5] = 2.0f / height;
  out->m[10] = 1.0f / (far_z - near_z);
  out->m[14] = near_z / (near_z - far_z);
  out->m[15] = 1.0f;
}

// m[11] = 1 copies z into w, so after the divide depth is far (z - near) / ((far - near) z). With
// near 1 and far 100, this gives 0 at z = 1 and 1 at z = 100. width and height are the view's size
// at the near plane.
void Matrix_BuildPerspective(Matrix* out, float width, float height, float near_z, float far_z) {
  if (width == 0.0f || height == 0.0f || near_z == far_z) {
    Matrix_SetIdentity(out);
    return;
  }
  Zero(out);
  out->m[0] = 2.0f * near_z / width;
  out->m[5] = 2.0f * near_z / height;
  out->m[10] = far_z / (far_z - near_z);
  out->m[11] = 1.0f;
  out->m[14] = -near_z * far_z / (far_z - near_z);
}

// fov is the vertical angle in radians: fov π/2 gives e = 1, so m[5] = 1 and m[0] = 1 / aspect.
void Matrix_BuildPerspectiveFov(Matrix* out, float fov, float aspect, float near_z, float far_z) {
  if (fov == 0.0f || aspect == 0.0f || near_z == far_z) {
    Matrix_SetIdentity(out);
    return;
  }
  const float e = std::tan(fov / 2.0f);
  Zero(out);
  out->m[5] = 1.0f / e;
  out->m[0] = (1.0f / e) / aspect;
  out->m[10] = far_z / (far_z - near_z);
  out->m[11] = 1.0f;
  out->m[14] = -near_z * far_z / (far_z - near_z);
}

// m[1] = -sin, so at 90 degrees the row vector (1, 0, 0, 1) becomes about (0, -1, 0, 1).
void Matrix_BuildRotationZ(Matrix* out, float degrees) {
  const float r = degrees * kDegreesToRadians;
  const float c = std::cos(r);
  const float s = std::sin(r);
  Matrix_SetIdentity(out);
  out->m[0] = c;
  out->m[1] = -s;
  out->m[4] = s;
  out->m[5] = c;
}

// Combines rotation and scale, with the translation in the last row. Each scale multiplies a whole
// column, so it scales the rotated result. With all angles 0 this is diag(xscale, yscale, zscale,
// 1) with x, y, z in row 3.
void Matrix_BuildTransform(Matrix* out, float x, float y, float z, float xrotation,
                           float yrotation, float zrotation, float xscale, float yscale,
                           float zscale) {
  // Negated: the script's angles turn the other way.
  const float a = -(xrotation * kDegreesToRadians);
  const float b = -(yrotation * kDegreesToRadians);
  const float c = -(zrotation * kDegreesToRadians);
  const float sa = std::sin(a), ca = std::cos(a);
  const float sb = std::sin(b), cb = std::cos(b);
  const float sc = std::sin(c), cc = std::cos(c);
  float* m = out->m;
  m[0] = (cc * cb - sc * sa * sb) * xscale;
  m[1] = (sc * cb + cc * sa * sb) * yscale;
  m[2] = -(sb * ca) * zscale;
  m[3] = 0.0f;
  m[4] = -(sc * ca) * xscale;
  m[5] = cc * ca * yscale;
  m[6] = sa * zscale;
  m[7] = 0.0f;
  m[8] = (sc * sa * cb + cc * sb) * xscale;
  m[9] = (sc * sb - cc * sa * cb) * yscale;
  m[10] = cb * ca * zscale;
  m[11] = 0.0f;
  m[12] = x;
  m[13] = y;
  m[14] = z;
  m[15] = 1.0f;
}
