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
#include "tools/kova/card_option.h"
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
constexpr int32_t kHostCountQuery = 48;
constexpr int kMaxPorts = hostlib::kMaxOfflinePorts;
// Flushing an offline render's latency stops after this many passes without output.
constexpr int kMaxIdlePasses = 64;
// The files are read and written this many frames at a time (a real-time render rounds it to whole
// engine calls), so that a render of any length takes the same memory.
constexpr std::size_t kChunkFrames = 8192;

using Planar = std::vector<std::vector<float>>;

struct RenderRequest {
  std::filesystem::path input;
  std::filesystem::path output;
  vsthostcli::OutputFormat outputFormat;
  bool offline = false;
  bool bypass = false;
  std::optional<int32_t> quantum;
};

void printLevels(KeyValueWriter& values, std::string_view side, int channels, const vsthostcli::LevelMeter& meter) {
  const std::string key(side);
  values.number(key + ".channels", channels);
  values.real(key + ".peak", meter.peak());
  values.real(key + ".rms", meter.rms());
  values.word(key + ".peak_dbfs", vsthostcli::formatDbfs(meter.peak()));
  values.word(key + ".rms_dbfs", vsthostcli::formatDbfs(meter.rms()));
  values.number(key + ".nonfinite", meter.nonFiniteSamples());
  if (meter.clips()) values.number(key + ".clipped", meter.clippedSamples());
}

// The input file as the type's inputs, read a block at a time: a mono type hears the first channel
// of a stereo file, a stereo type hears a mono file on both inputs. Frames are asked for by
// position, since an offline instance tells where each pass reads: moving on reads forward, going
// back seeks. The levels take every frame of the file once, in the file's order.
class InputStream {
 public:
  InputStream(vsthostcli::SoundFileReader& reader, std::size_t inputs)
      : reader(reader),
        fileChannels(static_cast<std::size_t>(reader.format().channels)),
        frames(reader.format().frames),
        window(inputs),
        block(kChunkFrames * fileChannels) {}

  // Frames [from, from + count) of every input into the start of its buffer in `into`; silence
  // past the end of the file.
  void copy(int64_t from, std::size_t count, Planar& into) {
    for (auto& channel : into) std::fill_n(channel.begin(), count, 0.0f);
    // A file that cannot go back gives silence there.
    if (from < windowStart && !restartAt(from)) return;
    const int64_t end = from + static_cast<int64_t>(count);
    while (true) {
      dropBefore(std::min(from, windowEnd));
      if (windowEnd >= end || !readBlock()) break;
    }
    if (windowEnd <= from) return;
    const auto available = static_cast<std::size_t>(std::min(windowEnd, end) - from);
    for (std::size_t c = 0; c < into.size() && c < window.size(); ++c)
      std::copy_n(window[c].begin() + (from - windowStart), available, into[c].begin());
  }

  // Reads what no pass asked for, so that the levels cover the whole file; answers the reader's
  // error, empty when there was none.
  std::string finish() {
    if (windowEnd < measured) restartAt(measured);
    while (true) {
      dropBefore(windowEnd);
      if (!readBlock()) break;
    }
    return reader.error();
  }

  int channels() const { return static_cast<int>(fileChannels); }
  // The frames of the file read so far, every one after finish().
  int64_t framesRead() const { return measured; }
  const vsthostcli::LevelMeter& levels() const { return meter; }

 private:
  bool restartAt(int64_t frame) {
    if (!reader.seek(frame)) return false;
    for (auto& channel : window) channel.clear();
    windowStart = windowEnd = frame;
    return true;
  }

  void dropBefore(int64_t frame) {
    const int64_t dropped = frame - windowStart;
    if (dropped <= 0) return;
    for (auto& channel : window) channel.erase(channel.begin(), channel.begin() + dropped);
    windowStart = frame;
  }

  // One block of the file onto the window's end; false at the end of the file.
  bool readBlock() {
    const std::size_t got = windowEnd < frames ? reader.read(block) : 0;
    if (got == 0) return false;
    const int64_t blockEnd = windowEnd + static_cast<int64_t>(got);
    if (blockEnd > measured) {
      const auto seen = static_cast<std::size_t>(std::max<int64_t>(measured - windowEnd, 0));
      meter.add(std::span<const float>(block.data() + seen * fileChannels, (got - seen) * fileChannels));
      measured = blockEnd;
    }
    for (std::size_t c = 0; c < window.size(); ++c) {
      const std::size_t source = std::min(c, fileChannels - 1);
      for (std::size_t n = 0; n < got; ++n) window[c].push_back(block[n * fileChannels + source]);
    }
    windowEnd = blockEnd;
    return true;
  }

  vsthostcli::SoundFileReader& reader;
  const std::size_t fileChannels;
  const int64_t frames;
  Planar window;            // the inputs from file frame windowStart on
  int64_t windowStart = 0;  // file frame of the window's first frame
  int64_t windowEnd = 0;    // the frame after the window's last, where the reader reads on
  int64_t measured = 0;     // frames [0, measured) are in the levels
  std::vector<float> block;
  vsthostcli::LevelMeter meter;
};

