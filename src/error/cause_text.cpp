#include "error/cause_text.h"

#include <cerrno>

namespace orvale_app_lib {

std::string cause_text(Cause cause) {
  switch (cause) {
    case Cause::full_disk:
      return "Não há espaço livre no disco";
    case Cause::missing:
      return "O arquivo ou a pasta não existe";
    case Cause::not_a_folder:
      return "Um dos nomes do caminho não é uma pasta";
    case Cause::is_a_folder:
      return "É uma pasta, não um arquivo";
    case Cause::no_permission:
      return "Sem permissão para acessar o arquivo ou a pasta";
    case Cause::read_only:
      return "O disco é somente leitura";
    case Cause::name_too_long:
      return "O nome do arquivo é longo demais";
    case Cause::name_taken:
      return "Já existe um arquivo ou uma pasta com esse nome";
    case Cause::device_error:
      return "Erro de leitura ou gravação no disco (ele foi desconectado?)";
    case Cause::drive_disconnected:
      return "A unidade foi desconectada ou deixou de responder";
    case Cause::trash_unsupported:
      return "A lixeira não está disponível nesta unidade";
    case Cause::unexpected_field:
      return "Campo inesperado na resposta";
    case Cause::unreadable_answer:
      return "A resposta não pôde ser lida";
  }
  return {};
}

std::optional<Cause> cause_of_errno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return Cause::full_disk;
    case ENOENT:
      return Cause::missing;
    case ENOTDIR:
      return Cause::not_a_folder;
    case EISDIR:
      return Cause::is_a_folder;
    case EACCES:
    case EPERM:
      return Cause::no_permission;
    case EROFS:
      return Cause::read_only;
    case ENAMETOOLONG:
      return Cause::name_too_long;
    case EEXIST:
    case ENOTEMPTY:
      return Cause::name_taken;
    case EIO:
    case ENXIO:
      return Cause::device_error;
    // A FUSE drive whose driver is gone, a device that went away.
    case ENOTCONN:
    case ECONNABORTED:
    case ENODEV:
      return Cause::drive_disconnected;
    default:
      return std::nullopt;
  }
}

std::string system_error_text(const std::error_code& ec) {
  const bool errno_like =
      ec.category() == std::generic_category() || ec.category() == std::system_category();
  if (errno_like) {
    if (auto cause = cause_of_errno(ec.value())) return cause_text(*cause);
  }
  return ec.message();
}

std::string errno_text(int err) {
  return system_error_text(std::error_code(err, std::generic_category()));
}

std::string answer_decoding_text(const std::string& decoder_text, bool field_error) {
  return cause_text(field_error ? Cause::unexpected_field : Cause::unreadable_answer) + ": " +
         decoder_text;
}

}  // namespace orvale_app_lib
