// Connects the game's services to the engine: resource loading, flow-state writes, the sound layer.
#pragma once

#include "app/options.h"

namespace tb {

void WireServices(const Options& options);

}  // namespace tb