// The output file, written from the instance's outputs as they come.
class OutputStream {
 public:
  OutputStream(vsthostcli::SoundFileOutput& file, std::size_t channels, vsthostcli::Overs overs)
      : file(file), channels(channels), meter(overs) {}

  // The first `count` frames of every output; false, with the reason in error(), when the file did
  // not take them all.
  bool write(const Planar& outputs, std::size_t count) {
    interleaved.resize(count * channels);
    for (std::size_t c = 0; c < channels; ++c) {
      meter.add(std::span<const float>(outputs[c].data(), count));
      for (std::size_t n = 0; n < count; ++n) interleaved[n * channels + c] = outputs[c][n];
    }
    if (file.write(interleaved)) return true;
    failure = file.error();
    return false;
  }
  bool writeSilence(int64_t frames) {
    if (frames <= 0) return true;
    const Planar silence(channels, std::vector<float>(kChunkFrames, 0.0f));
    for (int64_t at = 0; at < frames; at += static_cast<int64_t>(kChunkFrames))
      if (!write(silence, static_cast<std::size_t>(std::min<int64_t>(frames - at, kChunkFrames)))) return false;
    return true;
  }

  const std::string& error() const { return failure; }
  const vsthostcli::LevelMeter& levels() const { return meter; }

 private:
  vsthostcli::SoundFileOutput& file;
  std::size_t channels;
  std::vector<float> interleaved;
  vsthostcli::LevelMeter meter;
  std::string failure;
};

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

// The host's real-time engine on an audio thread of its own, one engine call per block. This
// thread reads and writes the files a chunk of whole blocks at a time and hands each chunk to the
// audio thread and back, so that the audio thread never waits on a file.
bool renderRealtime(InstanceSession& session, InputStream& input, OutputStream& output, std::size_t inputs,
                    std::size_t outputs, int64_t frames, int32_t blockFrames, std::ostream& err) {
  kovahost::PublishedPlugIn plugIn;
  if (!session.host().objectRegistry().findPlugIn(session.type(), session.instance(), plugIn) ||
      plugIn.renderCallback == 0) {
    if (session.typeKind() == kOfflineKind)
      err << "kova-host render: type " << fourCharacterText(session.type())
          << " renders offline only; render it with --offline\n";
    else
      err << "kova-host: the instance published no render callback to the object registry\n";
    return false;
  }
  PortConnections connections(session.host(), session.type(), session.instance(), inputs, outputs);
  kovahost::RealtimeEngine engine(plugIn, blockFrames);
  const std::size_t block = static_cast<std::size_t>(engine.frames());
  const std::size_t chunk = block * std::max<std::size_t>(1, kChunkFrames / block);
  Planar inChunk(inputs, std::vector<float>(chunk)), outChunk(outputs, std::vector<float>(chunk));
  std::size_t chunkFrames = 0;  // set before each chunk is handed over

  // Whose turn it is; each side waits for the other to hand over.
  enum Turn : int { kFiles, kAudio, kEnded };
  std::atomic<int> turn{kFiles};
  std::atomic<int32_t> failures{0};
  std::thread audio([&] {
    std::vector<std::vector<float>> inBlock(static_cast<std::size_t>(engine.inputs()), std::vector<float>(block));
    std::vector<std::vector<float>> outBlock(static_cast<std::size_t>(engine.outputs()), std::vector<float>(block));
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
    for (auto& channel : inBlock) inPointers.push_back(channel.data());
    for (auto& channel : outBlock) outPointers.push_back(channel.data());
    while (true) {
      turn.wait(kFiles, std::memory_order_acquire);
      if (turn.load(std::memory_order_acquire) == kEnded) break;
      for (std::size_t at = 0; at < chunkFrames; at += block) {
        const std::size_t n = std::min(block, chunkFrames - at);
        for (std::size_t c = 0; c < inBlock.size(); ++c) {
          std::fill(inBlock[c].begin(), inBlock[c].end(), 0.0f);
          if (c < inChunk.size())
            std::copy_n(inChunk[c].begin() + static_cast<std::ptrdiff_t>(at), n, inBlock[c].begin());
        }
        if (engine.render(inPointers, outPointers) != 0) ++failures;
        for (std::size_t c = 0; c < outChunk.size() && c < outBlock.size(); ++c)
          std::copy_n(outBlock[c].begin(), n, outChunk[c].begin() + static_cast<std::ptrdiff_t>(at));
      }
      turn.store(kFiles, std::memory_order_release);
      turn.notify_one();
    }
  });
  bool written = true;
  for (int64_t at = 0; at < frames && written; at += static_cast<int64_t>(chunk)) {
    chunkFrames = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(chunk), frames - at));
    input.copy(at, chunkFrames, inChunk);
    turn.store(kAudio, std::memory_order_release);
    turn.notify_one();
    turn.wait(kAudio, std::memory_order_acquire);
    written = output.write(outChunk, chunkFrames);
  }
  turn.store(kEnded, std::memory_order_release);
  turn.notify_one();
  audio.join();
  if (failures != 0) err << "kova-host: " << failures << " engine calls rendered silence\n";
  return written;
}

