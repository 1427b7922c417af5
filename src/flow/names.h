// Names that the game, the scene assembly (src/scenes/) and the runner share, each written once:
// the scenes the flow loads by name and the tags by which the game finds the objects of a level.
#pragma once

namespace tb {

// Scenes, as they are registered with the world and loaded by the flow.
inline constexpr const char* kIntroSceneName = "GameIntro";
inline constexpr const char* kSelectSceneName = "SelectScene_multiple";
inline constexpr const char* kPlaySceneName = "Experiment";

// The pictures of every screen's buttons, panels and bars: the screen before the selection and the
// selection itself warm them up, so the next screen's first frame finds them decoded.
inline constexpr const char* kUiPictureFolder = "Sprites/Quillmark/UI";

// Every enemy of a level, and nothing else, carries this tag.
inline constexpr const char* kEnemyObjectTag = "EnemyObject";

// A bullet carries its gun's tag (guns/gun_manager.h) followed by kBulletTagSuffix ("_bullet").
inline constexpr const char* kPlayerBulletTag = "Player_gun_bullet";
inline constexpr const char* kPlayer2BulletTag = "Player2_gun_bullet";
inline constexpr const char* kBotBulletTag = "Bot_gun_bullet";

}  // namespace tb
