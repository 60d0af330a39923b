/*
 * Drives the lobby's profile popup by taps and typed text on a headless game, and checks what is
 * drawn, which record is saved and what request the loopback server receives. A test first writes
 * a player's record, then starts the lobby over it and opens the popup. Confirming ends in one of
 * two ways: the registration message with a saved record and one request, or the warning with
 * neither. Game and writable folder can be replaced inside a test, but the server stays, so its
 * list of requests grows from case to case.
 */
#include "lobby/ProfilePopup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EditBox.h"
#include "engine/ListView.h"
#include "engine/Slider.h"
#include "lobby/LobbySceneTest.h"

namespace {

using engine::SoundAction;
using namespace lobby_test;

constexpr engine::Vec2 kNameEntry{413, 865};  // the middle of the name entry
// Looked up in the frame's log letter by letter, odd spelling included, so these two lines change
// only together with the popup's own messages.
constexpr const char* kRegisteredLine =
    "message box: Congratulations!!!: Has completed the registration user's information.";
constexpr const char* kWarningLine =
    "message box: Warnning: Please enter your name with an alphabetic character(5 - 10).";

class ProfileTest : public LobbyTest {
 protected:
  // The record goes in before the scene runs, so the lobby starts with this player. The reference
  // belongs to the current game: after fresh() it must be taken anew.
  HelloWorld& openProfile(const records::_filetag& info) {
    writeRecord(info);
    HelloWorld& lobby = start();
    game_->tap(kProfileButton);
    EXPECT_TRUE(lobby.giftPopupOpen);
    return lobby;
  }

  // Taps the name entry and types into it, as the player does.
  void type(std::string_view text) {
    game_->tap(kNameEntry);
    game_->director().typeText(text);
    game_->step(1);
  }

  // An absent parameter gives "(none)", which keeps it apart from one that was sent with an empty
  // value.
  std::string param(const testing_net::Received& request, const char* key) const {
    const auto it = request.params.find(key);
    return it == request.params.end() ? std::string("(none)") : it->second;
  }

  // Lets any request the lobby sent reach the server and be answered.
  void settle() {
    // Gives up quietly after 200 rounds and returns at once when nothing is pending, so it also
    // suits cases where no request is expected; stepUntilAnswered() fails the test instead.
    for (int i = 0; i < 200 && game_->http().pending() > 0; ++i) {
      game_->step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST_F(ProfileTest, OpeningShowsTheIdentifierUnderTheNameEntryAndClosesTheOtherPopups) {
  const engine::Vec2 otherButtons[] = {kOptionsButton, kShopButton};
  for (engine::Vec2 other : otherButtons) {
    SCOPED_TRACE(other.x);
    fresh();
    records::_filetag info = waitingPlayer();
    records::setFieldText(info.userName, "Shelly");
    writeRecord(info);
    HelloWorld& lobby = start();
    game_->tap(other);
    // Proves that the first tap opened something; without it the checks below for closed popups
    // would pass on a popup that was never open.
    ASSERT_TRUE(lobby.optionPopupOpen || lobby.buyPopupOpen);

    game_->tap(kProfileButton);
    EXPECT_TRUE(lobby.giftPopupOpen);
    EXPECT_FALSE(lobby.optionPopupOpen);
    EXPECT_FALSE(lobby.buyPopupOpen);
    EXPECT_FALSE(lobby.slider->isVisibleInTree());
    EXPECT_FALSE(lobby.tableView->isVisibleInTree());
    ASSERT_TRUE(lobby.editBox->isVisibleInTree());
    // The stored name is only the placeholder: the entry itself holds no typed text.
    EXPECT_EQ(lobby.editBox->placeholder(), "Shelly");
    EXPECT_TRUE(soundIn(game_->frame(), SoundAction::PlayEffect, "btnone.mp3"));

    const engine::FrameRecord& frame = game_->frame();
    EXPECT_EQ(frame.findPicture("popup_option.png"), nullptr);
    EXPECT_EQ(frame.findPicture("buy_19up.png"), nullptr);
    const engine::DrawRecord* panel = frame.findPicture("profile.png");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->position, (engine::Vec2{0, 550}));
    const engine::DrawRecord* yes = frame.findPicture("Yesup.png");
    ASSERT_NE(yes, nullptr);
    // Anchored at its centre, the picture's position is the very point that kProfileYes taps.
    EXPECT_EQ(yes->position, (engine::Vec2{360, 610}));
    EXPECT_EQ(yes->anchor, engine::kAnchorCenter);
    const engine::DrawRecord* id = frame.findText("70000000012");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->position, (engine::Vec2{240, 720}));
    EXPECT_EQ(id->color, (engine::Color3B{60, 60, 60}));
  }

  // The close box and the button each close it, and the list comes back.
  HelloWorld& lobby = *game_->layer<HelloWorld>();
  game_->tap(kCloseBox);
  EXPECT_FALSE(lobby.giftPopupOpen);
  EXPECT_FALSE(lobby.editBox->isVisibleInTree());
  EXPECT_TRUE(lobby.tableView->isVisibleInTree());
  EXPECT_EQ(game_->frame().findPicture("profile.png"), nullptr);
  // The first tap opens the popup again after the close box, the second closes it.
  game_->tap(kProfileButton);
  game_->tap(kProfileButton);
  EXPECT_FALSE(lobby.giftPopupOpen);
  EXPECT_FALSE(lobby.editBox->isVisibleInTree());
  EXPECT_TRUE(lobby.tableView->isVisibleInTree());
}

// A name with characters that mean something in a query reaches the server as one value.
TEST_F(ProfileTest, ARegistrationSavesAnnouncesAndSendsTheNameAsOneValue) {
  // Nine characters, within the 5 to 10 allowed. Sent unescaped, & would begin another parameter,
  // + could be read as a space and # would end the query.
  const std::string name = "a&b=c %+#";
  records::_filetag info = waitingPlayer();
  // Starts at 1 so that the tap on the sex choice, which gives 0, is a visible change.
  info.userSex = 1;
  records::setFieldText(info.birthYear, "1990");
  HelloWorld& lobby = openProfile(info);
  type(name);
  EXPECT_EQ(std::string(lobby.typedName), name);
  game_->tap(kProfileSex);
  EXPECT_EQ(lobby.pendingSex, 0);
  EXPECT_TRUE(lobby.giftPopupOpen) << "the sex choice does nothing else";

  game_->tap(kProfileYes);
  EXPECT_TRUE(game_->frame().logged(kRegisteredLine));
  EXPECT_FALSE(lobby.giftPopupOpen);
  EXPECT_FALSE(lobby.editBox->isVisibleInTree());
  EXPECT_TRUE(lobby.tableView->isVisibleInTree());
  // Read before the test waits for the server, so the save must not depend on an answer.
  const auto saved = savedRecord();
  ASSERT_TRUE(saved);
  EXPECT_EQ(records::fieldText(saved->userName), name);
  EXPECT_EQ(saved->userSex, 0);
  EXPECT_EQ(saved->registered, 1);
  EXPECT_EQ(saved->gold, 5000);

  stepUntilAnswered(1);
  settle();
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].path, "/Tindarels/userInfo.php");
  // A name split at its & would add a sixth parameter, called b.
  EXPECT_EQ(received[0].params.size(), 5u) << received[0].target;
  EXPECT_EQ(param(received[0], "userID"), "70000000012");
  EXPECT_EQ(param(received[0], "userName"), name);
  EXPECT_EQ(param(received[0], "userSex"), "0");
  EXPECT_EQ(param(received[0], "birthYear"), "1990");
  EXPECT_EQ(param(received[0], "status"), "2");
}

