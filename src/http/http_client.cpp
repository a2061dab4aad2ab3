/*
 * Sends one request per call through a single libcurl handle that the Client owns and reuses.
 * send() builds the URL, the header lines and a Progress, and on_header and on_body fill that
 * Progress while the transfer runs. The header callback finds the final answer's status among
 * redirects and informational blocks; the body callback keeps, drops or cuts off the body. The
 * transfer's code and that Progress then become an Exchange with a status, a body error or no
 * answer.
 */
#include "http/http_client.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstdlib>

#include "http/curl_options.h"

namespace orvale_app_lib::http {

namespace {

// What the callbacks learn while one exchange runs.
struct Progress {
  CURL* curl = nullptr;
  BodyPolicy policy = BodyPolicy::on_success;
  // Status of the header block being read, reset at each status line.
  long block_status = 0;
  bool block_has_location = false;
  // The status of the answer that will not be followed further.
  std::optional<long> final_status;
  bool dropped_body = false;
  std::size_t max_body_bytes = 0;
  bool too_large = false;
  std::string body;
};

bool starts_with_nocase(std::string_view line, std::string_view prefix) {
  return line.size() >= prefix.size() &&
         strncasecmp(line.data(), prefix.data(), prefix.size()) == 0;
}

// Each header block begins with a status line and ends with a blank line. A block below 200, or a
// 3xx with a Location, is passed over, so final_status holds the status of the answer itself.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* p = static_cast<Progress*>(user);
  const std::string_view line(data, size * count);
  if (starts_with_nocase(line, "HTTP/")) {
    const auto blank = line.find(' ');
    // The three characters after the first blank: "HTTP/1.1 404 Not Found" gives 404, and a line
    // with no blank gives 0.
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
  // Falls back to libcurl's own code when no header block has ended yet.
  if (status == 0) curl_easy_getinfo(p->curl, CURLINFO_RESPONSE_CODE, &status);
  const bool success = status >= 200 && status <= 299;
  if (p->policy == BodyPolicy::never || (p->policy == BodyPolicy::on_success && !success)) {
    p->dropped_body = true;
    return 0;  // ends the transfer; the status is all that was wanted
  }
  // Compared as room left, so the sum cannot overflow: with a limit of 10, 8 bytes held and 3
  // arriving, 3 > 2 stops it.
  if (size * count > p->max_body_bytes - p->body.size()) {
    p->too_large = true;
    return 0;
  }
  p->body.append(data, size * count);
  return size * count;
}

}  // namespace

Client::Client(ServiceConfig service) : service_(std::move(service)) {
  curl_global_init_once();
  // curl_ stays null when libcurl cannot make a handle; send() then returns only no_answer.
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
  progress.max_body_bytes = request.max_body_bytes;

  CurlHeaderList headers;
  if (request.bearer) headers.add("authorization: Bearer " + *request.bearer);
  if (request.json_body) {
    headers.add("content-type: application/json");
  } else if (request.method != Method::get) {
    headers.add("Content-Type:");  // libcurl would otherwise declare a form body
  }
  headers.add("Expect:");  // no 100-continue round trip for large bodies

  // CURL_BLOB_NOCOPY makes libcurl read service_.ca_pem in place during the transfer.
  curl_blob roots{const_cast<char*>(service_.ca_pem.data()), service_.ca_pem.size(),
                  CURL_BLOB_NOCOPY};

  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  set_transport_rules(curl_, roots, headers);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &progress);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &progress);

  const std::string& body = request.json_body ? *request.json_body : std::string();
  set_method(curl_, request.method, body);

  const CURLcode rc = curl_easy_perform(curl_);
  long last_status = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &last_status);

  // A body callback that returned 0 makes libcurl end with CURLE_WRITE_ERROR; the flags tell a
  // cut-off body from a deliberately dropped one, which still counts as an answer.
  if (rc == CURLE_WRITE_ERROR && progress.too_large) {
    out.status = progress.final_status.value_or(last_status);
    out.body_error = too_large_text(request.max_body_bytes);
    out.body_too_large = true;
  } else if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && progress.dropped_body)) {
    out.status = progress.final_status.value_or(last_status);
  } else if (rc == CURLE_TOO_MANY_REDIRECTS) {
    out.status = last_status;  // a redirect that was not followed
  } else if (progress.final_status) {
    out.status = *progress.final_status;
    out.body_error = curl_error_text(rc, error);
  } else {
    out.no_answer = curl_error_text(rc, error);
  }
  // A transfer that ended without error yet gave no status is no answer.
  if (!out.no_answer && out.status == 0) {
    out.no_answer = "no status in the answer";
  }
  // Whatever body was kept is returned in every case, a partial one included.
  out.body = std::move(progress.body);
  return out;
}

}  // namespace orvale_app_lib::http
