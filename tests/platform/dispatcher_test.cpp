// The dispatcher of the plug-in base: every request it handles must reach the right operation with
// the index, value, pointer and float in the places the interface puts them. Also what the host
// does with entries and records that misbehave.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vst2/aeffeditor.h"
#include "platform/vst2/audioeffect.h"
#include "platform/vsthost/vst_host.h"

namespace {

using Journal = std::vector<std::string>;

// Gives the shortest decimal form std::to_chars produces, so 48000.0f becomes "48000", 0.5f "0.5"
// and 2.0f "2", which is the spelling the expected journal entries in the routes use.
template <typename Number>
std::string text(Number value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

// Editor that adds one journal entry per call and answers true, so the routes can see which editor
// operation a request reached and with which arguments.
class RecordingEditor : public AEffEditor {
 public:
  RecordingEditor(AudioEffect* effect, Journal& journal) : AEffEditor(effect), journal(journal) {}

  // Hands out the address of its own rect, so the pointer the caller gets stays usable only while
  // this editor exists.
  bool getRect(ERect** result) override {
    journal.push_back("editor getRect");
    *result = &rect;
    return true;
  }
  bool open(void* parentWindow) override {
    journal.push_back("editor open");
    AEffEditor::open(parentWindow);
    return true;
  }
  void close() override { journal.push_back("editor close"); }
  void idle() override { journal.push_back("editor idle"); }
  // Logs character, virtual key and modifiers in that order: the route with index 97, value 3 and
  // opt 2.0f expects "editor onKeyDown 97 3 2", so the index, value and float each reach the right
  // argument.
  bool onKeyDown(VstInt32 character, VstIntPtr virtualKey, float modifiers) override {
    journal.push_back("editor onKeyDown " + text(character) + " " + text(virtualKey) + " " + text(modifiers));
    return true;
  }
  bool onKeyUp(VstInt32 character, VstIntPtr virtualKey, float modifiers) override {
    journal.push_back("editor onKeyUp " + text(character) + " " + text(virtualKey) + " " + text(modifiers));
    return true;
  }
  bool setKnobMode(VstInt32 mode) override {
    journal.push_back("editor setKnobMode " + text(mode));
    return true;
  }

 private:
  // Shared with the effect and the fixture, so the editor's entries and the effect's entries are
  // interleaved in call order.
  Journal& journal;
  ERect rect{0, 0, 10, 20};
};

// Writes down each operation the dispatcher calls, with the arguments it got.
class RecordingEffect : public AudioEffectX {
 public:
  // The routes expect setProgram 2 to arrive while 3 and -1 give no call, so program numbers
  // outside what the first count allows are filtered before any operation runs.
  RecordingEffect(audioMasterCallback audioMaster, Journal& journal)
      : AudioEffectX(audioMaster, 3, 2), journal(journal) {
    setEditor(std::make_unique<RecordingEditor>(this, journal));
  }
  // The "destroyed" entry lets the close test see that deletion comes after the effect's own
  // close.
  ~RecordingEffect() override { journal.push_back("destroyed"); }

  void processReplacing(float**, float**, VstInt32) noexcept override {}

  void open() override { note("open"); }
  void close() override { note("close"); }
  void suspend() override { note("suspend"); }
  void resume() override { note("resume"); }
  void setSampleRate(float rate) override { note("setSampleRate " + text(rate)); }
  void setBlockSize(VstInt32 size) override { note("setBlockSize " + text(size)); }
  // Each text getter writes an empty string through noteText, so the caller always gets a
  // terminated answer.
  void getParameterLabel(VstInt32 index, char* out) override { noteText("getParameterLabel " + text(index), out); }
  void getParameterDisplay(VstInt32 index, char* out) override { noteText("getParameterDisplay " + text(index), out); }
  void getParameterName(VstInt32 index, char* out) override { noteText("getParameterName " + text(index), out); }
  // Answers 2, which is the answer the effGetProgram route expects to be handed back unchanged.
  VstInt32 getProgram() override { return noted("getProgram", 2); }
  void setProgram(VstInt32 program) override { note("setProgram " + text(program)); }
  void setProgramName(char* name) override { note(std::string("setProgramName ") + name); }
  void getProgramName(char* out) override { noteText("getProgramName", out); }
  // Points the caller at the effect's own three bytes and answers their count; the host's getChunk
  // must copy them out, since they belong to the effect.
  VstInt32 getChunk(void** data, bool isPreset) override {
    *data = chunk.data();
    // The routes send index 0 for a bank and 1 for a preset, so the index decides which word is
    // logged.
    return noted(std::string("getChunk ") + (isPreset ? "preset" : "bank"), static_cast<VstInt32>(chunk.size()));
  }
  // The logged size is the request's value: the route with value 5 expects "setChunk 5 bank"; the
  // data itself is not read.
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override {
    return noted("setChunk " + text(byteSize) + (isPreset ? " preset" : " bank"), 1);
  }

  // The route with index 2 and value 5 expects "category 5 index 2", so the value carries the
  // category and the index the program.
  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* out) override {
    return noteText("getProgramNameIndexed category " + text(category) + " index " + text(index), out);
  }
  bool canParameterBeAutomated(VstInt32 index) override {
    return noted("canParameterBeAutomated " + text(index), true);
  }
  bool string2parameter(VstInt32 index, char* in) override {
    return noted("string2parameter " + text(index) + " " + in, true);
  }
  bool getParameterProperties(VstInt32 index, VstParameterProperties*) override {
    return noted("getParameterProperties " + text(index), true);
  }
  bool beginSetProgram() override { return noted("beginSetProgram", true); }
  bool endSetProgram() override { return noted("endSetProgram", true); }
  bool getInputProperties(VstInt32 index, VstPinProperties*) override {
    return noted("getInputProperties " + text(index), true);
  }
  bool getOutputProperties(VstInt32 index, VstPinProperties*) override {
    return noted("getOutputProperties " + text(index), true);
  }
  // Reads both records: the Arrangements route supplies the input through the value and the output
  // through the pointer, with 1 and 2 channels, giving "in 1 out 2".
  bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override {
    return noted("setSpeakerArrangement in " + text(input->numChannels) + " out " + text(output->numChannels), true);
  }
  // Writes the addresses of its own two records into the caller's slots; the route then checks
  // neither slot is still null.
  bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) override {
    *input = &arrangements[0];
    *output = &arrangements[1];
    return noted("getSpeakerArrangement", true);
  }
  bool setBypass(bool onOff) override { return noted(std::string("setBypass ") + (onOff ? "on" : "off"), true); }
  bool setProcessPrecision(VstInt32 precision) override {
    return noted("setProcessPrecision " + text(precision), true);
  }
  VstInt32 getTailSize() override { return noted("getTailSize", 4410); }
  VstInt32 startProcess() override { return noted("startProcess", 1); }
  VstInt32 stopProcess() override { return noted("stopProcess", 1); }
  bool getEffectName(char* out) override { return noteText("getEffectName", out); }
  bool getVendorString(char* out) override { return noteText("getVendorString", out); }
  bool getProductString(char* out) override { return noteText("getProductString", out); }
  VstInt32 getVendorVersion() override { return noted("getVendorVersion", 77); }
  VstPlugCategory getPlugCategory() override { return noted("getPlugCategory", kPlugCategMastering); }
  VstInt32 canDo(char* in) override { return noted(std::string("canDo ") + in, 1); }
  // A throw for the marked index still leaves its journal entry, and the route expects the answer
  // 0, so the dispatcher must catch the exception and answer 0.
  VstIntPtr vendorSpecific(VstInt32 lArg, VstIntPtr lArg2, void*, float floatArg) override {
    note("vendorSpecific " + text(lArg) + " " + text(lArg2) + " " + text(floatArg));
    if (lArg == kThrowingVendorRequest) throw std::runtime_error("refused");
    return 1;
  }

