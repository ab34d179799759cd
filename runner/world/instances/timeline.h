// A timeline: moments, each a step number with the code to run when an
// instance's timeline position passes it. Moments read from the data file
// run an event handler; moments added by script code call a function.
#pragma once

#include <cstdint>

struct DataImage;
class ObjectEvent;

// A moment's entry: an ObjectEvent pointer, or a function id f stored as
// f * 2 + 1 (the low bit tells them apart). 0: none.
using TimeLineMoment = uint64_t;

inline bool TimeLineMoment_IsFunction(TimeLineMoment entry) { return (entry & 1) != 0; }
inline int32_t TimeLineMoment_Function(TimeLineMoment entry) { return int32_t(entry >> 1); }
inline ObjectEvent* TimeLineMoment_Event(TimeLineMoment entry) {
  return reinterpret_cast<ObjectEvent*>(entry);
}

class CTimeLine {
 public:
  CTimeLine() = default;
  ~CTimeLine();  // releases the moments' handlers
  CTimeLine(const CTimeLine&) = delete;
  CTimeLine& operator=(const CTimeLine&) = delete;

  // Inserts a moment calling the function in time order; nothing when a
  // moment of that time exists.
  void AddMoment(int32_t time, int32_t function);
  // The moment of exactly that time calls the function from now on.
  void SetMomentCode(int32_t time, int32_t function);
  // Removes the moment of exactly that time, if any.
  void DeleteMoment(int32_t time);
  void Clear();

  // The moment of exactly that time, or -1.
  int32_t FindMoment(int32_t time) const;
  // The first moment at or after t: 0 without moments, the count when t is
  // above the last time.
  int32_t FindMomentAtOrAfter(double t) const;
  // The last moment at or before t, or -1.
  int32_t FindMomentAtOrBefore(double t) const;
  int32_t GetMomentCount() const { return count_; }
  // 0 outside 0..count-1.
  TimeLineMoment GetMomentEvent(int32_t index) const;
  int32_t GetMomentTime(int32_t index) const;

  // Reads the "TMLN" record at image offset `at`; each moment takes one
  // from the budget of moments the file can hold. Null, or the fault.
  const char* LoadFromChunk(const DataImage& image, uint64_t at, int64_t* moment_budget);
  // Prepares each moment in time order, the moment named as the current
  // event (type 100000, its time as the number) while it is prepared; false
  // at the first that fails.
  bool Prepare() const;

 private:
  void Reserve(int32_t capacity);
  void Insert(int32_t position, int32_t time, TimeLineMoment entry);
  void RemoveAt(int32_t position);

  // Times ascending without duplicates; entry i belongs to time i.
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  TimeLineMoment* entries_ = nullptr;
  int32_t* times_ = nullptr;
};
