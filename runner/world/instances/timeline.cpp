// The timeline: its moments, their look-ups by time and the "TMLN" record.
#include "runner/world/instances/timeline.h"

#include <algorithm>
#include <cstring>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/error_report.h"
#include "runner/world/instances/object_event.h"

namespace {

constexpr uint64_t kMomentsAt = 8;
constexpr uint64_t kMomentSize = 8;

TimeLineMoment FunctionEntry(int32_t function) {
  return (uint64_t(uint32_t(function)) << 1) | 1;
}

// A handler taken out of the moments may be the one running now: its code
// may replace, delete or clear its own moment, or delete its timeline. The
// code moves to the object table, which keeps it until the game data goes
// (the timelines are freed first).
void Release(TimeLineMoment entry) {
  if (entry == 0 || TimeLineMoment_IsFunction(entry)) return;
  ObjectEvent* handler = TimeLineMoment_Event(entry);
  handler->Clear();
  delete handler;
}

}  // namespace

CTimeLine::~CTimeLine() { Clear(); }

void CTimeLine::Reserve(int32_t capacity) {
  entries_ = static_cast<TimeLineMoment*>(
      MM_ReAlloc(entries_, uint64_t(capacity) * sizeof(TimeLineMoment)));
  times_ = static_cast<int32_t*>(MM_ReAlloc(times_, uint64_t(capacity) * sizeof(int32_t)));
  capacity_ = capacity;
}

void CTimeLine::Insert(int32_t position, int32_t time, TimeLineMoment entry) {
  if (count_ == capacity_) Reserve(count_ + 1);
  const uint64_t later = uint64_t(count_ - position);
  std::memmove(entries_ + position + 1, entries_ + position, later * sizeof(TimeLineMoment));
  std::memmove(times_ + position + 1, times_ + position, later * sizeof(int32_t));
  entries_[position] = entry;
  times_[position] = time;
  ++count_;
}

void CTimeLine::RemoveAt(int32_t position) {
  const uint64_t later = uint64_t(count_ - position - 1);
  std::memmove(entries_ + position, entries_ + position + 1, later * sizeof(TimeLineMoment));
  std::memmove(times_ + position, times_ + position + 1, later * sizeof(int32_t));
  --count_;
}

void CTimeLine::AddMoment(int32_t time, int32_t function) {
  const int32_t before = FindMomentAtOrBefore(time);
  if (before >= 0 && times_[before] == time) return;
  Insert(before + 1, time, FunctionEntry(function));
}

void CTimeLine::SetMomentCode(int32_t time, int32_t function) {
  const int32_t index = FindMoment(time);
  if (index < 0) return;
  Release(entries_[index]);
  entries_[index] = FunctionEntry(function);
}

void CTimeLine::DeleteMoment(int32_t time) {
  if (count_ == 0) return;
  const int32_t index = std::min(FindMomentAtOrAfter(time), count_ - 1);
  if (times_[index] != time) return;
  Release(entries_[index]);
  RemoveAt(index);
}

void CTimeLine::Clear() {
  for (int32_t i = 0; i < count_; ++i) Release(entries_[i]);
  MM_Free(entries_);
  MM_Free(times_);
  entries_ = nullptr;
  times_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

int32_t CTimeLine::FindMoment(int32_t time) const {
  const int32_t index = FindMomentAtOrAfter(time);
  return index < count_ && times_[index] == time ? index : -1;
}

int32_t CTimeLine::FindMomentAtOrAfter(double t) const {
  return int32_t(std::lower_bound(times_, times_ + count_, t,
                                  [](int32_t time, double value) { return time < value; }) -
                 times_);
}

int32_t CTimeLine::FindMomentAtOrBefore(double t) const {
  return int32_t(std::upper_bound(times_, times_ + count_, t,
                                  [](double value, int32_t time) { return value < time; }) -
                 times_) -
         1;
}

TimeLineMoment CTimeLine::GetMomentEvent(int32_t index) const {
  return index >= 0 && index < count_ ? entries_[index] : 0;
}

int32_t CTimeLine::GetMomentTime(int32_t index) const {
  return index >= 0 && index < count_ ? times_[index] : 0;
}

bool CTimeLine::Prepare() const {
  // A handler read from the file is ready as it stands and a function id
  // needs nothing: preparing a moment is naming it, and none can fail.
  g_CurrentEventContext.event_type = EVENT_CONTEXT_TIMELINE;
  for (int32_t i = 0; i < count_; ++i) g_CurrentEventContext.event_number = times_[i];
  return true;
}

const char* CTimeLine::LoadFromChunk(const DataImage& image, uint64_t at, int64_t* moment_budget) {
  Clear();
  uint32_t count = 0;
  if (!DataImage_ReadU32(image, at + 4, &count)) return "record outside the data file";
  if (!DataImage_Contains(image, at + kMomentsAt, uint64_t(count) * kMomentSize)) {
    return "moments outside the data file";
  }
  // Timelines sharing moment records could make far more handlers than the
  // file holds.
  *moment_budget -= count;
  if (*moment_budget < 0) return "more moments than the data file holds";
  if (count > 0) Reserve(int32_t(count));
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t moment = at + kMomentsAt + uint64_t(i) * kMomentSize;
    uint32_t time = 0, event_at = 0;
    DataImage_ReadU32(image, moment, &time);
    DataImage_ReadU32(image, moment + 4, &event_at);
    if (event_at == 0) return "moment event offset 0";
    auto* handler = new ObjectEvent();
    if (const char* fault = handler->LoadFromChunk(image, event_at)) {
      delete handler;
      return fault;
    }
    Insert(count_, int32_t(time), reinterpret_cast<TimeLineMoment>(handler));
  }
  return nullptr;
}
