// Our kernels next to the Debian peers they compete with (ZamCompX2 for the single-band kernels,
// ZaMultiCompX2 for the multi-band ones), all loaded into our own host and measured in one run: every
// case is timed once per round, round after round, and keeps its fastest round, so a neighbour that
// disturbs the machine for a while disturbs all cases alike and the minimum of each stays comparable.
//
// Prints one key=value line per fact: nanoseconds per stereo frame of each case, and each case's
// ratio to what it is held against (its peer at the same block size and rate, its own cost at block
// 512, or at 48 kHz), with whether the ratio stays within its limit. Peers that are not installed
// are skipped with a note. Options: --rounds N (default 200), --frames N per timing (default 8192),
// --only TEXT to time only the cases whose names contain TEXT (for a profiler).
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.h"
#include "editions/emberlet/emberlet.h"
#include "editions/emberline/emberline.h"
#include "editions/emberline2/emberline2.h"
#include "platform/vsthost/vst_host.h"
#include "tests/support/temp_settings.h"

namespace {

using effect::ParamId;

constexpr std::array<std::string_view, 4> kPeerFolders{"/usr/lib/vst", "/usr/lib/lxvst", "/usr/local/lib/vst",
                                                       "/usr/local/lib/lxvst"};

// One plug-in in its own host at one rate and block size, fed the benchmark signal block after block
// through its record, as a host calls it.
class Player {
 public:
  Player(const vsthost::Host::EntryFunction& entry, float rate, int block) : rate(rate), block(block) {
    ready = host.attach(entry);
    start();
  }
  Player(const std::filesystem::path& library, float rate, int block) : rate(rate), block(block) {
    ready = host.load(library);
    start();
  }
  ~Player() { host.close(); }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  bool isReady() const noexcept { return ready; }
  vsthost::Host& hostOf() noexcept { return host; }

  // About a second of audio, so detectors and meters have settled before anything is timed.
  // Hosts answer requests such as the pin and time queries from a switch; our host's log of them
  // (a lock and a list) is not what is measured, so it stops recording once the plug-in is set up.
  void settle() {
    host.callbacks().setRecording(false);
    host.callbacks().clearLog();
    host.mainsChanged(true);
    play(static_cast<int>(rate));
  }

  // Nanoseconds per frame over at least frames frames.
  double time(int frames) {
    const auto begin = std::chrono::steady_clock::now();
    const int done = play(frames);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - begin).count() / done;
  }

 private:
  void start() {
    if (!ready) return;
    AEffect* record = host.effect();
    if (record->numInputs < 2 || record->numOutputs < 2 || record->processReplacing == nullptr) {
      ready = false;
      return;
    }
    host.open();
    host.setSampleRate(rate);
    host.setBlockSize(block);
    for (int i = 0; i < record->numInputs; ++i) inputs.emplace_back(bench::kMaxBlock, 0.0f);
    for (int i = 0; i < record->numOutputs; ++i) outputs.emplace_back(bench::kMaxBlock, 0.0f);
    for (auto& channel : inputs) inPointers.push_back(channel.data());
    for (auto& channel : outputs) outPointers.push_back(channel.data());
  }

  int play(int frames) {
    const auto& signal = bench::testSignal();
    AEffect* record = host.effect();
    int done = 0;
    while (done < frames) {
      // Extra inputs (side chains) stay silent.
      inPointers[0] = const_cast<float*>(signal[0].data() + position);
      inPointers[1] = const_cast<float*>(signal[1].data() + position);
      record->processReplacing(record, inPointers.data(), outPointers.data(), block);
      position += block;
      if (position + block > bench::kSignalFrames) position = 0;
      done += block;
    }
    return done;
  }

  vsthost::Host host;
  float rate;
  int block;
  bool ready = false;
  int position = 0;
  std::vector<std::vector<float>> inputs;
  std::vector<std::vector<float>> outputs;
  std::vector<float*> inPointers;
  std::vector<float*> outPointers;
};

struct Setting {
  ParamId id;
  float value;
};

enum class Kind { Single, Multi, Bypass };

struct KernelCase {
  const char* name;
  Kind kind;
  std::vector<Setting> settings;
};

// Moderate drive and knee with Auto and Brickwall on, at program 0's Speed: every step of the kernels
// does real work.
const std::vector<Setting> kBusy{{ParamId::Drive, 0.7f},     {ParamId::Knee, 0.4f}, {ParamId::Auto, 1.0f},
                                 {ParamId::Brickwall, 1.0f}, {ParamId::Mix, 1.0f},  {ParamId::Weq, 0.0f}};

