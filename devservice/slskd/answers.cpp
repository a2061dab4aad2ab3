/*
 * Fills an httplib response with one of slskd's body kinds: JSON keeps the response's current
 * status, while problem and text answers set the given one, each with a UTF-8 content type.
 */
#include "devservice/slskd/answers.h"

#include "devservice/slskd/dotnet_json.h"

namespace orvale_slskd_standin {

void json_answer(httplib::Response& res, const nlohmann::ordered_json& body) {
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

// The body is problem_json for the same status, so status line and body agree.
void problem_answer(httplib::Response& res, int status) {
  res.status = status;
  res.set_content(problem_json(status), "application/problem+json; charset=utf-8");
}

void text_answer(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace orvale_slskd_standin
