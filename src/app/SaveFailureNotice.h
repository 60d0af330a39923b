#pragma once
// Tells the player, once per session, that the game could not save.
//
// A failed save keeps the previous file whole and the game goes on with the record in memory
// (FileOperation.h), so the only loss is what the next save also fails to keep. The records only
// log the failure; this puts it before the player once, at the first failed save of the session
// (a full disk, a read-only folder), without a box at every further save.

#include <cstdint>
#include <string_view>

namespace app {

inline constexpr std::string_view kSaveFailedTitle = "Alert";
inline constexpr std::string_view kSaveFailedMessage =
    "The game could not save. Check that the disk has room and that the data folder can be "
    "written. You can play on; the last save is kept.";

class SaveFailureNotice {
 public:
  // Saves that failed before this point belong to no session of it.
  SaveFailureNotice();

  // Main thread, each frame: shows the message box if a save has failed since construction and
  // none was shown yet.
  void poll();

  bool shown() const { return shown_; }

 private:
  std::uint64_t failedAtStart_;
  bool shown_ = false;
};

}  // namespace app
