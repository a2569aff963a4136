// Cost of decoding a streamed chat answer on the client.
//
// An answer of 4000 pieces (about 600 KB of "data: " lines, as a service
// sends them) is fed to StreamReader in network-sized pieces of 1400 bytes.
// The baseline, measured in the same run, is the obvious way: split the
// whole body at line breaks and parse each payload into a JSON document.
// Allocations per answer piece are counted for both. Long lines show that
// gathering a line split over many small reads stays linear: a 4 MiB line
// should cost four times a 1 MiB line, not sixteen.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_support.hpp"
#include "client/stream_reader.hpp"

// Counting every allocation of the process: the replaced operator new hands
// out malloc'ed memory, so its delete frees it; GCC cannot see that pairing.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace dovrel;
using bench::Figures;

constexpr int kPieces = 4000;
constexpr size_t kNetworkRead = 1400;

std::string Answer() {
  std::string body;
  for (int i = 0; i < kPieces; ++i) {
    body +=
        fmt::format(R"(data: {{"id":"chatcmpl-7","object":"chat.completion.chunk","created":1700000000,)"
                    R"("model":"m1","choices":[{{"index":0,"delta":{{"content":"word{} "}},"finish_reason":null}}]}})"
                    "\n\n",
                    i);
  }
  body += R"(data: {"dovrel":{"prompt_tokens":900,"completion_tokens":4000,"credits":7}})"
          "\n\ndata: [DONE]\n\n";
  return body;
}

size_t DecodeIncrementally(const std::string& body, size_t read_size) {
  size_t bytes = 0;
  const client::DeltaFn count = [&](const client::Delta& d) { bytes += d.content.size(); };
  client::StreamReader reader(count);
  for (size_t i = 0; i < body.size(); i += read_size) {
    auto more = reader.Feed(std::string_view(body).substr(i, read_size));
    if (!more || !*more) break;
  }
  reader.Finish();
  return bytes;
}

size_t DecodeWithDocuments(const std::string& body) {
  size_t bytes = 0;
  std::string_view rest = body;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    if (!line.starts_with("data: ")) continue;
    line.remove_prefix(6);
    if (line == "[DONE]") break;
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.contains("choices")) continue;
    for (const auto& choice : j["choices"]) {
      std::string content = choice["delta"].value("content", "");
      bytes += content.size();
    }
  }
  return bytes;
}

template <class Fn>
void Measure(benchmark::State& state, const std::string& name, Fn decode) {
  const std::string body = Answer();
  long allocations = 0;
  for (auto _ : state) {
    long before = g_allocations.load(std::memory_order_relaxed);
    benchmark::DoNotOptimize(decode(body));
    allocations = g_allocations.load(std::memory_order_relaxed) - before;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["allocs_per_piece"] = static_cast<double>(allocations) / kPieces;
  Figures()[name + "_allocs"] = static_cast<double>(allocations) / kPieces;
}

void BM_StreamReader(benchmark::State& state) {
  Measure(state, "reader", [](const std::string& b) { return DecodeIncrementally(b, kNetworkRead); });
}
BENCHMARK(BM_StreamReader)->Unit(benchmark::kMillisecond);

void BM_DocumentBaseline(benchmark::State& state) {
  Measure(state, "documents", [](const std::string& b) { return DecodeWithDocuments(b); });
}
BENCHMARK(BM_DocumentBaseline)->Unit(benchmark::kMillisecond);

// One answer piece of `range(0)` bytes in one line, arriving 512 bytes at a time.
void BM_LongLine(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const std::string body = R"(data: {"choices":[{"delta":{"content":")" + std::string(size, 'x') + "\"}}]}\n";
  for (auto _ : state) benchmark::DoNotOptimize(DecodeIncrementally(body, 512));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_LongLine)->Arg(1 << 20)->Arg((4 << 20) - 64)->Unit(benchmark::kMillisecond);

void PrintRatios(const bench::FigureReporter& r) {
  const double reader = r.Cpu("BM_StreamReader");
  const double documents = r.Cpu("BM_DocumentBaseline");
  const double one = r.Cpu("BM_LongLine/1048576");
  const double four = r.Cpu("BM_LongLine/4194240");
  fmt::print("\nRatios (same run, processor time):\n");
  if (reader > 0 && documents > 0) {
    fmt::print("  answer of {} pieces: reader {:.2f} ms, documents {:.2f} ms, documents / reader {:.2f}x\n", kPieces,
               reader, documents, documents / reader);
    fmt::print("  allocations per piece: reader {:.2f}, documents {:.2f}\n", Figures()["reader_allocs"],
               Figures()["documents_allocs"]);
  }
  if (one > 0 && four > 0) {
    fmt::print("  long line in 512-byte reads: 4 MiB / 1 MiB {:.2f}x (linear: about 4)\n", four / one);
  }
}

}  // namespace

int main(int argc, char** argv) { return dovrel::bench::RunWithSummary(argc, argv, PrintRatios); }
