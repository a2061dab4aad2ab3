/*
 * Tests range_input_stream_new, which turns a file descriptor, an offset and a length into a
 * GInputStream over that byte range. Drain reads a stream to its end on a GLib main loop. It
 * chains one 8192-byte asynchronous read after another and quits the loop at end of stream or on
 * error, keeping the error's message and code. The tests compare the bytes read with the matching
 * slice of a patterned file. They also check that a file shrunk after the stream was made yields
 * what remains, followed by a partial-input error, both through asynchronous reads and through
 * blocking reads.
 */
#include "platform/linux/range_input_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace orvale_app_lib::platform {
namespace {

// Reads the stream to its end as WebKit does: small asynchronous reads, one
// at a time, from the main loop.
struct Drain {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::string bytes;
  char buffer[8192];
  std::string error;
  // Stays -1 until a read fails; then it holds the GError code.
  int code = -1;

  // A count of zero means end of stream and a negative count means an error; either one quits the
  // loop. Only a positive count appends its bytes and starts the next read, so no more than one
  // read is outstanding at a time.
  static void next(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Drain*>(data);
    GError* error = nullptr;
    gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
    if (n < 0) {
      self->error = error->message;
      self->code = error->code;
      g_error_free(error);
    }
    if (n <= 0) return g_main_loop_quit(self->loop);
    self->bytes.append(self->buffer, static_cast<std::size_t>(n));
    self->start(G_INPUT_STREAM(source));
  }
  void start(GInputStream* stream) {
    g_input_stream_read_async(stream, buffer, sizeof buffer, G_PRIORITY_DEFAULT, nullptr, next,
                              this);
  }
  std::string run(GInputStream* stream) {
    start(stream);
    g_main_loop_run(loop);
    return bytes;
  }
  ~Drain() { g_main_loop_unref(loop); }
};

std::string pattern(std::size_t size) {
  std::string s(size, '\0');
  // Each byte is a letter from a mod-26 sequence: i = 0 gives 'a' and i = 1 gives 'h'. The i /
  // 4096 term shifts the sequence once per 4096-byte span, so a slice read from the wrong offset
  // rarely matches.
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return s;
}

int open_file(const std::filesystem::path& p) { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC); }

TEST(RangeInputStream, SmallAsyncReadsGiveExactlyTheRangeAcrossBlocks) {
  orvale_test::TempDir dir;
  // More than two of the stream's blocks, so that the range crosses them.
  const std::string all = pattern(2 * 1024 * 1024 + 12345);
  orvale_test::write_text(dir / "a.wav", all);
  struct Case {
    goffset offset;
    goffset length;
  };
  // The cases are the whole file, a range starting at byte 1000 that is 1 MiB + 1 long, the last
  // ten bytes, and a zero length at offset 5, which must read as empty.
  for (auto c : {Case{0, static_cast<goffset>(all.size())}, Case{1000, 1024 * 1024 + 1},
                 Case{static_cast<goffset>(all.size()) - 10, 10}, Case{5, 0}}) {
    GInputStream* stream = range_input_stream_new(open_file(dir / "a.wav"), c.offset, c.length);
    Drain drain;
    EXPECT_EQ(drain.run(stream), all.substr(c.offset, c.length)) << c.offset << "+" << c.length;
    EXPECT_EQ(drain.error, "");
    g_object_unref(stream);
  }
}

TEST(RangeInputStream, AFileCutShortEndsTheStreamWithAnErrorAfterWhatItHad) {
  orvale_test::TempDir dir;
  const std::string all = pattern(300000);
  orvale_test::write_text(dir / "a.wav", all);
  GInputStream* stream =
      range_input_stream_new(open_file(dir / "a.wav"), 0, static_cast<goffset>(all.size()));
  // The file is shrunk after the stream is made but before any read, so the stream asks for more
  // bytes than the file holds.
  std::filesystem::resize_file(dir / "a.wav", 1000);
  Drain drain;
  EXPECT_EQ(drain.run(stream), all.substr(0, 1000));
  EXPECT_EQ(drain.code, G_IO_ERROR_PARTIAL_INPUT) << drain.error;
  // A blocking read, as a synchronous reader makes it, says the same.
  GInputStream* again =
      range_input_stream_new(open_file(dir / "a.wav"), 0, static_cast<goffset>(all.size()));
  char buffer[4096];
  GError* error = nullptr;
  std::string got;
  gssize n;
  // The loop stops at the first count that is not positive. Only a set error tells a failure apart
  // from a clean end.
  while ((n = g_input_stream_read(again, buffer, sizeof buffer, nullptr, &error)) > 0)
    got.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(got, all.substr(0, 1000));
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT)) << error->message;
  g_error_free(error);
  g_object_unref(again);
  g_object_unref(stream);
}

}  // namespace
}  // namespace orvale_app_lib::platform
