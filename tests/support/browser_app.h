#pragma once

#include <httplib.h>

#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace orvale_test {

// GET of an absolute http://host:port/... address, as a browser follows it.
inline httplib::Result browse(const std::string& url) {
  static const std::regex parts(R"(^(http://[^/]+)(/.*)?$)");
  std::smatch m;
  if (!std::regex_match(url, m, parts)) return httplib::Result(nullptr, httplib::Error::Unknown);
  httplib::Client client(m[1].str());
  return client.Get(m[2].matched ? m[2].str() : "/");
}

// The address behind a link of the stand-in's sign-in page.
inline std::string link_on_page(const std::string& html, const std::string& id) {
  std::smatch m;
  if (!std::regex_search(html, m, std::regex("id=\"" + id + "\" href=\"([^\"]+)\""))) return {};
  return std::regex_replace(m[1].str(), std::regex("&amp;"), "&");
}

// An application handle whose URL opener hands the address to a scripted
// browser running on a thread of its own.
class BrowserApp : public FakeAppHandle {
 public:
  using FakeAppHandle::FakeAppHandle;
  ~BrowserApp() override {
    for (auto& t : threads_) t.join();
  }

  std::function<void(const std::string& url)> browser;
  std::optional<std::string> open_fails;

  orvale_app_lib::Result<void> open_url(const std::string& url) const override {
    if (open_fails) return orvale_app_lib::AppError(*open_fails);
    (void)FakeAppHandle::open_url(url);
    std::lock_guard lock(mu_);
    if (browser) threads_.emplace_back(browser, url);
    return {};
  }

  // Opens the sign-in page and follows one of its links.
  static std::string sign_in(const std::string& url, const std::string& link_id) {
    auto page = browse(url);
    if (!page || page->status != 200) return {};
    auto back = browse(link_on_page(page->body, link_id));
    return back ? back->body : std::string();
  }

 private:
  mutable std::mutex mu_;
  mutable std::vector<std::thread> threads_;
};

}  // namespace orvale_test
