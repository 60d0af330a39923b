/*
 * Drives the director frame by frame to check how it swaps and fades scenes, hands out touches and
 * keys, runs hooks and schedules, and frees what it held. The journal tests build scenes with
 * journalScene, give the first to the harness, then queue input or a scene change and step, so
 * where the steps stand is part of what is tested. Layers write into one shared journal, and
 * comparing it whole checks the order and also that nothing unwanted happened. A step is 1/60 s,
 * which gives the frame counts of the fades.
 */
#include "engine/Director.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Touch.h"
#include "engine/io/Log.h"
#include "engine/testing/Harness.h"
#include "engine/testing/Pictures.h"

namespace {

using namespace engine;

// Writes what happens to it into a shared journal.
struct Journal {
  std::vector<std::string> events;
  void add(std::string e) { events.push_back(std::move(e)); }
};

// journalScene sets the journal only after createScene has returned, so the destructor allows for
// a layer that never got one. The input handlers do not check: the journal must be in place before
// the scene receives touches or keys.
struct JournalLayer : Layer {
  Journal* journal = nullptr;
  std::string name;
  int ticks = 0;
  bool init() override {
    setTouchEnabled(true);
    // Counts the frames in which the scene really ran, for comparison with the number of steps.
    schedule([this](float) { ++ticks; });
    return true;
  }
  ~JournalLayer() override {
    if (journal) journal->add(name + " destroyed");
  }
  void onTouchBegan(const Touch&) override { journal->add(name + " began"); }
  void onTouchEnded(const Touch&) override { journal->add(name + " ended"); }
  void onTouchCancelled(const Touch&) override { journal->add(name + " cancelled"); }
  void onBackKey() override { journal->add(name + " back"); }
};

// Builds a scene around one JournalLayer, relying on createScene to make that layer the first
// child, as the cast is unchecked. The pointer given through out does not own the layer and must
// not be used once the scene is destroyed.
std::shared_ptr<Scene> journalScene(Journal& journal, const std::string& name,
                                    JournalLayer** out = nullptr) {
  auto scene = createScene<JournalLayer>();
  auto* layer = static_cast<JournalLayer*>(scene->children()[0].get());
  layer->journal = &journal;
  layer->name = name;
  journal.add(name + " built");
  if (out) *out = layer;
  return scene;
}

// 0.8 s at 60 frames a second is 48 frames, so the halves meet at frame 24. The test stops one
// frame short of each border and then crosses it, which exposes a switch or an end that is a frame
// early or late.
TEST(DirectorFade, OldSceneShowsForTheFirstHalfAndDiesWhenTheFadeEnds) {
  Journal journal;  // outlives the harness: the layers write into it when they die
  testkit::Harness h;
  JournalLayer* oldLayer = nullptr;
  JournalLayer* newLayer = nullptr;
  h.run(journalScene(journal, "old", &oldLayer));
  h.step();
  h.director().replaceScene(journalScene(journal, "new", &newLayer), 0.8f);
  EXPECT_EQ(journal.events, (std::vector<std::string>{"old built", "new built"}));

  h.step(23);  // frames 1..23 of the fade: the old scene on screen, still running
  EXPECT_EQ(h.director().runningScene(), oldLayer->parent());
  // One tick comes from the step before the request and 23 from the fade. The new layer stays at 0
  // because a scene waiting for its half does not run its schedules.
  EXPECT_EQ(oldLayer->ticks, 1 + 23);
  EXPECT_EQ(newLayer->ticks, 0);
  h.step();  // frame 24: the new one takes the screen, the old one still exists
  EXPECT_EQ(h.director().runningScene(), newLayer->parent());
  EXPECT_TRUE(h.director().isFading());
  h.step(23);  // frame 47
  EXPECT_EQ(journal.events.size(), 2u);
  h.step();  // frame 48: 0.8 s
  EXPECT_FALSE(h.director().isFading());
  EXPECT_EQ(journal.events.back(), "old destroyed");
}

// Both scenes are pure white, so any darkening is the fade's own: at frame 24 of 48 red reads 0,
// at frame 48 it is back at 255.
TEST(DirectorFade, ScreenIsBlackAtTheMiddleOfTheFade) {
  testkit::Harness h;
  auto white = std::make_shared<Scene>();
  struct WhiteLayer : Layer {
    void draw(Canvas& c) override { c.fillRect({0, 0}, {720, 1280}, {255, 255, 255, 255}); }
  };
  white->addChild(create<WhiteLayer>());
  h.run(white);
  h.step();
  auto next = std::make_shared<Scene>();
  next->addChild(create<WhiteLayer>());
  h.director().replaceScene(next, 0.8f);
  h.step(24);
  EXPECT_EQ(h.pixel({360, 640})->r, 0);
  h.step(24);
  EXPECT_EQ(h.pixel({360, 640})->r, 255);
}

// The second touch starts at least 31 frames in and is still down when the fade ends at frame 48.
// Because it began while touches were refused, its lift must not reach the new layer either, so
// the only began and ended come from the last tap.
TEST(DirectorFade, NoTouchReachesAnyoneDuringTheFade) {
  Journal journal;  // outlives the harness: the layers write into it when they die
  testkit::Harness h;
  h.run(journalScene(journal, "old"));
  h.step();
  h.director().replaceScene(journalScene(journal, "new"), 0.8f);
  h.step();
  h.tap({100, 100});  // during the first half
  h.step(30);
  h.touchDown({100, 100});  // during the second half, held past the end
  h.step(20);
  h.touchUp({100, 100});
  h.step();
  h.tap({100, 100});  // after the fade
  EXPECT_EQ(journal.events, (std::vector<std::string>{"old built", "new built", "old destroyed",
                                                      "new began", "new ended"}));
}

// The old layer must hear of the cancel before it dies, since the lift will never reach it. The
// lift arrives in the new scene, which did not see the touch begin and so stays silent.
TEST(DirectorFade, TouchInProgressIsCancelledWhenTheSceneChanges) {
  Journal journal;  // outlives the harness: the layers write into it when they die
  testkit::Harness h;
  h.run(journalScene(journal, "old"));
  h.touchDown({10, 10});
  h.step();
  h.director().replaceScene(journalScene(journal, "new"));
  h.step();
  h.touchUp({10, 10});
  h.step();
  EXPECT_EQ(journal.events, (std::vector<std::string>{"old built", "old began", "new built",
                                                      "old cancelled", "old destroyed"}));
}

TEST(DirectorFade, AFadeOfNoUsableLengthReplacesAtOnce) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // NaN answers false to every ordered comparison and an infinite fade would never reach its end,
  // so a plain test against zero cannot sort these out.
  for (const float seconds : {kNan, kInf, -kInf}) {
    Journal journal;  // outlives the harness: the layers write into it when they die
    testkit::Harness h;
    h.run(journalScene(journal, "old"));
    h.step();
    LogCapture log;
    JournalLayer* next = nullptr;
    h.director().replaceScene(journalScene(journal, "new", &next), seconds);
    h.step();
    EXPECT_FALSE(h.director().isFading()) << seconds;
    EXPECT_EQ(h.director().runningScene(), next->parent()) << seconds;
    EXPECT_EQ(journal.events.back(), "old destroyed") << seconds;
    EXPECT_EQ(log.count("no fade"), 1) << seconds;
    h.tap({10, 10});
    EXPECT_EQ(journal.events.back(), "new ended") << seconds << ": touches reach it";
  }
}

