#pragma once

namespace orvale_app_lib::download::slskd {

// Why a download gave no file, in the words the track's row needs.
enum class TransferFailure {
  no_answer,          // the daemon did not answer, or not in its own shapes
  stopped,            // the daemon that took the request is gone
  refused,            // the daemon refused the request
  failed,             // the transfer ended without the file
  unfinished,         // no end within the deadline: queued, stalled, never done
  file_missing,       // reported done, but no file of its own in its folder
  folder_unreadable,  // its folder could not be read: the error says why
};

}  // namespace orvale_app_lib::download::slskd
