/*
 * Tests the scene tree and its life cycle: transforms, lookup, component hooks, destruction, scene
 * loading and templates. Tree edits and transform changes show at once, while Start, Update, the
 * freeing of destroyed objects and scene changes wait for Step, which runs frames. Many checks
 * therefore come in pairs, one before a Step and one after it, and their order matters. Raw
 * pointers to a destroyed object are read only until the next Step; after that the tests ask
 * through Ref.
 */
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

using SceneTest = test::FreshRun;

// The tolerance is absolute, 1e-4 per axis, because values that pass through a rotation rarely
// come back exact.
void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(SceneTest, WorldValuesComposeTheParentChain) {
  SceneObject* parent = SceneObject::Create("parent");
  parent->set_localPosition({2, 1, 0});
  parent->set_localRotation(90);
  parent->set_localScale({2, 2, 1});
  SceneObject* child = SceneObject::Create("child", parent);
  child->set_localPosition({1, 0, 0});
  // (1,0) scaled by 2 and turned 90 degrees counter-clockwise is (0,2), plus the parent's (2,1).
  ExpectNear(child->position(), {2, 3, 0});
  // The child has no turn of its own, so this is the parent's 90 degrees alone, and its up
  // direction (0,1) turns to (-1,0).
  EXPECT_FLOAT_EQ(child->rotation(), 90);
  ExpectNear(child->lossyScale(), {2, 2, 1});
  ExpectNear(Vec3(child->up()), {-1, 0, 0});

  // Setting a world position runs the parent chain backwards: (0,0) less (2,1) is (-2,-1), turned
  // back by 90 degrees (-1,2), and halved (-0.5,1) as the local position.
  child->set_position({0, 0, 0});
  ExpectNear(child->position(), {0, 0, 0});
  ExpectNear(parent->InverseTransformPoint(parent->TransformPoint({3, -1, 0})), {3, -1, 0});
}

// The uneven scale of a combined with the turn of obj amounts to a shear, which a position, an
// angle and a scale cannot express. The test therefore holds the three world values that are read
// back, not the exact outline of the object.
TEST_F(SceneTest, ReparentingKeepsWorldPositionRotationAndScale) {
  SceneObject* a = SceneObject::Create("a");
  a->set_localPosition({-3, 2, 0});
  a->set_localRotation(30);
  a->set_localScale({0.5f, 2, 1});
  SceneObject* b = SceneObject::Create("b");
  b->set_localPosition({4, -1, 0});
  b->set_localRotation(-45);
  b->set_localScale({1.5f, 1.5f, 1});
  SceneObject* obj = SceneObject::Create("obj", a);
  obj->set_localPosition({1, 1, 0});
  obj->set_localRotation(10);
  const Vec3 wp = obj->position();
  const float wr = obj->rotation();
  const Vec3 ws = obj->lossyScale();

  // The moves go from a to b, to the top level and back to a, always compared with the values
  // taken before the first move, so an error that builds up from move to move shows too.
  for (SceneObject* target : {b, static_cast<SceneObject*>(nullptr), a}) {
    obj->SetParent(target);
    EXPECT_EQ(obj->parent(), target);
    ExpectNear(obj->position(), wp);
    EXPECT_NEAR(obj->rotation(), wr, 1e-4f);
    ExpectNear(obj->lossyScale(), ws);
  }
  ASSERT_EQ(a->childCount(), 1);
  EXPECT_EQ(b->childCount(), 0);
  // Without keeping world values the local ones stay.
  obj->set_localPosition({1, 0, 0});
  // This also prepares the next check: with obj below b, putting b below obj would close a loop in
  // the tree.
  obj->SetParent(b, false);
  ExpectNear(obj->localPosition(), {1, 0, 0});
  // An object cannot become a child of its own descendant.
  b->SetParent(obj);
  EXPECT_EQ(b->parent(), nullptr);
}

