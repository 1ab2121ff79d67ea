// The older plug-in object model beside the adaptor: what a plug-in and a port answer by default,
// port counts that change, and the legacy types that make default plug-ins.
#include "hostlib/process/legacy_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "hostlib/core/module_state.h"
#include "hostlib/core/process_group.h"
#include "hostlib/core/pstring.h"
#include "hostlib/core/tmx_error.h"

namespace {

using namespace hostlib;

// Runs the call and returns the code of any CTMXError it throws, or 0 when it returns normally;
// exceptions of other types are not caught and fail the test.
int32_t CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const CTMXError& error) {
    return error.Code();
  }
  return 0;
}

// One row of the defaults table: a label for failure messages, the call to make on the plug-in,
// and the number that call must give.
struct AnswerCase {
  const char* what;
  std::function<int32_t(CPlugIn&)> ask;
  int32_t answer;
};

// Fills an output with a mark first, so that an answer of 0 shows the output was written.
int32_t TextAnswer(const std::function<void(uint8_t*)>& query) {
  // The first byte is the length of the five marks, so a query that leaves the buffer alone
  // answers 5 and only a query that writes an empty text answers 0.
  uint8_t text[256] = {5, 'x', 'x', 'x', 'x', 'x'};
  query(text);
  return text[0];
}
int32_t LongAnswer(const std::function<void(int32_t*)>& query) {
  // A non-zero seed, so an expected 0 can only come from the query writing the value.
  int32_t value = 0x5A5A;
  query(&value);
  return value;
}

