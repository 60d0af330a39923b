/*
 * Checks the addresses built from the advertising server's base and the local path of the
 * downloaded picture.
 */
#include "net/logic/AdvAddresses.h"

#include <gtest/gtest.h>

namespace {

TEST(AdvAddresses, AreBuiltUnderTheAdvertisingServer) {
  // With no slash, one or two at the end, the result is the same, so a setting may be written in
  // any of these ways.
  for (const char* server : {"http://ads.test:81", "http://ads.test:81/", "http://ads.test:81//"}) {
    SCOPED_TRACE(server);
    const net::AdvAddresses a = net::makeAdvAddresses(server);
    EXPECT_EQ(a.advertisingBase, "http://ads.test:81/xe/ad/tindarels/");
    EXPECT_EQ(a.gameServerBase, "http://ads.test:81/gameserver/vantorix/");
    EXPECT_EQ(a.textUrl, "http://ads.test:81/xe/ad/tindarels/adv_96.txt");
    EXPECT_EQ(a.pictureUrl, "http://ads.test:81/xe/ad/tindarels/adv_96.png");
  }
}

TEST(AdvAddresses, ThePictureLivesInTheWritableDirectory) {
  EXPECT_EQ(net::advPicturePath("/data/tindarels/"), "/data/tindarels/adv_1522.png");
  EXPECT_EQ(net::advPicturePath("/data/tindarels"), "/data/tindarels/adv_1522.png");
}

}  // namespace
