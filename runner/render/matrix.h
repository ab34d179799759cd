// 4 x 4 matrix arithmetic of the back end: 16 floats in row order, row
// vectors multiplied on the left (v' = v x M), so a product A x B applies A
// first; left-handed with depth 0..1.
#pragma once

#include <cstdint>

struct Matrix {
  float m[16];
};

// out = a x b; out must be neither a nor b.
void Matrix_Multiply(Matrix* out, const Matrix* a, const Matrix* b);
// out = a x b; out may be a (each row of a is read before it is written),
// not b.
Matrix* Matrix_Product(Matrix* out, const Matrix* a, const Matrix* b);
// Inverts m in place; false, m unchanged, when the determinant is 0.
bool Matrix_Inverse(Matrix* m);
void Matrix_SetIdentity(Matrix* m);
// Looks from eye along +z towards at.
void Matrix_BuildLookAt(Matrix* out, const float eye[3], const float at[3], const float up[3]);
// Identity when width or height is 0 or near equals far.
void Matrix_BuildOrtho(Matrix* out, float width, float height, float near_z, float far_z);
void Matrix_BuildPerspective(Matrix* out, float width, float height, float near_z, float far_z);
// fov in radians; identity when fov or aspect is 0 or near equals far.
void Matrix_BuildPerspectiveFov(Matrix* out, float fov, float aspect, float near_z, float far_z);
void Matrix_BuildRotationZ(Matrix* out, float degrees);
// Rotations in degrees about x, y and z (turned the script's way), the
// scales on the columns, the translation in the last row.
void Matrix_BuildTransform(Matrix* out, float x, float y, float z, float xrotation,
                           float yrotation, float zrotation, float xscale, float yscale,
                           float zscale);
