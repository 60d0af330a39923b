/*
 * Follows a text box from touch to delegate: a tap gives it the focus, typed text and keys go
 * through the director to the focused box, and the box reports to a journal. The fixture puts one
 * box on a layer that logs touches, and its type and key helpers queue input and then step a
 * frame, so results can be checked right after the call. Text typed without focus is lost, so a
 * tap or beginEditing has to come first. The last test uses a window backend and SDL events
 * instead of the harness.
 */
#include "engine/EditBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Recorder.h"
#include "engine/Utf8.h"
#include "engine/backend/WindowBackend.h"
#include "engine/testing/Harness.h"
#include "engine/testing/Pictures.h"
#include "engine/testing/TouchLog.h"

namespace {

using namespace engine;

// A change is noted with the box's whole text, not just the part typed, which shows what a limit
// or a backspace left. The box argument is ignored, so two boxes need two journals.
struct Journal : EditBoxDelegate {
  std::vector<std::string> events;
  void editingBegan(EditBox&) override { events.push_back("began"); }
  void editingEnded(EditBox&) override { events.push_back("ended"); }
  void textChanged(EditBox&, const std::string& text) override {
    events.push_back("changed " + text);
  }
  void returned(EditBox&) override { events.push_back("returned"); }
};

// The profile's name box: 417 x 70 at (205, 830), at most 10 characters.
class EditBoxTest : public ::testing::Test {
 public:
  void SetUp() override {
    // A 30 x 30 picture: 10 px red corners, green edges, a blue middle.
    ASSERT_TRUE(testkit::writePicture(assets.path() + "field.png", 30, 30, [](int x, int y) {
      // For example (5, 5) lies on both edges and is red, (15, 5) on one and is green, (15, 15) on
      // neither and is blue.
      const bool edgeX = x < 10 || x >= 20;
      const bool edgeY = y < 10 || y >= 20;
      if (edgeX && edgeY) return Color4B{255, 0, 0, 255};
      if (edgeX || edgeY) return Color4B{0, 255, 0, 255};
      return Color4B{0, 0, 255, 255};
    }));
    h = std::make_unique<testkit::Harness>(testkit::HarnessOptions{.assetsDir = assets.path()});
    auto scene = createScene<testkit::TouchLog>();
    layer = static_cast<testkit::TouchLog*>(scene->children()[0].get());
    box = EditBox::create({417, 70}, "field.png");
    box->setPosition({205, 830});
    box->setFontColor({0, 0, 0});
    box->setPlaceholderFontColor({166, 166, 166});
    box->setMaxLength(10);
    box->setReturnKey(ReturnKey::Done);
    box->setDelegate(&journal);
    layer->addChild(box, 2);
    h->run(scene);
    h->step();
  }
  void type(std::string_view text) {
    h->director().typeText(text);
    h->step();
  }
  void key(InputEvent::Type type) {
    h->director().postInput({type, 0, {}});
    h->step();
  }

