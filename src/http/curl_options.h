#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "http/http_client.h"

namespace orvale_app_lib::http {

// libcurl's process-wide set-up, done once whichever client comes first.
void curl_global_init_once();

// A request's header lines, freed with it.
struct CurlHeaderList {
  curl_slist* list = nullptr;
  CurlHeaderList() = default;
  CurlHeaderList(const CurlHeaderList&) = delete;
  CurlHeaderList& operator=(const CurlHeaderList&) = delete;
  ~CurlHeaderList() { curl_slist_free_all(list); }
  void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

// What every exchange of either client keeps to: redirects within HTTP(S),
// only the given roots trusted, and the request's own header lines.
// `roots` and `headers` must outlive the transfer.
void set_transport_rules(CURL* curl, curl_blob& roots, const CurlHeaderList& headers);

// The request line's method and, for the ones that carry it, the body.
// `payload` must outlive the transfer.
void set_method(CURL* curl, Method method, const std::string& payload);

// libcurl's own detail when it wrote one, else the text of its code.
std::string curl_error_text(CURLcode rc, const char* detail);

}  // namespace orvale_app_lib::http
