#include "download/finishing/soulseek_check.h"

#include <cmath>
#include <string_view>

#include "download/audio/decode.h"
#include "download/finishing/length_limit.h"
#include "download/finishing/mp3_structure.h"
#include "download/finishing/temporary_file.h"
#include "download/matching/quality.h"
#include "fs/file_io.h"

namespace orvale_app_lib::download {

namespace {

std::string lower_case_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  if (!fs::is_valid_utf8(ext)) return "";
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

bool names_a_format(const std::string& ext) {
  for (const char* known :
       {"mp3", "flac", "wav", "aif", "aiff", "m4a", "aac", "ogg", "opus", "wma"})
    if (ext == known) return true;
  return false;
}

// The extension a codec's files usually have, to label a file whose own
// extension names no format.
std::string extension_of(const audio::StreamFacts& f) {
  if (f.codec == "vorbis" || f.codec == "opus") return "ogg";
  if (f.codec == "alac") return "m4a";
  if (std::string_view(f.codec).starts_with("pcm_")) return f.container == "aiff" ? "aiff" : "wav";
  if (std::string_view(f.codec).starts_with("wma")) return "wma";
  return f.codec;
}

// Whether the facts are the format an extension names; true for extensions
// with no format of their own to hold the file to.
bool content_is(const std::string& ext, const audio::StreamFacts& f) {
  const std::string_view codec = f.codec;
  if (ext == "mp3") return f.container == "mp3" && codec == "mp3";
  if (ext == "flac") return f.container == "flac" && codec == "flac";
  if (ext == "wav") return f.container == "wav" && codec.starts_with("pcm_");
  if (ext == "aif" || ext == "aiff") return f.container == "aiff" && codec.starts_with("pcm_");
  if (ext == "m4a")
    return f.container.find("mp4") != std::string::npos && (codec == "aac" || codec == "alac");
  if (ext == "aac") return f.container == "aac" && codec == "aac";
  if (ext == "ogg")
    return f.container == "ogg" && (codec == "vorbis" || codec == "opus" || codec == "flac");
  if (ext == "opus") return f.container == "ogg" && codec == "opus";
  if (ext == "wma") return f.container == "asf" && codec.starts_with("wma");
  return true;
}

std::string ascii_upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string describe_content(const audio::StreamFacts& f) {
  return f.codec + " em contêiner " + f.container;
}

std::string whole_kbps(double kbps) { return std::to_string(std::lround(kbps)); }

// The bit rate the file's audio averages: from its frames for MPEG audio,
// else from its bytes and play time.
std::optional<double> measured_kbps(const audio::StreamFacts& f) {
  if (f.frame_kbps) return f.frame_kbps;
  if (f.play_time.count() <= 0) return std::nullopt;
  return static_cast<double>(f.audio_bytes) * 8.0 / static_cast<double>(f.play_time.count());
}

std::string measured_label(const std::string& ext, const audio::StreamFacts& f) {
  matching::SearchCandidate c;
  c.extension = names_a_format(ext) ? ext : extension_of(f);
  if (const auto kbps = measured_kbps(f); kbps && *kbps >= 0.5)
    c.bit_rate = static_cast<std::uint32_t>(std::lround(*kbps));
  if (f.codec == "alac") c.bit_depth = 16;
  return matching::assess_quality(c).label;
}

}  // namespace

Result<CheckedFile> check_soulseek_file(const std::filesystem::path& file,
                                        const AnnouncedFile& announced,
                                        const FinishingOptions& options) {
  // Opened once: everything below, and the finishing after, reads these bytes.
  ORVALE_ASSIGN(audio::SourceFile source, audio::SourceFile::open(file));
  const std::uint64_t size = source.size();
  if (size == 0) return AppError("o arquivo chegou vazio");
  if (announced.size > 0 && size < announced.size)
    return AppError("chegaram só " + std::to_string(size) + " dos " +
                    std::to_string(announced.size) + " bytes anunciados");
  if (announced.size > 0 && size > announced.size)
    return AppError("chegaram " + std::to_string(size) + " bytes, mais que os " +
                    std::to_string(announced.size) + " anunciados");

  const std::string ext = lower_case_extension(file);
  const bool plain_mp3 = ext == "mp3";
  // The format is judged before any audio is decoded.
  const audio::FormatGate holds_what_its_name_says =
      [&](const audio::StreamFacts& format) -> Result<void> {
    if (!content_is(ext, format))
      return AppError("o arquivo ." + ext + " não contém " + ascii_upper(ext) + " (há " +
                      describe_content(format) + ")");
    // Judged by the library that will tag it, as the tagging will judge it.
    if (plain_mp3 && !readable_as_mp3(source)) return AppError(kNotPlainMp3);
    return ok();
  };
  const FinishingControl& control =
      options.control ? *options.control : FinishingControl::process();
  // The very bounds the encoding road applies, on the decoded audio, read
  // once; it gives up once the program closes, as the encoding does.
  audio::StreamFacts facts;
  ORVALE_TRY(audio::decode_and_inspect(
      source,
      [&control](const audio::PcmBlock&) -> Result<void> {
        if (control.stop_flag()) return AppError(kFinishingStopped);
        return ok();
      },
      play_bounds(options.expected_length, options.announced_length, options.margin),
      holds_what_its_name_says, facts));

  if (plain_mp3 && announced.bit_rate && *announced.bit_rate > 0) {
    const auto kbps = measured_kbps(facts);
    if (!kbps || *kbps < kLowestBitRateShare * *announced.bit_rate)
      return AppError("qualidade abaixo da anunciada (" + (kbps ? whole_kbps(*kbps) : "?") +
                      " kbps medidos, " + std::to_string(*announced.bit_rate) +
                      " kbps anunciados)");
  }
  if (auto same = source.unchanged(); !same) return std::move(same).error();
  std::string label = measured_label(ext, facts);
  return CheckedFile{std::move(source), plain_mp3, std::move(label)};
}

}  // namespace orvale_app_lib::download
