// The one table of the host's routine selectors, shared by modules (which build their entry
// functions from it) and by our host (which calls every entry with its true C signature).
//
// Columns of KOVA_SELECTORS(X):
//   number  the routine selector
//   Entry   the name of the entry function
//   Op      the process-group operation the entry runs
//   route   P: group -> type (first argument) -> instance (second argument) -> process
//           T: ends at the type; G: ends at the group; B: the group hands it to every type and
//           instance and keeps the first non-zero result; N: an entry that only answers 0.
//           PX / TX: routed like P / T, but the group adds logic of its own on the way;
//           PR: routed like P, the result pointer stays with the entry.
//   lock    Locked: under the group lock; Above98: locked when the host interface version is
//           above 98; From100: locked when the version is 100 or more; Never: no lock.
//   kind    Std: packs its arguments and answers the operation's result; NoOp: answers 0 and
//           does nothing; NoOpByte: also writes 0 into the byte at its fourth argument;
//           Callback: stores the host callback and answers 0 whatever happened; Token: stores
//           the group token without a virtual call, answers 0; ResultOut: writes the
//           operation's result to its last argument and answers 0.
//   dflt    what the group interface answers when a group overrides nothing
//   params  the entry's C parameters (host order); args the same names as arguments.
// Flags from the host are KovaFlag: the entry narrows them to 0 or 1 before passing them on.
// Selectors 11, 13, 21, 26, 34, 60, 61, 106, 107 and every selector above 173 have no entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "platform/kova/kova_types.h"

// A flag as the host passes it: 32 bits, any non-zero value meaning on.
enum KovaFlagArg : int32_t {};

// Writes the usual leading type ID and instance ID parameters. Rows must use this macro rather
// than spelling the pair out. KOVA_INFO stringizes the params column without expanding it, and
// TypeArgOf and InstanceArgOf recognise the pair only by the text "(KOVA_TI". A hand-written
// "(uint32_t t, int32_t i" would therefore get typeArg 0 but instanceArg -1.
#define KOVA_TI uint32_t t, int32_t i

