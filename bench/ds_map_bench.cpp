// CDS_Map against std::unordered_map<std::string, double> with text keys:
// insert and find at 6, 1,000 and 100,000 keys, with the default 256
// buckets and with a bucket count sized to the keys (the map never
// rehashes, so large default maps walk long chains); and the whole road of
// one asynchronous event: build a 6-key map, post it, deliver, destroy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/io/async_event.h"
#include "runner/io/request_pump.h"

namespace {

// Each key is held twice: as a std::string for the standard map and as an RValue string for
// CDS_Map. Both hold the same text, for example "key_15838" for i = 2.
struct Keys {
  std::vector<std::string> texts;
  std::vector<RValue> values;
  explicit Keys(int n) {
    for (int i = 0; i < n; ++i) {
      char text[32];
      // The largest multiple here, 99999 * 7919 = 791912081, fits in int32_t, and its text fits
      // the 32-char buffer.
      std::snprintf(text, sizeof text, "key_%d", i * 7919);
      texts.emplace_back(text);
      RValue v;
      RValue_InitString(&v, text);
      values.push_back(v);
    }
  }
  ~Keys() {
    for (RValue& v : values) RValue_Free(&v);
  }
};

// Key sets are built once per size and cached, so the timed loops never pay for making keys. They
// are created with new and never deleted, so ~Keys does not run for them.
const Keys& KeysOf(int n) {
  static std::unordered_map<int, Keys*> sets;
  auto& keys = sets[n];
  if (keys == nullptr) keys = new Keys(n);
  return *keys;
}

// When sized, this gives the smallest power of two not below n: 6 gives 8, 1000 gives 1024 and
// 100000 gives 131072. When n is 1 or less, it gives 1.
int32_t BucketsFor(int n, bool sized) {
  if (!sized) return CDS_Map::kDefaultBuckets;
  int32_t buckets = 1;
  while (buckets < n) buckets *= 2;
  return buckets;
}

void BM_CdsMapInsert(benchmark::State& state) {
  const int n = int(state.range(0));
  const Keys& keys = KeysOf(n);
  RValue value;
  RValue_SetReal(&value, 1.0);
  for (auto _ : state) {
    // The map is constructed inside the loop, so building and tearing down its buckets are timed
    // along with the inserts.
    CDS_Map map(BucketsFor(n, state.range(1) != 0));
    for (const RValue& key : keys.values) map.Add(&key, &value);
    benchmark::DoNotOptimize(map.Size());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_CdsMapFind(benchmark::State& state) {
  const int n = int(state.range(0));
  const Keys& keys = KeysOf(n);
  RValue value;
  RValue_SetReal(&value, 1.0);
  // The map is filled once, outside the loop, so only the lookups are timed.
  CDS_Map map(BucketsFor(n, state.range(1) != 0));
  for (const RValue& key : keys.values) map.Add(&key, &value);
  for (auto _ : state) {
    for (const RValue& key : keys.values) benchmark::DoNotOptimize(map.Find(&key));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_UnorderedMapInsert(benchmark::State& state) {
  const int n = int(state.range(0));
  const Keys& keys = KeysOf(n);
  for (auto _ : state) {
    std::unordered_map<std::string, double> map;
    for (const std::string& key : keys.texts) map.emplace(key, 1.0);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_UnorderedMapFind(benchmark::State& state) {
  const int n = int(state.range(0));
  const Keys& keys = KeysOf(n);
  std::unordered_map<std::string, double> map;
  for (const std::string& key : keys.texts) map.emplace(key, 1.0);
  for (auto _ : state) {
    for (const std::string& key : keys.texts) benchmark::DoNotOptimize(map.find(key));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_AsyncEventRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    // The count 6 matches the six keys that follow. Each key is followed by a number and a text
    // pointer, and the pointer is nullptr for keys that carry only the number.
    int32_t map = DsMap_CreateWithPairs(6, "id", 1.0, nullptr, "status", 0.0, nullptr, "url", 0.0,
                                        "http://localhost/", "result", 0.0, "done",
                                        "http_status", 200.0, nullptr, "size", 42.0, nullptr);
    Async_CreateEventWithMap(map, 62);
    // Processing the pump within the same iteration delivers the event just posted, so each
    // iteration times one full trip.
    HttpRequests_Process();
  }
}

// The sizes run six ways: range(0) is the key count and range(1) is 1 for buckets sized by
// BucketsFor, 0 for the default.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {6, 1000, 100000}) {
    for (int sized : {0, 1}) b->Args({n, sized});
  }
}

void StdSizes(benchmark::internal::Benchmark* b) {
  // Only the key count varies here, because the standard map is given no bucket count.
  for (int n : {6, 1000, 100000}) b->Arg(n);
}

}  // namespace

BENCHMARK(BM_CdsMapInsert)->Apply(Sizes);
BENCHMARK(BM_CdsMapFind)->Apply(Sizes);
BENCHMARK(BM_UnorderedMapInsert)->Apply(StdSizes);
BENCHMARK(BM_UnorderedMapFind)->Apply(StdSizes);
BENCHMARK(BM_AsyncEventRoundTrip);
