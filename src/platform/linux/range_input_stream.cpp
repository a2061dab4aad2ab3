#include "platform/linux/range_input_stream.h"

#include <algorithm>

namespace orvale_app_lib::platform {

namespace {

struct RangeInputStream {
  GFilterInputStream parent;
  goffset left;
};

struct RangeInputStreamClass {
  GFilterInputStreamClass parent_class;
};

G_DEFINE_TYPE(RangeInputStream, range_input_stream, G_TYPE_FILTER_INPUT_STREAM)

gssize range_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                  GError** error) {
  auto* self = reinterpret_cast<RangeInputStream*>(stream);
  if (self->left <= 0) return 0;
  count = std::min<gsize>(count, static_cast<gsize>(self->left));
  GInputStream* base = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
  gssize n = g_input_stream_read(base, buffer, count, cancellable, error);
  if (n > 0) self->left -= n;
  return n;
}

gssize range_skip(GInputStream* stream, gsize count, GCancellable* cancellable, GError** error) {
  auto* self = reinterpret_cast<RangeInputStream*>(stream);
  if (self->left <= 0) return 0;
  count = std::min<gsize>(count, static_cast<gsize>(self->left));
  GInputStream* base = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
  gssize n = g_input_stream_skip(base, count, cancellable, error);
  if (n > 0) self->left -= n;
  return n;
}

void range_input_stream_class_init(RangeInputStreamClass* klass) {
  auto* stream_class = G_INPUT_STREAM_CLASS(klass);
  stream_class->read_fn = range_read;
  stream_class->skip = range_skip;
}

void range_input_stream_init(RangeInputStream* self) { self->left = 0; }

}  // namespace

GInputStream* range_input_stream_new(GInputStream* base, goffset length) {
  auto* stream = static_cast<RangeInputStream*>(
      g_object_new(range_input_stream_get_type(), "base-stream", base, nullptr));
  stream->left = length;
  return G_INPUT_STREAM(stream);
}

}  // namespace orvale_app_lib::platform
