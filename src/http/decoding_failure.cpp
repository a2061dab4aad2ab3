/*
 * Words a decoder's failure for the user, telling field errors apart from answers that are not the
 * record.
 */
#include "http/decoding_failure.h"

#include <nlohmann/json.hpp>

#include "error/cause_text.h"
#include "json/json_read.h"

namespace orvale_app_lib::http {

std::string decoding_failure_text(const std::exception& e) {
  // Any other exception, a JSON parse error among them, counts as an answer that is not the
  // record.
  const bool field_error = dynamic_cast<const json_read::ReadError*>(&e) != nullptr ||
                           dynamic_cast<const nlohmann::json::type_error*>(&e) != nullptr ||
                           dynamic_cast<const nlohmann::json::out_of_range*>(&e) != nullptr;
  return answer_decoding_text(e.what(), field_error);
}

}  // namespace orvale_app_lib::http
