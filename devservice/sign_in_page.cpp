/*
 * Builds the HTML sign-in page whose two links send the browser back to the loopback callback on
 * login_port: one carries the code and state, the other error=access_denied with the same state.
 */
#include "devservice/sign_in_page.h"

#include "http/form_urlencoded.h"

namespace orvale_standin {

using orvale_app_lib::http::form_encode;

std::string sign_in_page(std::uint16_t login_port, const std::string& code,
                         const std::string& state) {
  const std::string back = "http://127.0.0.1:" + std::to_string(login_port) + "/callback?";
  // code and state are form-encoded for the query, and the separators are written as &amp; because
  // each URL sits inside an href attribute.
  const std::string approve =
      back + "code=" + form_encode(code) + "&amp;state=" + form_encode(state);
  const std::string deny = back + "error=access_denied&amp;state=" + form_encode(state);
  return "<!doctype html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
         "<title>Entrar com Spotify (servi\xC3\xA7o local)</title></head><body>"
         "<h1>Entrar com Spotify</h1>"
         "<p>Servi\xC3\xA7o local de desenvolvimento: nenhuma conta real \xC3\xA9 usada.</p>"
         "<p><a id=\"approve\" href=\"" +
         approve +
         "\">Autorizar</a></p>"
         "<p><a id=\"deny\" href=\"" +
         deny +
         "\">Recusar</a></p>"
         "</body></html>\n";
}

}  // namespace orvale_standin
