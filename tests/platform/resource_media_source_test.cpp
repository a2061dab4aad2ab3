#include "platform/linux/web_process/resource_media_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>
#include <string>

#include "support/fault_drive.h"
#include "support/test_support.h"

namespace orvale_app_lib::platform {
namespace {

using orvale_test::FaultDrive;

std::string address_of(const std::filesystem::path& p) {
  char* escaped = g_uri_escape_string(p.c_str(), nullptr, FALSE);
  std::string uri = std::string("orvale-resource://localhost/") + escaped;
  g_free(escaped);
  return uri;
}

std::string pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return s;
}

// The source made for an address as the player makes it, played into a sink
// that keeps every byte; the player's own thread is the test's.
class Played {
 public:
  explicit Played(const std::filesystem::path& p, guint limit_ms = 10000) {
    GError* error = nullptr;
    source_ = gst_element_make_from_uri(GST_URI_SRC, address_of(p).c_str(), nullptr, &error);
    if (!source_) {
      refusal = error ? error->message : "no element";
      g_clear_error(&error);
      return;
    }
    g_object_set(source_, "answer-limit", limit_ms, nullptr);
    pipeline_ = gst_pipeline_new(nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(sink, "handoff",
                     G_CALLBACK(+[](GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
                       auto* self = static_cast<Played*>(data);
                       GstMapInfo map;
                       gst_buffer_map(buffer, &map, GST_MAP_READ);
                       std::lock_guard lock(self->mutex_);
                       self->bytes_.append(reinterpret_cast<const char*>(map.data), map.size);
                       gst_buffer_unmap(buffer, &map);
                     }),
                     this);
    gst_bin_add_many(GST_BIN(pipeline_), source_, sink, nullptr);
    gst_element_link(source_, sink);
  }
  ~Played() {
    if (pipeline_) {
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      gst_object_unref(pipeline_);
    }
  }

  GstStateChangeReturn go(GstState state) { return gst_element_set_state(pipeline_, state); }
  // Waits for the state asked for to be reached, or for what ended it. The
  // guard only keeps a source that waits for ever from hanging the test.
  std::string settled() {
    constexpr GstClockTime kGuard = 120 * GST_SECOND;
    GstBus* bus = gst_element_get_bus(pipeline_);
    std::string ended;
    for (;;) {
      GstMessage* message = gst_bus_timed_pop_filtered(
          bus, kGuard,
          static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS |
                                      GST_MESSAGE_ASYNC_DONE));
      if (!message) {
        gst_object_unref(bus);
        return "nothing: the source still waits";
      }
      if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        ended = std::string("error: ") + error->message + (debug ? std::string(" / ") + debug : "");
        g_error_free(error);
        g_free(debug);
      } else {
        ended = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS ? "eos" : "ready";
      }
      gst_message_unref(message);
      gst_object_unref(bus);
      return ended;
    }
  }
  std::string bytes() {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

  std::string refusal;

 private:
  GstElement* source_ = nullptr;
  GstElement* pipeline_ = nullptr;
  std::mutex mutex_;
  std::string bytes_;
};

class ResourceMediaSource : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gst_init(nullptr, nullptr);
    ASSERT_TRUE(register_resource_media_source());
  }
};

TEST_F(ResourceMediaSource, PlaysTheWholeFileItOpenedThoughItIsReplaced) {
  orvale_test::TempDir dir;
  std::filesystem::create_directories(dir / "Música");
  const auto file = dir / "Música" / "set #1 100%.wav";
  // Several of the source's blocks: most are read after the replacement.
  const std::string first = pattern(3 * 512 * 1024 + 777);
  orvale_test::write_text(file, first);
  Played played(file);
  ASSERT_EQ(played.refusal, "");
  played.go(GST_STATE_PAUSED);
  ASSERT_EQ(played.settled(), "ready");
  std::filesystem::remove(file);
  orvale_test::write_text(file, "outro arquivo, bem mais curto");
  played.go(GST_STATE_PLAYING);
  EXPECT_EQ(played.settled(), "eos");
  EXPECT_EQ(played.bytes(), first);
}

TEST_F(ResourceMediaSource, RefusesWhatTheResourceProtocolRefuses) {
  orvale_test::TempDir dir;
  std::filesystem::create_directories(dir / ".escondida");
  orvale_test::write_text(dir / ".escondida" / "a.wav", "hidden");
  Played hidden(dir / ".escondida" / "a.wav");
  EXPECT_NE(hidden.refusal.find("not allowed"), std::string::npos) << hidden.refusal;
}

// What is not a regular file fails to start, and the state change that
// starts it never waits on it: a named pipe with no writer opens for ever.
TEST_F(ResourceMediaSource, WhatIsNotAFileEndsAsAnErrorWithoutBeingWaitedOn) {
  orvale_test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "cano.wav").c_str(), 0644), 0);
  struct Case {
    std::filesystem::path path;
    const char* says;
  };
  for (const auto& c : {Case{dir / "cano.wav", "not a file"}, Case{dir.path(), "not a file"},
                        Case{dir / "sumiu.wav", "cannot open"}}) {
    Played played(c.path);
    ASSERT_EQ(played.refusal, "");
    EXPECT_EQ(played.go(GST_STATE_PAUSED), GST_STATE_CHANGE_ASYNC) << c.path;
    const std::string ended = played.settled();
    EXPECT_NE(ended.find(c.says), std::string::npos) << c.path << ": " << ended;
  }
}

// Each case on a drive of its own, let go of before the next: the drive
// serves one call at a time, so a hang left in place would hold every later
// case at its open, and a read that waits for ever would go unseen.
TEST_F(ResourceMediaSource, AFileThatDoesNotAnswerEndsAsAnErrorWhileThePlayerGoesOn) {
  ORVALE_SKIP_WITHOUT_FAULT_DRIVE();
  struct Case {
    FaultDrive::At at;
    const char* what;
  };
  for (const auto& c :
       {Case{FaultDrive::At::hang_open, "an open"}, Case{FaultDrive::At::hang_read, "a read"}}) {
    FaultDrive drive;
    orvale_test::write_text(drive.backing() / "mudo.wav", pattern(100000));
    drive.fail({{c.at, "mudo.wav", 0}});
    {
      Played played(drive.root() / "mudo.wav", 50);
      EXPECT_EQ(played.go(GST_STATE_PAUSED), GST_STATE_CHANGE_ASYNC) << c.what;
      const std::string ended = played.settled();
      EXPECT_NE(ended.find("does not answer"), std::string::npos) << c.what << ": " << ended;
      // Let go of the call still waiting on the drive before the player ends.
      drive.fail({});
    }
  }
  // However long the wait it would allow, a player that moves on to another
  // preview lets go of a read still waiting at once.
  FaultDrive drive;
  orvale_test::write_text(drive.backing() / "mudo.wav", pattern(100000));
  drive.fail({{FaultDrive::At::hang_read, "mudo.wav", 0}});
  {
    Played waiting(drive.root() / "mudo.wav", G_MAXUINT);
    EXPECT_EQ(waiting.go(GST_STATE_PAUSED), GST_STATE_CHANGE_ASYNC);
    EXPECT_EQ(waiting.go(GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
  }
  drive.fail({});
}

}  // namespace
}  // namespace orvale_app_lib::platform