// clang-format off
#define KOVA_SELECTORS(X) \
  X(0, DrawView, DrawView, P, Above98, Std, 0, (KOVA_TI, Rect* rect), (t, i, rect)) \
  X(1, ViewMouseDown, ViewMouseDown, P, Locked, Std, 0, (KOVA_TI, EventRecord* event), (t, i, event)) \
  X(2, ViewKeyDown, ViewKeyDown, P, Locked, Std, 0, (KOVA_TI, EventRecord* event, uint8_t* handled), (t, i, event, handled)) \
  X(3, DoIdle, DoIdle, P, Locked, Std, 0, (KOVA_TI, EventRecord* event), (t, i, event)) \
  X(4, GetViewRect, GetViewRect, P, Locked, Std, 0, (KOVA_TI, Rect* rect), (t, i, rect)) \
  X(5, GetTypeName, GetTypeName, TX, Locked, Std, 0, (uint32_t t, int16_t n, uint8_t* name), (t, n, name)) \
  X(6, GetTypeIDs, GetTypeIDs, G, Locked, Std, 0, (uint32_t t, uint32_t* manufacturer, uint32_t* product, uint32_t* type), (t, manufacturer, product, type)) \
  X(7, SetSampleRate, SetSampleRate, B, Locked, Std, 0, (int32_t rate), (rate)) \
  X(8, ViewActivate, ViewActivate, P, Locked, Std, 0, (KOVA_TI), (t, i)) \
  X(9, ViewDeactivate, ViewDeactivate, P, Locked, Std, 0, (KOVA_TI), (t, i)) \
  X(10, GetInputChannelCount, GetInputChannelCount, T, Locked, Std, 0, (KOVA_TI, int16_t* count), (t, i, count)) \
  X(12, GetGroupName, GetGroupName, G, Locked, Std, 0, (int16_t n, uint8_t* name), (n, name)) \
  X(14, SetHostCallback, SetHostCallback, G, Locked, Callback, 0, (KovaHostCallbackProc proc), (proc)) \
  X(15, Selector15, Selector15, T, Locked, Std, 0, (KOVA_TI, EventRecord* event), (t, i, event)) \
  X(16, Selector16, Selector16, B, Locked, Std, 0, (int32_t value), (value)) \
  X(17, GetOutputChannelCount, GetOutputChannelCount, T, Locked, Std, 0, (KOVA_TI, int16_t* count), (t, i, count)) \
  X(18, Selector18, Selector18, B, Locked, Std, 0, (int32_t value), (value)) \
  X(19, CreateInstance, CreateInstance, TX, Locked, Std, 0, (uint32_t t, int32_t* instance), (t, instance)) \
  X(20, DeleteInstance, DeleteInstance, TX, Locked, Std, 0, (KOVA_TI), (t, i)) \
  X(22, GetTypeCount, GetTypeCount, G, Locked, Std, 0, (), ()) \
  X(23, Selector23, SetNumInputs, P, Locked, Std, 0, (KOVA_TI, int16_t count), (t, i, count)) \
  X(24, Selector24, SetNumOutputs, P, Locked, Std, 0, (KOVA_TI, int16_t count), (t, i, count)) \
  X(25, Selector25, Selector25, T, Locked, Std, 0, (uint32_t t, int32_t* out), (t, out)) \
  X(27, IsInputConnected, IsInputConnected, P, Locked, Std, 0, (KOVA_TI, int32_t index, uint8_t* connected), (t, i, index, connected)) \
  X(28, IsOutputFree, IsOutputFree, P, Locked, Std, 0, (KOVA_TI, int32_t index, uint8_t* free), (t, i, index, free)) \
  X(29, IsOutputConnected, IsOutputConnected, P, Locked, Std, 0, (KOVA_TI, int32_t index, uint8_t* connected), (t, i, index, connected)) \
  X(30, ConnectInput, ConnectInput, P, Locked, Std, 0, (KOVA_TI, int32_t index, void* connection), (t, i, index, connection)) \
  X(31, ConnectOutput, ConnectOutput, P, Locked, Std, 0, (KOVA_TI, int32_t index, void* connection), (t, i, index, connection)) \
  X(32, DisconnectInput, DisconnectInput, P, Locked, Std, 0, (KOVA_TI, int32_t index), (t, i, index)) \
  X(33, DisconnectOutput, DisconnectOutput, P, Locked, Std, 0, (KOVA_TI, int32_t index), (t, i, index)) \
  X(35, Selector35, Selector35, G, Locked, Std, 0, (int16_t query, int32_t value, int32_t* out, int32_t* out2), (query, value, out, out2)) \
  X(36, Selector36, Selector36, TX, Locked, Std, 0, (int32_t* outA, int32_t* outB, uint32_t t, int32_t i, int32_t extra), (outA, outB, t, i, extra)) \
  X(37, Selector37, Selector37, G, Locked, Std, 0, (int32_t* outA, int32_t* outB, uint32_t t, int32_t i, int32_t extra), (outA, outB, t, i, extra)) \
  X(38, StoreGroupToken, StoreGroupToken, G, Locked, Token, 0, (KovaToken token), (token)) \
  X(39, SetMasterBypass, SetMasterBypass, P, Locked, Std, 0, (KOVA_TI, KovaFlagArg on), (t, i, on)) \
  X(40, GetControlCount, GetControlCount, P, Locked, Std, 0, (KOVA_TI, int16_t* count), (t, i, count)) \
  X(41, IsControlAutomatable, IsControlAutomatable, P, Locked, Std, 0, (KOVA_TI, int32_t index, int16_t* flag), (t, i, index, flag)) \
  X(42, GetControlStepCount, GetControlStepCount, P, Locked, Std, 0, (KOVA_TI, int32_t index, int32_t* steps), (t, i, index, steps)) \
  X(43, NoOperation43, _, N, Never, NoOp, 0, (int32_t a, int32_t b, int32_t c, int32_t d), (a, b, c, d)) \
  X(44, GetControlName, GetControlName, P, Locked, Std, 0, (KOVA_TI, int32_t index, char* name), (t, i, index, name)) \
  X(45, GetControlValue, GetControlValue, P, Locked, Std, 0, (KOVA_TI, int32_t index, int32_t* value), (t, i, index, value)) \
  X(46, SetControlValue, SetControlValue, P, Locked, Std, 0, (KOVA_TI, int32_t index, int32_t value), (t, i, index, value)) \
  X(47, SetViewPort, SetViewPort, P, Above98, Std, 0, (KOVA_TI, OpaqueGrafPtr port), (t, i, port)) \
  X(48, ViewMouseAt, ViewMouseAt, P, Locked, Std, 0, (KOVA_TI, Point where), (t, i, where)) \
  X(49, Selector49, Selector49, P, Locked, Std, 0, (KOVA_TI, int32_t a, int32_t b), (t, i, a, b)) \
  X(50, Selector50, Selector50, P, Locked, Std, 0, (KOVA_TI, int32_t a, KovaFlagArg on), (t, i, a, on)) \
  X(51, IsMasterBypassed, IsMasterBypassed, P, Locked, Std, 0, (KOVA_TI, uint8_t* on), (t, i, on)) \
  X(52, Selector52, Selector52, P, Locked, Std, 0, (KOVA_TI, int32_t a, uint8_t* out), (t, i, a, out)) \
  X(53, GetMeterCount, GetMeterCount, P, Locked, Std, 0, (KOVA_TI, int32_t* count), (t, i, count)) \
  X(54, ReadMeters, ReadMeters, P, Locked, Std, 0, (KOVA_TI, int32_t count, int32_t* values), (t, i, count, values)) \
  X(55, Selector55, Selector55, P, Locked, Std, 0, (KOVA_TI, int32_t a, int32_t b), (t, i, a, b)) \
  X(56, NoOperation56, _, N, Never, NoOp, 0, (int32_t a), (a)) \
  X(57, NoOperation57, _, N, Never, NoOp, 0, (int32_t a), (a)) \
  X(58, NoOperation58, _, N, Never, NoOp, 0, (int32_t a), (a)) \
  X(59, Selector59, Selector59, T, Locked, Std, 0, (uint32_t t, int32_t a), (t, a)) \
  X(62, GetChunkCount, GetChunkCount, P, Locked, Std, 0, (KOVA_TI, int32_t* count), (t, i, count)) \
  X(63, GetChunkID, GetChunkID, P, Locked, Std, 0, (KOVA_TI, int32_t index, uint32_t* chunkId), (t, i, index, chunkId)) \
  X(64, GetChunkName, GetChunkName, P, Locked, Std, 0, (KOVA_TI, uint32_t chunkId, uint8_t* name), (t, i, chunkId, name)) \
  X(65, GetChunkSize, GetChunkSize, P, Locked, Std, 0, (KOVA_TI, uint32_t chunkId, int32_t* size), (t, i, chunkId, size)) \
  X(66, GetChunk, GetChunk, P, Locked, Std, 0, (KOVA_TI, uint32_t chunkId, SQemPlugInChunk* chunk), (t, i, chunkId, chunk)) \
  X(67, SetChunk, SetChunk, P, Locked, Std, 0, (KOVA_TI, uint32_t chunkId, SQemPlugInChunk* chunk), (t, i, chunkId, chunk)) \
  X(68, Selector68, Selector68, G, Locked, Std, -7055, (SQemPlugInSpec* spec, int32_t a, int32_t b), (spec, a, b)) \
  X(69, Selector69, Selector69, B, Locked, Std, 0, (KovaFlagArg on), (on)) \
  X(70, Selector70, Selector70, G, Locked, Std, 0, (KovaFlagArg on), (on)) \
  X(71, Selector71, Selector71, P, Locked, Std, 0, (KOVA_TI, int32_t a, KovaFlagArg on), (t, i, a, on)) \
  X(72, Selector72, Selector72, B, Locked, Std, 0, (KovaFlagArg on), (on)) \
  X(73, Selector73, Selector73, PR, Locked, ResultOut, 0, (KOVA_TI, int32_t a, int32_t* result), (t, i, a, result)) \
  X(74, Selector74, Selector74, PR, Locked, ResultOut, 0, (KOVA_TI, int32_t a, int32_t* result), (t, i, a, result)) \
  X(75, Selector75, Selector75, G, From100, Std, 0, (), ()) \
  X(76, NoOperation76, _, N, Never, NoOp, 0, (int32_t a, int32_t b), (a, b)) \
  X(77, NoOperation77, _, N, Never, NoOp, 0, (int32_t a), (a)) \
  X(78, NoOperation78, _, N, Never, NoOp, 0, (int32_t a, int32_t b), (a, b)) \
  X(79, Selector79, Selector79, T, Locked, Std, 0, (uint32_t t, int32_t* out), (t, out)) \
  X(80, Selector80, Selector80, P, Locked, Std, 0, (KOVA_TI, int16_t* samples), (t, i, samples)) \
  X(81, AddToControlValue, AddToControlValue, P, Locked, Std, 0, (KOVA_TI, int32_t index, int32_t delta), (t, i, index, delta)) \
  X(82, Selector82, Selector82, P, Locked, Std, 0, (KOVA_TI, int32_t index, int32_t* out), (t, i, index, out)) \
  X(83, NoOperation83, _, N, Never, NoOp, 0, (int32_t a), (a)) \
  X(84, NoOperation84, _, N, Never, NoOp, 0, (int32_t a, int32_t b), (a, b)) \
  X(85, Selector85, Selector85, P, Locked, Std, 0, (KOVA_TI, int32_t* nameId), (t, i, nameId)) \
  X(86, Selector86, Selector86, P, Locked, Std, 0, (KOVA_TI, int32_t index, int32_t* nameId), (t, i, index, nameId)) \
  X(87, GetControlAtPoint, GetControlAtPoint, P, Locked, Std, 0, (KOVA_TI, Point where, int32_t* index), (t, i, where, index)) \
  X(88, Selector88, Selector88, P, Locked, Std, 0, (KOVA_TI, int32_t index, int32_t* out), (t, i, index, out)) \
  X(89, Selector89, Selector89, P, Locked, Std, 0, (KOVA_TI, int32_t index, int32_t* out), (t, i, index, out)) \
  X(90, GetControlValueText, GetControlValueText, P, Locked, Std, 0, (KOVA_TI, int32_t index, int32_t value, char* text, int32_t length), (t, i, index, value, text, length)) \
  X(91, EnableTypesOfKind, EnableTypesOfKind, G, Locked, Std, -7000, (int32_t kind), (kind)) \
  X(92, GetTypeKind, GetTypeKind, T, Locked, Std, -7000, (uint32_t t, int32_t* kind), (t, kind)) \
  X(93, QueryCapability, QueryCapability, TX, Locked, Std, -7000, (uint32_t t, int32_t query, int32_t* answer), (t, query, answer)) \
  X(94, Selector94, Selector94, P, Locked, Std, -7000, (KOVA_TI, int16_t a, int16_t b, void* format), (t, i, a, b, format)) \
  X(95, Selector95, Selector95, P, Locked, Std, -7000, (KOVA_TI, int16_t a, int16_t b, void* format), (t, i, a, b, format)) \
  X(96, Selector96, Selector96, P, Locked, Std, -7000, (KOVA_TI, int16_t a, int16_t b, int16_t c, int32_t d), (t, i, a, b, c, d)) \
  X(97, Selector97, Selector97, P, Locked, Std, -7000, (KOVA_TI, int16_t a, int16_t b, int16_t c, int16_t d, int32_t e), (t, i, a, b, c, d, e)) \
  X(98, NoOperation98, _, N, Never, NoOpByte, 0, (int32_t a, int32_t b, int32_t c, uint8_t* d, int32_t e), (a, b, c, d, e)) \
  X(99, SetControlValueDirect, SetControlValueDirect, P, Locked, Std, 0, (KOVA_TI, int32_t index, int32_t value), (t, i, index, value)) \
  X(100, AddToControlValueDirect, AddToControlValueDirect, P, Locked, Std, 0, (KOVA_TI, int32_t index, int32_t delta), (t, i, index, delta)) \
  X(101, ResetOfflinePass, ResetOfflinePass, P, Locked, Std, -7000, (KOVA_TI), (t, i)) \
  X(102, Selector102, Selector102, P, Locked, Std, -7000, (KOVA_TI, int32_t a, int32_t b), (t, i, a, b)) \
  X(103, Selector103, GetInputPosition, P, Locked, Std, -7000, (KOVA_TI, int16_t a, int32_t b, int32_t c), (t, i, a, b, c)) \
  X(104, Selector104, Selector104, P, Locked, Std, -7000, (KOVA_TI, int32_t* samples), (t, i, samples)) \
  X(105, RenderAudio, RenderAudio, P, From100, Std, -7000, (KOVA_TI, int32_t* samples), (t, i, samples)) \
  X(108, GetInfoString, GetInfoString, PX, Locked, Std, -7000, (KOVA_TI, int32_t key, uint8_t* text), (t, i, key, text)) \
  X(109, GetControlDefaultValue, GetControlDefaultValue, P, Locked, Std, 0, (KOVA_TI, int32_t index, int32_t* value), (t, i, index, value)) \
  X(110, GetControlChangeCount, GetControlChangeCount, P, Locked, Std, 0, (KOVA_TI, int32_t* count), (t, i, count)) \
  X(111, SetTimeCodeInfo, SetTimeCodeInfo, B, Locked, Std, 0, (SQemTimeCodeInfo* info), (info)) \
  X(112, NoOperation112, _, N, Never, NoOp, 0, (int32_t a, int32_t b, int32_t c), (a, b, c)) \
  X(113, NoOperation113, _, N, Never, NoOp, 0, (int32_t a, int32_t b, int32_t c, int32_t d), (a, b, c, d)) \
  X(114, NoOperation114, _, N, Never, NoOp, 0, (int32_t a, int32_t b, int32_t c, int32_t d), (a, b, c, d)) \
  X(115, NoOperation115, _, N, Never, NoOp, 0, (int32_t a, int32_t b, int32_t c), (a, b, c)) \
  X(116, NoOperation116, _, N, Never, NoOp, 0, (int32_t a, int32_t b, int32_t c, int32_t d), (a, b, c, d)) \
  X(117, NoOperation117, _, N, Never, NoOp, 0, (int32_t a, int32_t b, int32_t c, int32_t d), (a, b, c, d)) \
  X(118, NoOperation118, _, N, Never, NoOp, 0, (int32_t a, int32_t b, int32_t c), (a, b, c)) \
  X(119, NoOperation119, _, N, Never, NoOp, 0, (int32_t a, int32_t b, int32_t c), (a, b, c)) \
  X(120, GetPageTableCount, GetPageTableCount, P, Locked, Std, 0, (KOVA_TI, uint32_t code, int16_t pageSize), (t, i, code, pageSize)) \
  X(121, Selector121, GetPageTableEntry, P, Locked, Std, 0, (KOVA_TI, uint32_t code, int16_t pageSize, int16_t page, int16_t entry), (t, i, code, pageSize, page, entry)) \
  X(122, Selector122, SetAuxValue, B, Locked, Std, 0, (int32_t a, int32_t b), (a, b)) \
  X(123, Selector123, Selector123, G, Locked, Std, 0, (int32_t a), (a)) \
  X(124, Selector124, Selector124, G, Locked, Std, 0, (int32_t a), (a)) \
  X(125, Selector125, Selector125, B, Locked, Std, 0, (int32_t value), (value)) \
  X(126, Selector126, GetControlHighlight, P, Locked, Std, 0, (KOVA_TI, int32_t index, int16_t* on, int16_t* colour), (t, i, index, on, colour)) \
  X(127, Selector127, SetControlHighlightValue, P, Locked, Std, 0, (KOVA_TI, int32_t index, int16_t on, int16_t value), (t, i, index, on, value)) \
  X(128, CompareChunk, CompareChunk, P, Locked, Std, -9007, (KOVA_TI, SQemPlugInChunk* chunk, uint8_t* equal), (t, i, chunk, equal)) \
  X(129, Selector129, HasPageTableSize, P, Locked, Std, 0, (KOVA_TI, uint32_t code, int16_t pageSize), (t, i, code, pageSize)) \
  X(130, Selector130, SetPageTableValue, P, Locked, Std, 0, (KOVA_TI, int32_t value), (t, i, value)) \
  X(131, GetControlNameOfSize, GetControlNameOfSize, P, Locked, Std, 0, (KOVA_TI, int32_t index, char* name, int32_t length, uint32_t code, int16_t* out), (t, i, index, name, length, code, out)) \
  X(132, GetMasterBypassControl, GetMasterBypassControl, P, Locked, Std, 0, (KOVA_TI, int32_t* index), (t, i, index)) \
  X(133, Selector133, Selector133, T, Locked, Std, 0, (uint32_t t, int32_t* out), (t, out)) \
  X(134, Selector134, Selector134, T, Locked, Std, 0, (uint32_t t, int32_t* out), (t, out)) \
  X(135, Selector135, GetControlForRole, P, Locked, Std, 0, (KOVA_TI, int32_t mask, int32_t* index), (t, i, mask, index)) \
  X(136, Selector136, Selector136, G, Locked, Std, 0, (int16_t query, int32_t value, int32_t* out, int32_t* out2), (query, value, out, out2)) \
  X(137, GetTypeStemFormats, GetTypeStemFormats, TX, Locked, Std, -7110, (uint32_t t, SQemPlugInStemFormats* formats), (t, formats)) \
  X(138, Selector138, Selector138, G, Locked, Std, -7055, (SQemPlugInSpec* spec, int32_t kind, int32_t in, int32_t out, int32_t format0, int32_t format1), (spec, kind, in, out, format0, format1)) \
  X(139, SetPlugInSpec, SetPlugInSpec, P, Locked, Std, 0, (KOVA_TI, SQemPlugInSpec* spec), (t, i, spec)) \
  X(140, GetPlugInSpec, GetPlugInSpec, P, Locked, Std, 0, (KOVA_TI, SQemPlugInSpec* spec), (t, i, spec)) \
  X(141, Selector141, Selector141, P, Locked, Std, 0, (KOVA_TI, int32_t a, int32_t b, int32_t* out), (t, i, a, b, out)) \
  X(142, Selector142, Selector142, P, Locked, Std, 0, (KOVA_TI, int32_t a, int32_t b, int32_t* out), (t, i, a, b, out)) \
  X(143, Selector143, Selector143, P, Locked, Std, 0, (KOVA_TI, int32_t a, KovaFlagArg on), (t, i, a, on)) \
  X(144, Selector144, Selector144, P, From100, Std, 0, (KOVA_TI), (t, i)) \
  X(145, GetLatency, GetLatency, P, Locked, Std, 0, (KOVA_TI, int32_t* samples), (t, i, samples)) \
  X(146, GetMeterOrientation, GetMeterOrientation, P, Locked, Std, 0, (KOVA_TI, int32_t index, EMeterOrientation* orientation), (t, i, index, orientation)) \
  X(147, GetMeterCountOfType, GetMeterCountOfType, P, Locked, Std, 0, (KOVA_TI, EMeterType type, int32_t* count), (t, i, type, count)) \
  X(148, GetMeterIndexOfType, GetMeterIndexOfType, P, Locked, Std, 0, (KOVA_TI, EMeterType type, int32_t n, int32_t* index), (t, i, type, n, index)) \
  X(149, GetMeterClip, GetMeterClip, P, Locked, Std, 0, (KOVA_TI, uint8_t* clipped), (t, i, clipped)) \
  X(150, ClearMeterClip, ClearMeterClip, P, Locked, Std, 0, (KOVA_TI), (t, i)) \
  X(151, Selector151, Selector151, P, Locked, Std, 0, (KOVA_TI), (t, i)) \
  X(152, Selector152, Selector152, P, Locked, Std, 0, (KOVA_TI), (t, i)) \
  X(153, Selector153, Selector153, P, Locked, Std, 0, (KOVA_TI), (t, i)) \
  X(154, Selector154, Selector154, P, Locked, Std, 0, (KOVA_TI), (t, i)) \
  X(155, Selector155, Selector155, P, Locked, Std, 0, (KOVA_TI), (t, i)) \
  X(156, Selector156, Selector156, P, Locked, Std, -7304, (KOVA_TI, int32_t a, int32_t b, int32_t c, int32_t d), (t, i, a, b, c, d)) \
  X(157, Selector157, Selector157, P, Locked, Std, 0, (KOVA_TI, KovaFlagArg on), (t, i, on)) \
  X(158, GetNumAuxOutputStems, GetNumAuxOutputStems, P, Locked, Std, -7000, (KOVA_TI, int32_t* count), (t, i, count)) \
  X(159, GetAuxOutputStemInfo, GetAuxOutputStemInfo, P, Locked, Std, -7000, (KOVA_TI, int32_t index, SQemPlugInStemInfo* info), (t, i, index, info)) \
  X(160, Selector160, Selector160, P, Locked, Std, 0, (KOVA_TI, int32_t a, int32_t b, KovaFlagArg on), (t, i, a, b, on)) \
  X(161, Selector161, Selector161, P, Locked, Std, 0, (KOVA_TI, int32_t a), (t, i, a)) \
  X(162, Selector162, Selector162, P, Locked, Std, 0, (KOVA_TI, int32_t a, int32_t b, int32_t c), (t, i, a, b, c)) \
  X(163, Selector163, Selector163, P, Locked, Std, 0, (KOVA_TI), (t, i)) \
  X(164, Selector164, Selector164, P, Locked, Std, 0, (KOVA_TI, int32_t a, int32_t b), (t, i, a, b)) \
  X(165, Selector165, Selector165, P, Locked, Std, 0, (KOVA_TI, int32_t a), (t, i, a)) \
  X(166, Selector166, Selector166, T, Locked, Std, -7000, (uint32_t t, uint8_t* outByte, int32_t* outLong), (t, outByte, outLong)) \
  X(167, Selector167, Selector167, T, Locked, Std, -7000, (uint32_t t, int32_t* out), (t, out)) \
  X(168, Selector168, Selector168, P, Locked, Std, -7000, (KOVA_TI), (t, i)) \
  X(169, Selector169, Selector169, P, Locked, Std, -7000, (KOVA_TI), (t, i)) \
  X(170, Selector170, Selector170, P, Locked, Std, -7000, (KOVA_TI, KovaFlagArg on), (t, i, on)) \
  X(171, Selector171, Selector171, P, Locked, Std, 0, (KOVA_TI, int32_t a), (t, i, a)) \
  X(172, Selector172, Selector172, P, Locked, Std, 0, (KOVA_TI, int32_t* out), (t, i, out)) \
  X(173, Selector173, Selector173, P, Locked, Std, -7000, (KOVA_TI), (t, i))