  // Declared before h and so destroyed after it: the folder outlasts the harness that was given
  // its path.
  testkit::TempDir assets;
  std::unique_ptr<testkit::Harness> h;
  testkit::TouchLog* layer = nullptr;
  std::shared_ptr<EditBox> box;
  Journal journal;
};

// "äöü" is 3 characters in 6 bytes. A limit counted in bytes would leave room for only four more
// letters instead of seven.
TEST_F(EditBoxTest, LengthLimitCountsCharactersNotBytes) {
  h->tap({400, 865});
  type("äöü");
  EXPECT_EQ(utf8::length(box->text()), 3u);
  type("abcdefghij");  // room for seven more
  EXPECT_EQ(box->text(), "äöüabcdefg");
  type("x");  // full: nothing changes, nothing is reported
  EXPECT_EQ(journal.events,
            (std::vector<std::string>{"began", "changed äöü", "changed äöüabcdefg"}));
  key(InputEvent::Type::TextBackspace);
  type("€😀");  // one place left: the euro goes in whole, the rest is dropped
  EXPECT_EQ(box->text(), "äöüabcdef€");
}

TEST_F(EditBoxTest, BackspaceRemovesOneWholeCharacter) {
  h->tap({400, 865});
  type("aä€😀");  // one, two, three and four bytes
  const std::vector<std::string> after = {"aä€", "aä", "a", ""};
  for (const std::string& expected : after) {
    key(InputEvent::Type::TextBackspace);
    EXPECT_EQ(box->text(), expected);
  }
  journal.events.clear();
  key(InputEvent::Type::TextBackspace);  // on an empty box: no change to report
  EXPECT_TRUE(journal.events.empty());
}

// The return key is reported before the end of editing. Text typed before the tap or after the
// return leaves no trace in the box or the journal.
TEST_F(EditBoxTest, DelegateHearsBeganChangedReturnedEnded) {
  type("lost");  // not editing: goes nowhere
  h->tap({400, 865});
  type("Tom");
  key(InputEvent::Type::TextReturn);
  type("late");  // editing has ended
  EXPECT_EQ(box->text(), "Tom");
  EXPECT_EQ(journal.events,
            (std::vector<std::string>{"began", "changed Tom", "returned", "ended"}));
  EXPECT_FALSE(h->director().hasTextFocus(*box));
}

TEST_F(EditBoxTest, EditingEndsWhenTheFocusIsTakenAway) {
  struct Case {
    const char* name;
    // The parameter is the fixture, while the test body belongs to a class derived from it; the
    // language allows this access only because the fixture's members are public.
    std::function<void(EditBoxTest&)> takeAway;
  };
  const Case cases[] = {
      {"a tap elsewhere",
       [](EditBoxTest& t) {
         t.h->tap({100, 100});
       }},
      {"the box is hidden",
       [](EditBoxTest& t) {
         // The box is shown again after one hidden frame so that the next round can tap it. The
         // case below puts it back on the layer for the same reason, and the fixture's pointer
         // keeps it alive meanwhile.
         t.box->setVisible(false);
         t.h->step();
         t.box->setVisible(true);
       }},
      {"the box is taken off the scene",
       [](EditBoxTest& t) {
         t.box->removeFromParent();
         t.h->step();
         t.layer->addChild(t.box, 2);
       }},
      {"the game ends editing", [](EditBoxTest& t) { t.box->endEditing(); }},
  };
  for (const Case& c : cases) {
    journal.events.clear();
    h->tap({400, 865});
    ASSERT_TRUE(box->isEditing()) << c.name;
    c.takeAway(*this);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"began", "ended"})) << c.name;
    EXPECT_FALSE(box->isEditing()) << c.name;
    type("z");
    EXPECT_EQ(box->text(), "") << c.name;
  }
  // The four taps that focused the box are absent, because the box keeps them from the layer under
  // it.
  EXPECT_EQ(layer->seen, (std::vector<std::string>{"began", "ended"}))
      << "the tap elsewhere still counts";
}

// The focus moves once by code and once by touch, and each time the box that had it hears "ended".
// The second box spans y 700 to 770, clear of the first.
TEST_F(EditBoxTest, OnlyOneBoxEditsAtATime) {
  Journal otherJournal;
  auto other = EditBox::create({417, 70}, "field.png");
  other->setPosition({205, 700});
  other->setDelegate(&otherJournal);
  layer->addChild(other, 2);
  h->tap({400, 865});
  other->beginEditing();
  type("b");
  h->tap({400, 865});  // back to the first one by touch
  type("a");
  EXPECT_EQ(journal.events, (std::vector<std::string>{"began", "ended", "began", "changed a"}));
  EXPECT_EQ(otherJournal.events, (std::vector<std::string>{"began", "changed b", "ended"}));
}

