/*
 * Sets the libcurl options that every request shares, chooses the request method, and words
 * transfer errors.
 */
#include "http/curl_options.h"

#include <mutex>

namespace orvale_app_lib::http {

void curl_global_init_once() {
  static std::once_flag once;
  // call_once runs the set-up once even when clients are made on several threads at the same time.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void set_transport_rules(CURL* curl, curl_blob& roots, const CurlHeaderList& headers) {
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Plain and secure HTTP only, both for the first request and for every redirect.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Only the configured roots: no system bundle, no system folder.
  curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &roots);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  // A proxy's answer to CONNECT is not the service's answer.
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

void set_method(CURL* curl, Method method, const std::string& payload) {
  switch (method) {
    case Method::get:
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
      break;
    case Method::post:
    case Method::put:
    case Method::patch:
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      // libcurl keeps this pointer rather than a copy, which is why `payload` must outlive the
      // transfer.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
      // PUT and PATCH send the body the way POST does, with only the method word changed.
      if (method == Method::put) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
      if (method == Method::patch) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PATCH");
      break;
  }
}

std::string curl_error_text(CURLcode rc, const char* detail) {
  // An empty error buffer means libcurl wrote no detail of its own.
  return detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(rc));
}

}  // namespace orvale_app_lib::http
