#include "duplicates/duplicate_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "duplicates/audio_walk.h"
#include "duplicates/normal_form.h"
#include "duplicates/tag_reader.h"
#include "duplicates/unicode_text.h"
#include "fs/look_up.h"
#include "text/utf8_lossy.h"

namespace orvale_app_lib::duplicates {

namespace {

// The file behind a path: one file reached through links or hard links has one id.
using FileId = std::pair<dev_t, ino_t>;

struct FileFacts {
  std::uint64_t size = 0;
  std::optional<FileId> id;
};

// Nothing known when the look-up fails: the track is still listed, with no
// size and as a file of its own.
FileFacts facts_of(const std::string& path) {
  const fs::LookUp found = fs::look_up(path);
  if (!found.is(fs::Kind::file)) return {};
  const struct stat& st = found.status();
  return {static_cast<std::uint64_t>(st.st_size), FileId{st.st_dev, st.st_ino}};
}

// One key's tracks, each file at most once: a file is never its own duplicate.
struct KeyList {
  std::vector<DuplicateTrack> tracks;
  std::set<FileId> files;
};

// Artist and title normal forms joined by a byte that neither can hold.
std::string duplicate_key(const std::string& artist, const std::string& title) {
  std::string key = artist;
  key.push_back('\0');
  key.append(title);
  return key;
}

std::vector<DuplicateGroup> sorted_groups(std::vector<KeyList> lists) {
  struct Sortable {
    std::string artist_key;
    std::string title_key;
    DuplicateGroup group;
  };
  std::vector<Sortable> sortable;
  for (auto& list : lists) {
    auto& tracks = list.tracks;
    if (tracks.size() < 2) continue;
    DuplicateGroup group{tracks.front().artist, tracks.front().title, std::move(tracks)};
    sortable.push_back({unicode_lower(group.artist), unicode_lower(group.title), std::move(group)});
  }
  std::stable_sort(sortable.begin(), sortable.end(), [](const Sortable& a, const Sortable& b) {
    if (a.artist_key != b.artist_key) return a.artist_key < b.artist_key;
    return a.title_key < b.title_key;
  });
  std::vector<DuplicateGroup> groups;
  groups.reserve(sortable.size());
  for (auto& s : sortable) groups.push_back(std::move(s.group));
  return groups;
}

}  // namespace

DuplicatesScanResult scan_for_duplicates(const std::string& folder, const ScanProgress& progress) {
  std::vector<std::string> files;
  DuplicatesScanResult result;
  result.unreadable_folder_count = collect_audio_files_into(folder, files, progress);
  result.total_scanned = files.size();
  // Lists kept in the order their keys first appeared; the map only indexes them.
  std::unordered_map<std::string, std::size_t> list_of_key;
  std::vector<KeyList> lists;

  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    if (progress) {
      progress(ScanPhase::reading_tags, i + 1, files.size(),
               text::utf8_lossy(last_component(path)));
    }
    auto tags = read_tags(path);
    if (!tags) {
      ++result.untagged_count;
      continue;
    }
    std::string artist_key = normalize(tags->artist);
    std::string title_key = normalize(tags->title);
    if (artist_key.empty() || title_key.empty()) {
      ++result.untagged_count;
      continue;
    }
    const FileFacts facts = facts_of(path);
    auto [it, added] = list_of_key.try_emplace(duplicate_key(artist_key, title_key), lists.size());
    if (added) lists.emplace_back();
    KeyList& list = lists[it->second];
    if (facts.id && !list.files.insert(*facts.id).second) continue;
    list.tracks.push_back({text::utf8_lossy(path), std::move(tags->artist), std::move(tags->title),
                           std::move(tags->album), tags->duration_secs, facts.size});
  }

  result.groups = sorted_groups(std::move(lists));
  return result;
}

}  // namespace orvale_app_lib::duplicates
