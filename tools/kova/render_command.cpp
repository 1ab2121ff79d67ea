#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "hostlib/process/offline_connections.h"
#include "platform/kova/tmx_test.h"
#include "platform/kovahost/realtime_engine.h"
#include "tools/kova/commands.h"
#include "tools/kova/instance_session.h"
#include "tools/kova/key_value.h"
#include "tools/levels.h"
#include "tools/sound_file.h"

namespace kovahostcli {

const std::string_view kRenderOptions[5] = {kOpenOption, "type", "rate", "set", "quantum"};
const std::string_view kRenderFlags[2] = {"offline", "bypass"};

namespace {

// What the engine hands a callback when it does not tell its own count, and a module then renders.
constexpr int32_t kEngineDefaultFrames = 32;
constexpr int32_t kMaxQuantum = 1 << 16;
constexpr int32_t kOfflinePassFrames = 4096;
constexpr int32_t kRealtimeKind = 3;
constexpr int32_t kHostCountQuery = 48;
constexpr int kMaxPorts = hostlib::kMaxOfflinePorts;
// Flushing an offline render's latency stops after this many passes without output.
constexpr int kMaxIdlePasses = 64;

using Planar = std::vector<std::vector<float>>;

struct RenderRequest {
  std::filesystem::path input;
  std::filesystem::path output;
  vsthostcli::OutputFormat outputFormat;
  bool offline = false;
  bool bypass = false;
  std::optional<int32_t> quantum;
};

// Peak and RMS of all the channels together.
vsthostcli::LevelMeter measure(const Planar& channels) {
  vsthostcli::LevelMeter meter;
  for (const auto& channel : channels) meter.add(std::span<const float>(channel));
  return meter;
}

void printLevels(KeyValueWriter& values, std::string_view side, const vsthostcli::LevelMeter& meter) {
  const std::string key(side);
  values.real(key + ".peak", meter.peak());
  values.real(key + ".rms", meter.rms());
  values.word(key + ".peak_dbfs", vsthostcli::formatDbfs(meter.peak()));
  values.word(key + ".rms_dbfs", vsthostcli::formatDbfs(meter.rms()));
  values.number(key + ".nonfinite", meter.nonFiniteSamples());
}

// The file's channels as the type's inputs: a mono type takes the first channel, a stereo type
// given a mono file hears it on both inputs.
Planar readInput(vsthostcli::SoundFileReader& reader, int inputs, std::string& error) {
  const auto& format = reader.format();
  Planar planar(static_cast<std::size_t>(std::max(inputs, 0)),
                std::vector<float>(static_cast<std::size_t>(format.frames), 0.0f));
  std::vector<float> block(4096 * static_cast<std::size_t>(format.channels));
  int64_t at = 0;
  while (true) {
    const std::size_t got = reader.read(block);
    if (got == 0) break;
    for (std::size_t n = 0; n < got && at + static_cast<int64_t>(n) < format.frames; ++n)
      for (int c = 0; c < inputs; ++c)
        planar[static_cast<std::size_t>(c)][static_cast<std::size_t>(at) + n] =
            block[n * static_cast<std::size_t>(format.channels) + static_cast<std::size_t>(std::min(c, format.channels - 1))];
    at += static_cast<int64_t>(got);
  }
  error = reader.error();
  return planar;
}

// The host's connection records of the instance's ports, connected for as long as this lives; the
// render road points them at the buffers of each call.
class PortConnections {
 public:
  PortConnections(kovahost::KovaHost& host, uint32_t type, int32_t instance, std::size_t inputs, std::size_t outputs)
      : host(host), type(type), instance(instance), in(inputs), out(outputs) {
    for (std::size_t c = 0; c < in.size(); ++c) host.call<30>(type, instance, port(c), static_cast<void*>(&in[c]));
    for (std::size_t c = 0; c < out.size(); ++c) host.call<31>(type, instance, port(c), static_cast<void*>(&out[c]));
  }
  ~PortConnections() {
    for (std::size_t c = 0; c < in.size(); ++c) host.call<32>(type, instance, port(c));
    for (std::size_t c = 0; c < out.size(); ++c) host.call<33>(type, instance, port(c));
  }
  std::vector<hostlib::SQemConnection>& inputs() { return in; }
  std::vector<hostlib::SQemConnection>& outputs() { return out; }

