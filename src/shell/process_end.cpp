/*
 * Flushes every output stream, then exits without running destructors or exit handlers.
 */
#include "shell/process_end.h"

#include <cstdio>
#include <cstdlib>

namespace orvale_app_lib::shell {

void end_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace orvale_app_lib::shell
