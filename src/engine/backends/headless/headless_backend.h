// A backend with no window and no sound device: fixed frame times, input only from scripts.
// Tests, tools and benchmarks run the real game loop on it.
#pragma once

#include "engine/backend.h"

namespace tb {

class HeadlessBackend : public IBackend {
 public:
  explicit HeadlessBackend(double fixedDt) : dt_(fixedDt) {}
  bool Init(const BackendConfig& config) override;
  void PumpEvents() override {}
  double NextFrameTime() override { return dt_; }
  void Present() override;
  bool SaveScreenshot(const std::string& file) override;
  void Shutdown() override {}

 private:
  double dt_;
};

}  // namespace tb
