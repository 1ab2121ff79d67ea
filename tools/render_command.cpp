/*
 * Runs the render command: streams a mono or stereo sound file through a VST plug-in into a stereo
 * file. runRender keeps a fixed order: read the request, open the input, check its channels, rate
 * and output format, load and vet the plug-in, start it, apply a factory program and --set values,
 * restart it, print the set-up, then render and commit. PluginSession brackets the plug-in's open
 * and processing state so that every return after start suspends and closes it. renderFile drives
 * a BlockRenderer, which de-interleaves each block, routes it to the plug-in's inputs, calls the
 * float or double process function and interleaves two outputs back, metering both sides.
 */
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "platform/vsthost/vst_host.h"
#include "tools/commands.h"
#include "tools/factory_programs.h"
#include "tools/levels.h"
#include "tools/parameter_setting.h"
#include "tools/progress_line.h"
#include "tools/sound_file.h"

namespace vsthostcli {

// The valued options and the bare flag that readRequest reads from the command line.
const std::string_view kRenderOptions[4] = {"program", "set", "block", "rate"};
const std::string_view kRenderFlags[1] = {"double"};

namespace {

constexpr VstInt32 kDefaultBlock = 512;
// Far beyond any host's block; only there so that a typo does not ask for gigabytes.
constexpr VstInt32 kMaxBlock = 1 << 20;
// routeInputs feeds only inputs below this index from the file; higher ones get silence.
constexpr int kMaxFileChannels = kMaxRenderChannels;
constexpr int kOutputChannels = 2;
// The rates the plug-ins of this project work at; outside, they run at the nearest of the two.
constexpr double kLowestWorkingRate = 22050.0;
constexpr double kHighestWorkingRate = 192000.0;

// rate is only compared with the file's own rate; rendering always runs at the file's rate.
struct RenderRequest {
  std::filesystem::path plugin;
  std::filesystem::path input;
  std::filesystem::path output;
  OutputFormat outputFormat;
  std::optional<std::string_view> program;
  std::vector<ParameterSetting> settings;
  VstInt32 block = kDefaultBlock;
  bool doublePrecision = false;
  std::optional<double> rate;
};

std::optional<RenderRequest> readRequest(const CommandLine& line, std::string& error) {
  // Exactly plug-in, input and output, in that order.
  if (line.positional().size() != 3) {
    error = "expected a plug-in library, an input file and an output file";
    return std::nullopt;
  }
  RenderRequest request;
  request.plugin = line.positional()[0];
  request.input = line.positional()[1];
  request.output = line.positional()[2];
  request.program = line.option("program");
  request.doublePrecision = line.flag("double");
  for (const std::string_view text : line.options("set")) {
    const auto setting = parseParameterSetting(text, error);
    if (!setting) return std::nullopt;
    request.settings.push_back(*setting);
  }
  if (const auto text = line.option("block")) {
    const auto block = parseNumber<VstInt32>(*text);
    // Refuses text that parseNumber rejects, zero, negative values and anything above kMaxBlock.
    if (!block || *block <= 0 || *block > kMaxBlock) {
      error = "--block wants a whole number from 1 to " + formatNumber(kMaxBlock) + ", not " + std::string(*text);
      return std::nullopt;
    }
    request.block = *block;
  }
  if (const auto text = line.option("rate")) {
    request.rate = parseSampleRate(*text, error);
    if (!request.rate) return std::nullopt;
  }
  // Passed as a loaded input so that renderOutputFormat also refuses an output path that would
  // overwrite the plug-in library.
  const CommandInput plugin{request.plugin, "the plug-in"};
  const auto format = renderOutputFormat(request.input, request.output, error, {&plugin, 1});
  if (!format) return std::nullopt;
  request.outputFormat = *format;
  return request;
}

// Any count other than 1 is called stereo; channelCountRefusal has already limited the count.
std::string_view channelLayout(int channels) {
  return channels == 1 ? "mono" : "stereo";
}

// For two channels, channel 0 is L and every other index is R.
std::string_view channelLabel(int channels, std::size_t channel) {
  if (channels == 1) return "mono";
  return channel == 0 ? "L" : "R";
}

// Two decimals: 96000 frames at 48000 Hz gives "2.00 s".
std::string seconds(std::int64_t frames, double rate) {
  return formatFixed(static_cast<double>(frames) / rate, 2) + " s";
}

// The plug-in between open and close; processing runs between resume and suspend.
class PluginSession {
 public:
  explicit PluginSession(vsthost::Host& host) noexcept : host(host) {}
  // suspend does nothing unless processing is running; close is called either way.
  ~PluginSession() {
    suspend();
    host.close();
  }
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  // Rate, block size and precision go in after open and before the first resume.
  void start(float rate, VstInt32 block, bool doublePrecision) {
    host.open();
    host.setSampleRate(rate);
    host.setBlockSize(block);
    // The precision may only change while the plug-in is suspended.
    host.setProcessPrecision(doublePrecision ? kVstProcessPrecision64 : kVstProcessPrecision32);
    resume();
  }

