#pragma once

#include <string>

namespace orvale_slskd_standin {

// Real, short audio for the stand-in's shared files: a stereo 44.1 kHz tone
// of the given length, as bytes of a complete file.
std::string make_mp3(int seconds, int kbps);
std::string make_flac(int seconds);
// One value throughout: a few kilobytes that play for as long as one likes.
std::string make_constant_flac(int seconds);

}  // namespace orvale_slskd_standin