// Every case runs against the same plug-in in table order, so the getters after a refused setter
// (bypassed after set bypass, muted after set mute) also show that the refusal changed no state.
TEST(LegacyPlugInDefaults, EveryOperationGivesItsFixedAnswer) {
  const AnswerCase cases[] = {
      {"open", [](CPlugIn& p) { return p.Open(); }, 0},
      {"close", [](CPlugIn& p) { return p.Close(1); }, 0},
      {"name", [](CPlugIn& p) { return TextAnswer([&](uint8_t* t) { p.GetPlugInName(t); }); }, 0},
      {"version", [](CPlugIn& p) { return LongAnswer([&](int32_t* v) { p.GetPlugInVersion(v); }); }, 0},
      {"start", [](CPlugIn& p) { return p.Start(); }, 0},
      {"stop", [](CPlugIn& p) { return p.Stop(); }, 0},
      {"running", [](CPlugIn& p) { return int32_t(p.IsRunning()); }, 0},
      {"reset", [](CPlugIn& p) { return p.Reset(); }, 0},
      {"set bypass", [](CPlugIn& p) { return p.SetBypass(1); }, kErrBadSelector},
      {"bypassed", [](CPlugIn& p) { return int32_t(p.IsBypassed()); }, 0},
      {"set mute", [](CPlugIn& p) { return p.SetMute(1); }, kErrBadSelector},
      {"muted", [](CPlugIn& p) { return int32_t(p.IsMuted()); }, 0},
      {"sample rate", [](CPlugIn& p) { return p.SetSampleRate(48000); }, kErrBadSelector},
      {"block size", [](CPlugIn& p) { return p.SetBlockSize(64); }, kErrBadSelector},
      {"constrain answers the proposal", [](CPlugIn& p) { return p.ConstrainValue(3, 17); }, 17},
      {"tempo", [](CPlugIn& p) { return p.SetTempo(120); }, kErrBadSelector},
      {"meter", [](CPlugIn& p) { return p.SetMeter(3, 4); }, kErrBadSelector},
      {"position", [](CPlugIn& p) { return p.SetPosition(0); }, kErrBadSelector},
      {"category", [](CPlugIn& p) { return TextAnswer([&](uint8_t* t) { p.GetCategoryName(t); }); }, 0},
      {"latency", [](CPlugIn& p) { return p.GetLatency(); }, 0},
      {"tail", [](CPlugIn& p) { return p.GetTailLength(); }, 0},
      {"programs", [](CPlugIn& p) { return p.GetProgramCount(); }, 0},
      {"current program", [](CPlugIn& p) { return p.GetCurrentProgram(); }, 0},
      {"chunk count", [](CPlugIn& p) { return p.GetChunkCount(); }, 0},
      {"chunk ID is four blanks", [](CPlugIn& p) { return int32_t(p.GetChunkID(1)); }, 0x20202020},
      {"chunk name", [](CPlugIn& p) { return TextAnswer([&](uint8_t* t) { p.GetChunkName(0x656C636B, t); }); }, 0},
      {"chunk size", [](CPlugIn& p) { return p.GetChunkSize(0x656C636B); }, 0},
      {"get chunk", [](CPlugIn& p) { return p.GetChunk(0x656C636B, nullptr); }, kErrWrongChunk},
      {"set chunk", [](CPlugIn& p) { return p.SetChunk(0x656C636B, nullptr); }, kErrWrongChunk},
      {"compare chunk", [](CPlugIn& p) { return int32_t(p.CompareChunk(nullptr)); }, 0},
      {"meters", [](CPlugIn& p) { return p.GetMeterCount(); }, 0},
      {"meter value", [](CPlugIn& p) { return p.GetMeterValue(1); }, 0},
      {"clear clips", [](CPlugIn& p) { return p.ClearMeterClips(); }, 0},
      {"editor width", [](CPlugIn& p) { return p.GetEditorWidth(); }, 0},
      {"editor height", [](CPlugIn& p) { return p.GetEditorHeight(); }, 0},
      {"open editor", [](CPlugIn& p) { return p.OpenEditor(nullptr); }, 0},
      {"close editor", [](CPlugIn& p) { return p.CloseEditor(); }, 0},
      {"input delay", [](CPlugIn& p) { return LongAnswer([&](int32_t* v) { p.GetInputDelay(v); }); }, 0},
      {"output delay", [](CPlugIn& p) { return LongAnswer([&](int32_t* v) { p.GetOutputDelay(v); }); }, 0},
      {"flush", [](CPlugIn& p) { return p.Flush(); }, 0},
      {"no process behind it", [](CPlugIn& p) { return p.GetProcessRef(nullptr); }, kErrMissingObject},
      {"process output", [](CPlugIn& p) { return LongAnswer([&](int32_t* v) { p.GetProcessRef(v); }); }, 0},
      {"default port", [](CPlugIn& p) { return CodeOf([&] { p.GetDefaultPort(1, false); }); }, kErrLegacyDefault},
      {"default control", [](CPlugIn& p) { return CodeOf([&] { p.GetDefaultControl(1); }); }, kErrLegacyDefault},
      {"default editor", [](CPlugIn& p) { return CodeOf([&] { p.GetDefaultUserInterface(); }); }, kErrLegacyDefault},
  };
  // A plug-in built straight from a specification, with no type behind it.
  CPlugIn plugIn(SPlugInSpecification{1, 2, 3, 4, 5});
  // The label is streamed into each failure, so a wrong answer names its operation.
  for (const auto& c : cases) EXPECT_EQ(c.ask(plugIn), c.answer) << c.what;

  // Seeded with 9 so that five zeros prove GetLinkSpecification wrote every word.
  uintptr_t words[5] = {9, 9, 9, 9, 9};
  plugIn.GetLinkSpecification(words);
  for (uintptr_t word : words) EXPECT_EQ(word, 0u);
  // With no type behind it, the plug-in has no user interface and no controls, so control 1 does
  // not exist.
  EXPECT_EQ(plugIn.GetUserInterface(), nullptr);
  EXPECT_EQ(plugIn.GetControlCount(), 0);
  EXPECT_EQ(plugIn.GetControl(1), nullptr);
}