  static constexpr VstInt32 kThrowingVendorRequest = 666;

 private:
  void note(std::string entry) { journal.push_back(std::move(entry)); }
  // Logs and then returns the given answer, so each override records and answers in one
  // expression.
  template <typename Answer>
  Answer noted(std::string entry, Answer answer) {
    note(std::move(entry));
    return answer;
  }
  // Terminates the output at its first byte, making the answer an empty string.
  bool noteText(std::string entry, char* out) {
    *out = 0;
    return noted(std::move(entry), true);
  }

  Journal& journal;
  // The three bytes the chunk test expects to get back from the host.
  std::array<std::uint8_t, 3> chunk{1, 2, 3};
  std::array<VstSpeakerArrangement, 2> arrangements{};
};

// How the test fills the value and pointer of a request: nothing, a shared scratch buffer, two
// arrangement records split over value and pointer, or two slots for the effect to fill.
enum class Pointer { None, Scratch, Arrangements, ArrangementSlots };

struct Route {
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  float opt;
  Pointer pointer;
  const char* input;  // text put into the scratch buffer first
  // Empty means the request must be answered without reaching any operation, as for program 3,
  // effIdentify, effProcessEvents and the unknown opcode 9999.
  std::vector<std::string> expectedCalls;
  VstIntPtr expectedAnswer;
};