  // After the settings are in, so that they hold from the first sample, nothing of the set-up is
  // left in the plug-in's buffers, and the latency it reports is the one for these settings.
  void restart() {
    suspend();
    resume();
  }

 private:
  // Switches the plug-in on before starting processing; suspend undoes the two steps in reverse
  // order.
  void resume() {
    host.mainsChanged(true);
    host.dispatch(effStartProcess);
    running = true;
  }
  void suspend() {
    // Makes suspend a no-op when not running, so the destructor does not stop a plug-in that was
    // never started.
    if (!running) return;
    host.dispatch(effStopProcess);
    host.mainsChanged(false);
    running = false;
  }

  vsthost::Host& host;
  bool running = false;
};

// Takes blocks of interleaved file frames through the plug-in into interleaved stereo frames.
// Mono files feed both of the first two inputs and a stereo file feeds a one-input plug-in its
// mid signal; inputs beyond the second get silence. A one-output plug-in is heard on both sides.
template <typename Sample>
class BlockRenderer {
 public:
  // Every channel buffer holds blockFrames samples and is never resized, so the pointers collected
  // below stay valid for the renderer's life. Two output meters use outputOvers; the input meters
  // are default-constructed, one per file channel.
  BlockRenderer(AEffect& record, int fileChannels, std::size_t blockFrames, Overs outputOvers)
      : record(record),
        file(static_cast<std::size_t>(fileChannels), std::vector<Sample>(blockFrames)),
        inputs(static_cast<std::size_t>(record.numInputs), std::vector<Sample>(blockFrames)),
        outputs(static_cast<std::size_t>(record.numOutputs), std::vector<Sample>(blockFrames)),
        inputLevels(static_cast<std::size_t>(fileChannels)),
        outputLevels(kOutputChannels, LevelMeter(outputOvers)) {
    for (auto& channel : inputs) inputPointers.push_back(channel.data());
    for (auto& channel : outputs) outputPointers.push_back(channel.data());
  }

  // frames must not exceed the block size given to the constructor; fileFrames holds frames times
  // the file's channel count, interleaved, and stereoFrames receives frames times 2.
  void process(std::span<const Sample> fileFrames, std::span<Sample> stereoFrames, std::size_t frames) noexcept {
    const std::size_t fileChannels = file.size();
    for (std::size_t c = 0; c < fileChannels; ++c) {
      for (std::size_t i = 0; i < frames; ++i) file[c][i] = fileFrames[i * fileChannels + c];
      inputLevels[c].add(std::span<const Sample>(file[c].data(), frames));
    }
    routeInputs(frames);
    // Cleared so that any output the plug-in leaves unwritten is silence, not the previous block's
    // samples.
    for (auto& channel : outputs) std::fill_n(channel.begin(), frames, Sample(0));

    const auto count = static_cast<VstInt32>(frames);
    // Chosen at compile time by Sample; runRender has already checked that the plug-in offers the
    // matching function.
    if constexpr (std::is_same_v<Sample, double>)
      record.processDoubleReplacing(&record, inputPointers.data(), outputPointers.data(), count);
    else
      record.processReplacing(&record, inputPointers.data(), outputPointers.data(), count);

    for (std::size_t c = 0; c < kOutputChannels; ++c) {
      // min() sends a one-output plug-in's only channel to both L and R; outputs past the second
      // are never read. runRender refuses plug-ins with no outputs, so size() - 1 does not wrap.
      const std::vector<Sample>& source = outputs[std::min(c, outputs.size() - 1)];
      for (std::size_t i = 0; i < frames; ++i) stereoFrames[i * kOutputChannels + c] = source[i];
      outputLevels[c].add(std::span<const Sample>(source.data(), frames));
    }
  }

