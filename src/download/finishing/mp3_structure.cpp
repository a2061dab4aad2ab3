/*
 * Checks that TagLib finds MPEG Layer III audio, either in a file it already opened or in a
 * source's bytes, which are fed to it through a read-only stream that reads them at positions with
 * read_at. Both overloads share one test, so the download check and the tagging judge a file
 * alike.
 */
#include "download/finishing/mp3_structure.h"

#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/tiostream.h>

#include <algorithm>

namespace orvale_app_lib::download {

namespace {

// TagLib's view of a source: read only, and only its checked bytes.
class SourceStream : public TagLib::IOStream {
 public:
  explicit SourceStream(const audio::SourceFile& source) : source_(source) {}

  TagLib::FileName name() const override { return source_.path().c_str(); }
  TagLib::ByteVector readBlock(unsigned long length) override {
    TagLib::ByteVector block(static_cast<unsigned int>(length), '\0');
    auto got = source_.read_at(position_, block.data(), block.size());
    // A failed read yields an empty block and leaves the position where it was.
    block.resize(got ? static_cast<unsigned int>(*got) : 0);
    position_ += block.size();
    return block;
  }
  // The write calls do nothing: TagLib is told the stream is read only.
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return true; }
  void seek(long offset, Position p) override {
    const long from = p == Beginning ? 0 : p == Current ? tell() : length();
    // A seek before the start clamps to 0, e.g. Current at 10 with offset -20 gives 0.
    position_ = static_cast<std::uint64_t>(std::max(0L, from + offset));
  }
  long tell() const override { return static_cast<long>(position_); }
  long length() override { return static_cast<long>(source_.size()); }
  void truncate(long) override {}

 private:
  const audio::SourceFile& source_;
  std::uint64_t position_ = 0;
};

}  // namespace

Result<void> readable_as_mp3(TagLib::MPEG::File& file) {
  if (!file.isValid() || file.firstFrameOffset() < 0) return AppError("no MPEG audio frame found");
  // TagLib takes any MPEG layer for an MP3.
  if (!file.audioProperties() || file.audioProperties()->layer() != 3)
    return AppError("not MPEG Layer III audio");
  return ok();
}

Result<void> readable_as_mp3(const audio::SourceFile& source) {
  SourceStream stream(source);
  // file is declared after stream, so it is destroyed first and never reads through a dead stream.
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance());
  return readable_as_mp3(file);
}

}  // namespace orvale_app_lib::download