// The journal is declared before the host, so it outlives the host and is still there for anything
// the host destroys to write to.
class DispatcherRouting : public ::testing::Test {
 protected:
  // The entry builds a RecordingEffect with new and gives its record; the close test shows the
  // host later runs its close and deletes it.
  bool attachRecordingEffect() {
    return host.attach(
        [this](audioMasterCallback audioMaster) { return (new RecordingEffect(audioMaster, journal))->getAeffect(); });
  }

  Journal journal;
  vsthost::Host host;
};

TEST_F(DispatcherRouting, EachRequestReachesItsOperationWithItsArguments) {
  // effMainsChanged with value 1 must reach resume and 0 suspend; effIdentify and effGetVstVersion
  // are answered with a fixed code and kVstVersion without any call.
  const std::vector<Route> routes = {
      {effOpen, 0, 0, 0, Pointer::None, nullptr, {"open"}, 0},
      {effSetProgram, 0, 2, 0, Pointer::None, nullptr, {"setProgram 2"}, 0},
      {effSetProgram, 0, 3, 0, Pointer::None, nullptr, {}, 0},
      {effSetProgram, 0, -1, 0, Pointer::None, nullptr, {}, 0},
      {effGetProgram, 0, 0, 0, Pointer::None, nullptr, {"getProgram"}, 2},
      {effSetProgramName, 0, 0, 0, Pointer::Scratch, "Bright", {"setProgramName Bright"}, 0},
      {effGetProgramName, 0, 0, 0, Pointer::Scratch, nullptr, {"getProgramName"}, 0},
      {effGetParamLabel, 1, 0, 0, Pointer::Scratch, nullptr, {"getParameterLabel 1"}, 0},
      {effGetParamDisplay, 1, 0, 0, Pointer::Scratch, nullptr, {"getParameterDisplay 1"}, 0},
      {effGetParamName, 1, 0, 0, Pointer::Scratch, nullptr, {"getParameterName 1"}, 0},
      {effSetSampleRate, 0, 0, 48000.0f, Pointer::None, nullptr, {"setSampleRate 48000"}, 0},
      {effSetBlockSize, 0, 256, 0, Pointer::None, nullptr, {"setBlockSize 256"}, 0},
      {effMainsChanged, 0, 1, 0, Pointer::None, nullptr, {"resume"}, 0},
      {effMainsChanged, 0, 0, 0, Pointer::None, nullptr, {"suspend"}, 0},
      {effEditGetRect, 0, 0, 0, Pointer::Scratch, nullptr, {"editor getRect"}, 1},
      {effEditOpen, 0, 0, 0, Pointer::Scratch, nullptr, {"editor open"}, 1},
      {effEditClose, 0, 0, 0, Pointer::None, nullptr, {"editor close"}, 0},
      {effEditIdle, 0, 0, 0, Pointer::None, nullptr, {"editor idle"}, 0},
      {effIdentify, 0, 0, 0, Pointer::None, nullptr, {}, fourCharCode('N', 'v', 'E', 'f')},
      {effGetChunk, 0, 0, 0, Pointer::Scratch, nullptr, {"getChunk bank"}, 3},
      {effGetChunk, 1, 0, 0, Pointer::Scratch, nullptr, {"getChunk preset"}, 3},
      {effSetChunk, 0, 5, 0, Pointer::Scratch, nullptr, {"setChunk 5 bank"}, 1},
      {effSetChunk, 1, 5, 0, Pointer::Scratch, nullptr, {"setChunk 5 preset"}, 1},
      {effProcessEvents, 0, 0, 0, Pointer::Scratch, nullptr, {}, 0},
      {effCanBeAutomated, 1, 0, 0, Pointer::None, nullptr, {"canParameterBeAutomated 1"}, 1},
      {effString2Parameter, 1, 0, 0, Pointer::Scratch, "0.5", {"string2parameter 1 0.5"}, 1},
      {effGetProgramNameIndexed, 2, 5, 0, Pointer::Scratch, nullptr, {"getProgramNameIndexed category 5 index 2"}, 1},
      {effGetInputProperties, 1, 0, 0, Pointer::Scratch, nullptr, {"getInputProperties 1"}, 1},
      {effGetOutputProperties, 1, 0, 0, Pointer::Scratch, nullptr, {"getOutputProperties 1"}, 1},
      {effGetPlugCategory, 0, 0, 0, Pointer::None, nullptr, {"getPlugCategory"}, kPlugCategMastering},
      {effSetSpeakerArrangement, 0, 0, 0, Pointer::Arrangements, nullptr, {"setSpeakerArrangement in 1 out 2"}, 1},
      {effGetSpeakerArrangement, 0, 0, 0, Pointer::ArrangementSlots, nullptr, {"getSpeakerArrangement"}, 1},
      {effSetBypass, 0, 1, 0, Pointer::None, nullptr, {"setBypass on"}, 1},
      {effSetBypass, 0, 0, 0, Pointer::None, nullptr, {"setBypass off"}, 1},
      {effGetEffectName, 0, 0, 0, Pointer::Scratch, nullptr, {"getEffectName"}, 1},
      {effGetVendorString, 0, 0, 0, Pointer::Scratch, nullptr, {"getVendorString"}, 1},
      {effGetProductString, 0, 0, 0, Pointer::Scratch, nullptr, {"getProductString"}, 1},
      {effGetVendorVersion, 0, 0, 0, Pointer::None, nullptr, {"getVendorVersion"}, 77},
      {effVendorSpecific, 7, 9, 0.5f, Pointer::None, nullptr, {"vendorSpecific 7 9 0.5"}, 1},
      // Nothing an operation throws reaches the host.
      {effVendorSpecific,
       RecordingEffect::kThrowingVendorRequest,
       0,
       0,
       Pointer::None,
       nullptr,
       {"vendorSpecific 666 0 0"},
       0},
      {effCanDo, 0, 0, 0, Pointer::Scratch, "bypass", {"canDo bypass"}, 1},
      {effGetTailSize, 0, 0, 0, Pointer::None, nullptr, {"getTailSize"}, 4410},
      {effGetParameterProperties, 1, 0, 0, Pointer::Scratch, nullptr, {"getParameterProperties 1"}, 1},
      {effGetVstVersion, 0, 0, 0, Pointer::None, nullptr, {}, kVstVersion},
      {effEditKeyDown, 97, 3, 2.0f, Pointer::None, nullptr, {"editor onKeyDown 97 3 2"}, 1},
      {effEditKeyUp, 97, 3, 2.0f, Pointer::None, nullptr, {"editor onKeyUp 97 3 2"}, 1},
      {effSetEditKnobMode, 0, 2, 0, Pointer::None, nullptr, {"editor setKnobMode 2"}, 1},
      {effBeginSetProgram, 0, 0, 0, Pointer::None, nullptr, {"beginSetProgram"}, 1},
      {effEndSetProgram, 0, 0, 0, Pointer::None, nullptr, {"endSetProgram"}, 1},
      {effStartProcess, 0, 0, 0, Pointer::None, nullptr, {"startProcess"}, 1},
      {effStopProcess, 0, 0, 0, Pointer::None, nullptr, {"stopProcess"}, 1},
      {effSetProcessPrecision, 0, 1, 0, Pointer::None, nullptr, {"setProcessPrecision 1"}, 1},
      {effGetNumMidiInputChannels, 0, 0, 0, Pointer::None, nullptr, {}, 0},
      {9999, 0, 0, 0, Pointer::Scratch, nullptr, {}, 0},
  };

  // Each route gets a freshly attached effect and an emptied journal, so what attaching logged and
  // state left by an earlier route cannot change the outcome; the effect is closed again at the
  // end.
  for (const Route& route : routes) {
    SCOPED_TRACE("opcode " + text(route.opcode) + " index " + text(route.index) + " value " + text(route.value));
    ASSERT_TRUE(attachRecordingEffect()) << host.error();
    journal.clear();

    // Zeroed, so routes without input text still see an empty string; aligned and large because
    // the dispatcher may hand it on as a structure rather than text.
    alignas(16) std::array<char, 512> scratch{};
    if (route.input != nullptr) std::strcpy(scratch.data(), route.input);
    // One and two channels, so the logged counts show which record arrived as input and which as
    // output.
    std::array<VstSpeakerArrangement, 2> arrangements{};
    arrangements[0].numChannels = 1;
    arrangements[1].numChannels = 2;
    std::array<VstSpeakerArrangement*, 2> slots{};

    // For the arrangement routes the value is replaced by an address, overriding the table's 0.
    VstIntPtr value = route.value;
    void* ptr = nullptr;
    switch (route.pointer) {
      case Pointer::None: break;
      case Pointer::Scratch: ptr = scratch.data(); break;
      case Pointer::Arrangements:
        value = reinterpret_cast<VstIntPtr>(&arrangements[0]);
        ptr = &arrangements[1];
        break;
      case Pointer::ArrangementSlots:
        value = reinterpret_cast<VstIntPtr>(&slots[0]);
        ptr = &slots[1];
        break;
    }
    EXPECT_EQ(host.dispatch(route.opcode, route.index, value, ptr, route.opt), route.expectedAnswer);
    EXPECT_EQ(journal, route.expectedCalls);
    // The effect must have written both addresses through the slots.
    if (route.pointer == Pointer::ArrangementSlots) {
      EXPECT_NE(slots[0], nullptr);
      EXPECT_NE(slots[1], nullptr);
    }
    host.close();
  }
}

