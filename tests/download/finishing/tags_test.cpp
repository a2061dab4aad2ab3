#include "download/finishing/tags.h"

#include <gtest/gtest.h>
#include <taglib/fileref.h>

#include "devservice/slskd/sample_audio.h"
#include "support/test_support.h"

namespace dl = orvale_app_lib::download;
namespace sa = orvale_slskd_standin;

// Only MPEG Layer III is tagged as an MP3: TagLib alone would take other MPEG
// layers. (MP3 audio inside a RIFF/WAVE file never reaches the tagging: the
// check of a downloaded file refuses its container.)
TEST(WriteTags, TagsOnlyAPlainLayerThreeStream) {
  const std::string mp3 = sa::make_mp3(1, 128);
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;  // empty: tagged
  } cases[] = {
      {"MP3", mp3, ""},
      {"MP3 after an ID3v2.4 tag", sa::id3v24_tag("Antigo") + mp3, ""},
      {"Layer II after an ID3v2.4 tag", sa::id3v24_tag("Antigo") + sa::make_mp2(1, 192),
       "Falha ao ler MP3 para gravar tags: not MPEG Layer III audio"},
      {"MP3 after padding that follows its tag",
       sa::id3v24_tag("Antigo") + std::string(600, '\0') + mp3, ""},
      {"MP3 after two tags", sa::id3v24_tag("Antigo") + sa::id3v24_tag("Outro") + mp3, ""},
  };
  orvale_test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "a.mp3";
    orvale_test::write_text(path, c.bytes);
    const auto tagged = dl::write_tags(path, "Banda", "Faixa");
    if (c.error.empty()) {
      ASSERT_TRUE(tagged.ok()) << tagged.error().message;
      TagLib::FileRef f(path.c_str());
      EXPECT_EQ(f.tag()->title().to8Bit(true), "Faixa");
    } else {
      if (tagged.ok()) {
        ADD_FAILURE() << "tagged";
        continue;
      }
      EXPECT_EQ(tagged.error().message, c.error);
      EXPECT_EQ(orvale_test::read_text(path), c.bytes);
    }
  }
}
