// Map storage: hashing, lookup, the edits, clearing and copying.
#include "runner/ds/ds_map.h"

#include <atomic>
#include <cstring>

#include "runner/base/crc32.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/ds/ds_gc_proxy.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"
#include "runner/ds/ds_text.h"
#include "runner/ds/ds_value.h"

namespace {

// Takes the CRC32 of the 8 bytes at payload, whatever they hold.
uint32_t HashBytes(const void* payload) { return Crc32_Buffer(payload, 8); }

// Int32 and int64 keys pass through here as doubles, so 5 of either kind hashes alike.
uint32_t HashReal(double x) { return HashBytes(&x); }

bool SameKey(const RValue* a, const RValue* b) {
  // Tests equality at the current precision; FindHashed and Delete call it only after the stored
  // hashes match.
  return RValue_Compare(a, b, DS_GetPrecision(), false) == 0;
}

CDS_MapPair* PairOf(const IntHashNode* node) { return static_cast<CDS_MapPair*>(node->value); }

// A pair and its node in one block, so a walk over the map meets both at
// once; freeing the node frees the pair.
struct MapEntry {
  IntHashNode node;
  CDS_MapPair pair;
};

// A block whose pair the caller fills before linking it.
MapEntry* NewEntry(uint32_t h) {
  // Not zeroed: the pair's contents are unset until Append copies into it or AppendTaken assigns
  // it.
  auto* entry = static_cast<MapEntry*>(MM_AllocNoZero(sizeof(MapEntry)));
  entry->node.key = int32_t(h);
  entry->node.value = &entry->pair;
  return entry;
}

// Keys that Set accepts: numbers, strings, arrays, pointers, undefined,
// integers, bools and objects other than methods.
bool LegalKey(const RValue* key) {
  switch (RValue_Kind(key)) {
    case KIND_NUMBER:
    case KIND_STRING:
    case KIND_ARRAY:
    case KIND_PTR:
    case KIND_UNDEFINED:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL:
      return true;
    case KIND_OBJECT:
      // A null object passes; an object of kind OBJECT_KIND_SCRIPTREF is refused.
      return key->obj == nullptr || key->obj->object_kind != OBJECT_KIND_SCRIPTREF;
    default:
      return false;
  }
}

}  // namespace

uint32_t RValue_HashKey(const RValue* key) {
  switch (RValue_Kind(key)) {
    case KIND_STRING:
      if (key->str == nullptr) return 0xFFFFFFFFu;
      // Strings hash by their text, so two separate strings with equal text land in the same
      // bucket.
      return Crc32_String(key->str->text);
    case KIND_ARRAY:
    case KIND_PTR:
    case KIND_VEC3:
    case KIND_OBJECT:
    case KIND_VEC4:
    case KIND_VEC44:
    case KIND_ACCESSOR:
    case KIND_NUMBER:
      // These hash their 8 payload bytes, so two arrays or objects match only by those bits, not
      // by contents.
      return HashBytes(&key->i64);
    case KIND_UNDEFINED:
    case KIND_UNSET:
      return 0;
    case KIND_INT32:
      return HashReal(double(key->i32));
    case KIND_INT64:
      return HashReal(double(key->i64));
    case KIND_BOOL:
      return HashReal(key->real);
    default: {
      // Null and iterators: the conversion's fallback instead of an error,
      // since hashing runs inside lookups that report nothing.
      ErrorSuppressScope quiet;
      return HashReal(RValue_ToReal(key));
    }
  }
}

namespace {

// Atomic because maps are also made off the main thread; fetch_add gives each map a distinct
// serial, the first being 1.
std::atomic<uint64_t> g_next_map_serial{1};

}  // namespace

CDS_Map::CDS_Map(int32_t bucket_count) : serial(g_next_map_serial.fetch_add(1)) {
  // Start-up fills the table; a map made before that must not hash with zeros.
  Crc32_InitTable();
  // A script's size below 1 would leave no bucket to hash into: one bucket.
  IntHash_Init(&hash, bucket_count < 1 ? 1 : bucket_count);
}

CDS_Map::~CDS_Map() {
  // Clear runs first, while the buckets still exist to walk; only then is the hash freed.
  Clear();
  IntHash_Free(&hash);
  DS_ReleaseProxy(&proxy);
}

