#pragma once

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <fstream>
#include <string>

namespace orvale_test {

// About 5.2 s of silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz),
// with an ID3v2 tag when a title is given.
inline void write_silent_mp3(const std::string& path, const std::string& title = "",
                             const std::string& artist = "", const std::string& album = "") {
  {
    std::ofstream out(path, std::ios::binary);
    std::string frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x44';
    for (int i = 0; i < 200; ++i) out << frame;
  }
  if (title.empty()) return;
  TagLib::MPEG::File file(path.c_str());
  auto* tag = file.ID3v2Tag(true);
  tag->setTitle(TagLib::String(title, TagLib::String::UTF8));
  if (!artist.empty()) tag->setArtist(TagLib::String(artist, TagLib::String::UTF8));
  if (!album.empty()) tag->setAlbum(TagLib::String(album, TagLib::String::UTF8));
  file.save(TagLib::MPEG::File::ID3v2);
}

}  // namespace orvale_test