  const std::vector<LevelMeter>& inputMeters() const noexcept { return inputLevels; }
  const std::vector<LevelMeter>& outputMeters() const noexcept { return outputLevels; }

 private:
  // Examples: a mono file into two inputs gives both inputs the same channel; a stereo file into
  // one input gives it (L + R) / 2; a plug-in with no inputs gets nothing.
  void routeInputs(std::size_t frames) noexcept {
    if (inputs.size() == 1 && file.size() == 2) {
      for (std::size_t i = 0; i < frames; ++i) inputs[0][i] = (file[0][i] + file[1][i]) * Sample(0.5);
      return;
    }
    for (std::size_t c = 0; c < inputs.size(); ++c) {
      // min() copies a mono file's only channel into every input below kMaxFileChannels.
      if (c < kMaxFileChannels)
        std::copy_n(file[std::min(c, file.size() - 1)].begin(), frames, inputs[c].begin());
      else
        std::fill_n(inputs[c].begin(), frames, Sample(0));
    }
  }

  AEffect& record;
  vsthost::ChannelBuffers<Sample> file;
  vsthost::ChannelBuffers<Sample> inputs;
  vsthost::ChannelBuffers<Sample> outputs;
  std::vector<Sample*> inputPointers;
  std::vector<Sample*> outputPointers;
  std::vector<LevelMeter> inputLevels;
  std::vector<LevelMeter> outputLevels;
};

// Meters of both sides and the number of frames rendered.
struct RenderResult {
  std::vector<LevelMeter> input;
  std::vector<LevelMeter> output;
  std::int64_t frames = 0;
};

// Reads until read returns 0, then asks the reader for an error to tell a clean end from a failed
// read. Blocks are never longer than the block size the session announced to the plug-in. Meters
// are copied out only when the whole file went through.
template <typename Sample>
std::optional<RenderResult> renderFile(AEffect& record, SoundFileReader& reader, SoundFileOutput& writer,
                                       Overs outputOvers, std::size_t block, ProgressLine* progress,
                                       std::string& error) {
  const int fileChannels = reader.format().channels;
  BlockRenderer<Sample> renderer(record, fileChannels, block, outputOvers);
  std::vector<Sample> fileFrames(block * static_cast<std::size_t>(fileChannels));
  std::vector<Sample> stereoFrames(block * kOutputChannels);
  RenderResult result;
  while (const std::size_t frames = reader.read(std::span<Sample>(fileFrames))) {
    renderer.process(fileFrames, stereoFrames, frames);
    // Only frames * 2 samples are written, so a short last block leaves no stale tail in the file.
    if (!writer.write(std::span<const Sample>(stereoFrames.data(), frames * kOutputChannels))) {
      error = "cannot write " + writer.target().string() + ": " + writer.error();
      return std::nullopt;
    }
    result.frames += static_cast<std::int64_t>(frames);
    // Progress counts frames rendered so far.
    if (progress != nullptr) progress->update(result.frames, ProgressLine::Clock::now());
  }
  if (const std::string readError = reader.error(); !readError.empty()) {
    error = "cannot read the input: " + readError;
    return std::nullopt;
  }
  result.input = renderer.inputMeters();
  result.output = renderer.outputMeters();
  return result;
}

// Falls back from the effect name to the product string to the library's file stem:
// "/plugins/foo.so" gives "foo".
std::string displayName(vsthost::Host& host, const std::filesystem::path& library) {
  std::string name = host.effectName();
  if (name.empty()) name = host.productString();
  return name.empty() ? library.stem().string() : name;
}

// Milliseconds from samples: 256 samples at 48000 Hz gives 5.33 ms.
void printLatency(std::ostream& out, VstInt32 latency, double rate) {
  out << "latency: " << formatNumber(latency) << " samples (" << formatFixed(latency * 1000.0 / rate, 2) << " ms)";
  if (latency > 0)
    out << "; the output keeps the input's length, so it lags the input by that much and the input's last "
        << formatNumber(latency) << " samples stay inside the plug-in\n";
  else
    out << "; the output lines up with the input\n";
}

void printLevels(std::ostream& out, std::string_view side, const std::vector<LevelMeter>& meters) {
  const int channels = static_cast<int>(meters.size());
  for (std::size_t c = 0; c < meters.size(); ++c)
    out << side << ' ' << channelLabel(channels, c) << ": " << describeLevels(meters[c]) << '\n';
}

// Progress only when out is std::cout and standard output is a terminal, so redirected output and
// other streams get no escape codes.
bool showsProgress(const std::ostream& out) {
  return &out == &std::cout && ::isatty(STDOUT_FILENO) == 1;
}

// Name, display text and label are read right after the value is set, so they show the plug-in's
// state at that moment.
std::string describeSetting(vsthost::Host& host, const ParameterSetting& setting) {
  return "set: " + formatNumber(setting.index) + " \"" + host.parameterName(setting.index) +
         "\" = " + formatNumber(setting.value) + " (shows \"" + host.parameterDisplay(setting.index) + "\" \"" +
         host.parameterLabel(setting.index) + "\")";
}

// The last --set of an index is the one that holds.
void markReplacedSettings(const std::vector<ParameterSetting>& settings, std::vector<std::string>& lines) {
  // Example: --set indices 3, 5, 3 mark only the first line, because a later setting of index 3
  // follows it.
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const bool replaced = std::any_of(settings.begin() + static_cast<std::ptrdiff_t>(i) + 1, settings.end(),
                                      [&](const ParameterSetting& later) { return later.index == settings[i].index; });
    if (replaced) lines[i] += ", replaced by a later --set";
  }
}

// What each edition does at a rate outside the range it works in: the full and the first edition
// work at the nearer end of the range, the reduced edition at 44.1 kHz.
struct EditionRate {
  VstInt32 uniqueId;
  std::string_view name;
  bool fallsBackTo44100;
};
// Looked up by the plug-in's unique ID.
constexpr std::array<EditionRate, 3> kEditionRates{{
    {fourCharCode('K', 'R', 'Z', 'T'), "VOQ Emberline2", false},
    {fourCharCode('V', 'q', 'E', 'l'), "VOQ Emberline", false},
    {fourCharCode('V', 'q', 'E', 't'), "VOQ Emberlet", true},
}};
constexpr double kFallbackRate = 44100.0;

// Silent inside the range, ends included. Example: 16000 Hz with the first entry gives nearest
// 22050 and a factor of 22050 / 16000 = 1.378; an unknown ID gets the general note instead.
void noteRateOutsideWorkingRange(std::ostream& err, double rate, VstInt32 uniqueId) {
  if (rate >= kLowestWorkingRate && rate <= kHighestWorkingRate) return;
  const double nearest = std::clamp(rate, kLowestWorkingRate, kHighestWorkingRate);
  err << "vst-host render: note: " << formatNumber(rate) << " Hz is outside " << formatNumber(kLowestWorkingRate)
      << " to " << formatNumber(kHighestWorkingRate) << " Hz, the rates the plug-ins work at; ";
  const auto edition = std::find_if(kEditionRates.begin(), kEditionRates.end(),
                                    [uniqueId](const EditionRate& e) { return e.uniqueId == uniqueId; });
  if (edition == kEditionRates.end()) {
    err << "our full and first editions render such a file as if it were at the nearer end (here "
        << formatNumber(nearest) << " Hz), the reduced edition as if it were at " << formatNumber(kFallbackRate)
        << " Hz\n";
    return;
  }
  const double working = edition->fallsBackTo44100 ? kFallbackRate : nearest;
  err << edition->name << " renders this file as if it were at " << formatNumber(working)
      << " Hz, so its frequencies and times are off by a factor of " << formatFixed(working / rate, 3) << '\n';
}

// Returns the exit code so that callers can write return refuse(...).
int refuse(std::ostream& err, int exitCode, std::string_view message) {
  err << "vst-host render: " << message << '\n';
  return exitCode;
}

}  // namespace