// The host's offline render: the instance's ports connected to host connection records, the
// format checked, then pass after pass through the offline selectors until the output is full.
// `readAhead` is how far ahead of its output the instance read the input in the last pass: an
// instance that swallows its latency reads ahead by as much, and its output does not lag.
bool renderOffline(InstanceSession& session, InputStream& input, OutputStream& output, std::size_t inputCount,
                   std::size_t outputCount, int64_t frames, int64_t& readAhead, std::ostream& err) {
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
  PortConnections connections(host, t, i, inputCount, outputCount);
  std::vector<hostlib::SQemConnection>& inputs = connections.inputs();
  std::vector<hostlib::SQemConnection>& outputs = connections.outputs();
  Planar inBuffers(inputCount, std::vector<float>(pass)), outBuffers(outputCount, std::vector<float>(pass));

  // One pass over the whole file: the process is told once that a pass begins, and before each
  // block it says where in the input that block's output comes from (an instance that swallows
  // its latency reads ahead of what it has delivered).
  int64_t delivered = 0;
  int idlePasses = 0;
  host.call<101>(t, i);
  while (delivered < frames && idlePasses < kMaxIdlePasses) {
    int32_t position = static_cast<int32_t>(delivered);
    host.call<103>(t, i, int16_t{1}, static_cast<int32_t>(delivered), &position);
    readAhead = position - delivered;
    const int64_t from = std::clamp<int64_t>(position, 0, frames);
    // Past the end of the file the host keeps feeding silence so that latency drains out.
    input.copy(from, pass, inBuffers);
    for (std::size_t c = 0; c < inputs.size(); ++c) {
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
      return false;
    }
    const int64_t got = std::clamp<int64_t>(samples, 0, static_cast<int64_t>(pass));
    const int64_t keep = std::min(got, frames - delivered);
    if (!output.write(outBuffers, static_cast<std::size_t>(keep))) return false;
    delivered += keep;
    idlePasses = got == 0 ? idlePasses + 1 : 0;
  }
  // What the instance never delivered stays silent, and the output keeps the input's length.
  return output.writeSilence(frames - delivered);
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
  const auto format = vsthostcli::renderOutputFormat(request.input, request.output, error, moduleFiles(session.module));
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
  if (const auto refusal = vsthostcli::channelCountRefusal(reader->format().channels, request->input))
    return refuse(err, kExitFailure, *refusal);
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
  if (const auto refusal = loadedLibraryRefusal(request->output, "render")) return refuse(err, kExitUsage, *refusal);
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
  const auto writer =
      vsthostcli::SoundFileOutput::create(request->output, request->outputFormat, fileRate, outputs, error);
  if (!writer) return refuse(err, kExitFailure, "cannot write " + request->output.string() + ": " + error);

  const int64_t frames = reader->format().frames;
  const auto inputCount = static_cast<std::size_t>(inputs);
  const auto outputCount = static_cast<std::size_t>(outputs);
  InputStream input(*reader, inputCount);
  OutputStream output(*writer, outputCount, vsthostcli::oversIn(request->outputFormat));
  bool rendered = false;
  int64_t readAhead = 0;
  if (request->offline) {
    rendered = renderOffline(*instance, input, output, inputCount, outputCount, frames, readAhead, err);
  } else {
    int32_t hostCount = 0;
    host.call<93>(t, kHostCountQuery, &hostCount);
    const bool takesEngineCount = request->quantum && hostCount != 0 && instance->typeKind() == kRealtimeKind;
    rendered = renderRealtime(*instance, input, output, inputCount, outputCount, frames,
                              takesEngineCount ? *request->quantum : kEngineDefaultFrames, err);
  }
  const bool clean = instance->finish(err);
  if (!output.error().empty())
    return refuse(err, kExitFailure, "cannot write " + request->output.string() + ": " + output.error());
  if (!rendered) return refuse(err, kExitFailure, "nothing written to " + request->output.string());
  error = input.finish();
  if (!error.empty()) return refuse(err, kExitFailure, "cannot read " + request->input.string() + ": " + error);
  if (!writer->commit(error))
    return refuse(err, kExitFailure, "cannot write " + request->output.string() + ": " + error);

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
  // The real-time engine's output lags the input by the latency, as a host's does; offline the
  // instance may make up for it by reading ahead.
  values.number("output.lag", latency - readAhead);
  values.number("frames", frames);
  writePlacement(values, i, host.placement(t, i));
  printLevels(values, "in", input.channels(), input.levels());
  vsthostcli::LevelMeter decoded;
  for (const vsthostcli::LevelMeter& channel : writer->decodedLevels()) decoded.add(channel);
  printLevels(values, "out", outputs, writer->decodedLevels().empty() ? output.levels() : decoded);
  if (const auto warning = vsthostcli::cutShortWarning(request->input, *reader, input.framesRead(), frames))
    err << "kova-host render: warning: " << *warning << '\n';
  return clean ? kExitOk : kExitFailure;
}

}  // namespace kovahostcli
