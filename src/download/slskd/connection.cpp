/*
 * Builds each HTTP request to slskd from a Connection's base URL, key, timeout and answer-size
 * limit. It also provides helpers that read the daemon's JSON answers without throwing.
 */
#include "download/slskd/connection.h"

#include "http/service_config.h"
#include "json/depth_limit.h"

namespace orvale_app_lib::download::slskd {

namespace {

http::PooledRequest request_to(const Connection& c, http::Method method, std::string_view path) {
  http::PooledRequest r;
  r.method = method;
  r.url = c.base_url + std::string(path);
  r.headers.push_back(api_key_header(c.api_key));
  r.timeout = c.request_timeout;
  r.max_body_bytes = c.max_answer_bytes;
  return r;
}

}  // namespace

std::string api_key_header(std::string_view api_key) {
  if (api_key.empty()) return "X-API-Key;";
  return "X-API-Key: " + std::string(api_key);
}

http::Exchange Connection::get(std::string_view path) const {
  return client->send(request_to(*this, http::Method::get, path));
}

http::Exchange Connection::post_json(std::string_view path, const nlohmann::json& body) const {
  auto r = request_to(*this, http::Method::post, path);
  r.json_body = body.dump();
  return client->send(r);
}

Connection make_connection(const std::string& host, std::uint16_t port, std::string api_key) {
  // Each call makes a new pooled client, so connections made by separate calls share no pool. Only
  // copies of one result share it.
  return Connection{"http://" + host + ":" + std::to_string(port), std::move(api_key),
                    std::make_shared<http::PooledClient>(http::built_in_ca_bundle())};
}

JsonBody parse_body(const std::string& body, std::size_t max_depth) {
  JsonBody out;
  try {
    // A parse failure is caught and kept as text, so callers test parsed instead of catching.
    out.value = json_read::parse_with_depth_limit(body, max_depth);
    out.parsed = true;
  } catch (const nlohmann::json::exception& e) {
    out.error = e.what();
  }
  return out;
}

bool is_true(const nlohmann::json& value) { return value.is_boolean() && value.get<bool>(); }

const nlohmann::json& member(const nlohmann::json& value, std::string_view key) {
  // One static null is returned by reference, so member(member(v, "a"), "b") is still valid when
  // "a" is missing.
  static const nlohmann::json null_value;
  if (!value.is_object()) return null_value;
  auto it = value.find(key);
  return it == value.end() ? null_value : *it;
}

}  // namespace orvale_app_lib::download::slskd
