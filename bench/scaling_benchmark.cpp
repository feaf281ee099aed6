// How the cost of loading and rewriting the two file-backed stores grows with the size of their
// files, and of parsing the overlays line with its length: every case runs at ten, a hundred, ...
// times as many entries or bytes, and bench/check_scaling.py checks that ten times the input never
// costs much more than ten times the time. The hostile shapes of both files (lines of a few
// bytes, each a section, a key or an item) also report the most heap that loading and setting
// held at once, per byte of the file, which the check holds to a bound.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "internal/helpers/overlays_parser.hpp"
#include "internal/storage/drusk_control.hpp"
#include "internal/storage/drusk_env.hpp"
#include "tests/helpers/overlays_lines.hpp"
#include "tests/support/hostile_files.hpp"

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

// What a fresh process of this program takes at most, in KiB, once it has run `args` (see main).
// A process's peak counts that of the process it was forked from, so the small peak-rss program
// beside this one starts it (bench/peak_rss.c).
long peakKib(const std::vector<std::string>& args) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string command =
      "'" + (std::filesystem::path(self).parent_path() / "peak-rss").string() + "' '" + self + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  std::FILE* peak = popen((command + " 2>&1 >/dev/null").c_str(), "r");
  long kib = -1;
  if (peak == nullptr || std::fscanf(peak, "%ld", &kib) != 1 || pclose(peak) != 0) {
    std::fprintf(stderr, "weighing failed: %s\n", command.c_str());
    std::abort();
  }
  return kib;
}

// How a fresh process weighs a set on a file (see main), and the least file it can do it on.
struct Weighing {
  std::string option;
  std::string smallest;
};

// Times `run` on the file at `path` holding `content`, which is written anew before each run
// (outside the timing) since a set leaves the file in its own form. Then has a fresh process load
// the file and set a value, and reports the resident memory that took beyond a process that did
// the same on the smallest file, per byte of `content`.
template <typename Run>
void timeAndWeigh(benchmark::State& state, const std::string& path, const std::string& content,
                  const Weighing& weighing, Run run) {
  for (auto _ : state) {
    state.PauseTiming();
    writeText(path, content);
    state.ResumeTiming();
    run();
  }
  writeText(path, content);
  const long loaded = peakKib({weighing.option, path});
  const std::string smallest = scratchDir() + "/smallest";
  writeText(smallest, weighing.smallest);
  const long baseline = peakKib({weighing.option, smallest});
  const double held = static_cast<double>(loaded - baseline) * 1024;
  state.counters["rss_per_byte"] = held / static_cast<double>(content.size());
  state.counters["rss_mib"] = held / (1 << 20);
}

std::size_t bytesOf(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0));
}

const std::string kEnvKeys = "console=serial\nloglevel=4\noverlays=1368GHz uart3\n";
const std::string kControlLists = "pinout: [x]\ni2c_fast_mode: [true, false, false]\n";

// Loads the boot environment file at `path` and sets a key: what a set command does.
void envSet(const std::string& path) {
  orAbort(orAbort(storage::NewDruskEnvStorage(path)).SetConsole("ttyS0"));
}

// Loads the control file at `path` and sets a custom port, or only loads it where that fails.
void controlSet(const std::string& path) {
  auto store = storage::NewDruskControlStorage(path);
  if (store) orAbort(store->SetCustomPort(1, "spi2"));
  benchmark::DoNotOptimize(store);
}

// Loading a boot environment file of `content` and setting a key: what a set command does.
void envLoadAndSet(benchmark::State& state, const std::string& name, const std::string& content) {
  const std::string path = fileFor(state, name, content);
  timeAndWeigh(state, path, content, {"--weigh-env", kEnvKeys}, [&] { envSet(path); });
}

// Loading a control file of `content` and setting a custom port, or only loading it where it
// fails to load.
void controlLoadAndSet(benchmark::State& state, const std::string& name,
                       const std::string& content) {
  const std::string path = fileFor(state, name, content);
  timeAndWeigh(state, path, content, {"--weigh-control", "custom_pinout: [a]\n" + kControlLists},
               [&] { controlSet(path); });
}

