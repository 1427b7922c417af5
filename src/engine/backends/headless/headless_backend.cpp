#include "engine/backends/headless/headless_backend.h"

#include "engine/core/log.h"
#include "engine/render/render.h"

namespace tb {

bool HeadlessBackend::Init(const BackendConfig& config) {
  Screen::SetSize(config.width, config.height);
  return true;
}

void HeadlessBackend::Present() {
  // Nothing to show; the draw list is still built so what would be drawn can be inspected.
  DrawList::Build();
}

bool HeadlessBackend::SaveScreenshot(const std::string& file) {
  Log::Error("--screenshot " + file +
             ": the headless backend draws no pixels; run with a window (or SDL's offscreen driver)");
  return false;
}

}  // namespace tb
