/*
 * Maps each crate change kind to the lowercase word that names it; a value that matches none of
 * the cases falls back to "new".
 */
#include "sync/sync_plan.h"

namespace orvale_app_lib::sync::engine {

const char* kind_name(CrateChangeKind kind) {
  switch (kind) {
    case CrateChangeKind::new_crate:
      return "new";
    case CrateChangeKind::updated:
      return "updated";
    case CrateChangeKind::unchanged:
      return "unchanged";
    case CrateChangeKind::removed:
      return "removed";
    case CrateChangeKind::adopted_existing:
      return "adopted_existing";
  }
  return "new";
}

}  // namespace orvale_app_lib::sync::engine
