/*
 * Serves two custom schemes to WebKit. The asset scheme answers at once from the page's bundled
 * files, copying the bytes into a memory stream. The resource scheme maps the address to a local
 * path and checks it against the allowed scope. It then opens and measures the file on a worker
 * thread through a GTask. Back on the main loop, finish_resource builds a 200, 206 or 416 reply
 * with range and CORS headers around a stream of just the requested bytes.
 */
#include "platform/linux/uri_schemes.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "fs/look_up.h"
#include "platform/linux/byte_range.h"
#include "platform/linux/range_input_stream.h"
#include "platform/linux/resource_address.h"
#include "shell/resource_scope.h"

namespace orvale_app_lib::platform {

namespace {

// Ends the request with a G_IO_ERROR carrying `code` and `text`, then frees the local error.
void fail(WebKitURISchemeRequest* request, int code, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void finish_bytes(WebKitURISchemeRequest* request, std::string bytes, const char* mime, int status,
                  SoupMessageHeaders* headers) {
  // The size is read first, because `bytes` is moved from on the next line.
  auto size = static_cast<gint64>(bytes.size());
  // The string moves to the heap and is deleted by the GBytes free function, so its data lives for
  // as long as the memory stream reads it.
  auto* owned = new std::string(std::move(bytes));
  GBytes* data = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  g_bytes_unref(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, mime);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  if (headers) webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  const auto* files = static_cast<const PageFiles*>(data);
  const auto* assets = files->assets;
  std::string key = webkit_uri_scheme_request_get_path(request);
  // An empty path or the bare root serves the page's index.
  if (key.empty() || key == "/") key = "/index.html";
  const context::Asset* asset = assets->find(key);
  // read is called only for a key that find knew, so `asset` is non-null whenever `bytes` is set
  // below.
  auto bytes = asset ? assets->read(key) : std::nullopt;
  if (!bytes) return fail(request, G_IO_ERROR_NOT_FOUND, "asset not found: " + key);
  finish_bytes(request, std::move(*bytes), std::string(asset->mime).c_str(), 200, nullptr);
}

const char* audio_mime(const std::string& path) {
  auto dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  // The extension is lower-cased first, so "Song.MP3" gets audio/mpeg; a name with no dot or an
  // unknown extension gets application/octet-stream.
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "mp3") return "audio/mpeg";
  if (ext == "wav") return "audio/wav";
  if (ext == "ogg") return "audio/ogg";
  if (ext == "aac") return "audio/aac";
  if (ext == "aif" || ext == "aiff") return "audio/aiff";
  if (ext == "m4a" || ext == "alac") return "audio/mp4";
  if (ext == "flac") return "audio/flac";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  return "application/octet-stream";
}

// A local file's request, as the worker thread gets it.
struct ResourceAsk {
  std::string path;
  std::string range;  // the request's Range header, empty without one
};

// What the worker found: the bytes to send, as a stream of the file opened
// for them, and the reply's shape; or why not.
struct ResourceFound {
  GInputStream* stream = nullptr;
  ByteRange range;
  std::uint64_t total = 0;

  // Returns the body's byte count: 0 for an unsatisfiable range, end - start + 1 for a partial one
  // (bytes 100-199 give 100), otherwise the whole file.
  std::uint64_t length() const {
    if (range.kind == ByteRange::Kind::unsatisfiable) return 0;
    if (range.kind == ByteRange::Kind::partial) return range.end - range.start + 1;
    return total;
  }
  ~ResourceFound() {
    if (stream) g_object_unref(stream);
  }
};

// Media elements seek with Range requests; a range is read from its start
// as the page takes it, never the whole file first. Its size and its bytes
// come from the one file opened here, so a file replaced meanwhile is never
// served with another one's length. It is opened without blocking, so that a
// named pipe with no writer is refused by what it is rather than waited on.
void open_resource(GTask* task, gpointer, gpointer data, GCancellable*) {
  const auto* ask = static_cast<const ResourceAsk*>(data);
  int fd = ::open(ask->path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return g_task_return_new_error(task, G_IO_ERROR, g_io_error_from_errno(errno),
                                   "file not found: %s", ask->path.c_str());
  }
  const fs::LookUp opened = fs::look_up_fd(fd, ask->path);
  if (!opened.is(fs::Kind::file)) {
    ::close(fd);
    // A look-up that failed is that failure, not a missing file.
    if (opened.failed()) {
      return g_task_return_new_error(task, G_IO_ERROR, g_io_error_from_errno(opened.error()),
                                     "cannot read: %s", ask->path.c_str());
    }
    return g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_NOT_REGULAR_FILE, "not a file: %s",
                                   ask->path.c_str());
  }
  const struct stat& st = opened.status();
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto found = std::make_unique<ResourceFound>();
  found->total = static_cast<std::uint64_t>(st.st_size);
  if (!ask->range.empty()) found->range = parse_byte_range(ask->range, found->total);
  // A partial range starts the stream at range.start. A whole reply or an unsatisfiable one starts
  // at 0; the unsatisfiable one has length 0, so nothing is read.
  const auto start = found->range.kind == ByteRange::Kind::partial ? found->range.start : 0;
  // From here the stream owns `fd` and closes it; this function no longer closes the descriptor
  // itself.
  found->stream = range_input_stream_new(fd, static_cast<goffset>(start),
                                         static_cast<goffset>(found->length()));
  // Ownership of `found` passes to the task, whose free function deletes it if nothing takes it.
  g_task_return_pointer(task, found.release(),
                        [](gpointer p) { delete static_cast<ResourceFound*>(p); });
}

SoupMessageHeaders* resource_headers(const ResourceFound& found, const char* mime) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Accept-Ranges", "bytes");
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  // The page is of another origin: without this it sees none of the below.
  soup_message_headers_append(headers, "Access-Control-Expose-Headers",
                              "Accept-Ranges, Content-Length, Content-Range");
  soup_message_headers_set_content_type(headers, mime, nullptr);
  // Content-Length is the body's length, not the file's: a 206 for bytes 0-1 of a 5000-byte file
  // says 2, with Content-Range "bytes 0-1/5000".
  soup_message_headers_set_content_length(headers, static_cast<goffset>(found.length()));
  if (found.range.kind == ByteRange::Kind::partial) {
    soup_message_headers_set_content_range(headers, static_cast<goffset>(found.range.start),
                                           static_cast<goffset>(found.range.end),
                                           static_cast<goffset>(found.total));
  } else if (found.range.kind == ByteRange::Kind::unsatisfiable) {
    soup_message_headers_append(headers, "Content-Range",
                                ("bytes */" + std::to_string(found.total)).c_str());
  }
  return headers;
}

