/*
 * Tests that errno values, whether passed as raw numbers or wrapped in a system-category
 * std::error_code, become fixed Portuguese sentences. It also checks that every errno a drive, its
 * driver or a share's server can answer has a cause. An error outside that set, or from another
 * category, keeps the standard library's own text. A response that fails to decode gets a
 * Portuguese lead-in, with the decoder's message kept after a colon.
 */
#include "error/cause_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "error/app_error.h"

namespace orvale_app_lib {
namespace {

// Each errno must read the same through from_errno and through from_io, and several errnos share
// one sentence: EACCES and EPERM give the same text, as do ENOTCONN, ECONNABORTED and ENODEV.
TEST(CauseText, CommonSystemErrorsReadInPortuguese) {
  struct Case {
    int err;
    const char* text;
  };
  const Case cases[] = {
      {ENOSPC, "Não há espaço livre no disco"},
      {ENOENT, "O arquivo ou a pasta não existe"},
      {ENOTDIR, "Um dos nomes do caminho não é uma pasta"},
      {EISDIR, "É uma pasta, não um arquivo"},
      {EACCES, "Sem permissão para acessar o arquivo ou a pasta"},
      {EPERM, "Sem permissão para acessar o arquivo ou a pasta"},
      {EROFS, "O disco é somente leitura"},
      {ENAMETOOLONG, "O nome do arquivo é longo demais"},
      {EEXIST, "Já existe um arquivo ou uma pasta com esse nome"},
      // A failing drive, and one pulled while its FUSE driver served it.
      {EIO, "Erro de leitura ou gravação no disco (ele foi desconectado?)"},
      {ENOTCONN, "A unidade foi desconectada ou deixou de responder"},
      {ECONNABORTED, "A unidade foi desconectada ou deixou de responder"},
      {ENODEV, "A unidade foi desconectada ou deixou de responder"},
      // A FAT or exFAT driver refusing a name.
      {EINVAL, "A unidade recusou a operação como inválida (um nome que ela não aceita?)"},
      {EILSEQ, "O nome tem caracteres que a unidade não aceita"},
  };
  for (const auto& c : cases) {
    // The loop hides which entry failed, so the errno value is printed with any failure.
    SCOPED_TRACE(c.err);
    EXPECT_EQ(AppError::from_errno(c.err).message, c.text);
    EXPECT_EQ(AppError::from_io(std::error_code(c.err, std::system_category())).message, c.text);
  }
}

// Whatever a drive, its driver or a share's server answers reaches the user
// in Portuguese.
TEST(CauseText, EveryErrorADriveAnswersHasACause) {
  const int answers[] = {
      EIO,       ENXIO,        ENODEV,       ENOTCONN,    ECONNABORTED, ESTALE,       ETIMEDOUT,
      EHOSTDOWN, EHOSTUNREACH, ENETDOWN,     ENETUNREACH, ECONNRESET,   ECONNREFUSED, ESHUTDOWN,
      ENOMEDIUM, EREMOTEIO,    ENODATA,      ENOSPC,      EDQUOT,       EROFS,        EACCES,
      EPERM,     EKEYEXPIRED,  EKEYREJECTED, ENOKEY,      ENOENT,       ENOTDIR,      EISDIR,
      EEXIST,    ENOTEMPTY,    ENAMETOOLONG, EINVAL,      EILSEQ,       EFBIG,        EOVERFLOW,
      EMLINK,    ELOOP,        EUCLEAN,      EBADMSG,     EBUSY,        ETXTBSY,      EAGAIN,
      EINTR,     EDEADLK,      ENOLCK,       ENOMEM,      ENOBUFS,      EMFILE,       ENFILE,
      EXDEV,     ENOTSUP,      EOPNOTSUPP,   ENOSYS,      ECANCELED,
  };
  for (int err : answers) {
    SCOPED_TRACE(err);
    // errno_text must also differ from generic_category's English message, so an errno that
    // quietly falls back to the system's text fails here.
    ASSERT_TRUE(cause_of_errno(err).has_value());
    EXPECT_NE(errno_text(err), std::error_code(err, std::generic_category()).message());
  }
}

// EDOM is not in the drive list, so from_io hands back ec.message() unchanged.
TEST(CauseText, AnUncommonErrorKeepsTheSystemsText) {
  // A value no file-system call answers.
  const std::error_code ec(EDOM, std::generic_category());
  EXPECT_EQ(AppError::from_io(ec).message, ec.message());
  // Not an errno at all: another category's code that happens to share a value.
  const std::error_code other(ENOENT, std::iostream_category());
  EXPECT_EQ(system_error_text(other), other.message());
}

TEST(CauseText, ARealFileSystemFailureReadsInPortuguese) {
  // A real failed call rather than a built error_code, so the test also covers the category the
  // library itself reports.
  std::error_code ec;
  (void)std::filesystem::file_size("/nonexistent-orvale-path/x.mp3", ec);
  ASSERT_TRUE(ec);
  EXPECT_EQ(AppError::from_io(ec).message, "O arquivo ou a pasta não existe");
}

TEST(CauseText, AnAnswerThatDoesNotDecodeKeepsTheDecodersWordsAfterAColon) {
  // The boolean picks the lead-in: true gives "Campo inesperado na resposta: ", false gives "A
  // resposta não pôde ser lida: ".
  EXPECT_EQ(
      answer_decoding_text("invalid value: integer `-5`, expected u64 at key `durationMs`", true),
      "Campo inesperado na resposta: invalid value: integer `-5`, expected u64 at key "
      "`durationMs`");
  EXPECT_EQ(answer_decoding_text("expected value at line 1 column 1", false),
            "A resposta não pôde ser lida: expected value at line 1 column 1");
}

}  // namespace
}  // namespace orvale_app_lib