// Each opcode here needs a buffer; with a null pointer the dispatcher must answer 0 and leave the
// effect untouched, shown by an empty journal.
TEST_F(DispatcherRouting, RequestsWithoutTheirBufferAreAnsweredWithoutCallingTheEffect) {
  ASSERT_TRUE(attachRecordingEffect()) << host.error();
  journal.clear();
  for (const VstInt32 opcode :
       {effGetParamName, effGetProgramName, effGetChunk, effString2Parameter, effGetProgramNameIndexed,
        effGetInputProperties, effCanDo, effGetParameterProperties, effEditGetRect, effGetEffectName})
    EXPECT_EQ(host.dispatch(opcode, 0, 0, nullptr), 0) << "opcode " << opcode;
  EXPECT_EQ(journal, Journal{});
}

// Close must call the effect's close before deleting it; a second close finds no effect and adds
// nothing, so the journal stays at two entries.
TEST_F(DispatcherRouting, CloseRunsTheEffectsCloseThenDeletesIt) {
  ASSERT_TRUE(attachRecordingEffect()) << host.error();
  journal.clear();
  host.close();
  EXPECT_EQ(journal, (Journal{"close", "destroyed"}));
  EXPECT_FALSE(host.hasEffect());
  host.close();
  EXPECT_EQ(journal.size(), 2u);
}

