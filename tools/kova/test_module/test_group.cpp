#include "tools/kova/test_module/test_group.h"

#include "hostlib/views/process_views.h"
#include "tools/kova/test_module/gain_tone_process.h"
#include "tools/kova/test_module/test_module_identity.h"

namespace kovatestmodule {

namespace {

constexpr int32_t kGeneralOption = 6;
// Stem formats: 0 is one channel, 1 two.
constexpr int32_t kMonoFormat = 0;
constexpr int32_t kStereoFormat = 1;
constexpr int32_t kHostCallbackSelector = 14;

// The test module keeps views on, so its instances draw the dialog of its resource file.
hostlib::CDSPProcess* NewGainToneProcess() { return new hostlib::CViewProcess<CGainToneProcess>(); }

// How a type meets DSP cards: the stereo type runs on a card (its query 32 is the general
// option), the mono type can (its query 32 follows the cards present, one option per family).
enum class Cards { None, DSPType, Capable };

struct TypePlan {
  uint32_t id;
  bool realtime;
  int32_t format;
  int32_t options[2];
  Cards cards;
};

// The adapters' layout: real-time types take options 8 and 48 (the engine's sample count), the
// offline type 8 and 2.
constexpr TypePlan kTypes[] = {
    {kMonoType, true, kMonoFormat, {8, 48}, Cards::Capable},
    {kStereoType, true, kStereoFormat, {8, 48}, Cards::DSPType},
    {kOfflineType, false, kMonoFormat, {8, 2}, Cards::None},
};

struct CardOption {
  int32_t family;
  int32_t value;
};
// Family 29 keeps its 1, so it defers to 26.
constexpr CardOption kCardOptions[] = {{26, 5}, {21, 1}, {18, 0}};

}  // namespace

CTestGroup::CTestGroup() {
  SetProduct(kProductName, kProductIndex);
  SetManufacturer(kManufacturerName, kManufacturerId);
  AddHandledSelector(kHostCallbackSelector);
}

void CTestGroup::CreateEffectTypes() {
  for (const TypePlan& plan : kTypes) {
    hostlib::CEffectType* type = plan.realtime
                                     ? static_cast<hostlib::CEffectType*>(new hostlib::CEffectTypeKOVA(plan.id, kProductId))
                                     : new hostlib::CEffectTypeOL(plan.id, kProductId);
    type->SetName(kProductName);
    for (const int32_t option : plan.options) type->AddOption(option);
    type->SetGeneralOption(kGeneralOption);
    type->SetDSPFlag(plan.cards == Cards::DSPType);
    if (plan.cards == Cards::Capable) {
      for (const CardOption& option : kCardOptions) type->SetCardOption(option.value, option.family);
    }
    type->SetFormatSelectors(plan.format, plan.format, kMonoFormat);
    type->SetCreateCallback(&NewGainToneProcess);
    AddEffectType(type);
  }
}

int32_t CTestGroup::GetDSPCodeResource(int32_t) {
  return kDSPCodeResource;
}

}  // namespace kovatestmodule
