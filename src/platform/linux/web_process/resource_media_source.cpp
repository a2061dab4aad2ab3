#include "platform/linux/web_process/resource_media_source.h"

#include <gst/base/gstbasesrc.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/linux/resource_address.h"
#include "platform/linux/web_process/file_answer.h"
#include "shell/resource_scope.h"

namespace orvale_app_lib::platform {

namespace {

// Large blocks: a long WAV is read in few calls whether the player streams it
// or jumps about in it.
constexpr guint kBlockSize = 512 * 1024;
// How long a drive may take to answer an open or a read before the preview
// fails; a network share whose server went away answers nothing at all.
constexpr guint kAnswerLimitMs = 10000;

enum { PROP_0, PROP_ANSWER_LIMIT };

// What the source holds of its file, under its own lock: the file opens on
// a thread of its own while the player goes on.
struct SourceFile {
  std::mutex mutex;
  std::shared_ptr<OpenFile> file;
  guint64 size = 0;
  // The player is stopping or flushing: an open that answers now is dropped.
  bool released = false;
  std::unique_ptr<FileReader> reader;
  // Held while an opened file starts the source, so that a stop waits for a
  // start under way rather than crossing it; taken before `mutex`, never
  // while holding it.
  std::mutex completing;
};

struct ResourceMediaSource {
  GstBaseSrc parent;
  gchar* uri;
  std::string* path;
  SourceFile* held;
  guint answer_limit_ms;
};

struct ResourceMediaSourceClass {
  GstBaseSrcClass parent_class;
};

GstStaticPadTemplate source_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

void uri_handler_init(gpointer iface, gpointer);

G_DEFINE_TYPE_WITH_CODE(ResourceMediaSource, resource_media_source, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, uri_handler_init))

ResourceMediaSource* self_of(gpointer p) { return reinterpret_cast<ResourceMediaSource*>(p); }

// Answered on the opener's thread. Size and bytes come from the one file
// opened here: a file replaced while it plays goes on as the one opened.
void file_opened(ResourceMediaSource* self, OpenedFile opened) {
  auto* base = GST_BASE_SRC(self);
  std::lock_guard completing(self->held->completing);
  bool ok = false;
  {
    std::lock_guard lock(self->held->mutex);
    if (self->held->released) return;
    ok = opened.file != nullptr;
    self->held->file = std::move(opened.file);
    self->held->size = opened.size;
  }
  if (!ok) {
    GST_ELEMENT_ERROR(base, RESOURCE, OPEN_READ, ("%s", opened.error.c_str()), (nullptr));
    return gst_base_src_start_complete(base, GST_FLOW_ERROR);
  }
  gst_base_src_start_complete(base, GST_FLOW_OK);
}

// Never opens in place: the player starts its source inside a state change
// made on the page's own thread, which must not wait on a drive.
gboolean source_start(GstBaseSrc* base) {
  auto* self = self_of(base);
  if (self->path->empty()) {
    GST_ELEMENT_ERROR(base, RESOURCE, NOT_FOUND, ("no file to read"), (nullptr));
    return FALSE;
  }
  const std::chrono::milliseconds limit(self->answer_limit_ms);
  {
    std::lock_guard lock(self->held->mutex);
    self->held->released = false;
    self->held->reader = std::make_unique<FileReader>(limit);
  }
  gst_object_ref(self);
  open_file_off_thread(*self->path, limit, [self](OpenedFile opened) {
    file_opened(self, std::move(opened));
    gst_object_unref(self);
  });
  return TRUE;
}

gboolean source_stop(GstBaseSrc* base) {
  auto* self = self_of(base);
  std::lock_guard lock(self->held->mutex);
  self->held->released = true;
  self->held->file.reset();
  self->held->size = 0;
  return TRUE;
}

// Flushing or stopping: a read or an open still waiting lets go at once.
gboolean source_unlock(GstBaseSrc* base) {
  auto* self = self_of(base);
  std::lock_guard completing(self->held->completing);
  std::lock_guard lock(self->held->mutex);
  self->held->released = true;
  if (self->held->reader) self->held->reader->release();
  return TRUE;
}

gboolean source_unlock_stop(GstBaseSrc* base) {
  auto* self = self_of(base);
  std::lock_guard lock(self->held->mutex);
  self->held->released = false;
  if (self->held->reader) self->held->reader->hold();
  return TRUE;
}

gboolean source_get_size(GstBaseSrc* base, guint64* size) {
  auto* self = self_of(base);
  std::lock_guard lock(self->held->mutex);
  if (!self->held->file) return FALSE;
  *size = self->held->size;
  return TRUE;
}

gboolean source_is_seekable(GstBaseSrc*) { return TRUE; }

// Pushed, never pulled: pulling would have the player start the source, and
// wait for its file, on the thread that asks.
gboolean source_query(GstBaseSrc* base, GstQuery* query) {
  if (GST_QUERY_TYPE(query) == GST_QUERY_SCHEDULING) {
    gst_query_set_scheduling(query, GST_SCHEDULING_FLAG_SEEKABLE, 1, -1, 0);
    gst_query_add_scheduling_mode(query, GST_PAD_MODE_PUSH);
    return TRUE;
  }
  return GST_BASE_SRC_CLASS(resource_media_source_parent_class)->query(base, query);
}

GstFlowReturn source_fill(GstBaseSrc* base, guint64 offset, guint length, GstBuffer* buffer) {
  auto* self = self_of(base);
  std::shared_ptr<OpenFile> file;
  guint64 size = 0;
  FileReader* reader = nullptr;
  {
    std::lock_guard lock(self->held->mutex);
    file = self->held->file;
    size = self->held->size;
    reader = self->held->reader.get();
  }
  if (!file || !reader) return GST_FLOW_FLUSHING;
  if (offset >= size) return GST_FLOW_EOS;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) return GST_FLOW_ERROR;
  const gsize want = std::min<guint64>(std::min<gsize>(length, map.size), size - offset);
  ReadAnswer answer = reader->read(file, offset, want);
  if (answer.kind == ReadAnswer::Kind::released) {
    gst_buffer_unmap(buffer, &map);
    return GST_FLOW_FLUSHING;
  }
  if (answer.kind == ReadAnswer::Kind::failed || answer.bytes.size() < want) {
    gst_buffer_unmap(buffer, &map);
    // A drive pulled or gone silent mid-play, or a file cut short: the
    // player reports it as a failed load rather than a shorter track.
    const std::string why =
        answer.kind == ReadAnswer::Kind::failed ? answer.error : "the file ended before its length";
    GST_ELEMENT_ERROR(base, RESOURCE, READ, ("cannot read %s", self->path->c_str()),
                      ("%s", why.c_str()));
    return GST_FLOW_ERROR;
  }
  std::memcpy(map.data, answer.bytes.data(), answer.bytes.size());
  gst_buffer_unmap(buffer, &map);
  gst_buffer_resize(buffer, 0, static_cast<gssize>(answer.bytes.size()));
  GST_BUFFER_OFFSET(buffer) = offset;
  GST_BUFFER_OFFSET_END(buffer) = offset + answer.bytes.size();
  return GST_FLOW_OK;
}

