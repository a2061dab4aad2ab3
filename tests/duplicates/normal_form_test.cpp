/*
 * Tests the text normalizer used to compare artists and titles, its featuring-suffix stripper, and
 * the audio-extension filter used by the folder walk. Each is checked against a table of inputs
 * and expected outputs.
 */
#include "duplicates/normal_form.h"

#include <gtest/gtest.h>

#include "duplicates/audio_walk.h"

namespace dups = orvale_app_lib::duplicates;

namespace {

struct Case {
  const char* text;
  const char* normal;
};

// Featuring words cut only as whole space-separated words. In "Song(feat. Someone)" the
// parenthesis glues "Song(feat." into one word, so nothing is cut and the punctuation turns into
// spaces. "Feat" and "(ft.)" normalize to empty text.
TEST(NormalForm, CutsFeaturingOnWholeWordsAndBlanksPunctuation) {
  const Case cases[] = {
      {"Song (Feat. Someone)", "song"},
      {"Song(feat. Someone)", "song feat someone"},
      {"F.T. Band", ""},
      {"Rock & Roll", "rock roll"},
      {"A\xC3\xA7\xC3\xA3o", "a\xC3\xA7\xC3\xA3o"},                // Ação
      {"\xC3\x80\xC3\x87\xC3\x83O", "\xC3\xA0\xC3\xA7\xC3\xA3o"},  // ÀÇÃO lower-cased
      {"SONG!", "song"},
      {"song  (feat. X)", "song"},
      {"  Song\xE2\x80\x83\tTwo  ", "song two"},  // em space, tab
      {"Artist featuring Other ft. Third", "artist"},
      {"Left (ft)", "left"},
      {"Feat", ""},
      {"(ft.)", ""},
      {"Featured Artist", "featured artist"},
      {"Track \xE2\x85\xA2 \xC2\xBD", "track \xE2\x85\xB2 \xC2\xBD"},  // Nl and No count as digits
      {"\xE6\x9D\xB1\xE4\xBA\xAC-2020", "\xE6\x9D\xB1\xE4\xBA\xAC 2020"},  // 東京-2020
  };
  for (const auto& c : cases) EXPECT_EQ(dups::normalize(c.text), c.normal) << c.text;
}

// Unlike normalize, this keeps the punctuation of the words before the cut, while runs of spaces
// still collapse to one.
TEST(NormalForm, StripFeaturingKeepsPunctuationOfKeptWords) {
  EXPECT_EQ(dups::strip_featuring("song (remix) feat. x"), "song (remix)");
  EXPECT_EQ(dups::strip_featuring("a   b"), "a b");
  EXPECT_EQ(dups::strip_featuring("ft"), "");
}

// Matches the last extension only, in any case. A file name starting with "._" is refused, but a
// "._" folder is not. A byte that is not UTF-8 does not stop the match.
TEST(AudioFileTest, AcceptsTheSixExtensionsInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"/m/x.mp3", true},     {"/m/X.MP3", true},      {"/m/x.WAV", true},    {"x.ogg", true},
      {"/m/x.aif", true},     {"/m/x.aac", true},      {"/m/x.ALAC", true},   {"/m/.mp3", true},
      {"/m/x.aiff", false},   {"/m/x.flac", false},    {"/m/x.m4a", false},   {"/m/xmp3", false},
      {"/m/mp3", false},      {"/m/x.mp3.txt", false}, {"/", false},          {"", false},
      {"/m/\xFFx.mp3", true}, {"/m/._x.mp3", false},   {"/m/._X.WAV", false}, {"/._/x.mp3", true},
  };
  for (const auto& [path, audio] : cases) EXPECT_EQ(dups::is_audio_file(path), audio) << path;
}

}  // namespace
