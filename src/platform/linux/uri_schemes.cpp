#include "platform/linux/uri_schemes.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/linux/range_input_stream.h"
#include "shell/resource_scope.h"

namespace orvale_app_lib::platform {

namespace {

void fail(WebKitURISchemeRequest* request, int code, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void finish_bytes(WebKitURISchemeRequest* request, std::string bytes, const char* mime, int status,
                  SoupMessageHeaders* headers) {
  auto size = static_cast<gint64>(bytes.size());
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
  const auto* assets = static_cast<const context::AssetTable*>(data);
  std::string key = webkit_uri_scheme_request_get_path(request);
  if (key.empty() || key == "/") key = "/index.html";
  const context::Asset* asset = assets->find(key);
  auto bytes = asset ? assets->read(key) : std::nullopt;
  if (!bytes) return fail(request, G_IO_ERROR_NOT_FOUND, "asset not found: " + key);
  finish_bytes(request, std::move(*bytes), std::string(asset->mime).c_str(), 200, nullptr);
}

const char* audio_mime(const std::string& path) {
  auto dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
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

std::string decoded_path(WebKitURISchemeRequest* request) {
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::string prefix = std::string(kResourceScheme) + "://localhost/";
  if (uri.rfind(prefix, 0) != 0) return {};
  std::string encoded = uri.substr(prefix.size());
  if (auto q = encoded.find_first_of("?#"); q != std::string::npos) encoded.resize(q);
  char* raw = g_uri_unescape_string(encoded.c_str(), nullptr);
  if (!raw) return {};
  std::string path = raw;
  g_free(raw);
  if (path.size() != std::strlen(path.c_str())) return {};
  return path;
}

// A local file's request, as the worker thread gets it.
struct ResourceAsk {
  std::string path;
  std::string range;  // the request's Range header, empty without one
};

// What the worker found: the file's bytes to send, as a stream already at
// their start, and the reply's shape; or why not.
struct ResourceFound {
  GInputStream* stream = nullptr;
  goffset length = 0;
  goffset start = 0;
  goffset end = 0;
  goffset total = 0;
  bool partial = false;
  bool unsatisfiable = false;

  ~ResourceFound() {
    if (stream) g_object_unref(stream);
  }
};

// Media elements seek with Range requests; a range is read from its start
// as the page takes it, never the whole file first.
void open_resource(GTask* task, gpointer, gpointer data, GCancellable* cancellable) {
  const auto* ask = static_cast<const ResourceAsk*>(data);
  struct stat st {};
  if (::stat(ask->path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "file not found: %s",
                                   ask->path.c_str());
  }
  GFile* file = g_file_new_for_path(ask->path.c_str());
  GError* error = nullptr;
  GFileInputStream* input = g_file_read(file, cancellable, &error);
  g_object_unref(file);
  if (!input) return g_task_return_error(task, error);

  auto found = std::make_unique<ResourceFound>();
  found->total = static_cast<goffset>(st.st_size);
  found->length = found->total;
  if (!ask->range.empty() && found->total > 0) {
    SoupMessageHeaders* asked = soup_message_headers_new(SOUP_MESSAGE_HEADERS_REQUEST);
    soup_message_headers_append(asked, "Range", ask->range.c_str());
    SoupRange* ranges = nullptr;
    int count = 0;
    if (soup_message_headers_get_ranges(asked, found->total, &ranges, &count) && count >= 1) {
      found->start = ranges[0].start;
      found->end = std::min(ranges[0].end, found->total - 1);
      soup_message_headers_free_ranges(asked, ranges);
      // A range that starts past the end has no bytes to send.
      if (found->start > found->end) {
        found->unsatisfiable = true;
        found->length = 0;
      } else {
        found->partial = true;
        found->length = found->end - found->start + 1;
      }
    }
    soup_message_headers_unref(asked);
  }
  if (found->partial &&
      !g_seekable_seek(G_SEEKABLE(input), found->start, G_SEEK_SET, cancellable, &error)) {
    g_object_unref(input);
    return g_task_return_error(task, error);
  }
  found->stream = range_input_stream_new(G_INPUT_STREAM(input), found->length);
  g_object_unref(input);
  g_task_return_pointer(task, found.release(),
                        [](gpointer p) { delete static_cast<ResourceFound*>(p); });
}

void finish_resource(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  auto* ask = static_cast<const ResourceAsk*>(g_task_get_task_data(G_TASK(result)));
  GError* error = nullptr;
  std::unique_ptr<ResourceFound> found(
      static_cast<ResourceFound*>(g_task_propagate_pointer(G_TASK(result), &error)));
  if (!found) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return g_object_unref(request);
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Accept-Ranges", "bytes");
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  if (found->partial)
    soup_message_headers_set_content_range(headers, found->start, found->end, found->total);
  if (found->unsatisfiable)
    soup_message_headers_append(headers, "Content-Range",
                                ("bytes */" + std::to_string(found->total)).c_str());
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(found->stream, found->length);
  webkit_uri_scheme_response_set_content_type(response, audio_mime(ask->path));
  const int status = found->unsatisfiable ? 416 : found->partial ? 206 : 200;
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(request);
}

void serve_resource(WebKitURISchemeRequest* request, gpointer) {
  std::string path = decoded_path(request);
  if (!shell::resource_path_allowed(path)) {
    return fail(request, G_IO_ERROR_PERMISSION_DENIED,
                "path not allowed on the configured scope: " + path);
  }
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  const char* range = asked ? soup_message_headers_get_one(asked, "Range") : nullptr;
  auto* ask = new ResourceAsk{std::move(path), range ? range : ""};
  // The file is opened, measured and sought on a worker: a slow drive never
  // holds the window.
  GTask* task = g_task_new(nullptr, nullptr, finish_resource, g_object_ref(request));
  g_task_set_task_data(task, ask, [](gpointer p) { delete static_cast<ResourceAsk*>(p); });
  g_task_run_in_thread(task, open_resource);
  g_object_unref(task);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* ctx, const context::AssetTable* assets) {
  webkit_web_context_register_uri_scheme(ctx, kAssetScheme, serve_asset,
                                         const_cast<context::AssetTable*>(assets), nullptr);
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