// "three" is built before "two" dies because the argument is made before replaceScene is entered;
// the call then drops the waiting scene at once, without a step. "one" is on screen and lives
// until the next frame.
TEST(Director, DirectReplacementTakesEffectNextFrameAndFreesTheOldScene) {
  Journal journal;  // outlives the harness: the layers write into it when they die
  testkit::Harness h;
  h.run(journalScene(journal, "one"));
  h.step();
  h.director().replaceScene(journalScene(journal, "two"));
  h.director().replaceScene(journalScene(journal, "three"));  // the last request wins
  EXPECT_EQ(journal.events.back(), "two destroyed");
  h.step();
  EXPECT_EQ(journal.events, (std::vector<std::string>{"one built", "two built", "three built",
                                                      "two destroyed", "one destroyed"}));
}

// A layer whose handlers run what the test gives them.
struct HandlerLayer : Layer {
  // Unset handlers are skipped, because calling an empty std::function throws. Each handler is
  // passed the layer, so it can remove the layer or its children without capturing a pointer.
  std::function<void(HandlerLayer&)> began, ended, back;
  bool init() override {
    setTouchEnabled(true);
    return true;
  }
  void onTouchBegan(const Touch&) override {
    if (began) began(*this);
  }
  void onTouchEnded(const Touch&) override {
    if (ended) ended(*this);
  }
  void onBackKey() override {
    if (back) back(*this);
  }
};

