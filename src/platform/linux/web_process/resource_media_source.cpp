#include "platform/linux/web_process/resource_media_source.h"

#include <fcntl.h>
#include <gst/base/gstbasesrc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/linux/resource_address.h"
#include "shell/resource_scope.h"

namespace orvale_app_lib::platform {

namespace {

// Large blocks: a long WAV is read in few calls whether the player streams it
// or jumps about in it.
constexpr guint kBlockSize = 512 * 1024;

struct ResourceMediaSource {
  GstBaseSrc parent;
  gchar* uri;
  std::string* path;
  int fd;
  guint64 size;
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

// Size and bytes come from the one file opened here: a file replaced while it
// plays goes on as the one that was opened.
gboolean source_start(GstBaseSrc* base) {
  auto* self = self_of(base);
  if (self->path->empty()) {
    GST_ELEMENT_ERROR(base, RESOURCE, NOT_FOUND, ("no file to read"), (nullptr));
    return FALSE;
  }
  int fd = ::open(self->path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    GST_ELEMENT_ERROR(base, RESOURCE, OPEN_READ, ("cannot open %s", self->path->c_str()),
                      ("%s", std::strerror(errno)));
    return FALSE;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    GST_ELEMENT_ERROR(base, RESOURCE, OPEN_READ, ("not a file: %s", self->path->c_str()),
                      (nullptr));
    return FALSE;
  }
  self->fd = fd;
  self->size = static_cast<guint64>(st.st_size);
  return TRUE;
}

gboolean source_stop(GstBaseSrc* base) {
  auto* self = self_of(base);
  if (self->fd >= 0) ::close(self->fd);
  self->fd = -1;
  self->size = 0;
  return TRUE;
}

gboolean source_get_size(GstBaseSrc* base, guint64* size) {
  auto* self = self_of(base);
  if (self->fd < 0) return FALSE;
  *size = self->size;
  return TRUE;
}

gboolean source_is_seekable(GstBaseSrc*) { return TRUE; }

GstFlowReturn source_fill(GstBaseSrc* base, guint64 offset, guint length, GstBuffer* buffer) {
  auto* self = self_of(base);
  if (offset >= self->size) return GST_FLOW_EOS;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) return GST_FLOW_ERROR;
  gsize want = std::min<guint64>(std::min<gsize>(length, map.size), self->size - offset);
  gsize got = 0;
  while (got < want) {
    ssize_t n = ::pread(self->fd, map.data + got, want - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      gst_buffer_unmap(buffer, &map);
      // A drive pulled mid-play: the player reports it as a failed load.
      GST_ELEMENT_ERROR(base, RESOURCE, READ, ("cannot read %s", self->path->c_str()),
                        ("%s", std::strerror(errno)));
      return GST_FLOW_ERROR;
    }
    if (n == 0) break;  // the file got shorter under us
    got += static_cast<gsize>(n);
  }
  gst_buffer_unmap(buffer, &map);
  if (got == 0) return GST_FLOW_EOS;
  gst_buffer_resize(buffer, 0, static_cast<gssize>(got));
  GST_BUFFER_OFFSET(buffer) = offset;
  GST_BUFFER_OFFSET_END(buffer) = offset + got;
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

void source_finalize(GObject* object) {
  auto* self = self_of(object);
  if (self->fd >= 0) ::close(self->fd);
  g_free(self->uri);
  delete self->path;
  G_OBJECT_CLASS(resource_media_source_parent_class)->finalize(object);
}

void resource_media_source_class_init(ResourceMediaSourceClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = source_finalize;
  auto* element_class = GST_ELEMENT_CLASS(klass);
  gst_element_class_add_static_pad_template(element_class, &source_template);
  gst_element_class_set_static_metadata(element_class, "Orvale resource source", "Source/File",
                                        "Reads local files named by the resource protocol",
                                        "Orvale");
  auto* base_class = GST_BASE_SRC_CLASS(klass);
  base_class->start = source_start;
  base_class->stop = source_stop;
  base_class->get_size = source_get_size;
  base_class->is_seekable = source_is_seekable;
  base_class->fill = source_fill;
}

void resource_media_source_init(ResourceMediaSource* self) {
  self->uri = nullptr;
  self->path = new std::string;
  self->fd = -1;
  self->size = 0;
  gst_base_src_set_blocksize(GST_BASE_SRC(self), kBlockSize);
}

}  // namespace

bool register_resource_media_source() {
  return gst_element_register(nullptr, "orvaleresourcesrc", GST_RANK_PRIMARY,
                              resource_media_source_get_type());
}

}  // namespace orvale_app_lib::platform
