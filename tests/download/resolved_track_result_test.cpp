#include "download/resolved_track_result.h"

#include <gtest/gtest.h>

#include "download/finishing/finish.h"
#include "download/media_fixture.h"
#include "support/fuse_drive.h"
#include "support/test_support.h"

namespace dl = orvale_app_lib::download;
using orvale_test::DriveFormat;

namespace {

// On a drive that ignores letter case, a file spelled otherwise takes the
// track's name: the row names that file as the folder lists it.
TEST(NameTheKeptFile, NamesTheFileThatWasThereAsItIsSpelled) {
  ORVALE_SKIP_WITHOUT_DRIVE(DriveFormat::exfat);
  orvale_test::FuseDrive drive(DriveFormat::exfat);
  orvale_test::TempDir downloads;
  orvale_test::write_tone(downloads / "a.wav", {"wav", "pcm_s16le", 2, 44100, 0.2});
  orvale_test::write_text(drive / "Hostil - Caso Dupx.mp3", "the user's");
  const auto done =
      dl::convert_to_mp3(downloads / "a.wav", drive.root(), "hostil", "caso dupx", 192);
  ASSERT_TRUE(done.ok()) << done.error().message;
  ASSERT_EQ(done->filename(), "hostil - caso dupx (2).mp3");

  dl::ResolvedTrackResult row;
  row.file_path = done->string();
  row.status = "Concluído.";
  dl::name_the_kept_file(row, "hostil - caso dupx.mp3");
  EXPECT_EQ(row.status,
            "Concluído. Já havia um arquivo \"Hostil - Caso Dupx.mp3\" na pasta; este foi salvo "
            "como \"hostil - caso dupx (2).mp3\".");
}

}  // namespace
