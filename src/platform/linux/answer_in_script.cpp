#include "platform/linux/answer_argument.h"

namespace orvale_app_lib::platform {

// Small answers go inside a script, as events do; a large one as an argument.
// Alone in its file: the benchmark's build of the program links its own,
// which puts every answer inside a script, to measure the two side by side.
bool answer_goes_in_script(std::size_t bytes) { return bytes <= 256 * 1024; }

}  // namespace orvale_app_lib::platform
