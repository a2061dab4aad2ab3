#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace orvale_app_lib::fs {

// The hidden file written beside `target` and then renamed over it:
// "." + name + "." + process id + "-" + serial + ".orvale-tmp". The serial
// counts up within the process, so two writers never share a name. The name
// is "crate" for one that is not UTF-8, and a short name of the target's own
// when the whole would pass the system's limit.
std::filesystem::path temporary_beside(const std::filesystem::path& target);
// The same with the short name in place of the target's own, for a drive
// that refuses the target's name itself.
std::filesystem::path short_temporary_beside(const std::filesystem::path& target);

// Whether `name` has the form of a temporary file above: hidden, ending in
// ".orvale-tmp".
bool is_temporary_name(std::string_view name);

// Whether `stem` is one of the stand-in names above ("crate" or the short name).
bool is_stand_in_stem(std::string_view stem);

// Removes from `folder` the temporary files that earlier writes left behind
// (a kill, a failed rename): names of the form above whose process has ended
// or is this one, and the older form "." + stem + ".orvale-tmp", when `ours`
// accepts the stem. Nothing else is touched; failures are ignored.
void remove_leftover_temporaries(const std::filesystem::path& folder,
                                 const std::function<bool(std::string_view stem)>& ours);

}  // namespace orvale_app_lib::fs