TEST_F(EditBoxTest, SceneChangeEndsEditing) {
  h->tap({400, 865});
  h->director().replaceScene(std::make_shared<Scene>());
  h->step();
  EXPECT_EQ(journal.events, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(EditBoxTest, TapsOnTheEdgeOrWhileHiddenDoNotFocus) {
  // These are the left border at x = 205, the top at y = 830 + 70 = 900 and the right at x = 205 +
  // 417 = 622. A point exactly on them counts as outside.
  for (const Vec2 p : {Vec2{205, 865}, Vec2{400, 900}, Vec2{622, 865}}) {
    h->tap(p);
    EXPECT_FALSE(box->isEditing()) << p.x << "," << p.y;
  }
  box->setVisible(false);
  h->tap({400, 865});
  EXPECT_FALSE(box->isEditing());
  EXPECT_TRUE(journal.events.empty());
}

// In these cases each bad byte becomes one U+FFFD: two for the overlong slash, three for the
// surrogate half. Control characters vanish, and a typed newline does not end the editing, as the
// c after it still arrives.
TEST_F(EditBoxTest, TypedBytesAreCleanedBeforeTheyCount) {
  struct Case {
    const char* name;
    std::string typed;
    std::string text;
  };
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  const Case cases[] = {
      {"control characters dropped", "a\tb\nc\x7F", "abc"},
      {"stray continuation byte", "a\x80z", "a" + bad + "z"},
      {"overlong slash", "\xC0\xAF", bad + bad},
      {"surrogate half", "\xED\xA0\x80", bad + bad + bad},
      {"past U+10FFFF", "\xF4\x90\x80\x80", bad + bad + bad + bad},
      {"cut short at the end", "ok\xE2\x82", "ok" + bad + bad},
  };
  for (const Case& c : cases) {
    box->setText("");
    h->tap({400, 865});
    type(c.typed);
    EXPECT_EQ(box->text(), c.text) << c.name;
    EXPECT_EQ(utf8::sanitize(box->text()), box->text()) << c.name;
    box->endEditing();
  }
  box->setText("0123456789abc");  // the game's own text obeys the limit too, without a report
  EXPECT_EQ(box->text(), "0123456789");
}

TEST_F(EditBoxTest, ShowsThePlaceholderUntilThereIsText) {
  box->setPlaceholder("Tindar");
  h->step();
  const DrawRecord* shown = h->frame().findText("Tindar");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->color, (Color3B{166, 166, 166}));
  h->tap({400, 865});
  type("Els");
  EXPECT_EQ(h->frame().findText("Tindar"), nullptr);
  shown = h->frame().findText("Els");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->color, (Color3B{0, 0, 0}));
}

// Were the whole picture stretched, a corner would grow to 417 / 3 = 139 wide and about 23 high.
// The probes at (220, 835) and (210, 845) lie 15 from a border, past a 10 px corner but inside a
// stretched one, so they would turn red.
TEST_F(EditBoxTest, BackgroundCornersKeepTheirSizeAndTheRestStretches) {
  box->setVisible(true);
  h->step();
  struct Probe {
    const char* name;
    Vec2 point;
    Color4B colour;
  };
  // The box spans x 205..622, y 830..900; corners are 10 x 10.
  const Probe probes[] = {
      {"lower left corner", {210, 835}, {255, 0, 0, 255}},
      {"upper right corner", {617, 895}, {255, 0, 0, 255}},
      {"bottom edge beside the corner", {220, 835}, {0, 255, 0, 255}},
      {"left edge above the corner", {210, 845}, {0, 255, 0, 255}},
      {"top edge, middle", {600, 895}, {0, 255, 0, 255}},
      {"middle", {500, 865}, {0, 0, 255, 255}},
  };
  for (const Probe& p : probes) EXPECT_EQ(h->pixel(p.point), p.colour) << p.name;
}

// The desktop path, on SDL's dummy video driver: the platform's text input
// is on only while a box is focused, and its keys reach that box.
TEST(EditBoxWindow, DesktopKeyboardReachesTheFocusedBox) {
  // Has to be set before the backend is created, since SDL chooses its video driver when video
  // starts.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  auto backend = WindowBackend::create({.title = "test", .scale = 0.5});
  if (!backend) GTEST_SKIP() << "no dummy video driver";
  testkit::TempDir dir;
  Journal journal;  // outlives the director and its scene
  Director director(std::move(backend), {.writableDir = dir.path()});
  auto scene = std::make_shared<Scene>();
  auto box = EditBox::create({417, 70}, "userName.png");
  box->setPosition({205, 830});
  box->setMaxLength(10);
  box->setDelegate(&journal);
  scene->addChild(box);
  director.runWithScene(scene);
  director.step();
  EXPECT_FALSE(SDL_IsTextInputActive());

  director.postInput({InputEvent::Type::TouchBegan, 0, {400, 865}});
  director.postInput({InputEvent::Type::TouchEnded, 0, {400, 865}});
  director.step();
  EXPECT_TRUE(SDL_IsTextInputActive());

  // SDL_PushEvent copies the event into its queue, so key can be changed and pushed again later.
  const auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "Jö€");
  push(text);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_BACKSPACE;
  key.key.repeat = 1;  // a held backspace repeats
  push(key);
  // One step takes both events in order: the text arrives first, then the backspace removes all
  // three bytes of the euro sign.
  director.step();
  EXPECT_EQ(box->text(), "Jö");
  key.key.keysym.sym = SDLK_RETURN;
  key.key.repeat = 0;
  push(key);
  director.step();
  EXPECT_EQ(journal.events,
            (std::vector<std::string>{"began", "changed Jö€", "changed Jö", "returned", "ended"}));
  EXPECT_FALSE(SDL_IsTextInputActive());
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
