// A failed save is put before the player once per session, at the first failure.

#include "app/SaveFailureNotice.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/io/Log.h"
#include "records/FileOperation.h"

namespace app {
namespace {

// The tests see the box through the log: showing it is expected to write this line, so counting
// the line counts the boxes.
const std::string kBoxLine =
    "message box: " + std::string(kSaveFailedTitle) + ": " + std::string(kSaveFailedMessage);

// Saves into a folder that does not exist, so the save fails. Callers assert the false result
// first, or a missing box would prove nothing.
bool failOneSave() {
  return records::FileOperation("/nonexistent-folder-of-the-test/").saveFile({});
}

TEST(SaveFailureNoticeTest, ShowsOneBoxAtTheFirstFailedSaveAndNoneForLaterOnes) {
  engine::setLogToStderr(false);
  engine::LogCapture log;
  SaveFailureNotice notice;
  notice.poll();
  EXPECT_FALSE(notice.shown());

  ASSERT_FALSE(failOneSave());
  notice.poll();
  EXPECT_TRUE(notice.shown());
  ASSERT_FALSE(failOneSave());
  notice.poll();
  notice.poll();
  EXPECT_EQ(log.count(kBoxLine), 1);
}

TEST(SaveFailureNoticeTest, FailuresBeforeTheSessionBeganShowNothing) {
  engine::setLogToStderr(false);
  ASSERT_FALSE(failOneSave());
  // Made after the failure, so the new notice has to take it as its starting point, not as news.
  engine::LogCapture log;
  SaveFailureNotice notice;
  notice.poll();
  EXPECT_FALSE(notice.shown());
  EXPECT_EQ(log.count("message box:"), 0);
}

}  // namespace
}  // namespace app
