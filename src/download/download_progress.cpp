/*
 * Gives each download phase its fixed string name.
 */
#include "download/download_progress.h"

namespace orvale_app_lib::download {

const char* download_phase_name(DownloadPhase phase) {
  switch (phase) {
    case DownloadPhase::resolving_info:
      return "resolving_info";
    case DownloadPhase::downloading:
      return "downloading";
    case DownloadPhase::converting:
      return "converting";
    case DownloadPhase::done:
      return "done";
  }
  // A value outside the four enumerators falls back to "resolving_info".
  return "resolving_info";
}

}  // namespace orvale_app_lib::download