// About `bytes` bytes of sections that hold nothing: "[a]", "[b]", ...
void HostileEnvSections(benchmark::State& state) {
  envLoadAndSet(state, "sections",
                hostile_files::FileOf(kEnvKeys, bytesOf(state), [](std::size_t i) {
                  return "[" + hostile_files::ShortName(i) + "]\n";
                }));
}

// About `bytes` bytes of keys without value: "a=", "b=", ...
void HostileEnvKeys(benchmark::State& state) {
  envLoadAndSet(state, "keys", hostile_files::FileOf(kEnvKeys, bytesOf(state), [](std::size_t i) {
                  return hostile_files::ShortName(i) + "=\n";
                }));
}

// About `bytes` bytes of keys named "-", which reading numbers: the shortest key lines there are.
void HostileEnvNumberedKeys(benchmark::State& state) {
  envLoadAndSet(state, "numbered", hostile_files::FileOf(kEnvKeys, bytesOf(state), [](std::size_t) {
                  return "-=\n";
                }));
}

// About `bytes` bytes of keys with a comment each.
void HostileEnvCommentedKeys(benchmark::State& state) {
  envLoadAndSet(
      state, "commented",
      hostile_files::FileOf(kEnvKeys, bytesOf(state), [](std::size_t) { return "#\n-=#\n"; }));
}

// About `bytes` bytes of one-letter items in one flow list: two bytes an item.
void HostileControlItems(benchmark::State& state) {
  controlLoadAndSet(state, "items",
                    hostile_files::FileOf(
                        "custom_pinout: [a", bytesOf(state), [](std::size_t) { return ",a"; },
                        "]\n" + kControlLists));
}

// About `bytes` bytes of null items, which decoding skips.
void HostileControlNulls(benchmark::State& state) {
  controlLoadAndSet(state, "nulls",
                    hostile_files::FileOf(
                        "custom_pinout: [a", bytesOf(state), [](std::size_t) { return ",~"; },
                        "]\n" + kControlLists));
}

// About `bytes` bytes of flags of the wrong type: the load fails and lists the first of them.
void HostileControlTypeErrors(benchmark::State& state) {
  controlLoadAndSet(
      state, "errors",
      hostile_files::FileOf(
          "i2c_fast_mode: [1", bytesOf(state), [](std::size_t) { return ",1"; }, "]\n"));
}

// About `bytes` bytes of top-level keys that the store does not use.
void HostileControlKeys(benchmark::State& state) {
  controlLoadAndSet(
      state, "control-keys",
      hostile_files::FileOf(kControlLists + "custom_pinout: [a]\n", bytesOf(state),
                            [](std::size_t i) { return hostile_files::ShortName(i) + ":\n"; }));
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

// Hostile files up to 10 MB, within the stores' bound of 16 MiB. Each iteration is one set, so
// the largest sizes run once or twice.
void fileBytes(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(10)->Range(10'000, 10'000'000)->Unit(benchmark::kMillisecond);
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
BENCHMARK(HostileEnvSections)->Apply(fileBytes);
BENCHMARK(HostileEnvKeys)->Apply(fileBytes);
BENCHMARK(HostileEnvNumberedKeys)->Apply(fileBytes);
BENCHMARK(HostileEnvCommentedKeys)->Apply(fileBytes);
BENCHMARK(HostileControlItems)->Apply(fileBytes);
BENCHMARK(HostileControlNulls)->Apply(fileBytes);
BENCHMARK(HostileControlTypeErrors)->Apply(fileBytes);
BENCHMARK(HostileControlKeys)->Apply(fileBytes);
BENCHMARK(OverlaysParse)->Apply(lineBytes);
BENCHMARK(OverlaysNestedFrequencies)->Apply(lineBytes);
BENCHMARK(OverlaysNestedAcrossRounds)->Apply(lineBytes);

}  // namespace

int main(int argc, char** argv) {
  // A fresh process that loads one file and sets a value, for timeAndWeigh to weigh: the heap of
  // this one holds what all the cases before left.
  if (argc == 3 && argv[1] == std::string_view("--weigh-env")) {
    envSet(argv[2]);
    return 0;
  }
  if (argc == 3 && argv[1] == std::string_view("--weigh-control")) {
    controlSet(argv[2]);
    return 0;
  }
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
