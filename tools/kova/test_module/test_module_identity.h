// Who the test module says it is, shared by the module and the tests that check it.
#pragma once

#include <cstdint>

#include "platform/kova/kova_types.h"

namespace kovatestmodule {

inline constexpr const char* kManufacturerName = "Emberline Test Works\nEmbT";
inline constexpr uint32_t kManufacturerId = KovaFourCC("EmbT");
inline constexpr const char* kProductName = "KOVA Test Module\nKTest";
inline constexpr int32_t kProductIndex = 1;
inline constexpr uint32_t kProductId = KovaFourCC("KTst");

// Created in this order: real-time mono, real-time stereo, offline mono. The host sees the
// real-time ones first once it enables both kinds, in their creation order.
inline constexpr uint32_t kMonoType = KovaFourCC("KTmo");
inline constexpr uint32_t kStereoType = KovaFourCC("KTs2");
inline constexpr uint32_t kOfflineType = KovaFourCC("KTof");

// The DSP code the module loads onto a DSP its instances are placed on: one "DSPC" resource of
// 24-bit words, high byte first, for every card type.
inline constexpr int16_t kDSPCodeResource = 128;
inline constexpr int32_t kDSPCodeWords = 4;

// The key of the info string through which a recording process reports the last call it saw.
inline constexpr int32_t kRecordInfoKey = KovaFourCC("rec ");

}  // namespace kovatestmodule
