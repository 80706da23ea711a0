// RTSP_Loader against the built library and against folders that hold none.
#include <gtest/gtest.h>

#include <string>

#include "core/host/IRTSPClient.h"
#include "platform/DebugOutput.h"
#include "video/RTSP_Loader.h"

namespace {

TEST(RtspLoaderTest, LoadsTheLibraryBesideThePluginFolderAndMakesClients) {
  platform::ScopedDebugCapture capture;
  RTSP_Loader loader(VISTREL_TEST_PLUGIN_DIR);
  ASSERT_TRUE(loader.Load());
  EXPECT_TRUE(capture.Contains("[ONVIF_64] RTSP_Loader is loading\n"));
  EXPECT_TRUE(capture.Contains("[ONVIF_64] OnvifMainInterface load rtsp dll sucess\n"));
  IRTSPClient* client = loader.CreateClient();
  ASSERT_NE(client, nullptr);
  loader.ReleaseClient(client);
  loader.Unload();
  EXPECT_EQ(loader.LoadCount(), 0);
}

TEST(RtspLoaderTest, EachUnloadBalancesOneLoadAndTheLastLeavesNoClientMaker) {
  RTSP_Loader loader(VISTREL_TEST_PLUGIN_DIR);
  ASSERT_TRUE(loader.Load());
  ASSERT_TRUE(loader.Load());  // a second camera
  loader.Unload();             // the first camera goes
  IRTSPClient* client = loader.CreateClient();
  ASSERT_NE(client, nullptr);  // still loaded for the second
  loader.ReleaseClient(client);
  loader.Unload();
  EXPECT_EQ(loader.CreateClient(), nullptr);
  loader.Unload();  // without a load: nothing happens
  EXPECT_EQ(loader.LoadCount(), 0);
}

TEST(RtspLoaderTest, ReloadAfterTheLastUnloadWorks) {
  RTSP_Loader loader(VISTREL_TEST_PLUGIN_DIR);
  ASSERT_TRUE(loader.Load());
  loader.Unload();
  ASSERT_TRUE(loader.Load());
  IRTSPClient* client = loader.CreateClient();
  ASSERT_NE(client, nullptr);
  loader.ReleaseClient(client);
  loader.Unload();
}

TEST(RtspLoaderTest, MissingLibraryFailsWithTheFailureLine) {
  platform::ScopedDebugCapture capture;
  RTSP_Loader loader("/nonexistent/plugins");
  EXPECT_FALSE(loader.Load());
  EXPECT_TRUE(
      capture.Contains("[ONVIF_64] OnvifMainInterface load rtsp dir: /nonexistent/TnvCodecLib/TnvRTSP_Client.so\n"));
  EXPECT_TRUE(capture.Contains("[ONVIF_64] OnvifMainInterface load rtsp dll failed\n"));
  EXPECT_EQ(loader.CreateClient(), nullptr);
  loader.ReleaseClient(nullptr);
  loader.Unload();
}

TEST(RtspLoaderTest, DefaultFolderIsTheFolderOfTheModuleHoldingTheLoader) {
  // In this test the loader's module is the test program, which has no TnvCodecLib beside it.
  platform::ScopedDebugCapture capture;
  RTSP_Loader loader;
  EXPECT_FALSE(loader.Load());
  EXPECT_TRUE(capture.Contains("/TnvCodecLib/TnvRTSP_Client.so\n"));
}

}  // namespace
