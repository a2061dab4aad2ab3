#include "download/slskd/completed_download.h"

namespace orvale_app_lib::download::slskd {

void remove_completed_download(const CompletedDownload& download) {
  std::error_code ignored;
  std::filesystem::remove(download.file, ignored);
  // remove() of a folder only succeeds when it is empty: another download
  // that lands in the same folder meanwhile keeps it.
  if (!download.created_folder.empty()) std::filesystem::remove(download.created_folder, ignored);
}

}  // namespace orvale_app_lib::download::slskd
