/*
 * Drives one plug-in record through its dispatcher. load() opens a library and attach() takes an
 * entry function; both clear the old plug-in and end in start(), which calls the entry under a
 * loading scope, checks the record and binds it to hostCallbacks. Typed calls go through
 * dispatch(), which answers 0 without a record. Text requests use a sentinel-filled buffer to
 * catch overruns. close() sends effClose, unbinds, then drops the library.
 */
#include "platform/vsthost/vst_host.h"

#include <algorithm>
#include <array>
#include <exception>

#include "platform/vsthost/callback_router.h"

namespace vsthost {

namespace {

// Text buffers are 64 bytes by convention; the bytes behind them stay filled with the sentinel so
// that a plug-in writing past the end is caught instead of corrupting the host.
constexpr std::size_t kGuardedTextBytes = 256;
// In askText, any byte past the text part that differs from this one counts as a write past the
// buffer.
constexpr char kSentinel = static_cast<char>(0xA5);

// Only the first declared channels are checked: with declared 2 and frames 512, channels of sizes
// {512, 600, 10} fit. A negative count fails instead of wrapping to a huge size.
template <typename Sample>
bool channelsFit(const ChannelBuffers<Sample>& channels, VstInt32 declared, VstInt32 frames) {
  if (declared < 0 || channels.size() < static_cast<std::size_t>(declared)) return false;
  return std::all_of(channels.begin(), channels.begin() + declared, [frames](const std::vector<Sample>& channel) {
    return channel.size() >= static_cast<std::size_t>(frames);
  });
}

// The pointers point into each vector's storage, so they stay valid only while no channel is
// resized, which holds for one runProcess call.
template <typename Sample>
std::vector<Sample*> channelPointers(ChannelBuffers<Sample>& channels) {
  std::vector<Sample*> pointers;
  pointers.reserve(channels.size());
  for (auto& channel : channels) pointers.push_back(channel.data());
  return pointers;
}

// One body for both precisions: the record's entry for the precision is passed in.
template <typename Sample, typename Process>
bool runProcess(AEffect* record, Process process, ChannelBuffers<Sample>& inputs, ChannelBuffers<Sample>& outputs,
                VstInt32 frames) {
  // Only a negative frame count fails; 0 frames still reaches the plug-in.
  if (record == nullptr || process == nullptr || frames < 0) return false;
  if (!channelsFit(inputs, record->numInputs, frames) || !channelsFit(outputs, record->numOutputs, frames))
    return false;
  std::vector<Sample*> in = channelPointers(inputs);
  std::vector<Sample*> out = channelPointers(outputs);
  // The plug-in gets every channel, including those beyond its declared count.
  process(record, in.data(), out.data(), frames);
  return true;
}

}  // namespace

Host::Host(HostAnswers answers) : hostCallbacks(std::move(answers)) {}

Host::~Host() {
  close();
}

bool Host::load(const std::filesystem::path& libraryPath) {
  // Closing first means that a failed load leaves no plug-in held, not the old one.
  close();
  lastError.clear();
  std::unique_ptr<PluginLibrary> opened = PluginLibrary::open(libraryPath, lastError);
  if (opened == nullptr) return false;
  const PluginEntryProc entry = opened->entry();
  if (entry == nullptr) {
    lastError = libraryPath.string() + ": not a VST 2 plug-in: it exports neither VSTPluginMain nor main";
    return false;
  }
  // If start fails, opened goes out of scope here and its library is closed with no record of it
  // bound.
  if (!start(entry)) return false;
  pluginLibrary = std::move(opened);
  return true;
}

bool Host::attach(const EntryFunction& entry) {
  close();
  lastError.clear();
  if (!entry) {
    lastError = "no entry function";
    return false;
  }
  return start(entry);
}

bool Host::start(const EntryFunction& entry) {
  AEffect* created = nullptr;
  try {
    // The scope covers only the entry call and ends on a throw too, before any record is bound.
    const LoadingScope loading(hostCallbacks);
    created = entry(routedHostCallback());
  } catch (const std::exception& e) {
    lastError = std::string("the plug-in entry threw: ") + e.what();
    return false;
  } catch (...) {
    lastError = "the plug-in entry threw";
    return false;
  }
  if (created == nullptr) {
    lastError = "the plug-in entry gave no plug-in";
    return false;
  }
  if (created->magic != kEffectMagic || created->dispatcher == nullptr) {
    // Not a record we can talk to, so not one we can close either.
    lastError = "the plug-in entry gave a record without the VstP magic or a dispatcher";
    return false;
  }
  bindRecord(created, hostCallbacks);
  // record is set only after every check passed, so a failed start leaves hasEffect() false.
  record = created;
  return true;
}

VstIntPtr Host::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  // Every typed request passes through here, so each one yields 0, or an empty result, once no
  // plug-in is held.
  return record != nullptr ? record->dispatcher(record, opcode, index, value, ptr, opt) : 0;
}

