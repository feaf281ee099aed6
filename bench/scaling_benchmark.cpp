// How the cost of loading and rewriting the two file-backed stores grows with the size of their
// files, and of parsing the overlays line with its length: every case runs at ten, a hundred, ...
// times as many entries or bytes, and bench/check_scaling.py checks that ten times the input never
// costs much more than ten times the time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <limits>
#include <string>

#include "internal/helpers/overlays_parser.hpp"
#include "internal/storage/drusk_control.hpp"
#include "internal/storage/drusk_env.hpp"
#include "tests/helpers/overlays_lines.hpp"

namespace {

// A scratch directory for the benchmark files, removed at exit. Its name is never destroyed, so
// that the removal, registered before the name is complete, can still read it.
const std::string& scratchDir() {
  static const std::string* const dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    auto* pattern =
        new std::string(std::string(tmp != nullptr ? tmp : "/tmp") + "/drusk-scaling-XXXXXX");
    if (mkdtemp(pattern->data()) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(scratchDir()); });
    return pattern;
  }();
  return *dir;
}

void writeText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
    std::abort();
  }
  std::fclose(file);
}

// A boot environment file of `entries` keys, each with a comment on every tenth; the keys that
// the tool reads come last, so that finding them is no shortcut.
std::string envFile(std::int64_t entries) {
  std::string text = "# Boot environment\n";
  for (std::int64_t i = 0; i < entries; ++i) {
    if (i % 10 == 0) text += "# group " + std::to_string(i / 10) + "\n";
    text += "param_" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
  }
  text += "pinout=uart3 spi1\nconsole=serial\nloglevel=4\n";
  text += "overlays=1368GHz profile-ver1 %(pinout)s i2c1-fast-mode\n";
  return text;
}

// A boot environment file whose "overlays" value holds `references` references to one key.
std::string referencingEnvFile(std::int64_t references) {
  std::string text = "port=uart3\noverlays=1368GHz";
  for (std::int64_t i = 0; i < references; ++i) text += " %(port)s";
  return text + "\n";
}

// A control file of `entries` pin-outs, `entries` custom ports and three I2C flags.
std::string controlFile(std::int64_t entries) {
  std::string text = "pinout:\n";
  for (std::int64_t i = 0; i < entries; ++i) text += "    - uart3 spi" + std::to_string(i) + "\n";
  text += "custom_pinout:\n";
  for (std::int64_t i = 0; i < entries; ++i) text += "    - pwm" + std::to_string(i) + "\n";
  return text + "i2c_fast_mode:\n    - true\n    - false\n    - false\n";
}

std::string fileFor(benchmark::State& state, const std::string& name, const std::string& text) {
  const std::string path = scratchDir() + "/" + name + "-" + std::to_string(state.range(0));
  writeText(path, text);
  state.SetComplexityN(state.range(0));
  return path;
}

template <typename Result>
Result orAbort(std::expected<Result, util::Error> result) {
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().text.c_str());
    std::abort();
  }
  return std::move(*result);
}

void orAbort(std::expected<void, util::Error> result) {
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().text.c_str());
    std::abort();
  }
}

// Reading and parsing the whole boot environment file.
void EnvLoad(benchmark::State& state) {
  const std::string path = fileFor(state, "env", envFile(state.range(0)));
  for (auto _ : state) {
    auto store = orAbort(storage::NewDruskEnvStorage(path));
    benchmark::DoNotOptimize(store);
  }
}

// Expanding and parsing the overlays line in a loaded file of many keys.
void EnvGetOverlays(benchmark::State& state) {
  const std::string path = fileFor(state, "env-get", envFile(state.range(0)));
  auto store = orAbort(storage::NewDruskEnvStorage(path));
  for (auto _ : state) benchmark::DoNotOptimize(orAbort(store.GetOverlays()));
}

// Expanding an overlays value of many references (the expansion is capped at 1 MiB, which
// 10^6 references would pass).
void EnvExpandReferences(benchmark::State& state) {
  const std::string path = fileFor(state, "env-refs", referencingEnvFile(state.range(0)));
  auto store = orAbort(storage::NewDruskEnvStorage(path));
  for (auto _ : state) benchmark::DoNotOptimize(orAbort(store.GetOverlays()));
}

