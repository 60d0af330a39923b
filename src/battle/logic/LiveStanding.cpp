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
  if (live.playerCount <= 0) return boxes;
  const int rows = std::clamp(battle.maxPlayers, 0, kShownRows);
  const float slide = static_cast<float>(panelSlide);
  bool mineShown = false;
  for (int i = 0; i < rows; ++i) {
    const records::RankingPlayer& row = live.Player[i];
    const std::string_view id = records::fieldText(row.userID);
    if (id.empty()) continue;
    const float y = static_cast<float>(1100 - 120 * i);
    StandingBox box{i + 1,
                    i < 3 ? slide - 50 : 770 - slide,
                    i < 3 ? y : y + 360,
                    std::string(records::fieldText(row.score)),
                    {},
                    NameStyle::Mine};
    if (sameId(row, battle)) {
      box.name = mineShown ? ranking::maskedId(id) : kMyName;
      mineShown = true;
    } else {
      const std::string_view name = records::fieldText(row.userName);
      box.name = name.empty() ? ranking::maskedId(id) : std::string(name);
      box.nameStyle = NameStyle::Other;
    }
    boxes.push_back(std::move(box));
  }
  const int place = myPlace(live, battle);
  if (place >= kShownRows) {
    boxes.push_back({place + 1, 770 - slide, 860,
                     std::string(records::fieldText(live.Player[place].score)), kMyName,
                     NameStyle::Mine});
  }
  return boxes;
}

void StandingSlide::step() {
  panelTicks += panelTicks < 1'000'000 ? 1 : 0;
  if (panelTicks < 60) {
    panelSlide += 2;
  } else if (panelTicks >= 301 && panelSlide > -1'000) {
    panelSlide -= 2;
  }
}

}  // namespace battle
