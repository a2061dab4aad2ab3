#pragma once

#include <filesystem>
#include <string>

namespace orvale_test {

// A sine tone (a different pitch per channel) encoded with FFmpeg's own
// encoders and written through its muxer.
struct Tone {
  std::string muxer;  // "flac", "ipod" (M4A), "wav", "mp3"
  std::string codec;  // "flac", "aac", "pcm_s16le", "libmp3lame"
  int channels = 2;
  int sample_rate = 44100;
  double seconds = 1.0;
  double noise = 0.0;  // amplitude of white noise mixed in, 0 to 1
  // One value throughout in place of the tone: FLAC stores each frame of it
  // in a few bytes, so a small file plays for as long as one likes.
  bool constant = false;
  // LAME's VBR quality (0 best to 9) in place of a constant bit rate; the MP3
  // muxer then heads the file with a Xing header that states its length.
  int vbr_quality = -1;
};

void write_tone(const std::filesystem::path& path, const Tone& tone);

// A Matroska file holding one short raw video stream and no audio.
void write_video_only(const std::filesystem::path& path);

}  // namespace orvale_test