void Host::open() {
  dispatch(effOpen);
}

void Host::close() {
  if (record != nullptr) {
    AEffect* const closing = record;
    // This runs while record is still set; clearing it first would turn effClose into a call that
    // does nothing.
    dispatch(effClose);
    // The record is gone now; only its address is left to forget.
    record = nullptr;
    unbindRecord(closing);
  }
  pluginLibrary.reset();
}

void Host::setSampleRate(float rate) {
  // The answer is changed before the plug-in is told, so a plug-in that asks the host for the rate
  // during effSetSampleRate gets the new one.
  hostCallbacks.answers().sampleRate = rate;
  dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void Host::setBlockSize(VstInt32 size) {
  hostCallbacks.answers().blockSize = size;
  dispatch(effSetBlockSize, 0, size);
}

void Host::mainsChanged(bool on) {
  dispatch(effMainsChanged, 0, on ? 1 : 0);
}

std::string Host::askText(VstInt32 opcode, VstInt32 index, VstIntPtr value, Terminator expected, VstIntPtr* answer) {
  // Cleared first, so the caller reads 0 when no record is held.
  if (answer != nullptr) *answer = 0;
  if (record == nullptr) return {};
  std::array<char, kGuardedTextBytes> buffer;
  buffer.fill(kSentinel);
  const VstIntPtr result = dispatch(opcode, index, value, buffer.data());
  if (answer != nullptr) *answer = result;

  // Text may only occupy the first kHostTextBytes, and the terminator is searched for there alone.
  const auto textEnd = buffer.begin() + kHostTextBytes;
  const auto terminator = std::find(buffer.begin(), textEnd, 0);
  const bool overran = std::any_of(textEnd, buffer.end(), [](char c) { return c != kSentinel; });
  // With WhenAnswered, an answer of 0 means the plug-in declined, so an untouched buffer is no
  // violation.
  const bool checkTerminator = expected == Terminator::Always || result != 0;
  if (overran) violations.push_back({opcode, index, "wrote past the 64-byte buffer"});
  if (checkTerminator && terminator == textEnd) violations.push_back({opcode, index, "no terminator within 64 bytes"});
  // Take a buffer the plug-in left all sentinel. With answer 0 under WhenAnswered, the result is
  // empty. With answer 1, the missing terminator is logged and kHostTextBytes sentinel chars come
  // back.
  if (terminator == textEnd && !checkTerminator) return {};
  return std::string(buffer.begin(), terminator);
}

std::string Host::parameterName(VstInt32 index) {
  return askText(effGetParamName, index, 0, Terminator::Always);
}
std::string Host::parameterLabel(VstInt32 index) {
  return askText(effGetParamLabel, index, 0, Terminator::Always);
}
std::string Host::parameterDisplay(VstInt32 index) {
  return askText(effGetParamDisplay, index, 0, Terminator::Always);
}

float Host::getParameter(VstInt32 index) {
  return record != nullptr && record->getParameter != nullptr ? record->getParameter(record, index) : 0.0f;
}

void Host::setParameter(VstInt32 index, float value) {
  if (record != nullptr && record->setParameter != nullptr) record->setParameter(record, index, value);
}

std::optional<VstParameterProperties> Host::parameterProperties(VstInt32 index) {
  VstParameterProperties properties{};
  // A zero answer is taken to mean no properties, so the zeroed struct is not handed out.
  if (dispatch(effGetParameterProperties, index, 0, &properties) == 0) return std::nullopt;
  return properties;
}

std::string Host::effectName() {
  return askText(effGetEffectName, 0, 0, Terminator::WhenAnswered);
}
std::string Host::vendorString() {
  return askText(effGetVendorString, 0, 0, Terminator::WhenAnswered);
}
std::string Host::productString() {
  return askText(effGetProductString, 0, 0, Terminator::WhenAnswered);
}
VstInt32 Host::vendorVersion() {
  return static_cast<VstInt32>(dispatch(effGetVendorVersion));
}
VstInt32 Host::category() {
  return static_cast<VstInt32>(dispatch(effGetPlugCategory));
}

VstIntPtr Host::canDo(std::string_view capability) {
  // The plug-in needs a writable, NUL-terminated buffer, and a string_view need not end in NUL.
  std::string text(capability);
  return dispatch(effCanDo, 0, 0, text.data());
}

VstInt32 Host::program() {
  return static_cast<VstInt32>(dispatch(effGetProgram));
}
void Host::setProgram(VstInt32 program) {
  dispatch(effSetProgram, 0, program);
}
std::string Host::programName() {
  return askText(effGetProgramName, 0, 0, Terminator::Always);
}

std::optional<std::string> Host::programNameIndexed(VstInt32 index, VstInt32 category) {
  VstIntPtr answer = 0;
  std::string name = askText(effGetProgramNameIndexed, index, category, Terminator::WhenAnswered, &answer);
  // The result follows the answer, not the text: an answered empty name is still a name.
  if (answer == 0) return std::nullopt;
  return name;
}

std::vector<std::uint8_t> Host::getChunk(bool isPreset) {
  void* data = nullptr;
  // The plug-in points data at its own buffer and answers the size, and the bytes are copied out
  // at once.
  const VstIntPtr size = dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
  if (size <= 0 || data == nullptr) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return {bytes, bytes + size};
}

VstIntPtr Host::setChunk(std::span<const std::uint8_t> bytes, bool isPreset) {
  // The interface passes a mutable pointer; the plug-in gets a copy it may do anything with.
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  // An empty chunk goes out as null with size 0.
  return dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<VstIntPtr>(copy.size()),
                  copy.empty() ? nullptr : copy.data());
}