TEST(LegacyPlugInDefaults, PortRefusesEverythingButItsActiveWord) {
  CPlugIn plugIn(SPlugInSpecification{});
  // Created with number 0 on a plug-in that has no inputs, the port reports number 1.
  CPlugInInput port(&plugIn, 0);
  EXPECT_EQ(port.Number(), 1);
  EXPECT_TRUE(port.IsConnectable());
  EXPECT_FALSE(port.IsActive());
  // A word of 7 makes the port active, and ClearActive takes it back to inactive.
  port.SetActive(7);
  EXPECT_TRUE(port.IsActive());
  port.ClearActive();
  EXPECT_FALSE(port.IsActive());

  // Both outputs are seeded with 5, so the zeros show GetFormat clears them even though it
  // refuses.
  int32_t format = 5, channels = 5;
  EXPECT_EQ(port.GetFormat(&format, &channels), kErrBadSelector);
  EXPECT_EQ(format, 0);
  EXPECT_EQ(channels, 0);
  int32_t value = 0;
  uint8_t text[256] = {};
  // Each call runs as the array is built; the name setter is given an empty length-prefixed text.
  const int32_t refusals[] = {port.SetSampleRate(44100), port.GetSampleRate(&value), port.SetBlockSize(32),
                              port.GetBlockSize(&value), port.SetName(text),         port.GetName(text),
                              port.SetChannel(1),        port.GetChannel(&value)};
  for (int32_t answer : refusals) EXPECT_EQ(answer, kErrBadSelector);
  // Delay and flags are plain zeros rather than refusals.
  EXPECT_EQ(port.GetDelay(), 0);
  EXPECT_EQ(port.GetFlags(), 0);
}

// A default plug-in whose type runs out of ports after a number of them, and that counts its
// notices.
class CountingType : public CDefaultPlugInType {
 public:
  using CDefaultPlugInType::CDefaultPlugInType;
  // Post-decrement: with portsLeft at 1, the first request sees 1, leaves 0 and gets a port, and
  // the next sees 0 and gets null.
  CPlugInPort* NewDefaultPort(CPlugIn* plugIn, int32_t number, bool output) override {
    if (portsLeft-- <= 0) return nullptr;
    return CDefaultPlugInType::NewDefaultPort(plugIn, number, output);
  }
  // Large enough that the count tests never run out.
  int32_t portsLeft = 100;
};

class CountingPlugIn : public CDefaultPlugIn {
 public:
  using CDefaultPlugIn::CDefaultPlugIn;
  // The count goes up before the call is forwarded, so the base notice still goes out.
  void Publish() override {
    ++published;
    CDefaultPlugIn::Publish();
  }
  int32_t published = 0;
};

// One SetInputCount or SetOutputCount call, the code it must return, and the port count and number
// of notices that must follow.
struct PortCountCase {
  const char* what;
  bool output;
  int32_t count;
  int32_t answer;
  int32_t ports;      // afterwards
  int32_t published;  // notices sent
};

