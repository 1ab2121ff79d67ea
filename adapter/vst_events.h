// The MIDI event records of the VST 2 interface as a host hands them to a plug-in with
// effProcessEvents: a count, a reserved word and an array of event pointers that the host sizes.
#pragma once

#include <cstddef>

#include "platform/vst2/aeffect.h"

enum VstEventTypes : VstInt32 {
  kVstMidiType = 1,
};

struct VstEvent {
  VstInt32 type;
  VstInt32 byteSize;
  VstInt32 deltaFrames;
  VstInt32 flags;
  char data[16];
};

struct VstMidiEvent {
  VstInt32 type;
  VstInt32 byteSize;
  VstInt32 deltaFrames;
  VstInt32 flags;
  VstInt32 noteLength;
  VstInt32 noteOffset;
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};
static_assert(sizeof(VstEvent) == 32 && sizeof(VstMidiEvent) == 32, "event record layout");

// The interface declares two pointers and lets the host allocate as many as it sends.
template <std::size_t Capacity>
struct VstEventList {
  VstInt32 numEvents;
  VstIntPtr reserved;
  VstEvent* events[Capacity];
};
static_assert(offsetof(VstEventList<2>, events) == 2 * sizeof(VstIntPtr), "event list layout");

// Time record flags the adapter hands out.
enum VstTimeInfoFlags : VstInt32 {
  kVstTransportChanged = 1 << 0,
  kVstPpqPosValid = 1 << 9,
  kVstTempoValid = 1 << 10,
};
