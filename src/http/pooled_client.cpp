/*
 * Runs HTTP exchanges on fresh libcurl easy handles that all attach to one share handle, which
 * pools connections, DNS results and TLS sessions across calls. The share's lock callbacks take
 * mutexes kept in Shared, so threads sending at once serialize only on the kind of cached data
 * they touch. Body bytes pass through read_body into a BodyReader, which enforces the size limit
 * and either collects them or hands them to the request's sink. After the transfer, the curl
 * result code, the status and the reader's flag are sorted into one Exchange.
 */
#include "http/pooled_client.h"

#include <curl/curl.h>

#include <array>
#include <mutex>

#include "http/curl_options.h"

namespace orvale_app_lib::http {

// Heap-allocated so that the address given to the share as its user data stays fixed for the
// client's whole life; there is one mutex per curl_lock_data value, indexed by the value libcurl
// passes.
struct PooledClient::Shared {
  CURLSH* handle = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
};

namespace {

// The access mode is ignored: shared and exclusive requests both take the same mutex exclusively.
void lock_shared(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<PooledClient::Shared*>(user)->locks[data].lock();
}

void unlock_shared(CURL*, curl_lock_data data, void* user) {
  static_cast<PooledClient::Shared*>(user)->locks[data].unlock();
}

// Where one exchange's body goes, and how much of it may come.
struct BodyReader {
  const PooledRequest* request = nullptr;
  std::string body;
  std::size_t received = 0;
  bool too_large = false;

  size_t take(const char* data, size_t n) {
    // Written as a subtraction because received never exceeds max_body_bytes, so it cannot wrap
    // where received + n could; e.g. with a limit of 10, 8 received and n of 3, 3 > 2 refuses the
    // whole chunk. Returning fewer bytes than offered makes libcurl abort, and too_large lets send
    // tell this abort apart.
    if (n > request->max_body_bytes - received) {
      too_large = true;
      return 0;
    }
    received += n;
    // A sink that returns false also returns 0 and stops the transfer; received still counts the
    // refused bytes.
    if (request->body_sink) return request->body_sink(std::string_view(data, n)) ? n : 0;
    body.append(data, n);
    return n;
  }
};

size_t read_body(char* data, size_t size, size_t count, void* user) {
  return static_cast<BodyReader*>(user)->take(data, size * count);
}

// Frees the easy handle on every return path of send; curl stays null if init failed, which send
// checks before use.
struct EasyHandle {
  CURL* curl = curl_easy_init();
  ~EasyHandle() {
    if (curl) curl_easy_cleanup(curl);
  }
};

}  // namespace

// Only a view of the PEM text is kept, and every send hands libcurl that memory without a copy, so
// the caller's buffer must outlive the client. If the share cannot be created, handle stays null
// and every send reports no answer.
PooledClient::PooledClient(std::string_view ca_pem)
    : ca_pem_(ca_pem), shared_(std::make_unique<Shared>()) {
  curl_global_init_once();
  shared_->handle = curl_share_init();
  if (shared_->handle) {
    curl_share_setopt(shared_->handle, CURLSHOPT_LOCKFUNC, lock_shared);
    curl_share_setopt(shared_->handle, CURLSHOPT_UNLOCKFUNC, unlock_shared);
    curl_share_setopt(shared_->handle, CURLSHOPT_USERDATA, shared_.get());
    curl_share_setopt(shared_->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(shared_->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(shared_->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
}

PooledClient::~PooledClient() {
  if (shared_->handle) curl_share_cleanup(shared_->handle);
}

Exchange PooledClient::send(const PooledRequest& request) {
  Exchange out;
  EasyHandle easy;
  if (!easy.curl || !shared_->handle) {
    out.no_answer = "the HTTP client could not be created";
    return out;
  }
  CURL* curl = easy.curl;
  // Zeroed so the text is empty when libcurl writes no message.
  char error[CURL_ERROR_SIZE] = {0};
  BodyReader body{&request, {}, 0, false};

  CurlHeaderList headers;
  for (const auto& line : request.headers) headers.add(line);
  if (request.json_body) {
    headers.add("Content-Type: application/json");
  } else if (request.method != Method::get) {
    headers.add("Content-Type:");  // libcurl would otherwise declare a form body
  }
  // An empty "Expect:" removes the 100-continue header libcurl adds to larger request bodies.
  headers.add("Expect:");

  // CURL_BLOB_NOCOPY makes libcurl read the roots in place from ca_pem_; the const_cast is only
  // for curl_blob's non-const field.
  curl_blob roots{const_cast<char*>(ca_pem_.data()), ca_pem_.size(), CURL_BLOB_NOCOPY};

  curl_easy_setopt(curl, CURLOPT_SHARE, shared_->handle);
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // Needed when handles run on many threads, so libcurl does not use signals for its timeouts.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  if (request.connect_timeout.count() > 0) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(request.connect_timeout.count()));
  }
  if (request.stall_limit.count() > 0) {
    // The transfer is abandoned once it stays below 1024 bytes per second for stall_limit seconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1024L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_limit.count()));
  }
  set_transport_rules(curl, roots, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, read_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);

  // Both strings live until send returns, past the perform.
  const std::string empty;
  const std::string& payload = request.json_body ? *request.json_body : empty;
  set_method(curl, request.method, payload);

  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  // Stays 0 when no status line ever arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  const std::string detail = curl_error_text(rc, error);
  // Checked first because the size-limit abort surfaces as a write error in rc, which would
  // otherwise be reported as a plain body error.
  if (body.too_large) {
    out.status = status;
    out.body_error = too_large_text(request.max_body_bytes);
    out.body_too_large = true;
  } else if (rc == CURLE_OK || (rc == CURLE_TOO_MANY_REDIRECTS && status != 0)) {
    out.status = status;
  } else if (status != 0) {
    out.status = status;
    out.body_error = detail;
  } else {
    out.no_answer = detail;
  }
  // Moved on every outcome, so bytes received before a failure are returned too; with a sink the
  // body is empty.
  out.body = std::move(body.body);
  return out;
}

}  // namespace orvale_app_lib::http
