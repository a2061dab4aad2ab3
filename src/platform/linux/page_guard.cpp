#include "platform/linux/page_guard.h"

#include <cstring>

#include "platform/linux/uri_schemes.h"

namespace orvale_app_lib::platform {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Links meant for a new window already go to the system browser.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !is_own_page(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// A drag the page itself started has the view as its source; any other comes
// from another program.
bool from_outside(GtkWidget* view, GdkDragContext* drag) {
  return gtk_drag_get_source_widget(drag) != view;
}

gboolean on_drag_motion(GtkWidget* view, GdkDragContext* drag, gint, gint, guint time, gpointer) {
  if (!from_outside(view, drag)) return FALSE;
  gdk_drag_status(drag, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget* view, GdkDragContext* drag, gint, gint, guint time, gpointer) {
  if (!from_outside(view, drag)) return FALSE;
  gtk_drag_finish(drag, FALSE, FALSE, time);
  return TRUE;
}

void on_drag_leave(GtkWidget* view, GdkDragContext* drag, guint, gpointer) {
  if (from_outside(view, drag)) g_signal_stop_emission_by_name(view, "drag-leave");
}

void on_drag_data_received(GtkWidget* view, GdkDragContext* drag, gint, gint, GtkSelectionData*,
                           guint, guint, gpointer) {
  if (from_outside(view, drag)) g_signal_stop_emission_by_name(view, "drag-data-received");
}

}  // namespace

bool is_own_page(const char* uri) {
  return uri && std::strncmp(uri, kPageOrigin, std::strlen(kPageOrigin)) == 0;
}

void guard_view(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  // These signals run their class handlers last: a refused drag stops here,
  // before the view passes it to the page.
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), nullptr);
}

}  // namespace orvale_app_lib::platform
