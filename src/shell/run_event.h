#pragma once

#include <chrono>

#include "platform/desktop_shell.h"

namespace orvale_app_lib {

// How long a closing window waits for MP3 finishing to give up and remove its
// temporary files; a step notices within one decoded block.
inline constexpr std::chrono::milliseconds kFinishingStopWait{5'000};

// How long a closing window waits for a sync to stop at its next crate and
// save the state files for what it wrote.
inline constexpr std::chrono::milliseconds kSyncStopWait{20'000};

// How long it waits for the helper programs it ends (yt-dlp) to be reaped.
inline constexpr std::chrono::milliseconds kHelperEndWait{5'000};

// Run events: on exit and on every close request, stop a sync being applied
// at its next crate, its written crates recorded (at most `sync_wait`), make MP3 finishing in
// flight give up (removing its temporary files) and wait for it, at most
// `finishing_wait`, then stop the slskd session and wait for its daemon to
// end, end the helper programs still running (at most `helper_wait`) and
// remove the temporary folders of this run. Nothing of the kind starts after.
void on_run_event(const shell::AppHandle& app, platform::RunEvent event,
                  std::chrono::milliseconds finishing_wait = kFinishingStopWait,
                  std::chrono::milliseconds helper_wait = kHelperEndWait,
                  std::chrono::milliseconds sync_wait = kSyncStopWait);

}  // namespace orvale_app_lib
