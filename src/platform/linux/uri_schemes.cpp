#include "platform/linux/uri_schemes.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "fs/file_io.h"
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

void serve_resource(WebKitURISchemeRequest* request, gpointer) {
  std::string path = decoded_path(request);
  if (!shell::resource_path_allowed(path)) {
    return fail(request, G_IO_ERROR_PERMISSION_DENIED,
                "path not allowed on the configured scope: " + path);
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return fail(request, G_IO_ERROR_NOT_FOUND, "file not found: " + path);
  }
  auto bytes = fs::read_file(path);
  if (!bytes) return fail(request, G_IO_ERROR_FAILED, bytes.error().message);
  const auto total = static_cast<goffset>(bytes->size());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Accept-Ranges", "bytes");
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  // Media elements seek with Range requests.
  SoupMessageHeaders* req_headers = webkit_uri_scheme_request_get_http_headers(request);
  SoupRange* ranges = nullptr;
  int count = 0;
  if (req_headers && total > 0 &&
      soup_message_headers_get_ranges(req_headers, total, &ranges, &count) && count >= 1) {
    goffset start = ranges[0].start, end = ranges[0].end;
    soup_message_headers_free_ranges(req_headers, ranges);
    soup_message_headers_set_content_range(headers, start, end, total);
    std::string part =
        bytes->substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1));
    return finish_bytes(request, std::move(part), audio_mime(path), 206, headers);
  }
  finish_bytes(request, std::move(*bytes), audio_mime(path), 200, headers);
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