// Two taps (or a tap and the back key) in one frame: once the first has asked for the next
// scene, the rest of the frame's touches and keys reach no one, so they cannot override the
// change or add one. Input of the next frame goes to the new scene.
TEST(Director, AfterASceneChangeIsAskedForTheFramesFurtherTouchesAndKeysGoToNoOne) {
  Journal journal;
  testkit::Harness h;
  auto scene = createScene<HandlerLayer>();
  auto* layer = static_cast<HandlerLayer*>(scene->children()[0].get());
  int ended = 0;
  int backs = 0;
  // Each call builds and journals another scene, so the single "next built" checked below shows
  // that the request was made once.
  layer->ended = [&](HandlerLayer&) {
    ++ended;
    h.director().replaceScene(journalScene(journal, "next"));
  };
  layer->back = [&](HandlerLayer&) { ++backs; };
  h.run(scene);
  h.step();
  EXPECT_FALSE(h.director().hasPendingScene());

  h.touchDown({100, 100});
  h.touchUp({100, 100});
  h.touchDown({300, 300});
  h.touchUp({300, 300});
  h.backKey();
  h.step();
  EXPECT_EQ(ended, 1) << "the second tap of the frame reached the scene";
  EXPECT_EQ(backs, 0);
  EXPECT_EQ(journal.events, (std::vector<std::string>{"next built"}));
  h.step();
  EXPECT_FALSE(h.director().hasPendingScene());
  h.touchDown({100, 100});
  h.touchUp({100, 100});
  h.step();
  EXPECT_EQ(journal.events, (std::vector<std::string>{"next built", "next began", "next ended"}));
}

