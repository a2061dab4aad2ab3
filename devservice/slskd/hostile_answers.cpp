/*
 * Gives some requests a deliberately broken answer before the ordinary routes see them: a set
 * status for search starts, a JSON array streamed without end, or downloads nested far deeper than
 * any real answer. hostile_answer returns true once it has filled the response, and false to leave
 * the request to the ordinary routes.
 */
#include "devservice/slskd/hostile_answers.h"

#include <string>

namespace orvale_slskd_standin {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

// "[" and then search responses, one after another, until the client hangs up.
void answer_without_end(httplib::Response& response) {
  // The provider is called again, with a growing offset, for as long as its writes succeed. Only
  // the first call (offset 0) writes the opening bracket. Each later call appends one more record
  // with a trailing comma, and nothing ever writes "]".
  response.set_chunked_content_provider(kJson, [](size_t offset, httplib::DataSink& sink) {
    static const std::string response_record =
        R"({"username":"endless","hasFreeUploadSlot":true,"queueLength":0,)"
        R"("uploadSpeed":1,"files":[]},)";
    if (offset == 0) return sink.write("[", 1);
    return sink.write(response_record.data(), response_record.size());
  });
}

// slskd's UserResponse with each directory holding the next one.
void answer_deep(httplib::Response& response, std::size_t levels) {
  std::string body = R"({"username":"deep","directories":[)";
  // Each level adds 16 characters to open and 2 to close, hence 18 per level, plus 2 for the outer
  // array and object. At the default 500000 levels that is about 9 MB, reserved once.
  body.reserve(body.size() + levels * 18 + 2);
  for (std::size_t i = 0; i < levels; ++i) body += R"({"directories":[)";
  for (std::size_t i = 0; i < levels; ++i) body += "]}";
  body += "]}";
  response.set_content(body, kJson);
}

}  // namespace

bool hostile_answer(const Scenario& scenario, const httplib::Request& request,
                    httplib::Response& response) {
  // This check comes before the GET filter, so it holds even when answers is as_slskd; a status
  // below 500 gets no body.
  if (scenario.search_status != 0 && request.method == "POST" &&
      request.path == "/api/v0/searches") {
    response.status = scenario.search_status;
    if (scenario.search_status >= 500)
      response.set_content("Search failed: the Soulseek server did not answer", "text/plain");
    return true;
  }
  if (request.method != "GET") return false;
  switch (scenario.answers) {
    case Answers::as_slskd:
      return false;
    case Answers::endless:
      // rfind with position 0 only tests for the prefix.
      if (request.path.rfind("/api/v0/", 0) != 0) return false;
      answer_without_end(response);
      return true;
    case Answers::deep:
      if (request.path.rfind("/api/v0/transfers/downloads/", 0) != 0) return false;
      answer_deep(response, scenario.deep_levels);
      return true;
  }
  return false;
}

}  // namespace orvale_slskd_standin
