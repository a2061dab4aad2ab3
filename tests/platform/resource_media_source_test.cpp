#include "platform/linux/web_process/resource_media_source.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace orvale_app_lib::platform {
namespace {

std::string address_of(const std::filesystem::path& p) {
  char* escaped = g_uri_escape_string(p.c_str(), nullptr, FALSE);
  std::string uri = std::string("orvale-resource://localhost/") + escaped;
  g_free(escaped);
  return uri;
}

class ResourceMediaSource : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gst_init(nullptr, nullptr);
    ASSERT_TRUE(register_resource_media_source());
  }

  // The source made for an address as the player makes it, pulled from.
  GstElement* open(const std::filesystem::path& p) {
    GError* error = nullptr;
    GstElement* source =
        gst_element_make_from_uri(GST_URI_SRC, address_of(p).c_str(), nullptr, &error);
    if (!source) {
      refusal = error ? error->message : "no element";
      g_clear_error(&error);
      return nullptr;
    }
    pad = gst_element_get_static_pad(source, "src");
    gst_element_set_state(source, GST_STATE_READY);
    if (!gst_pad_activate_mode(pad, GST_PAD_MODE_PULL, TRUE)) {
      refusal = "not started";
      return source;
    }
    return source;
  }

  std::string pull(guint64 offset, guint size, GstFlowReturn* flow = nullptr) {
    GstBuffer* buffer = nullptr;
    GstFlowReturn got = gst_pad_get_range(pad, offset, size, &buffer);
    if (flow) *flow = got;
    if (got != GST_FLOW_OK) return {};
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_READ);
    std::string bytes(reinterpret_cast<const char*>(map.data), map.size);
    gst_buffer_unmap(buffer, &map);
    gst_buffer_unref(buffer);
    return bytes;
  }

  void close(GstElement* source) {
    if (pad) gst_pad_activate_mode(pad, GST_PAD_MODE_PULL, FALSE), gst_object_unref(pad);
    pad = nullptr;
    gst_element_set_state(source, GST_STATE_NULL);
    gst_object_unref(source);
  }

  GstPad* pad = nullptr;
  std::string refusal;
};

TEST_F(ResourceMediaSource, ReadsTheRangesAskedOfTheFileItOpened) {
  orvale_test::TempDir dir;
  std::filesystem::create_directories(dir / "Música");
  const auto file = dir / "Música" / "set #1 100%.wav";
  orvale_test::write_text(file, "RIFF-inicio...meio...fim-da-gravacao");
  GstElement* source = open(file);
  ASSERT_NE(source, nullptr) << refusal;
  ASSERT_EQ(refusal, "");
  gint64 size = 0;
  ASSERT_TRUE(gst_element_query_duration(source, GST_FORMAT_BYTES, &size));
  EXPECT_EQ(size, 36);
  // Replaced while playing: the player goes on with the file it opened.
  std::filesystem::remove(file);
  orvale_test::write_text(file, "outro arquivo, bem mais comprido que o primeiro");
  EXPECT_EQ(pull(21, 100), "fim-da-gravacao");
  EXPECT_EQ(pull(0, 11), "RIFF-inicio");
  GstFlowReturn flow = GST_FLOW_OK;
  pull(36, 10, &flow);
  EXPECT_EQ(flow, GST_FLOW_EOS);
  close(source);
}

TEST_F(ResourceMediaSource, RefusesWhatTheResourceProtocolRefuses) {
  orvale_test::TempDir dir;
  std::filesystem::create_directories(dir / ".escondida");
  orvale_test::write_text(dir / ".escondida" / "a.wav", "hidden");
  EXPECT_EQ(open(dir / ".escondida" / "a.wav"), nullptr);
  EXPECT_NE(refusal.find("not allowed"), std::string::npos) << refusal;

  // A missing file or a folder fails to start rather than playing nothing.
  for (const auto& p : {dir / "sumiu.wav", dir.path()}) {
    refusal.clear();
    GstElement* source = open(p);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(refusal, "not started") << p;
    close(source);
  }
}

}  // namespace
}  // namespace orvale_app_lib::platform