// Each case arms one callback that asks for the next scene; four of the six also take nodes out of
// the running one, some before the request and some after. The frame has to be finished over a
// changing tree, and nothing of the old scene may stay alive.
TEST(Director, TheSceneMayBeReplacedFromAnyCallbackThatAlsoRemovesItsOwnNodes) {
  using Next = std::function<void()>;
  struct Case {
    const char* name;
    // The last argument is a temporary std::function that is gone when arm returns, so each case
    // copies it into its callback instead of keeping the reference.
    std::function<void(HandlerLayer&, Node& child, Director&, const Next&)> arm;
  };
  const Case cases[] = {
      {"touch began",
       [](auto& l, auto&, auto&, const Next& next) { l.began = [next](auto&) { next(); }; }},
      {"touch ended, removing its layer",
       [](auto& l, auto&, auto&, const Next& next) {
         l.ended = [next](HandlerLayer& self) {
           next();
           self.removeFromParent();
         };
       }},
      {"back key, emptying its layer",
       [](auto& l, auto&, auto&, const Next& next) {
         l.back = [next](HandlerLayer& self) {
           self.removeAllChildren();
           next();
         };
       }},
      {"schedule, removing its own node",
       [](auto&, Node& child, auto&, const Next& next) {
         // The child is captured by reference, since a shared pointer inside its own schedule
         // would make the node hold itself. next is read after the removal, so the running
         // callback has to outlast the node's place in the tree.
         child.schedule([&child, next](float) {
           child.removeFromParent();
           next();
         });
       }},
      {"action callback, removing its node's parent",
       [](auto&, Node& child, auto&, const Next& next) {
         child.runAction(callWithNode([next](Node& n) {
           n.parent()->removeFromParent();
           next();
         }));
       }},
      {"frame hook (an HTTP reply)",
       [](auto&, auto&, Director& d, const Next& next) {
         // The id is known only once addFrameHook has returned, too late to capture by value, so
         // the hook reads it through a shared int. Without removing itself it would ask for the
         // change again in each later frame.
         auto id = std::make_shared<int>(0);
         *id = d.addFrameHook([next, &d, id] {
           next();
           d.removeFrameHook(*id);
         });
       }},
  };
  for (const float fade : {0.f, 0.3f}) {
    for (const Case& c : cases) {
      testkit::Harness h;
      auto scene = createScene<HandlerLayer>();
      auto* layer = static_cast<HandlerLayer*>(scene->children()[0].get());
      auto child = std::make_shared<Node>();
      layer->addChild(child);
      // Weak pointers watch the old nodes without keeping them alive. For the same reason the test
      // gives up its own references, by child.reset() and the move into run, before it steps.
      const std::weak_ptr<Scene> old = scene;
      const std::weak_ptr<Node> oldChild = child;
      auto next = std::make_shared<Scene>();
      Scene* nextScene = next.get();
      Director& d = h.director();
      c.arm(*layer, *child, d, [&d, next, fade] { d.replaceScene(next, fade); });
      child.reset();
      h.run(std::move(scene));
      h.touchDown({10, 10});
      h.step();
      h.touchUp({10, 10});
      h.backKey();
      // A fade of 0.3 s takes about 18 frames, so 30 steps see it through to the end.
      h.step(30);
      SCOPED_TRACE(std::string(c.name) + (fade > 0.f ? ", fading" : ""));
      EXPECT_EQ(d.runningScene(), nextScene);
      EXPECT_FALSE(d.isFading());
      EXPECT_TRUE(old.expired());
      EXPECT_TRUE(oldChild.expired());
    }
  }
}

// The scene is named as its own successor. The 40 steps outlast a fade of 0.5 s, or 30 frames, and
// 1 + 40 = 41 ticks show that its schedule did not miss a frame.
TEST(Director, TheSceneOnScreenCannotReplaceItself) {
  for (const float fade : {0.f, 0.5f}) {
    Journal journal;  // outlives the harness: the layers write into it when they die
    testkit::Harness h;
    JournalLayer* layer = nullptr;
    auto scene = journalScene(journal, "s", &layer);
    h.run(scene);
    h.step();
    h.director().replaceScene(scene, fade);
    h.step(40);
    EXPECT_EQ(h.director().runningScene(), scene.get()) << fade;
    EXPECT_FALSE(h.director().isFading()) << fade;
    EXPECT_EQ(layer->ticks, 41) << fade << ": its schedules still run";
  }
}

TEST(Director, BackKeyReachesTheLayersOfTheScene) {
  Journal journal;  // outlives the harness: the layers write into it when they die
  testkit::Harness h;
  h.run(journalScene(journal, "lobby"));
  h.backKey();
  h.step();
  EXPECT_EQ(journal.events.back(), "lobby back");
}

// The fingers are told apart by the number passed last, so the lift of finger 2 must not end the
// touch of finger 1.
TEST(Director, OnlyOneTouchOfTheSetIsFollowed) {
  Journal journal;  // outlives the harness: the layers write into it when they die
  testkit::Harness h;
  h.run(journalScene(journal, "s"));
  h.touchDown({1, 1}, 1);
  h.touchDown({2, 2}, 2);  // a second finger: ignored
  h.touchUp({2, 2}, 2);
  h.touchUp({1, 1}, 1);
  h.step();
  EXPECT_EQ(journal.events, (std::vector<std::string>{"s built", "s began", "s ended"}));
}