CDS_MapPair* CDS_Map::Find(const RValue* key) const { return FindHashed(RValue_HashKey(key), key); }

CDS_MapPair* CDS_Map::FindHashed(uint32_t h, const RValue* key) const {
  // The bucket index is h masked: h = 0x12345 with mask 15 picks bucket 5. Comparing the stored
  // hash first skips most RValue_Compare calls.
  const IntHashBucket& bucket = hash.buckets[int32_t(h) & hash.mask];
  for (const IntHashNode* node = bucket.first; node != nullptr; node = node->next) {
    if (node->key == int32_t(h) && SameKey(&PairOf(node)->key, key)) return PairOf(node);
  }
  return nullptr;
}

void CDS_Map::Append(uint32_t h, const RValue* key, const RValue* value) {
  // No duplicate check is made here: callers look the key up first or know it is new.
  MapEntry* entry = NewEntry(h);
  RValue_CopyConstruct(&entry->pair.key, key);
  RValue_CopyConstruct(&entry->pair.value, value);
  IntHash_Link(&hash, &entry->node);
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
  const uint32_t h = RValue_HashKey(key);
  // An existing key leaves the map untouched and returns false.
  if (FindHashed(h, key) != nullptr) return false;
  // A proxy is made and used as GC owner only when the key or the value needs one.
  if (DS_NeedsProxy(key) || DS_NeedsProxy(value)) {
    GCOwnerScope owner(DS_EnsureProxy(&proxy, DS_KIND_MAP, this));
    Append(h, key, value);
  } else {
    Append(h, key, value);
  }
  return true;
}

void CDS_Map::AppendTaken(uint32_t h, RValue* key, RValue* value) {
  MapEntry* entry = NewEntry(h);
  // Takes the values bitwise; the sources become undefined, so releasing them afterwards frees
  // nothing.
  entry->pair = CDS_MapPair{*key, *value};
  RValue_SetUndefined(key);
  RValue_SetUndefined(value);
  IntHash_Link(&hash, &entry->node);
}

bool CDS_Map::AddCString(const char* key, double number, const char* text) {
  ValueGuard k;
  ValueGuard v;
  RValue_InitString(&k.value, key);
  // A null text stores the number; otherwise the text is used and the number is ignored.
  if (text != nullptr) {
    RValue_InitString(&v.value, text);
  } else {
    RValue_SetReal(&v.value, number);
  }
  return Add(&k.value, &v.value);
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out) {
  if (!LegalKey(key)) VM_ReportError("Illegal key type for ds_map");
  bool holds = DS_NeedsProxy(key) || DS_NeedsProxy(value);
  // The push and the pop in Pop share holds, so the owner stack stays balanced even when an error
  // unwinds out.
  if (holds) GCOwner_Push(DS_EnsureProxy(&proxy, DS_KIND_MAP, this));
  // Popped on every way out; pushed only when a reference is stored.
  struct Pop {
    bool active;
    ~Pop() {
      if (active) GCOwner_PopOne();
    }
  } pop{holds};
  const uint32_t h = RValue_HashKey(key);
  if (CDS_MapPair* pair = FindHashed(h, key)) {
    // For an existing key, out receives the old value, and the key is stored again as well.
    if (out != nullptr) DsValue_Store(out, &pair->value);
    DsValue_Store(&pair->key, key);
    DsValue_Store(&pair->value, value);
    return;
  }
  // For a new key, out receives the new value, so out does not show whether the key existed.
  if (out != nullptr) DsValue_Store(out, value);
  Append(h, key, value);
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
  CDS_MapPair* pair = Find(key);
  if (pair == nullptr) {
    // A missing key is still added; false only says it was not there before.
    Add(key, value);
    return false;
  }
  if (DS_NeedsProxy(value)) {
    GCOwnerScope owner(DS_EnsureProxy(&proxy, DS_KIND_MAP, this));
    DsValue_Store(&pair->value, value);
  } else {
    DsValue_Store(&pair->value, value);
  }
  return true;
}