// Returns kExitUsage for command-line faults, kExitFailure for files or plug-ins that cannot be
// used, kExitOk after a committed output.
int runRender(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string error;
  const auto request = readRequest(line, error);
  if (!request) return refuse(err, kExitUsage, error);

  const auto reader = SoundFileReader::open(request->input, error);
  if (!reader) return refuse(err, kExitFailure, "cannot read " + request->input.string() + ": " + error);
  const SoundFileFormat& input = reader->format();
  // Checked before the plug-in is loaded, so a file with the wrong channel count fails fast.
  if (const auto refusal = channelCountRefusal(input.channels, request->input))
    return refuse(err, kExitFailure, *refusal);
  // A mismatch is a usage error: --rate only confirms the file's rate.
  if (request->rate)
    if (const auto mismatch = rateMismatch(*request->rate, input.sampleRate, request->input))
      return refuse(err, kExitUsage, *mismatch);
  const double rate = input.sampleRate;
  // Checked before loading the plug-in, so an unwritable format at this rate fails before any
  // plug-in code runs.
  if (!canWrite(request->outputFormat, input.sampleRate, kOutputChannels, error))
    return refuse(err, kExitFailure, "cannot write " + request->output.string() + ": " + error);

  vsthost::Host host;
  if (!host.load(request->plugin)) return refuse(err, kExitFailure, cannotLoad(request->plugin.string(), host.error()));
  AEffect& record = *host.effect();
  // Zero inputs pass, and routeInputs then feeds nothing.
  if (record.numInputs < 0 || record.numOutputs < 1)
    return refuse(err, kExitFailure,
                  "the plug-in declares " + formatNumber(record.numInputs) + " inputs and " +
                      formatNumber(record.numOutputs) + " outputs; render needs at least one output");
  // The flag and the function pointer must both be present for the chosen precision.
  if (request->doublePrecision &&
      ((record.flags & effFlagsCanDoubleReplacing) == 0 || record.processDoubleReplacing == nullptr))
    return refuse(err, kExitFailure, "the plug-in cannot process 64-bit samples; render without --double");
  if (!request->doublePrecision && ((record.flags & effFlagsCanReplacing) == 0 || record.processReplacing == nullptr))
    return refuse(err, kExitFailure, "the plug-in cannot process 32-bit samples in place of its output");
  for (const ParameterSetting& setting : request->settings)
    if (setting.index >= record.numParams)
      return refuse(err, kExitFailure,
                    "--set " + formatNumber(setting.index) + "=...: the plug-in has parameters 0 to " +
                        formatNumber(record.numParams - 1));

  // Declared after host, so on any return the session suspends and closes the plug-in before host
  // is destroyed.
  PluginSession session(host);
  session.start(static_cast<float>(rate), request->block, request->doublePrecision);

  std::optional<std::size_t> program;
  std::string programName;
  if (request->program) {
    // Read after start, so the plug-in is open while its bank is read.
    const auto bank = readFactoryBank(host, error);
    if (!bank) return refuse(err, kExitFailure, error);
    program = findProgram(*request->program, bank->names, error);
    if (!program) return refuse(err, kExitFailure, error);
    applyProgram(host, bank->programs[*program]);
    programName = bank->names[*program];
  }
  // Each value's text is read as it is set: a later --set of the same index changes what the
  // plug-in shows.
  std::vector<std::string> settingLines;
  // Applied after the program, so --set values override what the program set.
  for (const ParameterSetting& setting : request->settings) {
    host.setParameter(setting.index, setting.value);
    settingLines.push_back(describeSetting(host, setting));
  }
  markReplacedSettings(request->settings, settingLines);
  // printLatency below reads initialDelay after this restart.
  session.restart();

  out << "plug-in: " << displayName(host, request->plugin) << " (" << request->plugin.string() << ")\n";
  if (program)
    out << "program: " << formatNumber(*program) << " \"" << programName << "\"\n";
  else
    out << "program: none chosen; the plug-in starts as it is (\"" << host.programName() << "\")\n";
  for (const std::string& settingLine : settingLines) out << settingLine << '\n';
  out << "input: " << request->input.string() << ": " << formatNumber(input.sampleRate) << " Hz, "
      << channelLayout(input.channels) << ", " << encodingName(input.format) << ", " << formatNumber(input.frames)
      << " frames (" << seconds(input.frames, rate) << ")\n";
  out << "processing: blocks of " << formatNumber(request->block) << " frames, "
      << (request->doublePrecision ? "64-bit (processDoubleReplacing)" : "32-bit (processReplacing)") << '\n';
  printLatency(out, record.initialDelay, rate);
  out << std::flush;
  // Written to err after out has been flushed, so on a shared terminal the note follows the set-up
  // summary.
  noteRateOutsideWorkingRange(err, rate, record.uniqueID);

  // Created only after all checks and the summary; the output writes to a partial file that commit
  // later brings into place under the target name.
  const auto writer =
      SoundFileOutput::create(request->output, request->outputFormat, input.sampleRate, kOutputChannels, error);
  if (!writer) return refuse(err, kExitFailure, "cannot write " + request->output.string() + ": " + error);

  std::optional<ProgressLine> progress;
  // The total is the frame count from the file's header.
  if (showsProgress(out)) progress.emplace(out, input.frames, rate, ProgressLine::Clock::now());
  ProgressLine* const shownProgress = progress ? &*progress : nullptr;
  const auto block = static_cast<std::size_t>(request->block);
  const Overs overs = oversIn(request->outputFormat);
  // The double path matches the 64-bit precision set in start.
  const auto result = request->doublePrecision
                          ? renderFile<double>(record, *reader, *writer, overs, block, shownProgress, error)
                          : renderFile<float>(record, *reader, *writer, overs, block, shownProgress, error);
  // Cleared before any error message, so the message does not land on the progress line.
  if (progress) progress->finish();
  if (!result) return refuse(err, kExitFailure, error);
  // For lossy formats commit also reads the finished file back.
  if (!writer->commit(error))
    return refuse(err, kExitFailure, "cannot write " + request->output.string() + ": " + error);

  printLevels(out, "input", result->input);
  // Non-empty only when commit decoded a lossy file, whose levels replace those measured before
  // encoding.
  printLevels(out, "output", writer->decodedLevels().empty() ? result->output : writer->decodedLevels());
  out << "output: " << request->output.string() << ": " << formatNumber(input.sampleRate) << " Hz, stereo, "
      << request->outputFormat.description << ", " << formatNumber(result->frames) << " frames ("
      << seconds(result->frames, rate) << ")"
      << (result->frames < input.frames ? ", all of the input that could be read\n" : ", as long as the input\n");
  // The output has one frame per frame read, so both counts are the same and the warning says "as
  // many".
  if (const auto warning = cutShortWarning(request->input, *reader, result->frames, result->frames))
    err << "vst-host render: warning: " << *warning << '\n';
  return kExitOk;
}

}  // namespace vsthostcli