// The three bytes come back as a copy; five bytes sent as a preset arrive with size 5 and the
// answer 1.
TEST_F(DispatcherRouting, ChunkIsCopiedOutOfThePlugInsBuffer) {
  ASSERT_TRUE(attachRecordingEffect()) << host.error();
  EXPECT_EQ(host.getChunk(), (std::vector<std::uint8_t>{1, 2, 3}));
  const std::vector<std::uint8_t> bytes{9, 8, 7, 6, 5};
  EXPECT_EQ(host.setChunk(bytes, true), 1);
  EXPECT_EQ(journal.back(), "setChunk 5 preset");
}

// A record whose text answers break the rules, to prove the host notices.
VstIntPtr sloppyDispatcher(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  // Writes through the caller's buffer without regard to its size, to give the host's text checks
  // something to catch.
  auto* out = static_cast<char*>(ptr);
  switch (opcode) {
    case effGetParamName:
      std::memset(out, 'n', 64);  // no terminator anywhere in the buffer
      return 0;
    case effGetParamLabel:
      std::memset(out, 'l', 70);  // terminated, but past the end
      out[70] = 0;
      return 0;
    case effGetParamDisplay:
      std::memset(out, 'd', 63);  // exactly full
      out[63] = 0;
      return 0;
    // Fills all 64 bytes with no terminator and still answers 1.
    case effGetVendorString: std::memset(out, 'v', 64); return 1;
    default: return 0;  // effGetEffectName: not answered and nothing written, which is allowed
  }
}

