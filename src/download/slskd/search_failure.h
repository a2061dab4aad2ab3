#pragma once

namespace orvale_app_lib::download::slskd {

// Why a search gave nothing to choose from, in the words the track's row needs.
enum class SearchFailure {
  unanswered,   // the daemon refused it, or gave no results in its own shapes
  stopped,      // the daemon that was asked is gone
  key_refused,  // it is gone, and the daemon now on its port refuses the key
};

}  // namespace orvale_app_lib::download::slskd
