/*
 * Drives AdsManager frame by frame against two ad services: a fake whose readiness, content and
 * result the test decides, and the local provider in several modes. The service is installed
 * before AdsManager::Instance() is called, and Step then runs the frames in which a requested show
 * waits, starts or times out. Results are collected in a vector, so the tests check how often the
 * callback ran as well as what it reported.
 */
#include "ads/ads_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/platform/ads.h"
#include "engine/platform/input.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

// A service whose placements are ready one by one, recording what it was asked.
class FakeAds : public IAdsService {
 public:
  std::set<std::string> ready;
  // Separate from `ready`: when false, a placement can be ready and still have nothing to show.
  bool content = true;
  int initCalls = 0;
  std::vector<std::string> shown;
  // Filled by Show and called by the test to deliver a result; being non-empty is also what
  // IsShowing reports.
  std::function<void(ShowResult)> pending;
  bool IsSupported() const override { return true; }
  void Initialize(const std::string&, bool) override { ++initCalls; }
  bool IsInitialized() const override { return initCalls > 0; }
  bool IsReady(const std::string& p) const override { return ready.count(p) > 0; }
  bool HasContent(const std::string& p) const override { return content && IsReady(p); }
  void Show(const std::string& p, std::function<void(ShowResult)> done) override {
    shown.push_back(p);
    pending = std::move(done);
  }
  bool IsShowing() const override { return static_cast<bool>(pending); }
  void Tick(float) override {}
};

class AdsManagerTest : public test::FreshRun {
 protected:
  void SetUp() override {
    FreshRun::SetUp();
    auto fake = std::make_unique<FakeAds>();
    // SetService takes the ownership, so the plain pointer for the tests has to be taken before
    // the move.
    ads = fake.get();
    Ads::SetService(std::move(fake));
    mgr = AdsManager::Instance();
  }
  FakeAds* ads = nullptr;
  AdsManager* mgr = nullptr;
  std::vector<VIEW_ADS_RESULT> results;
  ViewAdsCallback Record() {
    return [this](VIEW_ADS_RESULT r) { results.push_back(r); };
  }
};

TEST_F(AdsManagerTest, PlacementsAreTriedInPriorityOrder) {
  EXPECT_FALSE(mgr->CanShowAds());
  EXPECT_FALSE(mgr->m_placementId.has_value());
  ads->ready = {"video"};
  EXPECT_TRUE(mgr->CanShowAds());
  EXPECT_EQ(mgr->m_placementId, "video");
  mgr->ShowAd(Record());
  EXPECT_EQ(ads->shown, (std::vector<std::string>{"video"}));
  ads->ready.clear();
  EXPECT_FALSE(mgr->CanShowAds());
  EXPECT_EQ(mgr->m_placementId, "video") << "kept when nothing is ready";
  // With all three ready, rewardedVideo replaces the earlier choice of video: a check chooses anew
  // and does not stay with a placement just because it is still ready.
  ads->ready = {"video", "rewardedVideo", "ads_banner"};
  EXPECT_TRUE(mgr->CanShowAds());
  EXPECT_EQ(mgr->m_placementId, "rewardedVideo");
}

TEST_F(AdsManagerTest, ShowBeforeChoosingUsesRewardedVideoAndWaitsForReadiness) {
  // No CanShowAds call has chosen a placement yet. The request survives 30 frames with nothing
  // ready, then reaches the service within one frame of rewardedVideo becoming ready.
  mgr->ShowAd(Record());
  Step(30);
  EXPECT_TRUE(ads->shown.empty());
  ads->ready = {"rewardedVideo"};
  Step();
  ASSERT_EQ(ads->shown, (std::vector<std::string>{"rewardedVideo"}));
  ads->pending(ShowResult::Skipped);
  EXPECT_EQ(results, (std::vector<VIEW_ADS_RESULT>{SKIPPED}));
}

