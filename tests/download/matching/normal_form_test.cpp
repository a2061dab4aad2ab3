#include "download/matching/normal_form.h"

#include <gtest/gtest.h>

namespace m = orvale_app_lib::download::matching;

TEST(Normalize, FoldsCaseAccentsFeaturingAndPunctuation) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Canção feat. MC-Zé", "cancao mc ze"},
      {"Craft Beer", "cra beer"},  // "ft" is dropped inside words too
      {"defeat", "de"},
      {"Ao Vivo com Fulano", "ao vivo fulano"},
      {"x com com y", "x com y"},  // the second "com" lost its leading blank
      {"Artist Ft. Other", "artist other"},
      {"ÀÉÎÕÜ Ñ Ç", "aeiou n c"},
      {"Ærø Åsa ßý ÿ", "ærø åsa ßý ÿ"},  // outside the folding table: kept
      {"東京 ٣ Ⅻ", "東京 ٣ ⅻ"},          // letters and digits of any script
      {"  (Live) — 2024!  ", "live 2024"},
      {" \t ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(m::normalize(c.in), c.out) << c.in;
}

TEST(Normalize, StripAccentCoversOnlyItsTable) {
  EXPECT_EQ(m::strip_accent(U'ã'), U'a');
  EXPECT_EQ(m::strip_accent(U'ü'), U'u');
  EXPECT_EQ(m::strip_accent(U'å'), U'å');
  EXPECT_EQ(m::strip_accent(U'Á'), U'Á');  // upper case is lowered before, not here
}

TEST(Tokens, EmptyFormGivesOneEmptyWordThatNeverCounts) {
  EXPECT_EQ(m::tokens(""), (m::WordSet{""}));
  EXPECT_EQ(m::tokens("!!!"), (m::WordSet{""}));
  EXPECT_EQ(m::tokens("a b a"), (m::WordSet{"a", "b"}));

  EXPECT_EQ(m::token_overlap(m::tokens("!!!"), m::tokens("anything")), 0.0);
  EXPECT_EQ(m::token_overlap(m::tokens("a b c d"), m::tokens("b d x")), 0.5);
  EXPECT_EQ(m::token_overlap(m::tokens("Night Lights"), m::tokens("night-lights.flac")), 1.0);
}
