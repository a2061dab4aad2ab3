#include "platform/linux/range_input_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace orvale_app_lib::platform {

namespace {

constexpr gsize kBlockSize = 1024 * 1024;

struct RangeInputStream {
  GInputStream parent;
  int fd;
  goffset offset;  // of the next byte to read from the file
  goffset left;    // bytes still to read from the file
  // Read ahead from the file and not yet handed out: [taken, block.size()).
  std::vector<char>* block;
  gsize taken;
};

struct RangeInputStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(RangeInputStream, range_input_stream, G_TYPE_INPUT_STREAM)

RangeInputStream* self_of(gpointer p) { return reinterpret_cast<RangeInputStream*>(p); }

gssize read_file(RangeInputStream* self, void* buffer, gsize count, GError** error) {
  count = std::min<gsize>(count, static_cast<gsize>(self->left));
  for (;;) {
    ssize_t n = ::pread(self->fd, buffer, count, self->offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      g_set_error(error, G_IO_ERROR, g_io_error_from_errno(code), "cannot read the file: %s",
                  std::strerror(code));
      return -1;
    }
    // A file that got shorter under us cannot give the length its answer
    // announced: the body ends with an error, never as a whole one.
    if (n == 0 && count > 0) {
      g_set_error(error, G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT,
                  "the file ended %" G_GINT64_FORMAT " bytes before its announced length",
                  static_cast<gint64>(self->left));
      return -1;
    }
    self->offset += n;
    self->left -= n;
    return n;
  }
}

gsize take_from_block(RangeInputStream* self, void* buffer, gsize count) {
  gsize n = std::min(count, self->block->size() - self->taken);
  if (n == 0) return 0;  // an empty block has no data to copy from
  std::memcpy(buffer, self->block->data() + self->taken, n);
  self->taken += n;
  return n;
}

bool block_empty(const RangeInputStream* self) { return self->taken >= self->block->size(); }

gssize range_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* self = self_of(stream);
  if (!block_empty(self)) return static_cast<gssize>(take_from_block(self, buffer, count));
  if (self->left <= 0) return 0;
  return read_file(self, buffer, count, error);
}

struct AsyncRead {
  void* buffer;
  gsize count;
};

// On a worker: one large block from the file, then the caller's share of it.
void fill_block(GTask* task, gpointer source, gpointer data, GCancellable* cancellable) {
  auto* self = self_of(source);
  auto* ask = static_cast<AsyncRead*>(data);
  GError* error = nullptr;
  if (g_cancellable_set_error_if_cancelled(cancellable, &error))
    return g_task_return_error(task, error);
  self->block->resize(std::min<gsize>(kBlockSize, static_cast<gsize>(self->left)));
  self->taken = 0;
  gssize n = read_file(self, self->block->data(), self->block->size(), &error);
  if (n < 0) {
    self->block->clear();
    return g_task_return_error(task, error);
  }
  self->block->resize(static_cast<gsize>(n));
  g_task_return_int(task, static_cast<gssize>(take_from_block(self, ask->buffer, ask->count)));
}

void range_read_async(GInputStream* stream, void* buffer, gsize count, int /*priority*/,
                      GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
  auto* self = self_of(stream);
  GTask* task = g_task_new(stream, cancellable, callback, data);
  g_task_set_source_tag(task, reinterpret_cast<gpointer>(range_read_async));
  // Below every other source of the main loop: a long body never holds up
  // the page's commands and events.
  g_task_set_priority(task, G_PRIORITY_LOW);
  if (!block_empty(self) || self->left <= 0) {
    g_task_return_int(task, static_cast<gssize>(take_from_block(self, buffer, count)));
  } else {
    g_task_set_task_data(task, new AsyncRead{buffer, count},
                         [](gpointer p) { delete static_cast<AsyncRead*>(p); });
    g_task_run_in_thread(task, fill_block);
  }
  g_object_unref(task);
}

gssize range_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

gboolean range_close(GInputStream* stream, GCancellable*, GError**) {
  auto* self = self_of(stream);
  if (self->fd >= 0) ::close(self->fd);
  self->fd = -1;
  return TRUE;
}

void range_finalize(GObject* object) {
  auto* self = self_of(object);
  if (self->fd >= 0) ::close(self->fd);
  delete self->block;
  G_OBJECT_CLASS(range_input_stream_parent_class)->finalize(object);
}

void range_input_stream_class_init(RangeInputStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = range_finalize;
  auto* stream_class = G_INPUT_STREAM_CLASS(klass);
  stream_class->read_fn = range_read;
  stream_class->read_async = range_read_async;
  stream_class->read_finish = range_read_finish;
  stream_class->close_fn = range_close;
}

void range_input_stream_init(RangeInputStream* self) {
  self->fd = -1;
  self->offset = 0;
  self->left = 0;
  self->block = new std::vector<char>;
  self->taken = 0;
}

}  // namespace

GInputStream* range_input_stream_new(int fd, goffset offset, goffset length) {
  auto* stream = self_of(g_object_new(range_input_stream_get_type(), nullptr));
  stream->fd = fd;
  stream->offset = offset;
  stream->left = length;
  return G_INPUT_STREAM(stream);
}

}  // namespace orvale_app_lib::platform