bool CDS_Map::Delete(const RValue* key) {
  uint32_t h = RValue_HashKey(key);
  IntHashBucket& bucket = hash.buckets[int32_t(h) & hash.mask];
  for (IntHashNode* node = bucket.first; node != nullptr; node = node->next) {
    if (node->key != int32_t(h) || !SameKey(&PairOf(node)->key, key)) continue;
    // Unlinked before the release, which may run an owned pointer's
    // destructor.
    CDS_MapPair pair = *PairOf(node);
    IntHash_DeleteNode(&hash, node);
    RValue_Free(&pair.key);
    RValue_Free(&pair.value);
    return true;
  }
  return false;
}

const RValue* CDS_Map::FindFirst() const {
  // The order is the hash's walk order from IntHash_First and IntHash_Next.
  const IntHashNode* node = IntHash_First(&hash);
  return node != nullptr ? &PairOf(node)->key : nullptr;
}

const RValue* CDS_Map::FindLast() const {
  const IntHashNode* last = nullptr;
  for (const IntHashNode* node = IntHash_First(&hash); node != nullptr;
       node = IntHash_Next(&hash, node)) {
    last = node;
  }
  return last != nullptr ? &PairOf(last)->key : nullptr;
}

const RValue* CDS_Map::FindNext(const RValue* key) const {
  for (const IntHashNode* node = IntHash_First(&hash); node != nullptr;
       node = IntHash_Next(&hash, node)) {
    // The key is found by a full walk with RValue_Compare, not by its hash; the result is null
    // when the key is absent or last.
    if (RValue_Compare(key, &PairOf(node)->key, DS_GetPrecision(), false) != 0) continue;
    const IntHashNode* next = IntHash_Next(&hash, node);
    return next != nullptr ? &PairOf(next)->key : nullptr;
  }
  return nullptr;
}

const RValue* CDS_Map::FindPrevious(const RValue* key) const {
  const IntHashNode* previous = nullptr;
  for (const IntHashNode* node = IntHash_First(&hash); node != nullptr;
       node = IntHash_Next(&hash, node)) {
    // The result is null both when the key is absent and when it comes first.
    if (RValue_Compare(key, &PairOf(node)->key, DS_GetPrecision(), false) == 0) {
      return previous != nullptr ? &PairOf(previous)->key : nullptr;
    }
    previous = node;
  }
  return nullptr;
}

void CDS_Map::FreePairs() {
  // Frees every node block, pair included, bucket by bucket from the last; the bucket array stays
  // for reuse. No nested structure is destroyed here.
  for (int32_t b = hash.mask; b >= 0; --b) {
    IntHashBucket& bucket = hash.buckets[b];
    IntHashNode* node = bucket.first;
    while (node != nullptr) {
      IntHashNode* next = node->next;
      CDS_MapPair* pair = PairOf(node);
      RValue_Free(&pair->key);
      RValue_Free(&pair->value);
      MM_Free(node);
      node = next;
    }
    bucket.first = nullptr;
    bucket.last = nullptr;
  }
  hash.count = 0;
}

void CDS_Map::Clear() {
  // The lock is taken first; the flag then stops a nested destroy that leads back here from
  // clearing this map twice.
  DsLock lock;
  if (clearing) return;
  clearing = true;
  struct Done {
    bool* flag;
    ~Done() { *flag = false; }
  } done{&clearing};
  // Marked nested structures are destroyed in a first walk, while every pair still exists;
  // FreePairs then releases them all.
  for (IntHashNode* node = IntHash_First(&hash); node != nullptr;
       node = IntHash_Next(&hash, node)) {
    // Most values carry no mark: no call for them.
    if ((PairOf(node)->value.kind & DS_MARKS) != 0) DsNested_DestroyMarked(&PairOf(node)->value);
  }
  FreePairs();
  DS_ReleaseProxy(&proxy);
}

void CDS_Map::Assign(const CDS_Map* source) {
  if (source == this) return;
  // Unlike Clear, this drops the old pairs without destroying their marked nested structures and
  // without taking the lock.
  FreePairs();
  if (proxy == nullptr && source->proxy != nullptr) DS_EnsureProxy(&proxy, DS_KIND_MAP, this);
  if (proxy != nullptr) GCOwner_Push(proxy);
  for (const IntHashNode* node = IntHash_First(&source->hash); node != nullptr;
       node = IntHash_Next(&source->hash, node)) {
    const CDS_MapPair* pair = PairOf(node);
    // Each key is hashed again and appended with no duplicate check.
    Append(RValue_HashKey(&pair->key), &pair->key, &pair->value);
  }
  if (proxy != nullptr) GCOwner_PopOne();
}

