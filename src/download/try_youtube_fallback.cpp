#include "download/try_youtube_fallback.h"

#include <algorithm>
#include <cstdint>

#include "download/audio/clock_text.h"
#include "download/convert_on_blocking_pool.h"
#include "download/finishing/length_limit.h"
#include "download/plan_mp3_bitrate.h"
#include "download/youtube/download_best_audio.h"
#include "download/youtube/fetch_metadata.h"
#include "download/youtube_temp_folder.h"
#include "text/ascii_control.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::download {

namespace {

// No track plays for weeks: a larger figure is as good as none.
constexpr std::uint64_t kLongestTrackMs = std::uint64_t{1} << 31;

// A row of a video that was not the track, or not made into the MP3: it
// still says why the track did not come from Soulseek, when it was found there.
ResolvedTrackResult youtube_refusal(const spotify::SpotifyTrack& track, const std::string& artist,
                                    const std::optional<std::string>& soulseek_why_not,
                                    const std::string& youtube_words) {
  const std::string status = soulseek_why_not ? "Não baixada: " + *soulseek_why_not +
                                                    "; encontrada no YouTube, mas " + youtube_words
                                              : "Encontrada no YouTube, mas " + youtube_words;
  return unfinished_result(track.title, artist, TrackSource::youtube, status);
}

}  // namespace

std::string youtube_search_expression(const std::string& artist, const std::string& title) {
  // The search is one argument of yt-dlp's: a NUL would cut it there, and a
  // control character means nothing to a search.
  std::string words = artist + " " + title;
  std::replace_if(words.begin(), words.end(), text::is_ascii_control, ' ');
  return "ytsearch1:" + words;
}

std::optional<ResolvedTrackResult> try_youtube_fallback(
    const shell::AppHandle& app, const spotify::SpotifyTrack& track, const std::string& artist,
    const std::filesystem::path& destination_folder, const youtube::YtDlpLimits& limits,
    const std::optional<std::string>& soulseek_why_not, FinishingOptions finishing) {
  const std::string search = youtube_search_expression(artist, track.title);
  const auto metadata = youtube::fetch_metadata(app, search, limits);
  if (!metadata) return std::nullopt;

  // Held to the track's length as a Soulseek file is, before anything is
  // downloaded: a video far longer or shorter than the track is not it.
  std::optional<std::chrono::milliseconds> track_length;
  if (track.duration_ms > 0 && track.duration_ms < kLongestTrackMs)
    track_length = std::chrono::milliseconds(track.duration_ms);
  if (track_length && metadata->duration) {
    const auto shortest = shortest_length(track_length);
    if (*metadata->duration > length_limit(track_length, finishing.margin) ||
        (shortest && *metadata->duration < *shortest))
      return youtube_refusal(track, artist, soulseek_why_not,
                             "o vídeo dura " + audio::clock_text(*metadata->duration) +
                                 ", e a faixa, " + audio::clock_text(*track_length) +
                                 ": não é a faixa.");
  }

  auto folder = make_youtube_temp_folder(kYoutubeFallbackPrefix);
  if (!folder) return std::nullopt;
  TempFolderGuard guard(*folder);
  const auto audio = *folder / "audio.m4a";
  // The video's own length bounds its download, else the track's.
  const auto length = metadata->duration ? metadata->duration : track_length;
  // The batch reports whole tracks, not percentages.
  if (!youtube::download_best_audio(
          app, search, audio, [](double) {}, length, limits))
    return std::nullopt;

  const std::uint32_t kbps = plan_mp3_bitrate(metadata->abr);
  std::optional<std::string> warning;
  // The audio plays as long as the video was said to, and as the track does.
  finishing.expected_length = track_length;
  finishing.announced_length = metadata->duration;
  finishing.warn = [&warning](const std::string& text) { warning = text; };
  auto converted =
      convert_on_blocking_pool(audio, destination_folder, artist, track.title, kbps, finishing);
  guard.remove();
  // The audio arrived: a failure from here on is the track's to report.
  if (!converted) {
    return youtube_refusal(track, artist, soulseek_why_not,
                           "não foi possível gerar o MP3: " + converted.error().message);
  }

  ResolvedTrackResult result;
  result.title = track.title;
  result.artist = artist;
  result.source = TrackSource::youtube;
  result.quality_label = "MP3 " + std::to_string(kbps) + "kbps";
  result.file_path = text::utf8_lossy(converted->string());
  result.status = "Concluído (" + soulseek_why_not.value_or("não encontrada no Soulseek") +
                  "; baixada do YouTube)";
  result.status += warning ? ", com um aviso: " + *warning + "." : ".";
  return result;
}

}  // namespace orvale_app_lib::download
