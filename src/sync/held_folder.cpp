#include "sync/engine.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::sync::engine {

// The path leads elsewhere than the folder the run opened: its drive was
// pulled or unmounted while the run went on.
Result<void> still_where_it_was(const fs::OpenFolder& folder, std::string_view folder_name) {
  if (folder.still_at_its_path()) return {};
  return AppError(std::string(folder_name) + " '" + text::utf8_lossy(folder.path().native()) +
                  "' não está mais na unidade em que a sincronização começou; a unidade pode ter "
                  "sido desconectada.");
}

}  // namespace orvale_app_lib::sync::engine