const std::vector<KernelCase> kKernels{
    {"bypass", Kind::Bypass, {{ParamId::Process, 0.0f}}},
    {"linked_single", Kind::Single, {{ParamId::Mode, 0.0f}, {ParamId::MonoStereo, 1.0f}, {ParamId::Link, 1.0f}}},
    {"unlinked_single", Kind::Single, {{ParamId::Mode, 0.0f}, {ParamId::MonoStereo, 1.0f}, {ParamId::Link, 0.0f}}},
    {"mono_single", Kind::Single, {{ParamId::Mode, 0.0f}, {ParamId::MonoStereo, 0.0f}, {ParamId::LR, 0.5f}}},
    {"linked_multi", Kind::Multi, {{ParamId::Mode, 1.0f}, {ParamId::MonoStereo, 1.0f}, {ParamId::Link, 1.0f}}},
    {"unlinked_multi", Kind::Multi, {{ParamId::Mode, 1.0f}, {ParamId::MonoStereo, 1.0f}, {ParamId::Link, 0.0f}}},
    {"mono_multi", Kind::Multi, {{ParamId::Mode, 1.0f}, {ParamId::MonoStereo, 0.0f}, {ParamId::LR, 0.5f}}},
};

// How an edition is made and where its meanings sit; -1 where it has no such parameter.
struct Edition {
  const char* name;
  vsthost::Host::EntryFunction entry;
  std::function<int(ParamId)> indexOf;
  bool multiBand;
};

template <typename Effect>
vsthost::Host::EntryFunction entryOf() {
  return [](audioMasterCallback callback) { return (new Effect(callback))->getAeffect(); };
}

int emberletIndex(ParamId id) {
  switch (id) {
    case ParamId::Process: return emberlet::kProcess;
    case ParamId::MonoStereo: return emberlet::kStereoMono;
    case ParamId::Link: return emberlet::kLink;
    case ParamId::Drive: return emberlet::kDrive;
    case ParamId::Knee: return emberlet::kKnee;
    default: return -1;
  }
}

std::vector<Edition> editions() {
  return {
      {"emberline2", entryOf<emberline2::Emberline>(), [](ParamId id) { return emberline2::config().indexOf(id); },
       true},
      {"emberline", entryOf<emberline::Emberline>(), [](ParamId id) { return emberline::config().indexOf(id); }, true},
      {"emberlet", entryOf<emberlet::Emberlet>(), emberletIndex, false},
  };
}

struct Peer {
  const char* name;
  const char* file;
};
constexpr Peer kSinglePeer{"ZamCompX2", "ZamCompX2-vst.so"};
constexpr Peer kMultiPeer{"ZaMultiCompX2", "ZaMultiCompX2-vst.so"};

std::optional<std::filesystem::path> findPeer(const Peer& peer) {
  for (std::string_view folder : kPeerFolders) {
    const std::filesystem::path path = std::filesystem::path(folder) / peer.file;
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return std::nullopt;
}

struct Point {
  float rate;
  int block;
};
constexpr std::array<Point, 4> kPoints{{{48000.0f, 512}, {48000.0f, 16}, {48000.0f, 1}, {192000.0f, 512}}};

std::string pointName(const Point& p) {
  return std::to_string(static_cast<int>(p.rate / 1000.0f)) + "k/" + std::to_string(p.block);
}

// One timed case and its fastest round so far.
struct Case {
  std::string name;
  std::unique_ptr<Player> player;
  double best = std::numeric_limits<double>::infinity();
};

// One ratio the targets bound: case over what it is held against.
struct Comparison {
  int subject;
  int against;
  std::string what;
  double limit;
};

std::string figure(double v, int decimals) {
  std::array<char, 64> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed, decimals);
  return error == std::errc{} ? std::string(text.data(), end) : std::string("nan");
}

constexpr std::string_view kUsage =
    "usage: side_by_side_bench [--rounds N] [--frames N] [--only TEXT]\n"
    "    times every kernel of every edition next to ZamCompX2 and ZaMultiCompX2; each case keeps its fastest\n"
    "    of N rounds (200) of N frames (8192); --only times the cases whose names contain TEXT\n";

struct Options {
  // A round of every case takes some tens of milliseconds; many of them give a neighbour that disturbs
  // the machine for a while many chances to leave one round of each case alone.
  int rounds = 200;
  int frames = 8192;
  std::string only;
};

std::optional<int> positiveNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

// Nothing, with the option or value named in error, for an option this program does not know or a
// value it cannot use.
std::optional<Options> readOptions(int argc, char** argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name != "--only" && name != "--rounds" && name != "--frames") {
      error = "unknown option " + std::string(name);
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      error = std::string(name) + " needs a value";
      return std::nullopt;
    }
    const std::string_view text = argv[++i];
    if (name == "--only") {
      options.only = text;
      continue;
    }
    const std::optional<int> value = positiveNumber(text);
    if (!value) {
      error = std::string(name) + " wants a whole number from 1, not " + std::string(text);
      return std::nullopt;
    }
    (name == "--rounds" ? options.rounds : options.frames) = *value;
  }
  return options;
}

class SideBySide {
 public:
  explicit SideBySide(std::string only) : only(std::move(only)) {}

