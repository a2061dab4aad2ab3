#include "platform/linux/answer_argument.h"

namespace orvale_app_lib::platform {

// The benchmark's build of the program: every answer inside a script, as
// large answers once went, to measure beside the program's own handover.
bool answer_goes_in_script(std::size_t) { return true; }

}  // namespace orvale_app_lib::platform