std::optional<VstPinProperties> Host::pinProperties(VstInt32 opcode, VstInt32 index) {
  VstPinProperties properties{};
  // Shared by input and output pins; a zero answer means no properties.
  if (dispatch(opcode, index, 0, &properties) == 0) return std::nullopt;
  return properties;
}

std::optional<VstPinProperties> Host::inputProperties(VstInt32 index) {
  return pinProperties(effGetInputProperties, index);
}

std::optional<VstPinProperties> Host::outputProperties(VstInt32 index) {
  return pinProperties(effGetOutputProperties, index);
}

bool Host::setProcessPrecision(VstInt32 precision) {
  return dispatch(effSetProcessPrecision, 0, precision) != 0;
}

bool Host::processReplacing(ChannelBuffers<float>& inputs, ChannelBuffers<float>& outputs, VstInt32 frames) {
  // The entry pointer is read only when a record exists; runProcess refuses a null record or
  // entry.
  return runProcess(record, record != nullptr ? record->processReplacing : nullptr, inputs, outputs, frames);
}

bool Host::processDoubleReplacing(ChannelBuffers<double>& inputs, ChannelBuffers<double>& outputs, VstInt32 frames) {
  return runProcess(record, record != nullptr ? record->processDoubleReplacing : nullptr, inputs, outputs, frames);
}

std::optional<ERect> Host::editorRect() {
  ERect* rect = nullptr;
  // The plug-in hands back a pointer to its own rect, and it is copied out before returning.
  if (dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr) return std::nullopt;
  return *rect;
}

bool Host::openEditor(void* parentWindow) {
  return dispatch(effEditOpen, 0, 0, parentWindow) != 0;
}
void Host::closeEditor() {
  dispatch(effEditClose);
}
void Host::editorIdle() {
  dispatch(effEditIdle);
}

}  // namespace vsthost