TEST_F(SceneTest, DestroyTakesEffectAtTheEndOfTheFrameAndReferencesReadAsAbsent) {
  SceneObject* root = SceneObject::Create("root");
  SceneObject* child = SceneObject::Create("child", root);
  // The count lives outside the component, so it can still be read once the component is gone.
  struct Probe : Component {
    int* destroyed;
    explicit Probe(int* d) : destroyed(d) {}
    void OnDestroy() override { ++*destroyed; }
  };
  int destroyedCount = 0;
  child->AddComponent<Probe>(&destroyedCount);
  Ref<SceneObject> rootRef(root), childRef(child);
  Ref<Probe> probeRef(child->GetComponent<Probe>());

  // Only the root is destroyed by name; the child and its Probe must go with it, and OnDestroy
  // must run exactly once, at the end of the frame.
  SceneObject::Destroy(root);
  // Still there until the frame ends.
  EXPECT_TRUE(rootRef);
  EXPECT_TRUE(root->destroyed());
  EXPECT_EQ(destroyedCount, 0);
  EXPECT_EQ(World::Find("root"), nullptr) << "a destroyed object is no longer found";

  Step();
  EXPECT_EQ(destroyedCount, 1);
  EXPECT_FALSE(rootRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(probeRef);
  EXPECT_EQ(World::objectCount(), 0u);
  // A new object may reuse the memory; the old references must not see it.
  SceneObject* fresh = SceneObject::Create("fresh");
  EXPECT_FALSE(rootRef);
  EXPECT_TRUE(Ref<SceneObject>(fresh));
}

TEST_F(SceneTest, FindByTagAndNameInCreationOrder) {
  std::vector<SceneObject*> made;
  for (int i = 0; i < 4; ++i) {
    SceneObject* o = SceneObject::Create("enemy" + std::to_string(i));
    o->set_tag("EnemyObject");
    made.push_back(o);
  }
  // An inactive object is left out of the tag search, so three of the four enemies remain and the
  // nested one, made last, brings the count back to four.
  made[2]->SetActive(false);
  SceneObject* parent = SceneObject::Create("holder");
  SceneObject* nested = SceneObject::Create("Knob", SceneObject::Create("Base", parent));
  nested->set_tag("EnemyObject");

  auto found = World::FindObjectsWithTag("EnemyObject");
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0], made[0]);
  EXPECT_EQ(found[1], made[1]);
  EXPECT_EQ(found[2], made[3]);
  EXPECT_EQ(found[3], nested);
  EXPECT_EQ(World::FindWithTag("EnemyObject"), made[0]);
  // FindChild follows a path that starts at the direct children, so the bare name of a grandchild
  // finds nothing; FindDescendant searches the deeper levels.
  EXPECT_EQ(parent->FindChild("Base/Knob"), nested);
  EXPECT_EQ(parent->FindChild("Knob"), nullptr);
  EXPECT_EQ(parent->FindDescendant("Knob"), nested);
}

TEST_F(SceneTest, HooksRunInTheirFramePhases) {
  struct Recorder : Component {
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    void Awake() override { log->push_back("awake"); }
    void Start() override { log->push_back("start@" + std::to_string(Time::frameCount())); }
    void Update() override { log->push_back("update@" + std::to_string(Time::frameCount())); }
    void OnApplicationFocus(bool f) override { log->push_back(f ? "focus" : "unfocus"); }
  };
  std::vector<std::string> log;
  SceneObject* o = SceneObject::Create("o");
  o->SetActive(false);
  o->AddComponent<Recorder>(&log);
  // Awake does not wait for the object to be active, unlike Start and Update.
  EXPECT_EQ(log, (std::vector<std::string>{"awake"}));
  Step();  // inactive: neither Start nor Update
  EXPECT_EQ(log.size(), 1u);
  o->SetActive(true);
  Step();
  Platform::FeedFocus(false);
  Step();
  // Frame 1 passed while the object was inactive, so Start comes in frame 2, just before the first
  // Update of that same frame. The focus change is logged ahead of the Update of frame 3.
  EXPECT_EQ(log, (std::vector<std::string>{"awake", "start@2", "update@2", "unfocus", "update@3"}));
}

