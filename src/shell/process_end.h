#pragma once

namespace orvale_app_lib::shell {

// Ends the process with `status` once the standard streams are flushed,
// without running static destructors: detached workers of the runtime may
// still be running and would use what those destructors free.
[[noreturn]] void end_process(int status);

}  // namespace orvale_app_lib::shell