// Nothing is saved or sent for a refused name, and the popup stays for another try.
TEST_F(ProfileTest, NamesTooShortOrTooLongAreRefusedWithTheWarning) {
  struct Case {
    const char* what;
    const char* typed;  // typed into the entry
    int backspaces;     // then deleted, character by character
    const char* held;   // put into typedName past the entry, if set
  };
  // The cases lie just outside both limits: four letters, "Annie" cut back to "Anni", and eleven
  // letters. The third shows that what remains counts, not what was typed.
  const Case cases[] = {
      {"nothing typed and no name yet", "", 0, nullptr},
      {"four letters", "Anna", 0, nullptr},
      {"five letters, one deleted", "Annie", 1, nullptr},
      {"eleven letters that did not come through the entry", "", 0, "abcdefghijk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    HelloWorld& lobby = openProfile(waitingPlayer());
    if (*c.typed) type(c.typed);
    for (int i = 0; i < c.backspaces; ++i) {
      game_->director().postInput({engine::InputEvent::Type::TextBackspace, 0, {}, {}});
      game_->step(1);
    }
    // Typing would stop at ten characters, so only a direct write can bring the upper limit into
    // play.
    if (c.held) records::setFieldText(lobby.typedName, c.held);

    game_->tap(kProfileYes);
    EXPECT_TRUE(game_->frame().logged(kWarningLine));
    EXPECT_FALSE(game_->frame().logged(kRegisteredLine));
    EXPECT_TRUE(lobby.giftPopupOpen);
    EXPECT_EQ(lobby.MyInfo.registered, 0);
    EXPECT_TRUE(records::fieldText(lobby.MyInfo.userName).empty());
    // Leaves time for a request sent by mistake to arrive before the server's list is checked.
    settle();
    ASSERT_TRUE(savedRecord());
    EXPECT_EQ(savedRecord()->registered, 0) << "nothing was saved";
    EXPECT_TRUE(server_.received().empty());
  }
}

// The entry keeps at most ten characters and never more bytes than the record's name field.
TEST_F(ProfileTest, AnOverLongNameCannotBeEnteredAndWhatShowsIsWhatIsStored) {
  std::string accents, clefs;
  for (int i = 0; i < 10; ++i) accents += "\xC3\xA9";        // two bytes each
  for (int i = 0; i < 10; ++i) clefs += "\xF0\x9D\x84\x9E";  // four bytes each
  struct Case {
    std::string typed;
    std::string kept;
  };
  // Letters stop at the tenth character. Nine accents take 18 bytes and four clefs 16; one more of
  // either would make 20, which is over the byte limit.
  const Case cases[] = {
      {"abcdefghijkl", "abcdefghij"},
      {accents, accents.substr(0, 18)},
      {clefs, clefs.substr(0, 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    fresh();
    const std::size_t sent = server_.received().size();  // one server serves every case
    HelloWorld& lobby = openProfile(waitingPlayer());
    type(c.typed);
    EXPECT_EQ(lobby.editBox->text(), c.kept);
    EXPECT_EQ(std::string(lobby.typedName), c.kept);
    // After ten letters this would make only 14 bytes, so the character limit refuses it; after
    // the accents (22) or the clefs (20) the byte limit does.
    game_->director().typeText("\xF0\x9D\x84\x9E");  // one more character, of four bytes
    game_->step(1);
    EXPECT_EQ(lobby.editBox->text(), c.kept) << "a full entry takes nothing more";

    game_->tap(kProfileYes);
    // Four clefs are accepted where four letters are refused, so the lower limit is no plain count
    // of characters; nine accents pass with 18 bytes, so the upper one is no count of bytes.
    EXPECT_TRUE(game_->frame().logged(kRegisteredLine));
    ASSERT_TRUE(savedRecord());
    EXPECT_EQ(records::fieldText(savedRecord()->userName), c.kept);
    stepUntilAnswered(sent + 1);
    settle();
    ASSERT_EQ(server_.received().size(), sent + 1);
    EXPECT_EQ(param(server_.received().back(), "userName"), c.kept);
  }
}

// A stored profile goes out again as stored: the name when nothing is typed, and the sex byte
// even when it is none of the popup's choices (nothing draws or looks up by it).
TEST_F(ProfileTest, AnEmptyEntryOverAStoredNameSendsTheStoredProfileAgain) {
  records::_filetag info = waitingPlayer();
  records::setFieldText(info.userName, "Shelly");
  info.userSex = 200;
  info.registered = 1;
  HelloWorld& lobby = openProfile(info);
  EXPECT_NE(game_->frame().findPicture("profile.png"), nullptr);
  // Opening the popup copies the stored byte unchanged, and confirming without a choice writes it
  // back.
  EXPECT_EQ(lobby.pendingSex, 200);

  game_->tap(kProfileYes);
  EXPECT_TRUE(game_->frame().logged(kRegisteredLine));
  const auto saved = savedRecord();
  ASSERT_TRUE(saved);
  EXPECT_EQ(records::fieldText(saved->userName), "Shelly");
  EXPECT_EQ(saved->userSex, 200);
  stepUntilAnswered(1);
  settle();
  ASSERT_EQ(server_.received().size(), 1u);
  EXPECT_EQ(param(server_.received()[0], "userName"), "Shelly");
  EXPECT_EQ(param(server_.received()[0], "userSex"), "200");
  // The record has no birth year, yet the parameter is still sent, with an empty value.
  EXPECT_EQ(param(server_.received()[0], "birthYear"), "");
}

TEST_F(ProfileTest, TheEdgesOfTheProfileControlsDoNothing) {
  records::_filetag info = waitingPlayer();
  info.userSex = 1;
  // With no name stored or typed, a confirmation that did react would log the warning and leave
  // the popup open, so one popup serves all the points.
  HelloWorld& lobby = openProfile(info);
  // The sex choice, x 269..319, y 493..543, and the confirmation, x 265..450, y 570..645.
  const engine::Vec2 edges[] = {
      {269, 518}, {319, 518}, {294, 493}, {294, 543},
      {265, 610}, {450, 610}, {360, 570}, {360, 645},
  };
  // Each point has one coordinate on a bound and the other well inside, so a single bound decides
  // it.
  for (engine::Vec2 edge : edges) {
    game_->tap(edge);
    EXPECT_EQ(lobby.pendingSex, 1) << edge.x << "," << edge.y;
    EXPECT_FALSE(game_->frame().logged(kWarningLine)) << edge.x << "," << edge.y;
    EXPECT_TRUE(lobby.giftPopupOpen) << edge.x << "," << edge.y;
  }
  // Half a unit inside two bounds at once is enough, so the bounds themselves are excluded.
  game_->tap({269.5f, 542.5f});
  EXPECT_EQ(lobby.pendingSex, 0) << "just inside the sex choice's corner";
  game_->tap({449.5f, 570.5f});
  EXPECT_TRUE(game_->frame().logged(kWarningLine)) << "just inside the confirmation's corner";
}

}  // namespace