TEST(LegacyPlugInPorts, CountsChangeWhereThePlugInAllowsIt) {
  // A negative or unchanged count answers 0 and sends no notice; any real change, up or down to
  // zero, sends exactly one.
  const PortCountCase cases[] = {
      {"negative input count", false, -1, 0, 2, 0},
      {"same input count", false, 2, 0, 2, 0},
      {"more inputs", false, 5, 0, 5, 1},
      {"fewer outputs", true, 1, 0, 1, 1},
      {"no outputs", true, 0, 0, 0, 1},
  };
  CPlugInGroup group;
  CountingType type(&group, KovaFourCC("TstS"), KovaFourCC("Test"), "Test", 2, 2, 0);
  for (const auto& c : cases) {
    // A fresh plug-in per case, so no case sees ports or notices left by another.
    CountingPlugIn plugIn(&type, 1);
    // A directly constructed plug-in starts with no ports, as the next test shows, so both of
    // these calls grow it from nothing to two.
    ASSERT_EQ(plugIn.SetInputCount(2), 0);
    ASSERT_EQ(plugIn.SetOutputCount(2), 0);
    // Notices from the setup calls are dropped so only the call under test is counted.
    plugIn.published = 0;
    EXPECT_EQ(c.output ? plugIn.SetOutputCount(c.count) : plugIn.SetInputCount(c.count), c.answer) << c.what;
    EXPECT_EQ(c.output ? plugIn.GetOutputCount() : plugIn.GetInputCount(), c.ports) << c.what;
    EXPECT_EQ(plugIn.published, c.published) << c.what;
    // Numbers stay 1..n, so the last port is always found.
    for (int32_t n = 1; n <= c.ports; ++n)
      EXPECT_NE(c.output ? plugIn.GetOutputPort(n) : plugIn.GetInputPort(n), nullptr) << c.what << n;
  }
}

TEST(LegacyPlugInPorts, FixedPlugInAndMissingPortsAreRefused) {
  // Without a type to make ports, counts cannot change and the error names the direction.
  CPlugIn fixed(SPlugInSpecification{});
  EXPECT_EQ(fixed.SetInputCount(1), kErrFixedInputs);
  EXPECT_EQ(fixed.SetOutputCount(1), kErrFixedOutputs);
  // A negative count still answers 0 here, just as it changed nothing in the previous test.
  EXPECT_EQ(fixed.SetInputCount(-3), 0);

  // A separate group and type from the fixed plug-in, so the port supply can be cut per step.
  CPlugInGroup group;
  CountingType type(&group, KovaFourCC("TstS"), KovaFourCC("Test"), "Test", 2, 2, 0);
  CountingPlugIn plugIn(&type, 1);
  // The directly built plug-in starts with no inputs: growing to 3 gets port 1, then the type
  // returns null for port 2.
  type.portsLeft = 1;
  // A null port from the type is reported with the same code as a null out-argument.
  EXPECT_EQ(plugIn.SetInputCount(3), kErrNullOutArgument);
  EXPECT_EQ(plugIn.GetInputCount(), 1);  // what was made stays

  // A port numbered out of sequence leaves no port n among n ports: removal stops there.
  type.portsLeft = 100;
  // The stray port is made on the plug-in directly with number 9, not through SetInputCount.
  CDefaultPlugInPort stray(&plugIn, 9, false);
  // With inputs numbered 1 and 9, a removal that looks for the highest number n among n ports
  // finds no port 2 and fails.
  EXPECT_EQ(plugIn.SetInputCount(0), kErrNullOutArgument);
}

