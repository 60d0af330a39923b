/*
 * Turns the last received standing into a list of boxes with position, score and name, and moves
 * the panel they sit on. The slide counter is advanced by step() and its offset is passed in when
 * the boxes are built, so drawing itself keeps no state. Up to five rows are laid out in two
 * columns, with an extra box for a local player placed below them.
 */
#include "battle/logic/LiveStanding.h"

#include <algorithm>

#include "battle/logic/RankingStanding.h"
#include "records/Bounds.h"
#include "records/FieldText.h"

namespace battle {

namespace {

constexpr int kShownRows = 5;
constexpr char kMyName[] = "My Gold";

bool sameId(const records::RankingPlayer& row, const records::_Battletag& battle) {
  return records::fieldText(row.userID) == records::fieldText(battle.userID);
}

}  // namespace

// 0 means both first place and no match, so the caller can rely only on results of 5 and up.
int myPlace(const records::RankingInfo& live, const records::_Battletag& battle) {
  if (battle.maxPlayers != 10) return 0;
  for (int r = 0; r < records::kStandingRows; ++r) {
    if (sameId(live.Player[r], battle)) return r;
  }
  return 0;
}

std::vector<StandingBox> standingBoxes(const records::RankingInfo& live,
                                       const records::_Battletag& battle, int panelSlide) {
  std::vector<StandingBox> boxes;
  standingBoxes(live, battle, panelSlide, boxes);
  return boxes;
}

void standingBoxes(const records::RankingInfo& live, const records::_Battletag& battle,
                   int panelSlide, std::vector<StandingBox>& boxes) {
  std::size_t used = 0;
  // The next box, reusing an earlier frame's box and the room of its texts.
  auto next = [&boxes, &used]() -> StandingBox& {
    if (used == boxes.size()) boxes.emplace_back();
    return boxes[used++];
  };
  if (live.playerCount > 0) {
    // A 10-player battle gives 5 rows, a 2-player one gives 2, and a negative number gives none.
    // The upper bound also limits the index into live.Player.
    const int rows = std::clamp(battle.maxPlayers, 0, kShownRows);
    const float slide = static_cast<float>(panelSlide);
    bool mineShown = false;
    for (int i = 0; i < rows; ++i) {
      const records::RankingPlayer& row = live.Player[i];
      const std::string_view id = records::fieldText(row.userID);
      if (id.empty()) continue;
      const float y = static_cast<float>(1100 - 120 * i);
      StandingBox& box = next();
      box.place = i + 1;
      // Rows 0 to 2 run down the left side at y 1100, 980 and 860. Rows 3 and 4 restart on the
      // right: 1100 - 360 + 360 = 1100, then 980.
      box.x = i < 3 ? slide - 50 : 770 - slide;
      box.y = i < 3 ? y : y + 360;
      box.score.assign(records::fieldText(row.score));
      if (sameId(row, battle)) {
        // Only the first row with my ID reads "My Gold"; a repeat shows the masked ID but keeps my
        // colour.
        if (mineShown) {
          box.name.assign(ranking::maskedId(id));
        } else {
          box.name.assign(kMyName);
        }
        box.nameStyle = NameStyle::Mine;
        mineShown = true;
      } else {
        const std::string_view name = records::fieldText(row.userName);
        if (name.empty()) {
          box.name.assign(ranking::maskedId(id));
        } else {
          box.name.assign(name);
        }
        box.nameStyle = NameStyle::Other;
      }
    }
    const int place = myPlace(live, battle);
    // Rows below 5 were handled by the loop. This box takes the free third position on the right.
    if (place >= kShownRows) {
      StandingBox& box = next();
      box.place = place + 1;
      box.x = 770 - slide;
      box.y = 860;
      box.score.assign(records::fieldText(live.Player[place].score));
      box.name.assign(kMyName);
      box.nameStyle = NameStyle::Mine;
    }
  }
  boxes.resize(used);  // fewer rows than the last frame: the rest go
}

void StandingSlide::step() {
  // Stops counting at 1,000,000 so the counter cannot overflow in a long scene.
  panelTicks += panelTicks < 1'000'000 ? 1 : 0;
  // 59 steps of 2 bring the offset to 118, where it rests until tick 301. It then falls to -1000
  // and stays there.
  if (panelTicks < 60) {
    panelSlide += 2;
  } else if (panelTicks >= 301 && panelSlide > -1'000) {
    panelSlide -= 2;
  }
}

}  // namespace battle
