// What a player sees and hears around a shot: the controller fades while the gun resets (a grab
// then is refused, but no longer without a sign), and a bullet that leaves the screen is a miss
// with a soft sound.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics/physics.h"
#include "guns/gun_fixture.h"
#include "guns/gun_internal.h"

namespace tb::test {
namespace {

class GunFeedback : public GunFixture {
 protected:
  static float ControllerAlpha(GunManager* gm) { return guns::MaterialColor(gm->Controller.get())->a; }
  int Played(const char* clip) const { return static_cast<int>(std::count(sounds_.begin(), sounds_.end(), clip)); }
};

TEST_F(GunFeedback, TheControllerIsFadedWhileTheGunResetsAndComesBackWhenItCanBeGrabbed) {
  GunManager* gm = BuildGun(kSling);
  const Vec3 rest = gm->Controller->position();
  const float alpha = ControllerAlpha(gm);
  Pull(rest, rest + Vec3{0, -1, 0});
  ASSERT_EQ(Bullets().size(), 1u);
  EXPECT_LT(ControllerAlpha(gm), 0.5f * alpha) << "faded: cannot be grabbed yet";
  // A grab now is refused, and the controller stays faded.
  Down(1, rest);
  Up(1);
  EXPECT_LT(ControllerAlpha(gm), 0.5f * alpha);
  WaitForReset();
  EXPECT_FLOAT_EQ(ControllerAlpha(gm), alpha);
  // And the next shot fades it again.
  for (SceneObject* b : Bullets()) SceneObject::Destroy(b);
  Step();
  Pull(rest, rest + Vec3{0, -1, 0});
  EXPECT_LT(ControllerAlpha(gm), 0.5f * alpha);
}

TEST_F(GunFeedback, ABulletLeavingTheScreenIsAMissWithASoftSound) {
  GunManager* gm = BuildGun(kSling);
  const Vec3 rest = gm->Controller->position();
  Pull(rest, rest + Vec3{0, -1, 0});
  ASSERT_EQ(Bullets().size(), 1u);
  EXPECT_EQ(Played("AudioClips/Quillmark/Enemies/Die/poof"), 0);
  Bullets()[0]->set_position({0, 6, 0});  // above the top edge
  Step();
  EXPECT_TRUE(Bullets().empty());
  EXPECT_EQ(Played("AudioClips/Quillmark/Enemies/Die/poof"), 1);
}

}  // namespace
}  // namespace tb::test
