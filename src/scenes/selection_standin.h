// A minimal selection screen until the real one exists: one button tagged "LevelButton" per level
// of the first scene; a press stores the selection in GameLoader and finishes the selection state.
#pragma once

namespace tb {

void BuildSelectionStandIn();

}  // namespace tb
