/*
 * Builds the native page shown when a web page stopped for good: a centered vertical box with a
 * warning icon, two Portuguese messages and two buttons. Both callbacks live in one heap Answers
 * block. The page owns that block through its object data and frees it when the page is destroyed,
 * and each button holds a pointer into it. The try-again button is also stored on the page under a
 * key, so stopped_page_focus can find it later without walking the children.
 */
#include "platform/linux/stopped_page.h"

namespace orvale_app_lib::platform {

namespace {

// Key under which the try-again button is stored on the page; for a widget not built here the
// lookup yields null and nothing gets focus.
constexpr const char* kTryAgainKey = "orvale-try-again";

struct Answers {
  std::function<void()> try_again;
  std::function<void()> close;
};

GtkWidget* text_label(const char* markup, bool wrap) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(label), markup);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_line_wrap(GTK_LABEL(label), wrap);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  return label;
}

// The handler receives the raw `answer` pointer, which is valid only while the page that owns the
// Answers block lives; an empty function does nothing.
GtkWidget* answer_button(const char* text, std::function<void()>* answer) {
  GtkWidget* button = gtk_button_new_with_label(text);
  g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     // A copy: the answer may replace the page that holds it.
                     auto run = *static_cast<std::function<void()>*>(data);
                     if (run) run();
                   }),
                   answer);
  return button;
}

}  // namespace

GtkWidget* stopped_page_new(std::function<void()> try_again, std::function<void()> close) {
  auto* answers = new Answers{std::move(try_again), std::move(close)};
  GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  // The block is freed with the page, so the pointers handed to the buttons below stay valid while
  // the page stands.
  g_object_set_data_full(G_OBJECT(page), "orvale-answers", answers,
                         [](gpointer p) { delete static_cast<Answers*>(p); });
  gtk_widget_set_halign(page, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(page, GTK_ALIGN_CENTER);
  gtk_container_set_border_width(GTK_CONTAINER(page), 24);

  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-warning-symbolic", GTK_ICON_SIZE_DIALOG);
  gtk_box_pack_start(GTK_BOX(page), icon, FALSE, FALSE, 0);
  gtk_box_pack_start(
      GTK_BOX(page),
      text_label("<span size=\"large\" weight=\"bold\">A página parou e não pode ser "
                 "recarregada.</span>",
                 true),
      FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(page),
                     text_label("O Orvale tentou carregá-la de novo algumas vezes e ela parou "
                                "antes de abrir. Tente novamente ou feche a janela.",
                                true),
                     FALSE, FALSE, 0);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_halign(buttons, GTK_ALIGN_CENTER);
  GtkWidget* again = answer_button("Tentar novamente", &answers->try_again);
  gtk_style_context_add_class(gtk_widget_get_style_context(again), "suggested-action");
  gtk_box_pack_start(GTK_BOX(buttons), again, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(buttons), answer_button("Fechar", &answers->close), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(page), buttons, FALSE, FALSE, 12);
  g_object_set_data(G_OBJECT(page), kTryAgainKey, again);
  return page;
}

void stopped_page_focus(GtkWidget* page) {
  if (auto* again = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(page), kTryAgainKey)))
    gtk_widget_grab_focus(again);
}

}  // namespace orvale_app_lib::platform