// What GetComponent, activeInHierarchy and the start pass remember must follow every change: each
// question is asked again after a change that alters its answer.
TEST_F(SceneTest, RememberedAnswersFollowComponentAndActivityChanges) {
  struct A : Component {};
  struct B : Component {};
  struct DerivedA : A {};
  struct C : Component {};
  struct D : Component {};
  struct E : Component {};
  struct Counter : Component {
    int starts = 0, updates = 0;
    void Start() override { ++starts; }
    void Update() override { ++updates; }
  };
  SceneObject* o = SceneObject::Create("o");
  // Asking before the component exists matters: a remembered "none" must give way when DerivedA is
  // added, which also has to answer for its base A.
  EXPECT_EQ(o->GetComponent<A>(), nullptr);
  A* a = o->AddComponent<DerivedA>();
  EXPECT_EQ(o->GetComponent<A>(), a);
  EXPECT_EQ(o->GetComponent<B>(), nullptr);
  B* b = o->AddComponent<B>();
  // More types asked than are remembered: each answer is still its own.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(o->GetComponent<A>(), a);
    EXPECT_EQ(o->GetComponent<B>(), b);
    EXPECT_EQ(o->GetComponent<C>(), nullptr);
    EXPECT_EQ(o->GetComponent<D>(), nullptr);
    EXPECT_EQ(o->GetComponent<E>(), nullptr);
    EXPECT_EQ(o->GetComponent<DerivedA>(), a);
  }
  // Only the component is destroyed; the object and its B stay.
  SceneObject::Destroy(a);  // gone for GetComponent at once, before the end of the frame
  EXPECT_EQ(o->GetComponent<A>(), nullptr);
  EXPECT_EQ(o->GetComponent<B>(), b);
  Step();
  EXPECT_EQ(o->GetComponent<A>(), nullptr);

  SceneObject* root = SceneObject::Create("root");
  SceneObject* mid = SceneObject::Create("mid", root);
  SceneObject* leaf = SceneObject::Create("leaf", mid);
  Counter* counter = leaf->AddComponent<Counter>();
  EXPECT_TRUE(leaf->activeInHierarchy());
  // The switch is two levels above nothing but one above the leaf, so the change has to reach an
  // answer already remembered further down the tree.
  mid->SetActive(false);
  EXPECT_FALSE(leaf->activeInHierarchy());
  Step();
  Step();
  EXPECT_EQ(counter->starts, 0);  // waits while inactive, frame after frame
  mid->SetActive(true);
  EXPECT_TRUE(leaf->activeInHierarchy());
  Step();
  EXPECT_EQ(counter->starts, 1);
  EXPECT_EQ(counter->updates, 1);

  SceneObject* off = SceneObject::Create("off");
  off->SetActive(false);
  // Here no active flag changes on the branch itself; only the new parent is inactive, so
  // reparenting must refresh the remembered answers as well.
  mid->SetParent(off);
  EXPECT_FALSE(leaf->activeInHierarchy());
  Step();
  EXPECT_EQ(counter->updates, 1);
  mid->SetParent(root);
  EXPECT_TRUE(leaf->activeInHierarchy());
  // Disabling stops this one component while its object stays active. Enabling it again resumes
  // Update, giving the second update.
  counter->set_enabled(false);
  EXPECT_FALSE(counter->isActiveAndEnabled());
  Step();
  EXPECT_EQ(counter->updates, 1);
  counter->set_enabled(true);
  Step();
  EXPECT_EQ(counter->updates, 2);

  // A component added to an inactive object starts once the object is shown, even when nothing
  // else changed in between.
  SceneObject* later = SceneObject::Create("later");
  later->SetActive(false);
  Counter* waiting = later->AddComponent<Counter>();
  Step();
  EXPECT_EQ(waiting->starts, 0);
  later->SetActive(true);
  Step();
  EXPECT_EQ(waiting->starts, 1);

  // No Step follows, so leaf and counter can still be read here, yet both must already count as
  // inactive because an ancestor is destroyed.
  SceneObject::Destroy(root);
  EXPECT_FALSE(leaf->activeInHierarchy());
  EXPECT_FALSE(counter->isActiveAndEnabled());
}

