/*
 * Builds audio test files. A 440 Hz mono sine tone at 44.1 kHz is either LAME-encoded to 128 kbps
 * MP3 or written as raw 16-bit PCM. MP3 bytes are encoded once per length and cached, then copied
 * into files that TagLib may give an ID3v2 tag. WAV and FLAC files are assembled byte by byte from
 * little- and big-endian writers. The FLAC file carries valid metadata blocks followed by MPEG
 * frames rather than FLAC audio.
 */
#include "duplicates/audio_fixture.h"

#include <lame/lame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

namespace orvale_test {

namespace {

constexpr int kRate = 44100;

std::vector<short> tone(int seconds) {
  // The buffer holds kRate × seconds samples; an amplitude of 8000 stays well inside the range of
  // short.
  std::vector<short> pcm(static_cast<std::size_t>(kRate * seconds));
  for (std::size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<short>(8000 * std::sin(2 * M_PI * 440.0 * double(i) / kRate));
  return pcm;
}

std::string encode(int seconds) {
  lame_global_flags* lame = lame_init();
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_in_samplerate(lame, kRate);
  lame_set_brate(lame, 128);
  lame_set_quality(lame, 7);
  // No VBR info frame is written, so the output is plain audio frames.
  lame_set_bWriteVbrTag(lame, 0);
  if (lame_init_params(lame) < 0) throw std::runtime_error("lame_init_params failed");
  auto pcm = tone(seconds);
  // The buffer allows 1.25 × samples + 7200 bytes for the encode, plus another 7200 for the flush,
  // which writes after byte n. For one second that is 55125 + 14400 = 69525 bytes.
  std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200 + 7200);
  // The output is mono, so the same samples are passed as both left and right channels.
  int n = lame_encode_buffer(lame, pcm.data(), pcm.data(), static_cast<int>(pcm.size()), out.data(),
                             static_cast<int>(out.size()));
  if (n < 0) throw std::runtime_error("lame_encode_buffer failed");
  int m = lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
  if (m < 0) throw std::runtime_error("lame_encode_flush failed");
  lame_close(lame);
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n + m));
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void put_le(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

// The cache lives for the whole process, so each length is encoded only once; callers receive
// their own copy of the bytes.
std::string mp3_bytes(int seconds) {
  static std::map<int, std::string> cache;
  auto it = cache.find(seconds);
  if (it == cache.end()) it = cache.emplace(seconds, encode(seconds)).first;
  return it->second;
}

void write_mp3(const std::filesystem::path& path, std::optional<std::string> artist,
               std::optional<std::string> title, std::optional<std::string> album, int seconds) {
  write_bytes(path, mp3_bytes(seconds));
  // With no tag values the file stays as bare LAME frames, with no ID3 tag at all.
  if (!artist && !title && !album) return;
  TagLib::MPEG::File file(path.c_str());
  // Passing true creates the ID3v2 tag when the file has none.
  auto* tag = file.ID3v2Tag(true);
  if (artist) tag->setArtist(TagLib::String(*artist, TagLib::String::UTF8));
  if (title) tag->setTitle(TagLib::String(*title, TagLib::String::UTF8));
  if (album && album->empty()) {
    // setAlbum("") would drop the item; keep an empty one.
    tag->addFrame(new TagLib::ID3v2::TextIdentificationFrame("TALB", TagLib::String::UTF8));
  } else if (album) {
    tag->setAlbum(TagLib::String(*album, TagLib::String::UTF8));
  }
  if (!file.save(TagLib::MPEG::File::ID3v2))
    throw std::runtime_error("cannot tag " + path.string());
}

void write_tagged_wav(const std::filesystem::path& path, const std::string& artist,
                      const std::string& title, int seconds) {
  const auto pcm = tone(seconds);
  // Each 16-bit sample takes 2 bytes, so one second holds 88200 data bytes.
  const auto data_size = static_cast<std::uint32_t>(pcm.size() * 2);
  std::string wav = "RIFF";
  // The RIFF size counts everything after this field: "WAVE" (4 bytes), the fmt chunk (24) and the
  // data header (8), plus the samples.
  put_le(wav, 36 + data_size, 4);
  wav += "WAVEfmt ";
  put_le(wav, 16, 4);
  put_le(wav, 1, 2);  // PCM
  put_le(wav, 1, 2);  // mono
  put_le(wav, kRate, 4);
  // The byte rate is rate × 2 bytes for one channel, followed by a block align of 2 and 16 bits
  // per sample.
  put_le(wav, kRate * 2, 4);
  put_le(wav, 2, 2);
  put_le(wav, 16, 2);
  wav += "data";
  put_le(wav, data_size, 4);
  // Casting to uint16 keeps the two's-complement bits, so negative samples are written correctly
  // in little-endian order.
  for (short s : pcm) put_le(wav, static_cast<std::uint16_t>(s), 2);
  write_bytes(path, wav);

  // The file is reopened so TagLib can append an ID3v2 chunk to the RIFF data just written.
  TagLib::RIFF::WAV::File file(path.c_str());
  file.ID3v2Tag()->setArtist(TagLib::String(artist, TagLib::String::UTF8));
  file.ID3v2Tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
  if (!file.save(TagLib::RIFF::WAV::File::ID3v2)) {
    throw std::runtime_error("cannot tag " + path.string());
  }
}

namespace {

void put_be(std::string& s, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put_flac_block(std::string& s, int type, bool last, const std::string& body) {
  // The header byte sets its high bit on the last block and keeps the block type in the low bits
  // (0 for stream info, 4 for comments). A 3-byte big-endian body length follows.
  s.push_back(static_cast<char>((last ? 0x80 : 0) | type));
  put_be(s, body.size(), 3);
  s += body;
}

}  // namespace

void write_flac_holding_mpeg_frames(const std::filesystem::path& path, const std::string& artist,
                                    const std::string& title, int seconds) {
  std::string info;
  put_be(info, 4096, 2);  // least and greatest block size
  put_be(info, 4096, 2);
  put_be(info, 0, 3);  // frame sizes unknown
  put_be(info, 0, 3);
  // 20 bits of sample rate, 3 of channels less one (mono), 5 of bits per
  // sample less one (16), 36 of total samples.
  const std::uint64_t samples = std::uint64_t(kRate) * std::uint64_t(seconds);
  // The packed value holds the rate in the top 20 bits (from bit 44), 0 for one channel at bit 41,
  // 15 for 16 bits at bit 36, and the sample count in the low 36 bits. For example, 3 s gives
  // 132300 samples.
  put_be(
      info,
      (std::uint64_t(kRate) << 44) | (std::uint64_t(0) << 41) | (std::uint64_t(15) << 36) | samples,
      8);
  info.append(16, '\0');  // no MD5

  std::string comment;
  const std::string vendor = "fixture";
  // Vorbis comment lengths are little-endian, unlike the big-endian FLAC block headers.
  put_le(comment, static_cast<std::uint32_t>(vendor.size()), 4);
  comment += vendor;
  put_le(comment, 2, 4);
  for (const std::string& item : {"ARTIST=" + artist, "TITLE=" + title}) {
    put_le(comment, static_cast<std::uint32_t>(item.size()), 4);
    comment += item;
  }

  std::string flac = "fLaC";
  put_flac_block(flac, 0, false, info);
  put_flac_block(flac, 4, true, comment);
  // The audio is always one second of MP3 frames, whatever `seconds` is, while the stream info
  // still announces `seconds` worth of samples.
  write_bytes(path, flac + mp3_bytes(1));
}

}  // namespace orvale_test
