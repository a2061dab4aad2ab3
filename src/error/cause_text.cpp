/*
 * Turns system error numbers into Portuguese user-facing messages. cause_of_errno groups many
 * errno values under one Cause, and cause_text gives each Cause its sentence. system_error_text
 * joins the two for error codes of the generic or system category. It falls back to the code's own
 * message for any number without a Cause and for any other category. errno_text and
 * answer_decoding_text are short paths into the same texts.
 */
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
    case Cause::refused_as_invalid:
      return "A unidade recusou a operação como inválida (um nome que ela não aceita?)";
    case Cause::unsupported_characters:
      return "O nome tem caracteres que a unidade não aceita";
    case Cause::file_too_large:
      return "O arquivo é grande demais para esta unidade";
    case Cause::folder_full:
      return "A pasta chegou ao limite de itens que a unidade permite";
    case Cause::link_loop:
      return "O caminho passa por atalhos demais (um atalho leva a si mesmo?)";
    case Cause::damaged_file_system:
      return "O sistema de arquivos da unidade está danificado; repare-o antes de continuar";
    case Cause::in_use:
      return "O arquivo ou a pasta está em uso";
    case Cause::busy:
      return "A unidade está ocupada; tente de novo";
    case Cause::out_of_memory:
      return "Falta memória para concluir a operação";
    case Cause::too_many_open_files:
      return "Há arquivos abertos demais; feche outros programas e tente de novo";
    case Cause::other_drive:
      return "O arquivo não pode ser movido assim para outra unidade";
    case Cause::unsupported_operation:
      return "A unidade não permite esta operação";
    case Cause::cancelled:
      return "A operação foi cancelada";
    case Cause::connection_lost:
      return "A conexão com o servidor caiu ou foi recusada";
  }
  // Reached for a Cause value that no case above lists; the answer is then empty.
  return {};
}

std::optional<Cause> cause_of_errno(int err) {
  switch (err) {
    // Running out of quota is reported as a full disk as well.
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
    // ENOTEMPTY joins EEXIST, so a non-empty folder in the way reads as a taken name.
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
    // A share's file gone from its server's view, a medium taken out of its reader.
    case ESTALE:
    case ENOMEDIUM:
      return Cause::drive_disconnected;
    // A share's server, or any other, out of reach.
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNRESET:
    case ECONNREFUSED:
    case ESHUTDOWN:
      return Cause::connection_lost;
    // Remote I/O errors and missing data read as device errors, like EIO and ENXIO.
    case EREMOTEIO:
    case ENODATA:
      return Cause::device_error;
    // A share that no longer takes the user's credentials.
    case EKEYEXPIRED:
    case EKEYREJECTED:
    case ENOKEY:
      return Cause::no_permission;
    // FAT and exFAT drivers answer a name they cannot hold so.
    case EINVAL:
      return Cause::refused_as_invalid;
    case EILSEQ:
      return Cause::unsupported_characters;
    case EFBIG:
    case EOVERFLOW:
      return Cause::file_too_large;
    case EMLINK:
      return Cause::folder_full;
    case ELOOP:
      return Cause::link_loop;
    case EUCLEAN:
    case EBADMSG:
      return Cause::damaged_file_system;
    case EBUSY:
    case ETXTBSY:
      return Cause::in_use;
    // Interrupted, would-block and lock errors all read as a busy drive worth trying again.
    case EAGAIN:
    case EINTR:
    case EDEADLK:
    case ENOLCK:
      return Cause::busy;
    case ENOMEM:
    case ENOBUFS:
      return Cause::out_of_memory;
    case EMFILE:
    case ENFILE:
      return Cause::too_many_open_files;
    // Cross-device errors, such as a rename between file systems gives, read as other_drive.
    case EXDEV:
      return Cause::other_drive;
    // ENOSYS, a call the system lacks, reads the same as an operation the drive does not allow.
    case ENOTSUP:
    case ENOSYS:
      return Cause::unsupported_operation;
    case ECANCELED:
      return Cause::cancelled;
    // Any other number has no Cause, and system_error_text then uses the code's own message.
    default:
      return std::nullopt;
  }
}

std::string system_error_text(const std::error_code& ec) {
  // Only errno-valued categories are looked up; a code of another category, whose numbers mean
  // something else, keeps its own message. Example: ENOENT in the generic category gives "O
  // arquivo ou a pasta não existe".
  const bool errno_like =
      ec.category() == std::generic_category() || ec.category() == std::system_category();
  if (errno_like) {
    if (auto cause = cause_of_errno(ec.value())) return cause_text(*cause);
  }
  return ec.message();
}

std::string errno_text(int err) {
  // The number is wrapped as a generic-category code, so it takes the same lookup as
  // system_error_text.
  return system_error_text(std::error_code(err, std::generic_category()));
}

// Prefixes the decoder's text with the field or unreadable-answer sentence and ": "; with
// field_error true the result is "Campo inesperado na resposta: " followed by decoder_text.
std::string answer_decoding_text(const std::string& decoder_text, bool field_error) {
  return cause_text(field_error ? Cause::unexpected_field : Cause::unreadable_answer) + ": " +
         decoder_text;
}

}  // namespace orvale_app_lib
