#pragma once

#include <taglib/tiostream.h>

namespace orvale_app_lib::download {

// TagLib's file access over one open descriptor, which it neither opens nor
// closes. TagLib's own stream drops every write error; this one keeps the
// first (a full drive, a drive gone) and writes nothing after it, so that a
// failed tag write is known as one.
class DescriptorStream : public TagLib::IOStream {
 public:
  explicit DescriptorStream(int fd) : fd_(fd) {}

  // The errno of the first failed call; 0 when none failed.
  int error() const { return error_; }
  // The last block inserted (TagLib's tag) and where, to be read back.
  const TagLib::ByteVector& inserted() const { return inserted_; }
  long inserted_at() const { return inserted_at_; }

  TagLib::FileName name() const override { return ""; }
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector& data) override;
  void insert(const TagLib::ByteVector& data, unsigned long start = 0,
              unsigned long replace = 0) override;
  void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
  bool readOnly() const override { return false; }
  bool isOpen() const override { return fd_ >= 0; }
  void seek(long offset, Position p = Beginning) override;
  long tell() const override { return position_; }
  long length() override;
  void truncate(long length) override;

 private:
  bool read_at(long at, char* data, long size);
  bool write_at(long at, const char* data, long size);
  // Moves [from, end) to start at `to`, the far end first when it moves up.
  bool move_tail(long from, long to, long end);
  void failed(int err) {
    if (error_ == 0) error_ = err;
  }

  int fd_;
  long position_ = 0;
  int error_ = 0;
  TagLib::ByteVector inserted_;
  long inserted_at_ = 0;
};

}  // namespace orvale_app_lib::download
