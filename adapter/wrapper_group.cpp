/*
 * Registers the adapter with the host library. The constructor sets the edition's product name,
 * the manufacturer and a handled selector. CreateEffectTypes builds one effect type for each entry
 * of a fixed table: two real-time and one offline. Each type takes its ID from the edition and a
 * factory that creates the matching process for the module's edition.
 */
#include "adapter/wrapper_group.h"

#include <new>

#include "adapter/wrapper_process.h"

namespace adapter {

namespace {

constexpr int32_t kProductIndex = 1;
constexpr int32_t kHostCallbackSelector = 14;
constexpr int32_t kGeneralOption = 6;
constexpr int32_t kMonoFormat = 0;
constexpr int32_t kStereoFormat = 1;

struct TypePlan {
  std::uint32_t AdapterEdition::*id;
  bool realtime;
  int32_t format;
  int32_t options[2];
  hostlib::EffectCreateCallback create;
};

// Real-time types take options 8 and 48, the offline type 8 and 2; the order is the host's.
constexpr TypePlan kTypes[] = {
    {&AdapterEdition::monoTypeId, true, kMonoFormat, {8, 48}, &NewWrapperKOVAProcess},
    {&AdapterEdition::stereoTypeId, true, kStereoFormat, {8, 48}, &NewWrapperKOVAProcess},
    {&AdapterEdition::offlineTypeId, false, kMonoFormat, {8, 2}, &NewWrapperOLPProcess},
};

}  // namespace

CWrapperProcessGroup::CWrapperProcessGroup(const AdapterEdition& edition) : edition(edition) {
  SetProduct(std::string(edition.productName), kProductIndex);
  SetManufacturer(std::string(kManufacturerNames), kManufacturerId);
  AddHandledSelector(kHostCallbackSelector);
}

void CWrapperProcessGroup::CreateEffectTypes() {
  for (const TypePlan& plan : kTypes) {
    // Reads the edition field that the entry points to, such as stereoTypeId for the second entry.
    const std::uint32_t id = edition.*plan.id;
    hostlib::CEffectType* type =
        plan.realtime ? static_cast<hostlib::CEffectType*>(new hostlib::CEffectTypeKOVA(id, edition.productId))
                      : new hostlib::CEffectTypeOL(id, edition.productId);
    type->SetName(std::string(edition.productName));
    for (const int32_t option : plan.options) type->AddOption(option);
    type->SetGeneralOption(kGeneralOption);
    // The first two format selectors follow the entry's format; the third is always mono.
    type->SetFormatSelectors(plan.format, plan.format, kMonoFormat);
    type->SetCreateCallback(plan.create);
    AddEffectType(type);
  }
}

hostlib::CDSPProcess* NewWrapperKOVAProcess() {
  // Only std::bad_alloc becomes a null result; any other exception leaves the factory.
  try {
    return new CWrapperKOVAProcess(ModuleEdition());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

hostlib::CDSPProcess* NewWrapperOLPProcess() {
  try {
    return new CWrapperOLPProcess(ModuleEdition());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace adapter