GstURIType uri_type(GType) { return GST_URI_SRC; }

const gchar* const* uri_protocols(GType) {
  static const gchar* const protocols[] = {kResourceScheme, nullptr};
  return protocols;
}

gchar* uri_get(GstURIHandler* handler) {
  auto* self = self_of(handler);
  GST_OBJECT_LOCK(self);
  gchar* uri = g_strdup(self->uri);
  GST_OBJECT_UNLOCK(self);
  return uri;
}

// The same scope as the shell's own protocol: a hidden file stays unread.
gboolean uri_set(GstURIHandler* handler, const gchar* uri, GError** error) {
  auto* self = self_of(handler);
  if (GST_STATE(self) >= GST_STATE_PAUSED) {
    g_set_error_literal(error, GST_URI_ERROR, GST_URI_ERROR_BAD_STATE,
                        "the address cannot change while playing");
    return FALSE;
  }
  auto path = resource_address_path(uri ? uri : "");
  if (!path || !shell::resource_path_allowed(*path)) {
    g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_REFERENCE,
                "path not allowed on the configured scope: %s", uri ? uri : "");
    return FALSE;
  }
  GST_OBJECT_LOCK(self);
  g_free(self->uri);
  self->uri = g_strdup(uri);
  *self->path = *path;
  GST_OBJECT_UNLOCK(self);
  return TRUE;
}

void uri_handler_init(gpointer iface, gpointer) {
  auto* uri_iface = static_cast<GstURIHandlerInterface*>(iface);
  uri_iface->get_type = uri_type;
  uri_iface->get_protocols = uri_protocols;
  uri_iface->get_uri = uri_get;
  uri_iface->set_uri = uri_set;
}

void source_set_property(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  if (id == PROP_ANSWER_LIMIT) {
    self_of(object)->answer_limit_ms = g_value_get_uint(value);
    return;
  }
  G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

void source_get_property(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  if (id == PROP_ANSWER_LIMIT) {
    g_value_set_uint(value, self_of(object)->answer_limit_ms);
    return;
  }
  G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

void source_finalize(GObject* object) {
  auto* self = self_of(object);
  g_free(self->uri);
  delete self->path;
  delete self->held;
  G_OBJECT_CLASS(resource_media_source_parent_class)->finalize(object);
}

void resource_media_source_class_init(ResourceMediaSourceClass* klass) {
  auto* object_class = G_OBJECT_CLASS(klass);
  object_class->finalize = source_finalize;
  object_class->set_property = source_set_property;
  object_class->get_property = source_get_property;
  g_object_class_install_property(
      object_class, PROP_ANSWER_LIMIT,
      g_param_spec_uint("answer-limit", "Answer limit",
                        "Milliseconds a drive may take to answer an open or a read", 1, G_MAXUINT,
                        kAnswerLimitMs,
                        static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  auto* element_class = GST_ELEMENT_CLASS(klass);
  gst_element_class_add_static_pad_template(element_class, &source_template);
  gst_element_class_set_static_metadata(element_class, "Orvale resource source", "Source/File",
                                        "Reads local files named by the resource protocol",
                                        "Orvale");
  auto* base_class = GST_BASE_SRC_CLASS(klass);
  base_class->start = source_start;
  base_class->stop = source_stop;
  base_class->unlock = source_unlock;
  base_class->unlock_stop = source_unlock_stop;
  base_class->get_size = source_get_size;
  base_class->is_seekable = source_is_seekable;
  base_class->query = source_query;
  base_class->fill = source_fill;
}

void resource_media_source_init(ResourceMediaSource* self) {
  self->uri = nullptr;
  self->path = new std::string;
  self->held = new SourceFile;
  self->answer_limit_ms = kAnswerLimitMs;
  gst_base_src_set_blocksize(GST_BASE_SRC(self), kBlockSize);
  gst_base_src_set_async(GST_BASE_SRC(self), TRUE);
}

}  // namespace

bool register_resource_media_source() {
  return gst_element_register(nullptr, "orvaleresourcesrc", GST_RANK_PRIMARY,
                              resource_media_source_get_type());
}

}  // namespace orvale_app_lib::platform
