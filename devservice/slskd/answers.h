#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

namespace orvale_slskd_standin {

// The bodies slskd's API answers with, in its content types.
void json_answer(httplib::Response& res, const nlohmann::ordered_json& body);
void problem_answer(httplib::Response& res, int status);  // ASP.NET's problem details
void text_answer(httplib::Response& res, int status, const std::string& text);

}  // namespace orvale_slskd_standin
