// A path: a polyline or smooth curve through control points, each with a
// speed factor (100 = normal). After every change the interpolated points
// and their lengths from the start are rebuilt, so position look-ups by
// fraction of the length are cheap. Instances follow paths; script code
// edits them.
#pragma once

#include <cstdint>

struct DataImage;

struct PathPoint {
  float x;
  float y;
  float speed;
};

struct PathInterpolatedPoint {
  float x;
  float y;
  float speed;
  float length;  // along the path from its first point
};

constexpr int32_t PATH_KIND_STRAIGHT = 0;
constexpr int32_t PATH_KIND_SMOOTH = 1;
constexpr int32_t PATH_MAX_PRECISION = 8;

class CPath {
 public:
  // No points, straight, closed, precision 4.
  CPath() = default;
  ~CPath();
  CPath(const CPath&) = delete;
  CPath& operator=(const CPath&) = delete;

  // Appends a control point; its index.
  int32_t AddPoint(float x, float y, float speed);
  // Nothing unless 0 <= index <= count; later points move up.
  void InsertPoint(int32_t index, float x, float y, float speed);
  // Nothing unless 0 <= index < count.
  void SetPoint(int32_t index, float x, float y, float speed);
  void DeletePoint(int32_t index);
  // Both point arrays go; every count and capacity 0.
  void Clear();
  // Appends copies of other's control points (nothing for null or none).
  void Append(const CPath* other);
  // Appends the points (never this path's own), interpolating once for all
  // of them.
  void AppendPoints(const PathPoint* points, int32_t count);
  // Kind, closedness, precision and control points of the source.
  void Assign(const CPath* source);

  // Any kind but smooth becomes straight.
  void SetKind(int32_t kind);
  void SetClosed(bool closed);
  // Clamped to 0..8.
  void SetPrecision(int32_t precision);

  void Shift(float dx, float dy);
  // Scale, rotate (degrees), mirror (x) and flip (y) about the centre of
  // the control points' bounding box.
  void Scale(float sx, float sy);
  void Rotate(float degrees);
  void Mirror();
  void Flip();
  // Nothing with fewer than two points.
  void Reverse();

  // Position and speed factor at fraction t (clamped to 0..1) of the
  // length; (0, 0) at speed 100 on an empty path.
  void GetPosition(float t, float* x, float* y, float* speed) const;
  float GetX(float t) const;
  float GetY(float t) const;
  float GetSpeed(float t) const;
  float GetLength() const { return length_; }
  int32_t GetKind() const { return kind_; }
  bool GetClosed() const { return closed_; }
  int32_t GetPrecision() const { return precision_; }
  int32_t GetPointCount() const { return point_count_; }
  // {0, 0, 1} outside 0..count-1.
  const PathPoint& GetPoint(int32_t index) const;
  // Centre of the control points' bounding box; (0, 0) without points.
  void GetCentre(float* x, float* y) const;
  int32_t GetInterpolatedCount() const { return interpolated_count_; }
  const PathInterpolatedPoint* GetInterpolatedPoints() const { return interpolated_; }

  // Reads the "PATH" record at image offset `at`: kind and precision as
  // stored, the points checked to lie in the image. Null, or the fault.
  const char* LoadFromChunk(const DataImage& image, uint64_t at);

 private:
  void Compute();
  void ComputeStraight();
  void ComputeSmooth();
  void Subdivide(int32_t depth, const PathPoint& p, const PathPoint& q, const PathPoint& r);
  void ComputeLengths();
  void AddInterpolatedPoint(const PathPoint& p);
  void ReserveControlPoints(int32_t capacity);
  template <typename F>
  void TransformAboutCentre(F change);

  int32_t point_capacity_ = 0;
  PathPoint* points_ = nullptr;
  int32_t interpolated_capacity_ = 0;
  PathInterpolatedPoint* interpolated_ = nullptr;
  int32_t point_count_ = 0;
  int32_t kind_ = PATH_KIND_STRAIGHT;
  bool closed_ = true;
  int32_t precision_ = 4;
  int32_t interpolated_count_ = 0;
  float length_ = 0.0f;
};
