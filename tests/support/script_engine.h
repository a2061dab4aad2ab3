#pragma once

namespace orvale_test {

// JavaScriptCore's own shared pointers, released through the sanitizer
// build's instrumented copy of the standard library, trip UBSan's type check.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kScriptEngineUnderSanitizers = true;
#else
inline constexpr bool kScriptEngineUnderSanitizers = false;
#endif

}  // namespace orvale_test