// clang-format on

constexpr uint32_t kKovaLastSelector = 173;
// The gaps in KOVA_SELECTORS below kKovaLastSelector, kept as a list. For each of them
// KovaFindSelector answers null and KovaCallEntry answers -9007 without touching the entry. Adding
// a row for one of these numbers means removing it from this list too.
inline constexpr uint32_t kKovaSelectorsWithoutEntry[] = {11, 13, 21, 26, 34, 60, 61, 106, 107};

// Parsed from the route column by RouteOf. P, PX and PR all become Process, and T and TX become
// Type, so the group's own logic for the X routes and the PR result handling are not recorded in
// KovaSelectorInfo. N rows, and any route text not listed, become None.
enum class KovaRoute : uint8_t { Process, Type, Group, Broadcast, None };
// Parsed from the lock column by LockOf. Only Above98, From100 and Never are matched by name;
// Locked and any other text become Locked.
enum class KovaLockRule : uint8_t { Locked, Above98, From100, Never };
// Parsed from the kind column by KindOf. Std becomes Standard, NoOp and NoOpByte both become
// NoOperation, and Callback, Token and ResultOut become Own. The table therefore cannot tell a
// NoOpByte row's byte write apart, nor which Own behaviour a row has; only the kind column fixes
// those.
enum class KovaEntryKind : uint8_t { Standard, Own, NoOperation };

