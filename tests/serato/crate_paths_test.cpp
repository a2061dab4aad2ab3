#include "serato/crate_paths.h"

#include <gtest/gtest.h>

namespace {

using orvale_app_lib::platform::MountEntry;
using orvale_app_lib::serato::crate_file::CratePaths;

const std::vector<MountEntry> kTable = {
    {"/", "ext4", "/dev/sda2"},
    {"/home", "ext4", "/dev/sda3"},
    {"/media/ana/DJDRIVE", "exfat", "/dev/sdb1"},
    {"/media/DJDRIVE", "vfat", "/dev/sdc1"},
    {"/run/media/ana/Ext", "ntfs3", "/dev/sdd1"},
    {"/mnt/DJDRIVE", "fuseblk", "/dev/loop0"},
    {"/mnt/share", "cifs", "//nas/music"},
    {"/media/ana/Other", "exfat", "/dev/sde1"},
    {"/mnt", "exfat", "/dev/sdg1"},
    // One drive, whole at /media/dj/DJDRIVE and its Music folder bound at ~/Music.
    {"/media/dj/DJDRIVE", "fuseblk", "/dev/loop2"},
    {"/home/dj/Music", "fuseblk", "/dev/loop2", "/Music"},
    // Shares the desktop's file manager opened, through GVfs's one FUSE mount.
    {"/run/user/1000", "tmpfs", "tmpfs"},
    {"/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse"},
};

struct Case {
  std::string music;  // as given
  std::string real;   // links resolved
  std::string track;  // as the scan lists it
  std::string listed;
};

TEST(CratePaths, TracksOnADriveAreListedFromTheDrivesTopAndLeadBack) {
  const Case cases[] = {
      {"/media/ana/DJDRIVE/Music", "", "/media/ana/DJDRIVE/Music/House/a2.mp3",
       "Music/House/a2.mp3"},
      {"/media/DJDRIVE/Music", "", "/media/DJDRIVE/Music/House/a2.mp3", "Music/House/a2.mp3"},
      {"/run/media/ana/Ext/Music", "", "/run/media/ana/Ext/Music/House/a2.mp3",
       "Music/House/a2.mp3"},
      {"/mnt/DJDRIVE/Music", "", "/mnt/DJDRIVE/Music/House/a2.mp3", "Music/House/a2.mp3"},
      // A share opened by the file manager is named as the kernel's mount of it names it.
      {"/run/user/1000/gvfs/smb-share:server=nas,share=music/Music", "",
       "/run/user/1000/gvfs/smb-share:server=nas,share=music/Music/House/a.mp3",
       "Music/House/a.mp3"},
      {"/run/user/1000/gvfs/smb-share:server=nas,share=music", "",
       "/run/user/1000/gvfs/smb-share:server=nas,share=music/House/a.mp3", "House/a.mp3"},
      {"/mnt/share/DJ/Music", "", "/mnt/share/DJ/Music/House/a2.mp3", "DJ/Music/House/a2.mp3"},
      // The music folder at the drive's top, or given with a final slash.
      {"/media/DJDRIVE", "", "/media/DJDRIVE/House/a2.mp3", "House/a2.mp3"},
      {"/media/DJDRIVE/Music/", "", "/media/DJDRIVE/Music/House/a2.mp3", "Music/House/a2.mp3"},
      // A link to the music folder on the drive: listed by the drive's own
      // layout, found again through the link.
      {"/home/ana/Musica", "/media/DJDRIVE/Music", "/home/ana/Musica/House/a2.mp3",
       "Music/House/a2.mp3"},
      // A folder of the drive bound elsewhere, and a drive at /mnt itself.
      {"/home/dj/Music", "", "/home/dj/Music/House/a1.mp3", "Music/House/a1.mp3"},
      {"/home/dj/Music/House", "", "/home/dj/Music/House/a1.mp3", "Music/House/a1.mp3"},
      {"/home/ana/Bound", "/home/dj/Music", "/home/ana/Bound/House/a1.mp3", "Music/House/a1.mp3"},
      {"/mnt/Music", "", "/mnt/Music/House/a1.mp3", "Music/House/a1.mp3"},
      {"/mnt", "", "/mnt/House/a1.mp3", "House/a1.mp3"},
      // On the system's own file system the path stays whole.
      {"/home/ana/Music", "", "/home/ana/Music/House/a2.mp3", "/home/ana/Music/House/a2.mp3"},
      {"/opt/Music", "", "/opt/Music/a.mp3", "/opt/Music/a.mp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.music + " " + c.track);
    const CratePaths paths(c.music, c.real.empty() ? c.music : c.real, kTable);
    EXPECT_EQ(paths.crate_form(c.track), c.listed);
    EXPECT_EQ(paths.file_of(c.listed), c.track);
  }
}

TEST(CratePaths, ReferencesInEveryFormAlreadyStored) {
  const CratePaths drive("/media/ana/DJDRIVE/Music", "/media/ana/DJDRIVE/Music", kTable);
  const std::pair<const char*, const char*> forms[] = {
      {"Music/House/a.mp3", "Music/House/a.mp3"},
      {"/media/ana/DJDRIVE/Music/House/a.mp3", "Music/House/a.mp3"},
      {"/media/ana/Other/Sets/b.mp3", "Sets/b.mp3"},
      {"/home/ana/c.mp3", "/home/ana/c.mp3"},
      {"C:\\Music\\d.mp3", "Music/d.mp3"},
      {"Music\\House\\e.mp3", "Music/House/e.mp3"},
  };
  for (const auto& [stored, listed] : forms) EXPECT_EQ(drive.crate_form(stored), listed) << stored;

  // A drive-relative path outside the music folder lies on the music folder's drive.
  EXPECT_EQ(drive.file_of("Other/x.mp3"), "/media/ana/DJDRIVE/Other/x.mp3");
  EXPECT_EQ(drive.file_of("/home/ana/c.mp3"), "/home/ana/c.mp3");
  // Through the bound folder: the rest of the drive is reached where it is mounted whole.
  const CratePaths bound("/home/dj/Music", "/home/dj/Music", kTable);
  const std::pair<const char*, const char*> bound_forms[] = {
      {"/home/dj/Music/House/a.mp3", "Music/House/a.mp3"},
      {"/media/dj/DJDRIVE/Music/House/a.mp3", "Music/House/a.mp3"},
      {"/media/dj/DJDRIVE/Sets/b.mp3", "Sets/b.mp3"},
  };
  for (const auto& [stored, listed] : bound_forms)
    EXPECT_EQ(bound.crate_form(stored), listed) << stored;
  EXPECT_EQ(bound.file_of("Music/House/a.mp3"), "/home/dj/Music/House/a.mp3");
  EXPECT_EQ(bound.file_of("Sets/b.mp3"), "/media/dj/DJDRIVE/Sets/b.mp3");

  // Off a drive, a drive-relative path names no file.
  const CratePaths home("/home/ana/Music", "/home/ana/Music", kTable);
  EXPECT_EQ(home.file_of("Music/House/a.mp3"), std::nullopt);
  EXPECT_EQ(home.crate_form("/media/ana/Other/Sets/b.mp3"), "Sets/b.mp3");
}

}  // namespace