  void add(const std::string& name, const std::function<std::unique_ptr<Player>()>& make) {
    if (name.find(only) == std::string::npos) return;
    std::unique_ptr<Player> player = make();
    if (!player->isReady()) {
      std::printf("note=%s could not be loaded; skipped\n", name.c_str());
      return;
    }
    player->settle();
    cases.push_back({name, std::move(player)});
  }
  int find(const std::string& name) const {
    for (std::size_t i = 0; i < cases.size(); ++i)
      if (cases[i].name == name) return static_cast<int>(i);
    return -1;
  }
  void compare(const std::string& subject, const std::string& against, const std::string& what, double limit) {
    const int s = find(subject);
    const int a = find(against);
    if (s >= 0 && a >= 0) comparisons.push_back({s, a, what, limit});
  }
  Case& at(int i) { return cases[i]; }

  void run(int rounds, int frames) {
    for (int round = 0; round < rounds; ++round)
      for (Case& c : cases) c.best = std::min(c.best, c.player->time(frames));
  }

  void report() const {
    for (const Case& c : cases) std::printf("%s/ns_per_frame=%s\n", c.name.c_str(), figure(c.best, 2).c_str());
    int met = 0;
    for (const Comparison& c : comparisons) {
      const double ratio = cases[c.subject].best / cases[c.against].best;
      const std::string key = cases[c.subject].name + "/" + c.what;
      std::printf("%s=%s\n", key.c_str(), figure(ratio, 3).c_str());
      std::printf("%s_limit=%s\n", key.c_str(), figure(c.limit, 2).c_str());
      std::printf("%s_met=%s\n", key.c_str(), ratio <= c.limit ? "yes" : "no");
      met += ratio <= c.limit ? 1 : 0;
    }
    std::printf("targets=%zu\ntargets_met=%d\n", comparisons.size(), met);
  }

 private:
  std::string only;
  std::vector<Case> cases;
  std::vector<Comparison> comparisons;
};

std::unique_ptr<Player> ourPlayer(const Edition& edition, const KernelCase& kernel, bool weq, const Point& p) {
  auto player = std::make_unique<Player>(edition.entry, p.rate, p.block);
  if (!player->isReady()) return player;
  const auto set = [&](ParamId id, float value) {
    const int index = edition.indexOf(id);
    if (index >= 0) player->hostOf().setParameter(index, value);
  };
  for (const Setting& s : kBusy) set(s.id, s.value);
  for (const Setting& s : kernel.settings) set(s.id, s.value);
  if (weq) set(ParamId::Weq, 1.0f);
  return player;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
  }
  std::string error;
  const std::optional<Options> options = readOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "side_by_side_bench: %s\n", error.c_str());
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  const testsupport::TempSettingsRoot settings;
  const int rounds = options->rounds;
  const int frames = options->frames;
  SideBySide bench(options->only);
  for (const Peer& peer : {kSinglePeer, kMultiPeer}) {
    const std::optional<std::filesystem::path> path = findPeer(peer);
    if (!path) {
      std::printf("note=%s is not installed (package zam-plugins); its comparisons are skipped\n", peer.name);
      continue;
    }
    for (const Point& p : kPoints)
      bench.add(std::string(peer.name) + "/" + pointName(p),
                [&] { return std::make_unique<Player>(*path, p.rate, p.block); });
    std::printf("note=%s prints an assertion on standard error for a block size of 1 and runs it all the same\n",
                peer.name);
  }
  const std::vector<Edition> all = editions();
  for (const Edition& edition : all)
    for (const KernelCase& kernel : kKernels) {
      if (kernel.kind == Kind::Multi && !edition.multiBand) continue;
      for (const Point& p : kPoints)
        bench.add(std::string(edition.name) + "/" + kernel.name + "/" + pointName(p),
                  [&] { return ourPlayer(edition, kernel, false, p); });
    }
  // The oversampling filters alone: the full edition bypassed with WEQ on.
  bench.add("emberline2/bypass_weq/48k/512", [&] { return ourPlayer(all[0], kKernels[0], true, kPoints[0]); });

  for (const Edition& edition : all)
    for (const KernelCase& kernel : kKernels) {
      if (kernel.kind == Kind::Bypass || (kernel.kind == Kind::Multi && !edition.multiBand)) continue;
      const Peer& peer = kernel.kind == Kind::Single ? kSinglePeer : kMultiPeer;
      const std::string base = std::string(edition.name) + "/" + kernel.name + "/";
      for (const std::string point : {"48k/512", "48k/1"})
        bench.compare(base + point, std::string(peer.name) + "/" + point, std::string("ratio_to_") + peer.name, 1.0);
      bench.compare(base + "48k/16", base + "48k/512", "ratio_to_own_block_512", 1.15);
      bench.compare(base + "192k/512", base + "48k/512", "ratio_to_own_48k", 1.05);
      if (std::string_view(edition.name) == "emberline")
        bench.compare(base + "48k/512", "emberline2/" + std::string(kernel.name) + "/48k/512", "ratio_to_emberline2",
                      1.0);
    }
  bench.compare("emberline2/bypass_weq/48k/512", std::string(kSinglePeer.name) + "/48k/512",
                std::string("ratio_to_") + kSinglePeer.name, 1.25);

  bench.run(rounds, frames);
  std::printf("rounds=%d\nframes_per_timing=%d\n", rounds, frames);
  bench.report();
  return 0;
}
