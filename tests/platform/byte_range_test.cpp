/*
 * Tests parse_byte_range, which turns an HTTP Range header and a file size into whole, partial
 * with an inclusive start and end, or unsatisfiable. The cases use a 100-byte file to cover open,
 * suffix, clamped, overflowing and malformed headers, then check an empty file and one larger than
 * 32 bits.
 */
#include "platform/linux/byte_range.h"

#include <gtest/gtest.h>

#include <string>

namespace orvale_app_lib::platform {
namespace {

using Kind = ByteRange::Kind;

// With 100 bytes the last byte is 99, so ends past it are clamped to 99. A suffix such as
// "bytes=-10" gives a start of 100 - 10 = 90 and an end of 99.
TEST(ByteRange, AnswersARangeOfAHundredByteFileAsAnHttpServerWould) {
  struct Case {
    std::string header;
    Kind kind;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
  };
  const Case cases[] = {
      {"bytes=0-9", Kind::partial, 0, 9},
      {"bytes=10-", Kind::partial, 10, 99},
      {"bytes=90-500", Kind::partial, 90, 99},
      {"bytes=99-99", Kind::partial, 99, 99},
      {"bytes=-10", Kind::partial, 90, 99},
      // A suffix longer than the file is all of it.
      {"bytes=-99999", Kind::partial, 0, 99},
      {"bytes=-100", Kind::partial, 0, 99},
      {"bytes=0-99999999999999999999", Kind::partial, 0, 99},
      {"bytes=-99999999999999999999", Kind::partial, 0, 99},
      {" bytes= 5 - 6 ", Kind::partial, 5, 6},
      // Nothing to send from where it starts.
      {"bytes=100-", Kind::unsatisfiable},
      {"bytes=100-200", Kind::unsatisfiable},
      {"bytes=99999999999999999999-", Kind::unsatisfiable},
      // Two to the 64th plus 5: not byte 5.
      {"bytes=18446744073709551621-", Kind::unsatisfiable},
      {"bytes=-0", Kind::unsatisfiable},
      // Ignored: the whole file.
      {"", Kind::whole},
      {"bytes=", Kind::whole},
      {"bytes=-", Kind::whole},
      {"bytes=9-5", Kind::whole},
      {"bytes=a-5", Kind::whole},
      {"bytes=1-2a", Kind::whole},
      {"bytes=+1-2", Kind::whole},
      {"bytes=0-1,5-6", Kind::whole},
      {"items=0-9", Kind::whole},
  };
  for (const auto& c : cases) {
    ByteRange got = parse_byte_range(c.header, 100);
    EXPECT_EQ(got.kind, c.kind) << c.header;
    // Start and end are checked only for partial, since they carry no meaning in the other kinds.
    if (c.kind == Kind::partial) {
      EXPECT_EQ(got.start, c.start) << c.header;
      EXPECT_EQ(got.end, c.end) << c.header;
    }
  }
}

// With size zero there is no byte to send, so even "bytes=0-" is unsatisfiable. No header still
// means the whole, empty file.
TEST(ByteRange, AnEmptyFileHasNoRangeToSend) {
  EXPECT_EQ(parse_byte_range("bytes=0-", 0).kind, Kind::unsatisfiable);
  EXPECT_EQ(parse_byte_range("bytes=-5", 0).kind, Kind::unsatisfiable);
  EXPECT_EQ(parse_byte_range("", 0).kind, Kind::whole);
}

TEST(ByteRange, ReachesTheEndOfAFileLargerThanFourGigabytes) {
  // 6 << 30 is 6442450944, so the expected start, 6442450935, needs 64-bit arithmetic all the way
  // through.
  const std::uint64_t size = 6ULL << 30;
  ByteRange got = parse_byte_range("bytes=-9", size);
  EXPECT_EQ(got.kind, Kind::partial);
  EXPECT_EQ(got.start, size - 9);
  EXPECT_EQ(got.end, size - 1);
}

}  // namespace
}  // namespace orvale_app_lib::platform