// The group numbers its types from 1; the default type builds a full plug-in with ports, controls
// and a user interface, while the plain type builds none.
TEST(LegacyTypes, DefaultTypeMakesAPublishedPlugInOfDefaults) {
  CPlugInGroup group;
  group.SetManufacturerNames("Zell Audio", "Zell");
  // The group takes ownership of each type through the unique_ptr.
  group.AddType(
      std::make_unique<CDefaultPlugInType>(&group, KovaFourCC("TstS"), KovaFourCC("Test"), "Test Stereo", 2, 2, 3));
  group.AddType(std::make_unique<CPlugInType>(&group, KovaFourCC("TstM"), KovaFourCC("Test"), "Test Mono", 1, 1));
  // The manufacturer ID is the four-character code of the short name given above.
  EXPECT_EQ(group.GetManufacturerID(), KovaFourCC("Zell"));
  uint8_t name[256];
  group.GetManufacturerName(name);
  EXPECT_EQ(PStrView(name), "Zell Audio");
  group.GetShortManufacturerName(name);
  EXPECT_EQ(PStrView(name), "Zell");
  EXPECT_EQ(group.GetTypeCount(), 2);
  // With two types, only numbers 1 and 2 exist, so 0 and 3 answer null.
  EXPECT_EQ(group.GetType(0), nullptr);
  EXPECT_EQ(group.GetType(3), nullptr);
  // FindType matches the type ID, the first code given to the constructor, and answers null when
  // no type matches.
  EXPECT_EQ(group.FindType(KovaFourCC("TstM")), group.GetType(2));
  EXPECT_EQ(group.FindType(KovaFourCC("none")), nullptr);

  // The plain type makes no plug-in, and plain ports and controls for one made elsewhere.
  CPlugInType* plain = group.GetType(2);
  EXPECT_EQ(plain->NewPlugIn(1), nullptr);

  // The caller owns what NewPlugIn returns, so the unique_ptr deletes it at the end of the test.
  std::unique_ptr<CPlugIn> plugIn(group.FindType(KovaFourCC("TstS"))->NewPlugIn(7));
  ASSERT_NE(plugIn, nullptr);
  const SPlugInSpecification spec = plugIn->GetSpecification();
  EXPECT_EQ(spec.manufacturerId, KovaFourCC("Zell"));
  EXPECT_EQ(spec.productId, KovaFourCC("Test"));
  EXPECT_EQ(spec.typeId, KovaFourCC("TstS"));
  // The instance ID is the number passed to NewPlugIn.
  EXPECT_EQ(spec.instanceId, 7u);
  EXPECT_EQ(plugIn->GetInputCount(), 2);
  EXPECT_EQ(plugIn->GetOutputCount(), 2);
  // The default output ports start active; the test checks the last one.
  EXPECT_TRUE(plugIn->GetOutputPort(2)->IsActive());
  EXPECT_EQ(plugIn->GetControlCount(), 3);
  // Control numbers run from 1, so 3 is the last of the three controls the type was built with.
  CSNPlugInControl* control = plugIn->GetControl(3);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->SetValue(-12), 0);
  int32_t value = 0;
  EXPECT_EQ(control->GetValue(&value), 0);
  EXPECT_EQ(value, -12);

  // The cast checks that the default type supplied its default interface class, not just some
  // interface.
  auto* ui = dynamic_cast<CDefaultPlugInUserInterface*>(plugIn->GetUserInterface());
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->Open(nullptr), 0);
  EXPECT_TRUE(ui->IsOpen());
  // Seeded with 3 so the zeros prove GetSize wrote both sides.
  int16_t width = 3, height = 3;
  EXPECT_EQ(ui->GetSize(&width, &height), 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);

  // The plain objects refuse what the defaults do.
  CPlugInUserInterface bare(plugIn.get());
  // The base interface refuses both calls that the default interface answers with 0.
  EXPECT_EQ(bare.Open(nullptr), kErrBadSelector);
  EXPECT_EQ(bare.GetSize(&width, &height), kErrBadSelector);
  // Given number 0, the control takes the number after the plug-in's three controls, which is why
  // it reports 4.
  std::unique_ptr<CSNPlugInControl> plainControl(plain->NewDefaultControl(plugIn.get(), 0));
  EXPECT_EQ(plainControl->Number(), 4);
  EXPECT_EQ(plainControl->SetValue(1), kErrBadSelector);
  EXPECT_EQ(plainControl->GetValue(&value), kErrBadSelector);
  // The refused GetValue still overwrote the -12 left in value by the earlier read.
  EXPECT_EQ(value, 0);
  plainControl.reset();
  // Destroying the extra control leaves the plug-in's own three controls counted.
  EXPECT_EQ(plugIn->GetControlCount(), 3);
}