 private:
  static int32_t port(std::size_t index) { return static_cast<int32_t>(index + 1); }
  kovahost::KovaHost& host;
  uint32_t type;
  int32_t instance;
  std::vector<hostlib::SQemConnection> in, out;
};

// The host's real-time engine on an audio thread of its own, one engine call per block.
bool renderRealtime(InstanceSession& session, const Planar& in, Planar& out, int64_t frames, int32_t blockFrames,
                    std::ostream& err) {
  kovahost::PublishedPlugIn plugIn;
  if (!session.host().objectRegistry().findPlugIn(session.type(), session.instance(), plugIn) ||
      plugIn.renderCallback == 0) {
    err << "kova-host: the instance published no render callback to the object registry\n";
    return false;
  }
  PortConnections connections(session.host(), session.type(), session.instance(), in.size(), out.size());
  kovahost::RealtimeEngine engine(plugIn, blockFrames);
  const std::size_t block = static_cast<std::size_t>(engine.frames());
  std::atomic<int32_t> failures{0};
  std::thread audio([&] {
    std::vector<std::vector<float>> inBlock(static_cast<std::size_t>(engine.inputs()), std::vector<float>(block));
    std::vector<std::vector<float>> outBlock(static_cast<std::size_t>(engine.outputs()), std::vector<float>(block));
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
    for (auto& channel : inBlock) inPointers.push_back(channel.data());
    for (auto& channel : outBlock) outPointers.push_back(channel.data());
    for (int64_t at = 0; at < frames; at += static_cast<int64_t>(block)) {
      const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(block), frames - at));
      for (std::size_t c = 0; c < inBlock.size(); ++c) {
        std::fill(inBlock[c].begin(), inBlock[c].end(), 0.0f);
        if (c < in.size()) std::copy_n(in[c].begin() + at, n, inBlock[c].begin());
      }
      if (engine.render(inPointers, outPointers) != 0) ++failures;
      for (std::size_t c = 0; c < out.size() && c < outBlock.size(); ++c)
        std::copy_n(outBlock[c].begin(), n, out[c].begin() + at);
    }
  });
  audio.join();
  if (failures != 0) err << "kova-host: " << failures << " engine calls rendered silence\n";
  return true;
}

// The host's offline render: the instance's ports connected to host connection records, the
// format checked, then pass after pass through the offline selectors until the output is full.
bool renderOffline(InstanceSession& session, const Planar& in, Planar& out, int64_t frames, std::ostream& err) {
  kovahost::KovaHost& host = session.host();
  const uint32_t t = session.type();
  const int32_t i = session.instance();
  hostlib::SQemOfflineFormat format{0, {1, 2, 1}, static_cast<float>(session.rate())};
  const int32_t accepted = host.call<95>(t, i, int16_t{0}, int16_t{0}, &format);
  if (accepted != 0) {
    err << "kova-host: the instance refused the offline format: " << accepted << '\n';
    return false;
  }
  const std::size_t pass = kOfflinePassFrames;
  PortConnections connections(host, t, i, in.size(), out.size());
  std::vector<hostlib::SQemConnection>& inputs = connections.inputs();
  std::vector<hostlib::SQemConnection>& outputs = connections.outputs();
  std::vector<std::vector<float>> inBuffers(in.size(), std::vector<float>(pass)), outBuffers(out.size(), std::vector<float>(pass));

  // One pass over the whole file: the process is told once that a pass begins, and before each
  // block it says where in the input that block's output comes from (an instance that swallows
  // its latency reads ahead of what it has delivered).
  int64_t delivered = 0;
  int idlePasses = 0;
  bool ok = true;
  host.call<101>(t, i);
  while (delivered < frames && idlePasses < kMaxIdlePasses) {
    int32_t position = static_cast<int32_t>(delivered);
    host.call<103>(t, i, int16_t{1}, static_cast<int32_t>(delivered), &position);
    const int64_t from = std::clamp<int64_t>(position, 0, frames);
    const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(frames - from, static_cast<int64_t>(pass)));
    for (std::size_t c = 0; c < inputs.size(); ++c) {
      std::fill(inBuffers[c].begin(), inBuffers[c].end(), 0.0f);
      std::copy_n(in[c].begin() + from, n, inBuffers[c].begin());
      // Past the end of the file the host keeps feeding silence so that latency drains out.
      inputs[c] = {};
      inputs[c].buffer = inBuffers[c].data();
      inputs[c].sampleCount = static_cast<int32_t>(pass);
      inputs[c].timing[0] = static_cast<int32_t>(from);
    }
    for (std::size_t c = 0; c < outputs.size(); ++c) {
      std::fill(outBuffers[c].begin(), outBuffers[c].end(), 0.0f);
      outputs[c] = {};
      outputs[c].buffer = outBuffers[c].data();
      outputs[c].sampleCount = static_cast<int32_t>(pass);
    }
    int32_t samples = 0;
    const int32_t result = host.call<105>(t, i, &samples);
    if (result != 0) {
      err << "kova-host: the offline render answered " << result << '\n';
      ok = false;
      break;
    }
    const int64_t got = std::clamp<int64_t>(samples, 0, static_cast<int64_t>(pass));
    const int64_t keep = std::min(got, frames - delivered);
    for (std::size_t c = 0; c < out.size(); ++c)
      std::copy_n(outBuffers[c].begin(), keep, out[c].begin() + delivered);
    delivered += keep;
    idlePasses = got == 0 ? idlePasses + 1 : 0;
  }
  return ok;
}

