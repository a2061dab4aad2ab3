#pragma once

#include <exception>
#include <string>

namespace orvale_app_lib::http {

// What a decoder's failure on a service answer says to the user: a field of
// the wrong shape or an answer that is not the record at all, with the
// decoder's own words after a colon.
std::string decoding_failure_text(const std::exception& e);

}  // namespace orvale_app_lib::http
