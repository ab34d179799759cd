// HTTP: 100 GETs of 1 MiB, and of 64 KiB, from a server on 127.0.0.1,
// through http_get and the delivery pass (contexts, workers, the reaper,
// the result maps), side by side with the same transfers done by the
// platform layer alone in eight plain threads: the difference is what the
// request machinery costs. Run with --benchmark_enable_random_interleaving
// on a loaded machine, so both sides meet the same load.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "platform/http/http_transfer.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/io/builtins_file.h"
#include "runner/io/request_context.h"
#include "runner/io/request_pump.h"
#include "tests/support/local_http_server.h"

namespace {

using test_support::LocalHttpServer;

constexpr int kWorkers = 8;

// The URL of a body of `size` bytes.
std::string Url(int64_t size) {
  static LocalHttpServer* server = [] {
    auto* s = new LocalHttpServer;
    for (size_t n : {size_t(1) << 20, size_t(1) << 16}) {
      s->Answer("/" + std::to_string(n), LocalHttpServer::Response(200, std::string(n, 'b')));
    }
    return s;
  }();
  return server->Url("/" + std::to_string(size));
}

int Transfers() { return int(BenchSmoke_Pick(100, 8)); }

// n calls of http_get, then a pass a millisecond (frames are passes with
// time between them) until every request was delivered.
void ThroughBuiltins(int32_t row, const std::string& url, int n) {
  for (int i = 0; i < n; ++i) {
    RValue arg;
    RValue_InitString(&arg, url.c_str());
    RValue* args[1] = {&arg};
    RValue result;
    RValue_SetUndefined(&result);
    VM_CallBuiltin(nullptr, nullptr, result, 1, row, args);
    RValue_Free(&arg);
    RValue_Free(&result);
  }
  while (g_HttpRequests != nullptr) {
    HttpRequests_Process();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void InPlainThreads(const std::string& url, int n) {
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kWorkers; ++t) {
    threads.emplace_back([&] {
      std::vector<uint8_t> body;
      HttpTransfer transfer;
      transfer.url = url.c_str();
      transfer.user = &body;
      transfer.on_body = [](void* user, const uint8_t* bytes, size_t count) {
        auto* into = static_cast<std::vector<uint8_t>*>(user);
        into->insert(into->end(), bytes, bytes + count);
        return true;
      };
      char error[256];
      while (next.fetch_add(1) < n) {
        body.clear();
        HttpTransfer_Perform(transfer, error, sizeof error);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

// Each side first runs one round unmeasured: the first connections and the
// library's start are paid there.
void BM_HttpGets_Builtins(benchmark::State& state) {
  Http_Register();
  int32_t row = -1;
  Code_Function_Find("http_get", &row);
  const std::string url = Url(state.range(0));
  ThroughBuiltins(row, url, kWorkers);
  for (auto _ : state) ThroughBuiltins(row, url, Transfers());
  state.SetBytesProcessed(state.iterations() * Transfers() * state.range(0));
  Code_Function_Free();
}
BENCHMARK(BM_HttpGets_Builtins)
    ->Arg(1 << 20)
    ->Arg(1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_HttpGets_PlainThreads(benchmark::State& state) {
  char message[256];
  HttpTransfer_Open(message, sizeof message);
  const std::string url = Url(state.range(0));
  InPlainThreads(url, kWorkers);
  for (auto _ : state) InPlainThreads(url, Transfers());
  state.SetBytesProcessed(state.iterations() * Transfers() * state.range(0));
}
BENCHMARK(BM_HttpGets_PlainThreads)
    ->Arg(1 << 20)
    ->Arg(1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
