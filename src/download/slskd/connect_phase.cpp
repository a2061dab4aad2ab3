/*
 * Turns each connect phase into the stable name sent to the page and the Portuguese message shown
 * to the user. It also delivers reports through an optional callback, whose exceptions are
 * swallowed.
 */
#include "download/slskd/connect_phase.h"

namespace orvale_app_lib::download::slskd {

std::string_view phase_name(ConnectPhase phase) {
  switch (phase) {
    case ConnectPhase::checking_installation:
      return "checking_installation";
    case ConnectPhase::downloading:
      return "downloading";
    case ConnectPhase::installing:
      return "installing";
    case ConnectPhase::writing_config:
      return "writing_config";
    case ConnectPhase::starting_service:
      return "starting_service";
    case ConnectPhase::connecting_to_network:
      return "connecting_to_network";
    case ConnectPhase::connected:
      return "connected";
  }
  // A value outside the listed phases gives an empty name. A new phase needs a case both here and
  // in phase_message.
  return "";
}

std::string_view phase_message(ConnectPhase phase) {
  switch (phase) {
    case ConnectPhase::checking_installation:
      return "Verificando instalação do slskd…";
    case ConnectPhase::downloading:
      return "Baixando o slskd…";
    case ConnectPhase::installing:
      return "Instalando o slskd…";
    case ConnectPhase::writing_config:
      return "Criando configuração…";
    case ConnectPhase::starting_service:
      return "Iniciando serviço…";
    case ConnectPhase::connecting_to_network:
      return "Conectando à rede Soulseek…";
    case ConnectPhase::connected:
      return "Conectado à rede Soulseek.";
  }
  return "";
}

void report(const ProgressReporter& on_progress, ConnectPhase phase) {
  // ensure_connected passes no reporter, so connects started there report nothing.
  if (!on_progress) return;
  try {
    // The callback gets the phase's user message, not its name. The name only travels in
    // progress_payload.
    on_progress(phase, phase_message(phase));
  } catch (...) {
    // A report never fails the connect.
  }
}

// ordered_json keeps insertion order, so writing phase before message is what fixes the payload's
// key order.
nlohmann::ordered_json progress_payload(ConnectPhase phase) {
  nlohmann::ordered_json j;
  j["phase"] = phase_name(phase);
  j["message"] = phase_message(phase);
  return j;
}

}  // namespace orvale_app_lib::download::slskd
