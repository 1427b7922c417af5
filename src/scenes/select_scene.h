// Builds the selection scene "SelectScene_multiple": the canvas with the selection screen, its scene
// picture and name, paging and hint buttons, the two level button templates, the loading indicator,
// the exit question and the no-Internet message. Run as a scene builder (awake deferred).
#pragma once

namespace tb {

class SelectGameSceneAndLevel;

// Returns the screen component (its Awake runs when the builder returns).
SelectGameSceneAndLevel* BuildSelectScene();

}  // namespace tb