// The host's object registry as the module meets it through host request 18, recording what it
// is told.
class RecordingRegistry : public IKovaObjectRegistry {
 public:
  // Maps each object to its kind; registering an object again overwrites its kind.
  int32_t Register(void* object, int32_t kind) override {
    live[object] = kind;
    return 0;
  }
  // Erasing an object that was never registered is harmless for a map and still answers 0.
  int32_t Unregister(void* object) override {
    live.erase(object);
    return 0;
  }
  // Copies the count words into a new notice, so the test can compare them after the caller's
  // buffer is gone.
  int32_t Notify(void* object, const uintptr_t* words, int32_t count) override {
    notices.emplace_back(words, words + count);
    return 0;
  }
  // The objects registered and not yet unregistered, each with its kind.
  std::map<void*, int32_t> live;
  std::vector<std::vector<uintptr_t>> notices;
};

// The callback is a plain function pointer that cannot capture, so it reaches the registry through
// this global.
RecordingRegistry* registryOfTheHost = nullptr;

// Only the registry request is answered, by writing the registry pointer into out; every other
// selector gets -1.
int16_t HostCallback(int16_t selector, ComponentRecord*, void* out) {
  if (selector != kHostRequestObjectRegistry) return -1;
  *static_cast<IKovaObjectRegistry**>(out) = registryOfTheHost;
  return 0;
}

// A process group whose name is empty (length byte 0), installed as g_processGroup for the
// duration of the registry test.
class BareGroup : public CProcessGroup {
 public:
  int32_t GetGroupNameC(uint8_t* out, int16_t) override {
    out[0] = 0;
    return 0;
  }
};

// The host callback and g_processGroup are installed before NewPlugIn so the plug-in can reach the
// registry as it is created, and they are removed after it is destroyed.
TEST(LegacyTypes, DefaultPlugInRegistersPublishesAndLeavesTheRegistry) {
  RecordingRegistry registry;
  registryOfTheHost = &registry;
  BareGroup group;
  // From here on, host requests go to HostCallback.
  SetHostCallbackProc(&HostCallback);
  g_processGroup = &group;

  CPlugInGroup legacy;
  CDefaultPlugInType type(&legacy, KovaFourCC("TstS"), KovaFourCC("Test"), "Test", 1, 2, 1);
  std::unique_ptr<CPlugIn> plugIn(type.NewPlugIn(7));
  ASSERT_NE(plugIn, nullptr);
  // Turns an object pointer into the word it appears as inside a notice.
  const auto word = [](const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); };
  // One plug-in, one input and two outputs, each registered with its own kind.
  const std::map<void*, int32_t> live = {{plugIn.get(), kKovaObjectPlugIn},
                                         {plugIn->GetInputPort(1), kKovaObjectInputPort},
                                         {plugIn->GetOutputPort(1), kKovaObjectOutputPort},
                                         {plugIn->GetOutputPort(2), kKovaObjectOutputPort}};
  EXPECT_EQ(registry.live, live);

  // The last description: begin, each port, the plug-in (no worker: an empty custom-data set), end.
  ASSERT_GE(registry.notices.size(), 6u);
  // Only the last six notices are compared; any notices sent earlier in the plug-in's creation are
  // ignored.
  const std::vector<std::vector<uintptr_t>> last(registry.notices.end() - 6, registry.notices.end());
  const std::vector<std::vector<uintptr_t>> expected = {
      {2},
      {1, word(plugIn.get()), 1},
      {1, word(plugIn.get()), 1},
      {1, word(plugIn.get()), 2},
      {1, KovaFourCC("Zell"), KovaFourCC("Test"), KovaFourCC("TstS"), 0, 7, 1, word(plugIn->GetInputPort(1)), 2,
       word(plugIn->GetOutputPort(1)), word(plugIn->GetOutputPort(2)), 0},
      {3},
  };
  EXPECT_EQ(last, expected);

  // Destroying the plug-in unregisters all four objects it registered.
  plugIn.reset();
  EXPECT_TRUE(registry.live.empty());
  // Reset so later tests meet no host callback and no process group.
  g_processGroup = nullptr;
  SetHostCallbackProc(nullptr);
  registryOfTheHost = nullptr;
}

}  // namespace
