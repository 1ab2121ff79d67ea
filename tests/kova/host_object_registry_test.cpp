// The host's object registry as a module's older plug-in model feeds it: objects register, publish
// notices and unregister; the host must find each real-time instance's render callback and custom
// data, and a notice that lies about its length must not make the host read past it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/kovahost/object_registry.h"
#include "platform/kova/object_registry.h"

namespace {

using namespace kovahost;

// Turns an address into the pointer-sized word that a notice carries.
uintptr_t word(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// The objects of one published stereo instance, in the order a module publishes them.
struct StereoAdaptor {
  // Only the addresses of these ints matter, as the identities the registry keys on; their values
  // are never read.
  int plugIn = 0, in1 = 0, in2 = 0, out1 = 0, out2 = 0, worker = 0, data = 0;
  // The slot that the custom-data notice names. The host writes the address of the block it
  // allocates here.
  void* hostBlock = nullptr;
  // Only this function's address is published and compared; nothing here calls it.
  static int16_t callback(void*, void*) { return 0; }

  // Registers all seven objects before any notice. Then a head-2 notice on the plug-in, the port,
  // worker and data notices, the plug-in's description, and a closing head-3 notice.
  void publish(IKovaObjectRegistry& registry, uint32_t type, intptr_t instance) {
    registry.Register(&plugIn, kKovaObjectPlugIn);
    for (int* port : {&in1, &in2}) registry.Register(port, kKovaObjectInputPort);
    for (int* port : {&out1, &out2}) registry.Register(port, kKovaObjectOutputPort);
    registry.Register(&worker, kKovaObjectWorker);
    registry.Register(&data, kKovaObjectCustomData);

    notify(registry, &plugIn, {2});
    uintptr_t number = 1;
    for (int* port : {&in1, &in2, &out1, &out2}) {
      notify(registry, port, {1, word(&plugIn), number});
      // Numbers cycle 1, 2, 1, 2, so the inputs and the outputs are each numbered from 1.
      number = number == 2 ? 1 : number + 1;
    }
    // After the head word and the callback comes a set count of 4, each set being a length
    // followed by that many words: the custom data, the two inputs, the two outputs, then an empty
    // set. The refused cases below break exactly this count-and-length layout.
    notify(registry, &worker,
           {1, reinterpret_cast<uintptr_t>(&callback), 4, 1, word(&data), 2, word(&in1), word(&in2), 2, word(&out1),
            word(&out2), 0, word("VOQ"), 0});
    // Asks for a 28-byte block and gives the slot to receive it. A zero length, an absurd length
    // or a null slot are refused below.
    notify(registry, &data, {1, 0, 28, word(&hostBlock)});
    // Manufacturer, product, type, group token and instance number, then a count-prefixed input
    // set, an output set and a one-word set holding the worker. findPlugIn reads these fields
    // back.
    notify(registry, &plugIn,
           {1, 0x564F5161, 0x56714574, type, 0x1234, static_cast<uintptr_t>(instance), 2, word(&in1), word(&in2), 2,
            word(&out1), word(&out2), 1, word(&worker)});
    notify(registry, &plugIn, {3});
  }
  // Takes the words by value so they stay alive through the call, and expects each notice to be
  // accepted with 0.
  static void notify(IKovaObjectRegistry& registry, void* object, std::vector<uintptr_t> words) {
    EXPECT_EQ(registry.Notify(object, words.data(), static_cast<int32_t>(words.size())), 0);
  }
};

TEST(HostObjectRegistry, APublishedInstanceGivesItsCallbackPortsAndCustomData) {
  ObjectRegistry registry;
  // hostInterface returns void*; the cast gives the interface a module calls.
  auto& face = *static_cast<IKovaObjectRegistry*>(registry.hostInterface());
  StereoAdaptor adaptor;
  adaptor.publish(face, 0x56455473, 3);

  PublishedPlugIn found;
  // Looked up by type and instance number. Instance 4 was never published, so it is not found
  // below.
  ASSERT_TRUE(registry.findPlugIn(0x56455473, 3, found));
  EXPECT_EQ(found.object, &adaptor.plugIn);
  EXPECT_EQ(found.manufacturer, 0x564F5161u);
  EXPECT_EQ(found.product, 0x56714574u);
  EXPECT_EQ(found.groupToken, 0x1234u);
  EXPECT_EQ(found.inputPorts, 2);
  EXPECT_EQ(found.outputPorts, 2);
  // The callback comes from the worker's notice, not from the plug-in's description.
  EXPECT_EQ(found.renderCallback, reinterpret_cast<uintptr_t>(&StereoAdaptor::callback));
  // The host handed the module a block of the length it described, through the slot it named.
  ASSERT_NE(adaptor.hostBlock, nullptr);
  EXPECT_EQ(found.customData, adaptor.hostBlock);
  EXPECT_EQ(found.customDataLength, 28);
  EXPECT_FALSE(registry.findPlugIn(0x56455473, 4, found));
  // Publishing again keeps the block where an engine may already read it.
  void* const firstBlock = adaptor.hostBlock;
  adaptor.hostBlock = nullptr;
  // The same custom-data notice again. The host writes the existing block's address back into the
  // cleared slot instead of allocating another.
  StereoAdaptor::notify(face, &adaptor.data, {1, 0, 28, word(&adaptor.hostBlock)});
  EXPECT_EQ(adaptor.hostBlock, firstBlock);
  // Re-publishing added no objects and was not counted as malformed.
  EXPECT_EQ(registry.liveObjectCount(), 7);
  EXPECT_EQ(registry.malformedNotices(), 0);

  // Ports, data and worker go first and the plug-in last. After all seven, nothing is live and no
  // plug-in stays published.
  for (void* object : {static_cast<void*>(&adaptor.in1), static_cast<void*>(&adaptor.in2),
                       static_cast<void*>(&adaptor.out1), static_cast<void*>(&adaptor.out2),
                       static_cast<void*>(&adaptor.data), static_cast<void*>(&adaptor.worker),
                       static_cast<void*>(&adaptor.plugIn)})
    EXPECT_EQ(face.Unregister(object), 0);
  EXPECT_EQ(registry.liveObjectCount(), 0);
  EXPECT_TRUE(registry.plugIns().empty());
  // Unregistering twice is refused, not a crash.
  EXPECT_NE(face.Unregister(&adaptor.plugIn), 0);
}

// Each case gets a fresh registry with the same three objects registered. That way
// malformedNotices counts exactly this one refusal and nothing published earlier can leak in.
TEST(HostObjectRegistry, NoticesThatDoNotHoldWhatTheirKindNeedsAreRefused) {
  int worker = 0, data = 0, plugIn = 0, stranger = 0;
  void* slot = nullptr;
  struct Case {
    const char* what;
    void* object;
    std::vector<uintptr_t> words;
  };
  // The shift to 2^40 and the all-ones set count check that a huge length or count is refused
  // instead of wrapping past the bounds check. An unregistered object's notice also counts as
  // malformed.
  const Case cases[] = {
      {"empty notice", &plugIn, {}},
      {"unknown head word", &plugIn, {7}},
      {"worker cut after its callback", &worker, {1, 0x10}},
      {"worker with five sets announced", &worker, {1, 0x10, 5, 0, 0, 0, 0, 0}},
      {"worker set longer than the notice", &worker, {1, 0x10, 4, 1000, 1}},
      {"custom data without a slot", &data, {1, 0, 28, 0}},
      {"custom data of length 0", &data, {1, 0, 0, word(&slot)}},
      {"custom data of absurd length", &data, {1, 0, uintptr_t{1} << 40, word(&slot)}},
      {"plug-in without its port sets", &plugIn, {1, 1, 2, 3, 4, 5}},
      {"plug-in whose set count wraps", &plugIn, {1, 1, 2, 3, 4, 5, ~uintptr_t{0}, 0, 0}},
      {"object that never registered", &stranger, {1, 0, 1}},
  };
  for (const Case& c : cases) {
    ObjectRegistry registry;
    auto& face = *static_cast<IKovaObjectRegistry*>(registry.hostInterface());
    face.Register(&worker, kKovaObjectWorker);
    face.Register(&data, kKovaObjectCustomData);
    face.Register(&plugIn, kKovaObjectPlugIn);
    EXPECT_NE(face.Notify(c.object, c.words.data(), static_cast<int32_t>(c.words.size())), 0) << c.what;
    EXPECT_EQ(registry.malformedNotices(), 1) << c.what;
    EXPECT_TRUE(registry.plugIns().empty()) << c.what;
  }
  // No refused custom-data notice wrote a block into the slot, so the checks come before any
  // allocation.
  EXPECT_EQ(slot, nullptr);
}

// events keeps Register, Notify and Unregister in call order. Each event holds the kind the object
// registered with, and a notice's words are copied.
TEST(HostObjectRegistry, EveryCallIsLoggedInOrderWithTheObjectsKind) {
  ObjectRegistry registry;
  auto& face = *static_cast<IKovaObjectRegistry*>(registry.hostInterface());
  int port = 0;
  face.Register(&port, kKovaObjectInputPort);
  const uintptr_t notice[] = {1, 0, 1};
  face.Notify(&port, notice, 3);
  face.Unregister(&port);
  const auto events = registry.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].what, RegistryEvent::What::Register);
  EXPECT_EQ(events[1].what, RegistryEvent::What::Notice);
  EXPECT_EQ(events[1].words, (std::vector<uintptr_t>{1, 0, 1}));
  EXPECT_EQ(events[2].what, RegistryEvent::What::Unregister);
  // Even the Unregister event carries the kind, after the object has left the registry.
  for (const auto& event : events) EXPECT_EQ(event.kind, kKovaObjectInputPort);
}

}  // namespace