int resource_status(const ResourceFound& found) {
  switch (found.range.kind) {
    case ByteRange::Kind::partial:
      return 206;
    case ByteRange::Kind::unsatisfiable:
      return 416;
    case ByteRange::Kind::whole:
      break;
  }
  return 200;
}

void finish_resource(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  // The task still holds its data at this point, so `ask` stays valid while this callback runs.
  auto* ask = static_cast<const ResourceAsk*>(g_task_get_task_data(G_TASK(result)));
  GError* error = nullptr;
  std::unique_ptr<ResourceFound> found(
      static_cast<ResourceFound*>(g_task_propagate_pointer(G_TASK(result), &error)));
  // On failure the worker's error goes to WebKit, and the request reference taken in
  // serve_resource is dropped.
  if (!found) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return g_object_unref(request);
  }
  const char* mime = audio_mime(ask->path);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(found->stream, static_cast<gint64>(found->length()));
  webkit_uri_scheme_response_set_content_type(response, mime);
  webkit_uri_scheme_response_set_status(response, resource_status(*found), nullptr);
  webkit_uri_scheme_response_set_http_headers(response, resource_headers(*found, mime));
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  // Drops the reference that serve_resource took on the request for this callback.
  g_object_unref(request);
}

void serve_resource(WebKitURISchemeRequest* request, gpointer) {
  auto path = resource_address_path(webkit_uri_scheme_request_get_uri(request));
  // A path that does not decode and a path outside the scope get the same permission error; in the
  // first case the message names an empty path.
  if (!path || !shell::resource_path_allowed(*path)) {
    return fail(request, G_IO_ERROR_PERMISSION_DENIED,
                "path not allowed on the configured scope: " + path.value_or(""));
  }
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  // The raw Range header is passed on as text, empty when absent, and the worker parses it against
  // the file's real size.
  const char* range = asked ? soup_message_headers_get_one(asked, "Range") : nullptr;
  auto* ask = new ResourceAsk{std::move(*path), range ? range : ""};
  // The file is opened and measured on a worker, and its bytes read there in
  // large blocks: a slow drive never holds the window.
  GTask* task = g_task_new(nullptr, nullptr, finish_resource, g_object_ref(request));
  g_task_set_task_data(task, ask, [](gpointer p) { delete static_cast<ResourceAsk*>(p); });
  g_task_run_in_thread(task, open_resource);
  g_object_unref(task);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* ctx, const PageFiles* files) {
  // The PageFiles pointer is stored without a destroy function, so `files` must outlive the
  // context's use of the scheme.
  webkit_web_context_register_uri_scheme(ctx, kAssetScheme, serve_asset,
                                         const_cast<PageFiles*>(files), nullptr);
  auto* security = webkit_web_context_get_security_manager(ctx);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
}

void register_resource_scheme(WebKitWebContext* ctx) {
  webkit_web_context_register_uri_scheme(ctx, kResourceScheme, serve_resource, nullptr, nullptr);
  auto* security = webkit_web_context_get_security_manager(ctx);
  webkit_security_manager_register_uri_scheme_as_secure(security, kResourceScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kResourceScheme);
}

}  // namespace orvale_app_lib::platform