// How to make one argument: integers and flags take the value, pointers a buffer of pointeeSize
// bytes (0 for opaque pointers), Point its two halves.
enum class KovaArgKind : uint8_t { Int16, Int32, UInt32, Flag, Token, Pointer, PointValue, Callback };

// Built at compile time by ArgInfoOf for each parameter of a selector's signature, in parameter
// order. Example: selector 2, (KOVA_TI, EventRecord* event, uint8_t* handled), gives UInt32, then
// Int32, then Pointer with sizeof(EventRecord), then Pointer with 256.
struct KovaArgInfo {
  // The KovaArgValue field that FromArg reads is chosen by the C type: point for Point, pointer
  // for pointer types, and value for all others.
  KovaArgKind kind;
  // Holds 256 for char* and uint8_t* whatever the buffer really holds, and sizeof the pointee for
  // other complete types. It holds 0 for void*, for pointers to incomplete types and for every
  // non-pointer kind. The value is cast to uint16_t, so only pointees below 65536 bytes keep their
  // true size.
  uint16_t pointeeSize;
};

// One row of KOVA_SELECTORS as data, made once by KOVA_INFO for kTable; rows keep the list's
// ascending selector order. The strings and the args span point at static storage, so a pointer
// returned by KovaFindSelector stays valid for the whole program.
struct KovaSelectorInfo {
  // Distinct in the list as written; KovaFindSelector returns the first row with a given number.
  uint32_t number;
  // The row's Entry column as a string literal, e.g. "Selector23" for selector 23 even though its
  // operation is SetNumInputs.
  const char* entryName;
  // The Op column as text; every no-operation row has "_" here.
  const char* operation;
  // Only the base route survives here; see KovaRoute.
  KovaRoute route;
  // Which of the four lock rules the row's column maps to.
  KovaLockRule lock;
  // Standard, NoOperation or Own, as parsed by KindOf.
  KovaEntryKind kind;
  // Taken from the dflt column as written. It is 0 for most rows and non-zero only on rows that
  // spell a number out, such as -7000 for selector 91.
  int32_t defaultAnswer;  // the group interface's answer when nothing overrides it
  // Comes from TypeArgOf: 0 for rows starting with KOVA_TI or uint32_t t, and 2 for selectors 36
  // and 37, where two out pointers come first. For example, selector 7, (int32_t rate), gives -1.
  int typeArg;            // index of the type ID argument, -1 when none
  // Comes from InstanceArgOf: 1 only for rows written with KOVA_TI, and 3 for selectors 36 and 37.
  // Selector 19, (uint32_t t, int32_t* instance), gives -1 because only its t matches.
  int instanceArg;        // index of the instance ID argument, -1 when none
  // One KovaArgInfo per C parameter of the entry, so args.size() is the number of KovaArgValue
  // items KovaCallEntry reads. Selectors 22 and 75 take none and have an empty span.
  std::span<const KovaArgInfo> args;
};