std::optional<RenderRequest> readRequest(const CommandLine& line, SessionRequest& session, std::string& error) {
  if (line.positional().size() != 3) {
    error = "expected a module, an input file and an output file";
    return std::nullopt;
  }
  RenderRequest request;
  request.input = std::string(line.positional()[1]);
  request.output = std::string(line.positional()[2]);
  request.offline = line.flag("offline");
  request.bypass = line.flag("bypass");
  session.preferOffline = request.offline;
  if (const auto text = line.option("quantum")) {
    request.quantum = vsthostcli::parseNumber<int32_t>(*text);
    if (!request.quantum || *request.quantum < 1 || *request.quantum > kMaxQuantum) {
      error = "--quantum wants a whole number from 1 to " + std::to_string(kMaxQuantum) + ", not " + std::string(*text);
      return std::nullopt;
    }
  }
  const auto format = vsthostcli::renderOutputFormat(request.input, request.output, error);
  if (!format) return std::nullopt;
  request.outputFormat = *format;
  return request;
}

int refuse(std::ostream& err, int exitCode, std::string_view message) {
  err << "kova-host render: " << message << '\n';
  return exitCode;
}

}  // namespace

int runRender(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string error;
  auto session = readSessionRequest(line, error);
  const auto request = session ? readRequest(line, *session, error) : std::nullopt;
  if (!request) return refuse(err, kExitUsage, error);
  auto reader = vsthostcli::SoundFileReader::open(request->input, error);
  if (!reader) return refuse(err, kExitFailure, "cannot read " + request->input.string() + ": " + error);
  const int fileRate = reader->format().sampleRate;
  if (line.option("rate"))
    if (const auto mismatch = vsthostcli::rateMismatch(session->rate, fileRate, request->input))
      return refuse(err, kExitUsage, *mismatch);
  session->rate = fileRate;
  // The engine tells modules its quantum through its gestalt before they ask for it.
  TmxTestSetGestaltValue(kGestaltQuantum, request->quantum.value_or(0));
  TmxTestSetMaximumQuantum(request->quantum.value_or(0));

  auto instance = InstanceSession::open(*session, err);
  if (!instance) return kExitFailure;
  kovahost::KovaHost& host = instance->host();
  const uint32_t t = instance->type();
  const int32_t i = instance->instance();
  if (request->bypass) host.call<39>(t, i, KovaFlagArg{1});
  int16_t inputs = 0;
  int16_t outputs = 0;
  host.call<10>(t, i, &inputs);
  host.call<17>(t, i, &outputs);
  inputs = std::clamp<int16_t>(inputs, 0, kMaxPorts);
  outputs = std::clamp<int16_t>(outputs, 1, kMaxPorts);
  int32_t latency = 0;
  host.call<145>(t, i, &latency);
  if (!vsthostcli::canWrite(request->outputFormat, fileRate, outputs, error))
    return refuse(err, kExitFailure, "cannot write " + request->output.string() + ": " + error);

  const int64_t frames = reader->format().frames;
  const Planar input = readInput(*reader, inputs, error);
  if (!error.empty()) return refuse(err, kExitFailure, "cannot read " + request->input.string() + ": " + error);
  Planar output(static_cast<std::size_t>(outputs), std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
  bool rendered = false;
  if (request->offline) {
    rendered = renderOffline(*instance, input, output, frames, err);
  } else {
    int32_t hostCount = 0;
    host.call<93>(t, kHostCountQuery, &hostCount);
    const bool takesEngineCount = request->quantum && hostCount != 0 && instance->typeKind() == kRealtimeKind;
    rendered = renderRealtime(*instance, input, output, frames,
                              takesEngineCount ? *request->quantum : kEngineDefaultFrames, err);
  }
  const bool clean = instance->finish(err);
  if (!rendered) return refuse(err, kExitFailure, "nothing written to " + request->output.string());

  std::vector<float> interleaved(static_cast<std::size_t>(frames) * static_cast<std::size_t>(outputs));
  for (int64_t n = 0; n < frames; ++n)
    for (int c = 0; c < outputs; ++c)
      interleaved[static_cast<std::size_t>(n) * static_cast<std::size_t>(outputs) + static_cast<std::size_t>(c)] =
          output[static_cast<std::size_t>(c)][static_cast<std::size_t>(n)];
  auto writer = vsthostcli::SoundFileOutput::create(request->output, request->outputFormat, fileRate, outputs, error);
  if (!writer || !writer->write(interleaved) || !writer->commit(error))
    return refuse(
        err, kExitFailure,
        "cannot write " + request->output.string() + ": " + (writer && error.empty() ? writer->error() : error));

  // Which render this is, so that a run of several can be told apart, and its levels.
  KeyValueWriter values(out);
  values.text("module", line.positional().front());
  values.word("type", fourCharacterText(t));
  values.word("mode", request->offline ? "offline" : "real time");
  values.text("input", request->input.string());
  values.text("output", request->output.string());
  values.word("output.format", request->outputFormat.description);
  values.number("rate", fileRate);
  values.number("latency", latency);
  values.number("frames", frames);
  printLevels(values, "in", measure(input));
  printLevels(values, "out", measure(output));
  return clean ? kExitOk : kExitFailure;
}

}  // namespace kovahostcli
