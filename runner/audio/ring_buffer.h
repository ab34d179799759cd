// The capture device's byte ring: the recording thread writes, the main
// thread reads. It holds at most size - 1 bytes; equal indexes mean empty.
#pragma once

#include <cstdint>

struct Mutex;

class RingBuffer {
 public:
  explicit RingBuffer(uint64_t size);
  ~RingBuffer();
  RingBuffer(const RingBuffer&) = delete;
  RingBuffer& operator=(const RingBuffer&) = delete;

  int32_t Available();
  // Both copy what fits (what is there) and return the bytes moved.
  int32_t Read(void* destination, int32_t bytes);
  int32_t Write(const void* source, int32_t bytes);

 private:
  Mutex* mutex_;
  uint8_t* data_;
  uint64_t size_;
  int32_t read_ = 0;
  int32_t write_ = 0;
};
