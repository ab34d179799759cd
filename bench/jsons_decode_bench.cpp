// jsons_decode on texts the size of the best-times file (136 bytes), 8 KB
// and 64 KB: through the entry point, which remembers the reading position
// of its text, and with the decoder driven directly, where every character
// is fetched by string_char_at from the start of the text; json-c's
// json_tokener_parse on the same texts as the baseline.
#include <benchmark/benchmark.h>
#include <json-c/json_tokener.h>
#include <json-c/json_object.h>

#include <string>
#include <vector>

#include "game/jsons/jsons_functions.h"
#include "game/jsons/jsons_ids.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/structs/js_globals.h"
#include "tests/game/jsons/jsons_game.h"

namespace {

// With the memory manager's pools on, as the runner starts them.
std::vector<uint8_t>& Game() {
  static std::vector<uint8_t> image;
  static const bool loaded = (MemoryManager::EnablePools(), JsonsGame_Load(image));
  if (!loaded) std::abort();
  return image;
}

// Best-times records, repeated to the size asked.
std::string Text(size_t size) {
  const std::string record =
      "{\"easy\":{\"hours\":0,\"minutes\":1,\"seconds\":23.5},\"name\":\"h\xC3\xA9llo\"}";
  std::string text = "[";
  while (text.size() + record.size() + 2 < size) text += record + ",";
  text += record + "]";
  return text;
}

CInstance* Self() { return JS_AsSelf(g_JSGlobalObject); }

// The decoded values are garbage once made: collected every 16 runs, off
// the clock, as a running game's collector keeps its heap from piling up
// (left for hundreds of runs, the large texts time the fresh pages of a
// growing heap rather than the decode).
void CollectNowAndThen(benchmark::State& state, int64_t& count) {
  if (++count % 16 != 0) return;
  state.PauseTiming();
  GC_CollectCore(4, 0, true);
  state.ResumeTiming();
}

void BM_JsonsDecode(benchmark::State& state) {
  Game();
  RValue text;
  RValue_InitString(&text, Text(size_t(state.range(0))).c_str());
  RValue* args[1] = {&text};
  int64_t count = 0;
  for (auto _ : state) {
    RValue result;
    RValue_SetUndefined(&result);
    Jsons_Decode(Self(), Self(), result, 1, args);
    RValue_Free(&result);
    CollectNowAndThen(state, count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  RValue_Free(&text);
}
BENCHMARK(BM_JsonsDecode)->Arg(136)->Arg(8 << 10)->Arg(64 << 10);

// The parse state made here, without the entry point's remembered position.
void BM_JsonsDecodeFromTheStart(benchmark::State& state) {
  Game();
  RValue text;
  RValue_InitString(&text, Text(size_t(state.range(0))).c_str());
  int64_t count = 0;
  for (auto _ : state) {
    RValue holder, first, ordered, result;
    RValue_SetUndefined(&holder);
    RValue_SetNewObject(&holder);
    RValue_SetReal(&first, 1);  // on the opening bracket
    RValue_Copy(holder.obj->GetMemberSlotForWrite(jsons_id::kStr), &text);
    RValue_Copy(holder.obj->GetMemberSlotForWrite(jsons_id::kPos), &first);
    RValue_SetBool(&ordered, false);
    RValue_SetUndefined(&result);
    RValue* args[2] = {&holder, &ordered};
    Jsons_DecodeSubcontent(Self(), Self(), result, 2, args);
    RValue_Free(&result);
    RValue_Free(&holder);
    CollectNowAndThen(state, count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  RValue_Free(&text);
}
BENCHMARK(BM_JsonsDecodeFromTheStart)->Arg(136)->Arg(8 << 10)->Arg(64 << 10);

void BM_JsonCParse(benchmark::State& state) {
  const std::string text = Text(size_t(state.range(0)));
  for (auto _ : state) {
    json_object* parsed = json_tokener_parse(text.c_str());
    if (parsed == nullptr) state.SkipWithError("json-c refused the text");
    json_object_put(parsed);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_JsonCParse)->Arg(136)->Arg(8 << 10)->Arg(64 << 10);

}  // namespace