// The entries in selector order; null when the selector has no entry.
const KovaSelectorInfo* KovaFindSelector(uint32_t selector);
// A view of the whole table without copying. It covers only selectors that have a row, so indexing
// it by selector number is wrong past the first gap: index 11 holds selector 12. Use
// KovaFindSelector to look a number up.
std::span<const KovaSelectorInfo> KovaSelectorTable();

// One argument value for KovaCallEntry: the field that matches the argument's kind is used.
struct KovaArgValue {
  // Read by FromArg with static_cast for every argument that is neither a pointer nor Point. 64
  // bits hold both the int32_t and uint32_t ranges, so 4294967295 for a uint32_t comes back
  // exactly. For an int16_t parameter, values outside -32768..32767 wrap modulo 65536. For
  // KovaFlagArg the value passes on as a 32-bit number and is not narrowed to 0 or 1 here.
  int64_t value = 0;
  // Read for every pointer parameter and reinterpreted as that parameter's pointer type; a null
  // pointer stays null.
  void* pointer = nullptr;
  // Read only for parameters of type Point, such as where in selectors 48 and 87, and passed by
  // value.
  Point point{};
};

// Calls an entry function fetched for `selector` with its true C signature. args must hold one
// value per argument of the selector. Answers -9007 for a selector without an entry.
int32_t KovaCallEntry(uint32_t selector, void* entry, const KovaArgValue* args);

// The true function type of each selector's entry.
template <uint32_t N>
struct KovaSelectorSignature;
