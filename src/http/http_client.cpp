#include "http/http_client.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstdlib>
#include <mutex>

namespace orvale_app_lib::http {

namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks learn while one exchange runs.
struct Progress {
  CURL* curl = nullptr;
  BodyPolicy policy = BodyPolicy::on_success;
  long block_status = 0;
  bool block_has_location = false;
  // The status of the answer that will not be followed further.
  std::optional<long> final_status;
  bool dropped_body = false;
  std::string body;
};

bool starts_with_nocase(std::string_view line, std::string_view prefix) {
  return line.size() >= prefix.size() &&
         strncasecmp(line.data(), prefix.data(), prefix.size()) == 0;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* p = static_cast<Progress*>(user);
  const std::string_view line(data, size * count);
  if (starts_with_nocase(line, "HTTP/")) {
    const auto blank = line.find(' ');
    p->block_status = blank == std::string_view::npos
                          ? 0
                          : std::atol(std::string(line.substr(blank + 1, 3)).c_str());
    p->block_has_location = false;
  } else if (starts_with_nocase(line, "location:")) {
    p->block_has_location = true;
  } else if (line == "\r\n" || line == "\n") {
    const bool informational = p->block_status < 200;
    const bool followed = p->block_status >= 300 && p->block_status < 400 && p->block_has_location;
    if (!informational && !followed) p->final_status = p->block_status;
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* p = static_cast<Progress*>(user);
  long status = p->final_status.value_or(0);
  if (status == 0) curl_easy_getinfo(p->curl, CURLINFO_RESPONSE_CODE, &status);
  const bool success = status >= 200 && status <= 299;
  if (p->policy == BodyPolicy::never || (p->policy == BodyPolicy::on_success && !success)) {
    p->dropped_body = true;
    return 0;  // ends the transfer; the status is all that was wanted
  }
  p->body.append(data, size * count);
  return size * count;
}

std::string describe(CURLcode rc, const char* detail) {
  return detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(rc));
}

struct HeaderList {
  curl_slist* list = nullptr;
  void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
  ~HeaderList() { curl_slist_free_all(list); }
};

}  // namespace

Client::Client(ServiceConfig service) : service_(std::move(service)) {
  global_init();
  curl_ = curl_easy_init();
}

Client::~Client() {
  if (curl_) curl_easy_cleanup(curl_);
}

Exchange Client::send(const Request& request) {
  Exchange out;
  if (!curl_) {
    out.no_answer = "the HTTP client could not be created";
    return out;
  }
  // A reset keeps the connection cache, so the calls of one client share it.
  curl_easy_reset(curl_);

  std::string url = service_.base_url + request.path;
  if (!request.query.empty()) url += "?" + form_encode_pairs(request.query);

  char error[CURL_ERROR_SIZE] = {0};
  Progress progress;
  progress.curl = curl_;
  progress.policy = request.body;

  HeaderList headers;
  if (request.bearer) headers.add("authorization: Bearer " + *request.bearer);
  if (request.json_body) {
    headers.add("content-type: application/json");
  } else if (request.method != Method::get) {
    headers.add("Content-Type:");  // libcurl would otherwise declare a form body
  }
  headers.add("Expect:");  // no 100-continue round trip for large bodies

  curl_blob roots{const_cast<char*>(service_.ca_pem.data()), service_.ca_pem.size(),
                  CURL_BLOB_NOCOPY};

  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Only the configured roots: no system bundle, no system folder.
  curl_easy_setopt(curl_, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(curl_, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(curl_, CURLOPT_CAINFO_BLOB, &roots);
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers.list);
  // A proxy's answer to CONNECT is not the service's answer.
  curl_easy_setopt(curl_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &progress);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &progress);

  const std::string& body = request.json_body ? *request.json_body : std::string();
  switch (request.method) {
    case Method::get:
      curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
      break;
    case Method::post:
    case Method::put:
    case Method::patch:
      curl_easy_setopt(curl_, CURLOPT_POST, 1L);
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      if (request.method == Method::put) curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, "PUT");
      if (request.method == Method::patch) curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, "PATCH");
      break;
  }

  const CURLcode rc = curl_easy_perform(curl_);
  long last_status = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &last_status);

  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && progress.dropped_body)) {
    out.status = progress.final_status.value_or(last_status);
  } else if (rc == CURLE_TOO_MANY_REDIRECTS) {
    out.status = last_status;  // a redirect that was not followed
  } else if (progress.final_status) {
    out.status = *progress.final_status;
    out.body_error = describe(rc, error);
  } else {
    out.no_answer = describe(rc, error);
  }
  if (!out.no_answer && out.status == 0) {
    out.no_answer = "no status in the answer";
  }
  out.body = std::move(progress.body);
  return out;
}

}  // namespace orvale_app_lib::http