TEST_F(SceneTest, SceneLoadReplacesTheSceneOnALaterFrameWhileSurvivorsStay) {
  World::RegisterScene("A", [] { SceneObject::Create("fromA"); });
  World::RegisterScene("B", [] { SceneObject::Create("fromB"); });
  World::LoadSceneAsync("A");
  EXPECT_EQ(World::Find("fromA"), nullptr) << "loading is not immediate";
  Step();
  ASSERT_NE(World::Find("fromA"), nullptr);
  SceneObject* keeper = SceneObject::Create("keeper");
  SceneObject::Create("keeperChild", keeper);
  // The call is made for the keeper alone; its child survives the load because it belongs to the
  // keeper's tree.
  SceneObject::DontDestroyOnLoad(keeper);
  SceneObject* hidden = SceneObject::Create("hidden");
  hidden->set_hidden(true);
  SceneObject::DontDestroyOnLoad(hidden);

  World::LoadSceneAsync("B");
  // Zero frames run, so the requested scene must not have replaced the old one yet.
  Step(0);
  EXPECT_NE(World::Find("fromA"), nullptr);
  Step();
  EXPECT_EQ(World::Find("fromA"), nullptr);
  EXPECT_NE(World::Find("fromB"), nullptr);
  EXPECT_NE(World::Find("keeper"), nullptr);
  EXPECT_NE(World::Find("keeperChild"), nullptr);
  // Being hidden affects neither surviving the load nor being found by name.
  EXPECT_NE(World::Find("hidden"), nullptr);
  EXPECT_EQ(World::currentSceneName(), "B");

  // An unknown scene is logged and the current scene stays.
  World::LoadSceneAsync("Nowhere");
  Step();
  EXPECT_NE(World::Find("fromB"), nullptr);
  EXPECT_GE(Log::CountAtLeast(LogLevel::Error), 1);
}

TEST_F(SceneTest, AwakeInsideABuilderSeesTheReferencesTheBuilderSet) {
  struct NeedsTarget : Component {
    Ref<SceneObject> target;
    bool sawTarget = false;
    void Awake() override { sawTarget = static_cast<bool>(target); }
  };
  // The component is added before its target is set, so Awake can see the target only if it is
  // held back until the builder has finished. Scene builders registered below must keep the same
  // rule.
  Template t([](SceneObject* parent) {
    SceneObject* root = SceneObject::Create("root", parent);
    auto* c = root->AddComponent<NeedsTarget>();
    c->target = SceneObject::Create("target", root);
    return root;
  });
  EXPECT_TRUE(t.Instantiate()->GetComponent<NeedsTarget>()->sawTarget);
  World::RegisterScene("S", [] {
    auto* c = SceneObject::Create("host")->AddComponent<NeedsTarget>();
    c->target = SceneObject::Create("target");
  });
  World::LoadSceneAsync("S");
  Step();
  EXPECT_TRUE(World::FindObjectOfType<NeedsTarget>()->sawTarget);
  // Outside a builder Awake runs at once.
  auto* direct = SceneObject::Create("direct")->AddComponent<NeedsTarget>();
  // With no builder running, Awake has already run when AddComponent returns, so a target set
  // afterwards would come too late for it.
  EXPECT_FALSE(direct->sawTarget);
}

TEST_F(SceneTest, TemplatesBuildAFreshTreeEachClone) {
  Template t([](SceneObject* parent) {
    SceneObject* root = SceneObject::Create("Gun", parent);
    SceneObject::Create("Aimer", root);
    return root;
  });
  SceneObject* a = t.Instantiate({1, 2, 0}, 45);
  SceneObject* b = t.Instantiate();
  ASSERT_NE(a, b);
  EXPECT_NE(a->FindChild("Aimer"), b->FindChild("Aimer"));
  EXPECT_FLOAT_EQ(a->position().x, 1);
  EXPECT_FLOAT_EQ(a->rotation(), 45);
  // A template without a builder gives null instead of an object.
  EXPECT_EQ(Template().Instantiate(), nullptr);
}

}  // namespace
}  // namespace tb