// Setting a key: the whole file is written, checked and replaced.
void EnvSet(benchmark::State& state) {
  const std::string path = fileFor(state, "env-set", envFile(state.range(0)));
  auto store = orAbort(storage::NewDruskEnvStorage(path));
  for (auto _ : state) orAbort(store.SetConsole("ttyS0"));
}

// Reading and decoding the whole control file.
void ControlLoad(benchmark::State& state) {
  const std::string path = fileFor(state, "control", controlFile(state.range(0)));
  for (auto _ : state) {
    auto store = orAbort(storage::NewDruskControlStorage(path));
    benchmark::DoNotOptimize(store);
  }
}

// Setting a custom port: the whole file is encoded and replaced.
void ControlSet(benchmark::State& state) {
  const std::string path = fileFor(state, "control-set", controlFile(state.range(0)));
  auto store = orAbort(storage::NewDruskControlStorage(path));
  for (auto _ : state) orAbort(store.SetCustomPort(1, "spi2"));
}

// An overlays line of about `bytes` bytes as a board has it, with many interfaces.
std::string plainOverlays(std::int64_t bytes) {
  std::string line = "1368GHz profile-ver1";
  while (static_cast<std::int64_t>(line.size()) < bytes) line += " uart3 spi1";
  return line + " i2c1-fast-mode";
}

void parseOverlays(benchmark::State& state, const std::string& line) {
  state.SetComplexityN(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(orAbort(helpers::ParseOverlays(line)));
}

// Parsing an overlays line: tokens side by side.
void OverlaysParse(benchmark::State& state) {
  parseOverlays(state, plainOverlays(state.range(0)));
}

// Parsing a line of frequencies nested in each other: each deletion joins the next one.
void OverlaysNestedFrequencies(benchmark::State& state) {
  parseOverlays(state,
                overlays_lines::NestedFrequencies(static_cast<std::size_t>(state.range(0) / 4)));
}

// Parsing a line of tokens nested so that most deletions need another round of all five kinds.
void OverlaysNestedAcrossRounds(benchmark::State& state) {
  parseOverlays(state,
                overlays_lines::NestedAcrossRounds(static_cast<std::size_t>(state.range(0) / 12)));
}

// The largest files (2.6 MB of boot environment, 3.8 MB of control file at 10^5 entries) stay
// within the stores' bound of 16 MiB, which files of 10^6 entries would pass.
void entries(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(10)->Range(100, 100'000)->Unit(benchmark::kMillisecond);
  benchmark->Complexity(benchmark::oN);
}

void lineBytes(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(10)->Range(1000, 10'000'000)->Unit(benchmark::kMillisecond);
  benchmark->Complexity(benchmark::oN);
}

void references(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(10)->Range(100, 100'000)->Unit(benchmark::kMillisecond);
  benchmark->Complexity(benchmark::oN);
}

BENCHMARK(EnvLoad)->Apply(entries);
BENCHMARK(EnvGetOverlays)->Apply(entries);
BENCHMARK(EnvExpandReferences)->Apply(references);
BENCHMARK(EnvSet)->Apply(entries);
BENCHMARK(ControlLoad)->Apply(entries);
BENCHMARK(ControlSet)->Apply(entries);
BENCHMARK(OverlaysParse)->Apply(lineBytes);
BENCHMARK(OverlaysNestedFrequencies)->Apply(lineBytes);
BENCHMARK(OverlaysNestedAcrossRounds)->Apply(lineBytes);

}  // namespace

int main(int argc, char** argv) {
  // glibc maps blocks above 32 MiB anew for each allocation and gives a freed heap top back to
  // the system, so only the largest cases would pay first-touch page faults (costly in a virtual
  // machine) where the smaller ones reuse warm memory. Keeping every block in the heap lets each
  // size pay alike, and the times show the algorithms; later repetitions then run warm.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
