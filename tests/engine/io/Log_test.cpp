#include "engine/io/Log.h"

#include <gtest/gtest.h>

#include <string>

TEST(Log, CaptureSeesFormattedLinesAndLongLinesAreCut) {
  engine::setLogToStderr(false);
  engine::LogCapture capture;
  engine::log("read MyInfo.gold=%d", 5000);
  engine::log("%s", std::string(5000, 'x').c_str());
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_TRUE(capture.contains("read MyInfo.gold=5000"));
  EXPECT_EQ(capture.lines()[1].size(), 4095u);
  EXPECT_EQ(capture.count("MyInfo"), 1);
}