// Five of the seven points hold a NaN or an infinity, and each is logged once. The first down is
// dropped, so the lift after it has nothing to end. The last lift is bad too but still has to end
// the touch, so it is delivered at x = 40, the last good position.
TEST(Director, TouchesAtPointsThatAreNotNumbersNeitherBeginNorMove) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Where : Layer {
    std::vector<std::string> seen;
    bool init() override {
      setTouchEnabled(true);
      return true;
    }
    void note(const char* what, const Touch& t) {
      // Only x is noted, yet a bad y shows as well: had the move to (30, -infinity) got through,
      // "moved 30" would be in the list.
      seen.push_back(std::string(what) + " " + std::to_string(std::lround(t.location.x)));
    }
    void onTouchBegan(const Touch& t) override { note("began", t); }
    void onTouchMoved(const Touch& t) override { note("moved", t); }
    void onTouchEnded(const Touch& t) override { note("ended", t); }
  };
  testkit::Harness h;
  auto scene = createScene<Where>();
  auto* layer = static_cast<Where*>(scene->children()[0].get());
  h.run(scene);
  LogCapture log;
  h.touchDown({kNan, 10});
  h.touchUp({kNan, 10});
  h.touchDown({20, 10});
  h.touchMove({kInf, 10});
  h.touchMove({30, -kInf});
  h.touchMove({40, 10});
  h.touchUp({kNan, kNan});  // ends where it last was
  h.step();
  EXPECT_EQ(layer->seen, (std::vector<std::string>{"began 20", "moved 40", "ended 40"}));
  EXPECT_EQ(log.count("not a number"), 5);
}

// A widget that owns every touch it is offered, and says what it hears.
struct Grabber : Node, TouchClaimer {
  Journal* journal = nullptr;
  bool claims = true;
  TouchClaimer* touchClaimer() override { return claims ? this : nullptr; }
  bool claimTouch(const Touch&) override {
    journal->add("grab began");
    return true;
  }
  void claimedTouchMoved(const Touch&) override { journal->add("grab moved"); }
  void claimedTouchEnded(const Touch&) override { journal->add("grab ended"); }
  void claimedTouchCancelled(const Touch&) override { journal->add("grab cancelled"); }
};

// A grabber that only left the scene is still held by the test and hears the cancel. One that is
// destroyed before the next step hears nothing more, as the removal itself does not notify it.
TEST(Director, ATouchStaysWithItsClaimerWhateverBecomesOfIt) {
  struct Case {
    const char* name;
    // Takes the pointer by reference so that a case can drop the test's own hold on the grabber.
    std::function<void(std::shared_ptr<Grabber>&, testkit::Harness&)> meanwhile;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"stops claiming new touches",
       [](auto& g, auto&) { g->claims = false; },
       {"grab began", "grab moved", "grab ended"}},
      {"leaves the scene",
       [](auto& g, auto&) { g->removeFromParent(); },
       {"grab began", "grab cancelled"}},
      {"is destroyed",
       [](auto& g, auto& h) {
         g->removeFromParent();
         g.reset();
         h.step();
       },
       {"grab began"}},
      {"is destroyed before a scene change",
       [](auto& g, auto& h) {
         g->removeFromParent();
         g.reset();
         h.step();
         h.director().replaceScene(std::make_shared<Scene>());
       },
       {"grab began"}},
  };
  for (const Case& c : cases) {
    Journal journal;  // outlives the harness: the layers write into it when they die
    testkit::Harness h;
    JournalLayer* layer = nullptr;
    // The test keeps the scene until the round ends, so the case that changes scenes adds no
    // "layer destroyed" before the journal is compared.
    auto scene = journalScene(journal, "layer", &layer);
    auto grabber = std::make_shared<Grabber>();
    grabber->journal = &journal;
    layer->addChild(grabber);
    h.run(scene);
    journal.events.clear();
    h.touchDown({10, 10});
    h.step();
    c.meanwhile(grabber, h);
    h.touchMove({20, 10});
    h.touchUp({20, 10});
    h.step();
    EXPECT_EQ(journal.events, c.heard) << c.name << ": the layers hear nothing of it";
  }
}