TEST(HostTextChecks, TextOutsideThe64ByteBufferIsReported) {
  // Only the magic and dispatcher are set, which is enough for attach to accept the record.
  AEffect sloppy{};
  sloppy.magic = kEffectMagic;
  sloppy.dispatcher = sloppyDispatcher;
  vsthost::Host host;
  ASSERT_TRUE(host.attach([&sloppy](audioMasterCallback) { return &sloppy; })) << host.error();

  // 63 characters plus the terminator fit exactly, so this reading and the unanswered name below
  // add no violation.
  EXPECT_EQ(host.parameterDisplay(0), std::string(63, 'd'));
  EXPECT_EQ(host.effectName(), "");
  EXPECT_TRUE(host.textViolations().empty());

  // The text is cut at 64 bytes although no terminator was written, and the violation is kept with
  // its index 3.
  EXPECT_EQ(host.parameterName(3), std::string(64, 'n'));
  // One call gives two violations: 70 bytes went past the buffer, and its first 64 hold no
  // terminator; the overrun is listed first.
  host.parameterLabel(4);
  // The fourth violation; its problem text is not checked here.
  host.vendorString();
  const auto& violations = host.textViolations();
  ASSERT_EQ(violations.size(), 4u);
  EXPECT_EQ(violations[0].opcode, effGetParamName);
  EXPECT_EQ(violations[0].index, 3);
  EXPECT_EQ(violations[0].problem, "no terminator within 64 bytes");
  EXPECT_EQ(violations[1].opcode, effGetParamLabel);
  EXPECT_EQ(violations[1].problem, "wrote past the 64-byte buffer");
  EXPECT_EQ(violations[2].opcode, effGetParamLabel);
  EXPECT_EQ(violations[2].problem, "no terminator within 64 bytes");
  EXPECT_EQ(violations[3].opcode, effGetVendorString);
}

TEST(HostEntries, EntriesThatGiveNoUsableRecordAreRefused) {
  AEffect foreign{};
  // A dispatcher is present, so only the wrong magic can be the reason for refusal.
  foreign.magic = fourCharCode('N', 'o', 'p', 'e');
  foreign.dispatcher = sloppyDispatcher;

  struct Case {
    const char* name;
    vsthost::Host::EntryFunction entry;
    std::string_view error;
  };
  const Case cases[] = {
      {"null record", [](audioMasterCallback) -> AEffect* { return nullptr; }, "the plug-in entry gave no plug-in"},
      {"throws", [](audioMasterCallback) -> AEffect* { throw std::runtime_error("boom"); },
       "the plug-in entry threw: boom"},
      {"wrong magic", [&foreign](audioMasterCallback) { return &foreign; },
       "the plug-in entry gave a record without the VstP magic or a dispatcher"},
      {"no entry", nullptr, "no entry function"},
  };
  // A fresh host per case, so one case's error or effect cannot hide another's.
  for (const Case& c : cases) {
    vsthost::Host host;
    EXPECT_FALSE(host.attach(c.entry)) << c.name;
    EXPECT_FALSE(host.hasEffect()) << c.name;
    EXPECT_EQ(host.error(), c.error) << c.name;
  }
}

}  // namespace
