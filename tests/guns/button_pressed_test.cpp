// Held state of on-screen controls, pressed through the engine's input and UI routing.
#include "guns/button_pressed.h"

#include <gtest/gtest.h>

#include "engine/platform/input.h"
#include "engine/ui/ui.h"
#include "scenes/gun_template.h"
#include "scenes/ui_kit.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

using ButtonPressedTest = test::FreshRun;

// The two flags are static, shared by all controls: the attack control, tagged Ctr_attack, drives
// shootPressed and a plain one buttonPressed. Both are read during each press, so a control that
// set the wrong flag, or both, would fail.
TEST_F(ButtonPressedTest, TheAttackControlHoldsShootPressedAndOthersButtonPressed) {
  SceneObject* canvas = ui::Canvas("Controls");
  SceneObject* attack = MakeAttackButton(canvas);
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(attack->tag(), "Ctr_attack");
  Button* other = ui::MakeButton(canvas, "Other", "", {0, 0}, {200, 200});
  other->object()->AddComponent<ButtonPressed>();
  Step();

  // A fed touch is handled in the next Step, so each press and release needs one before the flags
  // are read.
  Input::FeedTouchDown(0, Ui::RectOf(attack).center());
  Step();
  EXPECT_TRUE(ButtonPressed::shootPressed);
  EXPECT_FALSE(ButtonPressed::buttonPressed);
  Step(5);
  EXPECT_TRUE(ButtonPressed::shootPressed) << "held while the finger stays";
  Input::FeedTouchUp(0);
  Step();
  EXPECT_FALSE(ButtonPressed::shootPressed);

  Input::FeedTouchDown(1, Ui::RectOf(other->object()).center());
  Step();
  EXPECT_TRUE(ButtonPressed::buttonPressed);
  EXPECT_FALSE(ButtonPressed::shootPressed);
  Input::FeedTouchUp(1);
  Step();
  EXPECT_FALSE(ButtonPressed::buttonPressed);
}

}  // namespace
}  // namespace tb
