// The adapter module's one process group: the manufacturer and product of the edition and its three
// effect types (real-time mono, real-time stereo, offline mono), created in that order.
#pragma once

#include "adapter/edition.h"
#include "hostlib/core/effect_group.h"

namespace adapter {

// The edition this module was built for (module_edition.cpp).
const AdapterEdition& ModuleEdition();

class CWrapperProcessGroup final : public hostlib::CEffectGroup {
 public:
  explicit CWrapperProcessGroup(const AdapterEdition& edition = ModuleEdition());

  void CreateEffectTypes() override;

 private:
  const AdapterEdition& edition;
};

// The types' creation callbacks: a process of the module's edition, or null when memory runs out.
hostlib::CDSPProcess* NewWrapperKOVAProcess();
hostlib::CDSPProcess* NewWrapperOLPProcess();

}  // namespace adapter