void CDS_Map::Mark() const {
  for (int32_t b = 0; b <= hash.mask; ++b) {
    for (const IntHashNode* node = hash.buckets[b].first; node != nullptr; node = node->next) {
      GC_QueueValue(&PairOf(node)->key);
      GC_QueueValue(&PairOf(node)->value);
    }
  }
}

void CDS_Map::WriteToString(char** text) const {
  MemoryStream stream;
  stream.WriteInt32(403);
  stream.WriteInt32(hash.count);
  for (IntHashNode* node = IntHash_First(&hash); node != nullptr;
       node = IntHash_Next(&hash, node)) {
    WriteValue(&stream, &PairOf(node)->key);
    WriteValue(&stream, &PairOf(node)->value);
  }
  *text = DsText_Finish(&stream);
}

bool CDS_Map::ReadFromString(const char* text) {
  // The map is emptied before any check, so a refused text leaves it empty.
  Clear();
  if (text == nullptr || text[0] == '\0' || text[1] == '\0') return false;
  // A ':' as the second character, as after a flag digit, marks the unversioned form, which is
  // read without a version.
  if (text[1] == ':') {
    ReadUnversioned(text);
    return true;
  }
  DsTextReader reader;
  int32_t n = 0;
  if (!reader.Open(text, 401, false) || !reader.ReadCount(&n, 2)) return false;
  ValueGuard key;
  ValueGuard value;
  for (int32_t i = 0; i < n; ++i) {
    reader.Read(&key.value);
    reader.Read(&value.value);
    // Add keeps the first of any duplicate keys in the text; later ones are dropped.
    Add(&key.value, &value.value);
  }
  return true;
}

namespace {

// Upper-case digits only, as the old writer made them; anything else is 0.
int32_t LegacyDigit(char c) {
  // Lower-case a to f read as 0, so "ff" gives byte 0.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

bool EndsToken(char c) { return c == '\0' || c == ':' || c == ','; }

// One key or value of the unversioned text, up to the next ':' or ',' or the
// end: a string as digit pairs of its bytes, or a number as up to 16 digits
// of the double's bit pattern from the top (later digits are ignored).
void DS_ReadLegacyHex(const char** cursor, bool is_string, RValue* out) {
  const char* start = *cursor;
  const char* end = start;
  while (!EndsToken(*end)) ++end;
  *cursor = end;
  if (is_string) {
    // An odd trailing digit is dropped: five digits give two bytes.
    const size_t pairs = size_t(end - start) / 2;
    auto* bytes = static_cast<char*>(MM_Alloc(pairs + 1));
    for (size_t i = 0; i < pairs; ++i) {
      bytes[i] = char(LegacyDigit(start[2 * i]) << 4 | LegacyDigit(start[2 * i + 1]));
    }
    RValue_SetString(out, bytes);
    MM_Free(bytes);
    return;
  }
  uint64_t bits = 0;
  // The first digit fills bits 60 to 63, so "3FF" gives 0x3FF0000000000000.
  for (int shift = 60; start < end && shift >= 0; ++start, shift -= 4) {
    bits |= uint64_t(LegacyDigit(*start)) << shift;
  }
  double number;
  std::memcpy(&number, &bits, sizeof number);
  RValue_SetReal(out, number);
}

}  // namespace

void CDS_Map::ReadUnversioned(const char* text) {
  const char* p = text;
  for (;;) {
    // Flag bit 1 reads the key as a string and bit 2 the value; 3 reads both as strings, 0 both as
    // numbers.
    const int32_t flags = *p - '0';
    ++p;
    if (*p != '\0') ++p;  // the ':' after the flag
    ValueGuard key;
    ValueGuard value;
    DS_ReadLegacyHex(&p, (flags & 1) != 0, &key.value);
    if (*p != '\0') ++p;
    DS_ReadLegacyHex(&p, (flags & 2) != 0, &value.value);
    // Only numbers and strings: no duplicate check and no proxy.
    Append(RValue_HashKey(&key.value), &key.value, &value.value);
    // Entries are separated by one character; text that ends right after it also ends the read.
    if (*p == '\0') return;
    ++p;
    if (*p == '\0') return;
  }
}
