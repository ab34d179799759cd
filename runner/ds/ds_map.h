// CDS_Map: the storage behind every ds_map. A chained hash table of script
// values with a bucket count fixed at creation (no rehash): keys are found
// by hash, then by RValue_Compare with the data-structure precision. Values
// carrying a mark name nested lists and maps that the map owns.
#pragma once

#include <cstdint>

#include "runner/base/int_hash.h"
#include "runner/core/foundation/rvalue.h"

class DS_GCProxy;

struct CDS_MapPair {
  RValue key;
  RValue value;
};

// The CRC-32 register over the key's bytes: text for strings, the pointer
// for references, the double for every number-like kind (so int32 1, int64
// 1, true and 1.0 hash alike); 0 for undefined and unset.
uint32_t RValue_HashKey(const RValue* key);

class CDS_Map {
 public:
  static constexpr int32_t kDefaultBuckets = 256;

  CDS_Map() : CDS_Map(kDefaultBuckets) {}
  // Counts below 1 are raised to 1.
  explicit CDS_Map(int32_t bucket_count);
  ~CDS_Map();
  CDS_Map(const CDS_Map&) = delete;
  CDS_Map& operator=(const CDS_Map&) = delete;

  CDS_MapPair* Find(const RValue* key) const;
  // Find with the key's hash (RValue_HashKey) already taken.
  CDS_MapPair* FindHashed(uint32_t h, const RValue* key) const;
  bool Exists(const RValue* key) const { return Find(key) != nullptr; }
  int32_t Size() const { return hash.count; }
  bool Empty() const { return hash.count == 0; }

  // False, changing nothing, when the key exists.
  bool Add(const RValue* key, const RValue* value);
  // Add of a string key and either a string of the text or, without a
  // text, the number.
  bool AddCString(const char* key, double number, const char* text);
  // Stores the pair whether the key exists or not; a key that exists takes
  // the new key too. `out` (when given) receives the old value, or the new
  // one for a new key. Reports "Illegal key type for ds_map" for keys that
  // cannot be keys.
  void Set(const RValue* key, const RValue* value, RValue* out = nullptr);
  // True when an existing value was replaced; a missing key is added.
  bool Replace(const RValue* key, const RValue* value);
  // Whether a pair was removed; nested structures stay.
  bool Delete(const RValue* key);
  // Appends a pair of a key new to the map with its hash, taking over key
  // and value (both left undefined) instead of copying them; neither may
  // hold a collectable reference. For readers that build maps from text.
  void AppendTaken(uint32_t h, RValue* key, RValue* value);

  // Keys in iteration order: buckets in order, each chain in insertion
  // order. Next and Previous compare keys directly (no hash), so a number
  // within the precision of a stored key finds it.
  const RValue* FindFirst() const;
  const RValue* FindLast() const;
  const RValue* FindNext(const RValue* key) const;
  const RValue* FindPrevious(const RValue* key) const;

  // Removes every pair, destroying the nested structures its marked values
  // own, and detaches the proxy. Takes "DsMutex".
  void Clear();
  // Becomes a copy of the source (pairs rehashed into this map's buckets);
  // nested structures are shared, not copied.
  void Assign(const CDS_Map* source);
  // Queues every key and value for the collector.
  void Mark() const;
  // The text form: version 403 written. Reading clears the map whatever
  // follows; it takes 401 to 403, or the older unversioned form (its second
  // character a ':'); false for a wrong version or a text shorter than 2.
  void WriteToString(char** text) const;
  bool ReadFromString(const char* text);

  IntHash hash;
  // Unique for the run: tells this map from a later one that took its
  // slot, and its address, after it was destroyed.
  const uint64_t serial;
  int32_t visit_stamp = 0;
  DS_GCProxy* proxy = nullptr;
  // Set while Clear runs, so that nesting that leads back here is skipped.
  bool clearing = false;

 private:
  void Append(uint32_t h, const RValue* key, const RValue* value);
  // The unversioned text: entries "F:key:value" joined by ','.
  void ReadUnversioned(const char* text);
  // Frees every node and pair, releasing keys and values.
  void FreePairs();
};
