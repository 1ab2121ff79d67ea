// The test module's group: two real-time effect types (mono and stereo) and an offline one, all
// making recording processes.
#pragma once

#include "hostlib/core/effect_group.h"

namespace kovatestmodule {

class CTestGroup : public hostlib::CEffectGroup {
 public:
  CTestGroup();

 protected:
  void CreateEffectTypes() override;
  int32_t GetDSPCodeResource(int32_t cardType) override;
};

}  // namespace kovatestmodule