TEST_F(AdsManagerTest, NoShowableContentFailsOnceAfterTheTimeOut) {
  ads->ready = {"rewardedVideo"};
  ads->content = false;
  mgr->ShowAd(Record());
  // 415 frames stop just short of 7 s (420 frames at 60 a second); the next 10 reach 425, just
  // past it.
  Step(60 * 7 - 5);
  EXPECT_TRUE(results.empty());
  Step(10);
  EXPECT_EQ(results, (std::vector<VIEW_ADS_RESULT>{FAILED}));
  Step(600);
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(AdsManagerTest, InitialisesTheServiceOnce) {
  mgr->InitAdSDK(false);
  mgr->InitAdSDK(false);
  EXPECT_EQ(ads->initCalls, 1);
}

TEST_F(AdsManagerTest, TheGameIdComesFromTheSetting) {
  ::setenv(AdsManager::kGameIdEnv, "3141592", 1);
  // A second component is needed because the fixture's manager already exists when the variable is
  // set. The setting must be read by the time AddComponent returns, as it is gone before the
  // check.
  SceneObject* host = SceneObject::Create("other");
  auto* fresh = host->AddComponent<AdsManager>();
  ::unsetenv(AdsManager::kGameIdEnv);
  EXPECT_EQ(fresh->m_gameId, "3141592");
}

class LocalProviderTest : public test::FreshRun {};

TEST_F(LocalProviderTest, EachModeReportsItsOutcomeOnce) {
  struct Case {
    LocalAdsMode mode;
    bool canShow;
    std::vector<VIEW_ADS_RESULT> expected;
  };
  const Case cases[] = {
      {LocalAdsMode::Finish, true, {FINISHED}}, {LocalAdsMode::Skip, true, {SKIPPED}},
      {LocalAdsMode::Fail, true, {FAILED}},     {LocalAdsMode::NoContent, true, {FAILED}},  // after the time-out
      {LocalAdsMode::None, false, {}},
  };
  for (const Case& c : cases) {
    // Clears what the previous mode left behind, so the service and the manager have to be set up
    // again after it.
    ResetAllGlobalState();
    Ads::SetService(std::make_unique<LocalAdsProvider>(c.mode));
    AdsManager* mgr = AdsManager::Instance();
    mgr->InitAdSDK(false);
    EXPECT_EQ(mgr->CanShowAds(), c.canShow);
    std::vector<VIEW_ADS_RESULT> results;
    if (c.canShow) mgr->ShowAd([&](VIEW_ADS_RESULT r) { results.push_back(r); });
    // 480 frames, 8 s, outlast the time-out of about 7 s that the NoContent case has to wait for.
    Step(60 * 8);
    EXPECT_EQ(results, c.expected) << static_cast<int>(c.mode);
  }
}

TEST_F(LocalProviderTest, ThePlaceholderCountsDownAndItsSkipButtonTakesATap) {
  Ads::SetService(std::make_unique<LocalAdsProvider>(LocalAdsMode::Ready));
  AdsManager* mgr = AdsManager::Instance();
  mgr->InitAdSDK(false);
  ASSERT_TRUE(mgr->CanShowAds());
  std::vector<VIEW_ADS_RESULT> results;
  mgr->ShowAd([&](VIEW_ADS_RESULT r) { results.push_back(r); });
  Step(60);
  SceneObject* skip = World::Find("SkipAd");
  ASSERT_NE(skip, nullptr);
  Vec2 c = Ui::RectOf(skip).center();
  Input::FeedTouchDown(1, c);
  Step();
  Input::FeedTouchUp(1);
  Step(2);
  EXPECT_EQ(results, (std::vector<VIEW_ADS_RESULT>{SKIPPED}));
  EXPECT_EQ(World::Find("SkipAd"), nullptr);

  // Left alone, it finishes after its length.
  mgr->ShowAd();
  // This show was given no callback, yet its FINISHED is expected in the same vector: the manager
  // still holds the callback of the first show, so `results` must outlive both.
  Step(static_cast<int>(LocalAdsProvider::kAdSeconds * 60) + 5);
  EXPECT_EQ(results, (std::vector<VIEW_ADS_RESULT>{SKIPPED, FINISHED}));
}

}  // namespace
}  // namespace tb
