/*
 * Implements TagLib's stream with positioned reads and writes on one descriptor, keeping the
 * position in memory and asking the file for its length each time. The first error is kept, and
 * writes stop after it. Insert and remove first shift the bytes after the changed range in chunks,
 * then write or truncate.
 */
#include "download/finishing/descriptor_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "fs/look_up.h"

namespace orvale_app_lib::download {

namespace {

// Largest piece moved per read and write; the buffer is this size or the tail's size, whichever is
// smaller.
constexpr long kMoveChunk = 256 * 1024;

}  // namespace

// An earlier error does not block reads, only writes.
bool DescriptorStream::read_at(long at, char* data, long size) {
  while (size > 0) {
    const ssize_t n = ::pread(fd_, data, static_cast<std::size_t>(size), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed(errno);
      return false;
    }
    if (n == 0) {
      failed(EIO);  // the file ended before the bytes it was said to hold
      return false;
    }
    at += n;
    data += n;
    size -= n;
  }
  return true;
}

bool DescriptorStream::write_at(long at, const char* data, long size) {
  if (error_ != 0) return false;
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, data, static_cast<std::size_t>(size), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed(errno);
      return false;
    }
    if (n == 0) {
      // A write that makes no progress is taken as a full drive.
      failed(ENOSPC);
      return false;
    }
    at += n;
    data += n;
    size -= n;
  }
  return true;
}

bool DescriptorStream::move_tail(long from, long to, long end) {
  const long size = end - from;
  std::vector<char> buffer(static_cast<std::size_t>(std::min(size, kMoveChunk)));
  // When moving up, chunks go from the far end backwards, so no chunk overwrites source bytes not
  // yet read. Moving down copies from the front for the same reason.
  if (to > from) {
    for (long left = size; left > 0;) {
      const long n = std::min(left, kMoveChunk);
      left -= n;
      if (!read_at(from + left, buffer.data(), n) || !write_at(to + left, buffer.data(), n))
        return false;
    }
    return true;
  }
  for (long done = 0; done < size;) {
    const long n = std::min(size - done, kMoveChunk);
    if (!read_at(from + done, buffer.data(), n) || !write_at(to + done, buffer.data(), n))
      return false;
    done += n;
  }
  return true;
}

TagLib::ByteVector DescriptorStream::readBlock(unsigned long length) {
  const long end = this->length();
  // The size is clipped to what is left from the position, so a position at or past the end gives
  // an empty block; a failed read also gives an empty block.
  const long size = std::max(0L, std::min(static_cast<long>(length), end - position_));
  TagLib::ByteVector block(static_cast<unsigned int>(size));
  if (size > 0 && !read_at(position_, block.data(), size)) return {};
  position_ += size;
  return block;
}

void DescriptorStream::writeBlock(const TagLib::ByteVector& data) {
  // The position advances only when the whole block was written.
  if (write_at(position_, data.data(), static_cast<long>(data.size()))) position_ += data.size();
}

void DescriptorStream::insert(const TagLib::ByteVector& data, unsigned long start,
                              unsigned long replace) {
  const long at = static_cast<long>(start);
  const long tail = at + static_cast<long>(replace);
  const long size = static_cast<long>(data.size());
  const long end = length();
  if (error_ != 0) return;
  // The block and offset are recorded before any move, so inserted() names the block even if the
  // write then fails.
  inserted_ = data;
  inserted_at_ = at;
  // The tail moves only when the size changes and bytes follow the replaced range. Example:
  // inserting 10 bytes over 4 at 0 in a 100-byte file moves [4, 100) to 10, then writes at 0,
  // leaving 106 bytes.
  if (size != static_cast<long>(replace) && tail < end && !move_tail(tail, at + size, end)) return;
  if (!write_at(at, data.data(), size)) return;
  position_ = at + size;
  // When the new block is shorter than the one it replaces, the file is cut by the difference once
  // the tail has moved down.
  if (size < static_cast<long>(replace)) truncate(end - (static_cast<long>(replace) - size));
}

void DescriptorStream::removeBlock(unsigned long start, unsigned long length) {
  const long at = static_cast<long>(start);
  const long end = this->length();
  const long tail = std::min(end, at + static_cast<long>(length));
  // A start at or past the end removes nothing, and a length reaching past the end is clipped to
  // it.
  if (error_ != 0 || at >= end) return;
  if (tail < end && !move_tail(tail, at, end)) return;
  truncate(end - (tail - at));
}

void DescriptorStream::seek(long offset, Position p) {
  switch (p) {
    case Beginning:
      position_ = offset;
      break;
    case Current:
      position_ += offset;
      break;
    case End:
      position_ = length() + offset;
      break;
  }
  // A negative result is clamped to 0; a position past the end is allowed.
  position_ = std::max(0L, position_);
}

long DescriptorStream::length() {
  // The length is looked up on every call, so it follows writes and truncations. A failed look-up
  // records its error and reports 0.
  const fs::LookUp now = fs::look_up_fd(fd_, {});
  if (now.failed()) {
    failed(now.error());
    return 0;
  }
  return static_cast<long>(now.status().st_size);
}

void DescriptorStream::truncate(long length) {
  // Truncation is skipped once an error is kept.
  if (error_ == 0 && ::ftruncate(fd_, length) != 0) failed(errno);
}

}  // namespace orvale_app_lib::download
