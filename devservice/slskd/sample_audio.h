#pragma once

#include <string>

namespace orvale_slskd_standin {

// Real, short audio for the stand-in's shared files: a stereo 44.1 kHz tone
// of the given length, as bytes of a complete file; `pitch` scales the tone,
// so that two files of one length and bit rate hold different audio.
std::string make_mp3(int seconds, int kbps, double pitch = 1.0);
std::string make_flac(int seconds);
// One value throughout: a few kilobytes that play for as long as one likes.
std::string make_constant_flac(int seconds);

// Files that are not what a name or a peer may say they are.
// An ID3v2.4 tag holding only the title, as taggers put before MPEG audio.
std::string id3v24_tag(const std::string& title);
// MPEG-1 Layer II audio, raw.
std::string make_mp2(int seconds, int kbps);
// A RIFF/WAVE file: 16-bit PCM, or the given MP3 bytes as its data.
std::string make_wav(int seconds);
std::string wav_holding_mp3(const std::string& mp3, int kbps);

}  // namespace orvale_slskd_standin