TEST(Director, LeavingTheScreenCancelsTheTouchInProgress) {
  Journal journal;  // outlives the harness: the layers write into it when they die
  testkit::Harness h;
  h.run(journalScene(journal, "s"));
  h.touchDown({10, 10}, 1);
  h.step();
  h.director().postInput({InputEvent::Type::EnterBackground});
  h.step();
  // The first finger's end never came; another finger is not held up by it.
  h.director().postInput({InputEvent::Type::EnterForeground});
  h.touchDown({10, 10}, 2);
  h.touchUp({10, 10}, 2);
  h.step();
  EXPECT_EQ(journal.events,
            (std::vector<std::string>{"s built", "s began", "s cancelled", "s began", "s ended"}));
}

TEST(Director, FrameHooksRunEveryFrameUntilRemoved) {
  testkit::Harness h;
  int calls = 0;
  const int id = h.director().addFrameHook([&] { ++calls; });
  h.step(3);
  h.director().removeFrameHook(id);
  h.step(3);
  EXPECT_EQ(calls, 3);
}

// The five steps while stopped are not made up for later: one step after the restart gives 3
// ticks, not 8.
TEST(Director, StoppedAnimationRunsNothingUntilStarted) {
  Journal journal;  // outlives the harness: the layers write into it when they die
  testkit::Harness h;
  JournalLayer* layer = nullptr;
  h.run(journalScene(journal, "s", &layer));
  h.step(2);
  h.director().stopAnimation();
  h.step(5);
  EXPECT_EQ(layer->ticks, 2);
  h.director().startAnimation();
  h.step();
  EXPECT_EQ(layer->ticks, 3);
}

TEST(Director, ClockMovesOneFramePerStepAndWritableDirExists) {
  testkit::Harness h;
  const double start = h.director().clock().now();
  h.step(60);
  EXPECT_NEAR(h.director().clock().now() - start, 1.0, 1e-9);
  const std::string& dir = h.director().writablePath();
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(std::filesystem::is_directory(dir));
}

TEST(Director, ScenesHoldingThemselvesAreFreedWithTheDirector) {
  // Each scene's schedule holds the scene: only the director's cleanup frees it.
  auto selfHeld = [] {
    auto scene = std::make_shared<Scene>();
    scene->schedule([scene](float) {});
    return scene;
  };
  // These stand outside the block so they can be asked after the harness is gone. They are filled
  // before the moves, which leave a, b and c empty.
  std::weak_ptr<Scene> running, fading, pending;
  {
    testkit::Harness h;
    auto a = selfHeld(), b = selfHeld(), c = selfHeld();
    running = a, fading = b, pending = c;
    h.run(std::move(a));
    h.step();
    // One step into this fade the first scene is still on screen and the second waits for its
    // half. With the third requested, the director holds a scene in each of the three roles when
    // it is destroyed.
    h.director().replaceScene(std::move(b), 0.8f);
    h.step();
    h.director().replaceScene(std::move(c));  // asked for, not yet taken
  }
  EXPECT_TRUE(running.expired());
  EXPECT_TRUE(fading.expired());
  EXPECT_TRUE(pending.expired());
}

// Both a and b are missing, so creating a single level would not do. The setting has no closing
// slash; writablePath adds it, so a file name can be appended directly.
TEST(Director, MakesAMissingWritableDirectory) {
  testkit::TempDir base;
  const std::string wanted = base.path() + "a/b";
  DirectorSettings settings;
  settings.writableDir = wanted;
  Director director(HeadlessBackend::create(), settings);
  EXPECT_EQ(director.writablePath(), wanted + "/");
  EXPECT_TRUE(std::filesystem::is_directory(wanted));
  EXPECT_EQ(Director::current(), &director);
}

}  // namespace
