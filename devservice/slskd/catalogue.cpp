#include "devservice/slskd/catalogue.h"

#include <sstream>

#include "devservice/slskd/sample_audio.h"

namespace orvale_slskd_standin {

namespace {

constexpr int kSampleSeconds = 2;

std::string ascii_lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

Catalogue make_catalogue() {
  const std::string flac = make_flac(kSampleSeconds);
  const std::string mp3_320 = make_mp3(kSampleSeconds, 320);
  const std::string mp3_128 = make_mp3(kSampleSeconds, 128);
  auto flac_file = [&](std::string name, int length) {
    return SharedFile{std::move(name), "flac", flac, std::nullopt, 16, 44100, length};
  };
  auto mp3_file = [&](std::string name, int kbps, int length) {
    return SharedFile{std::move(name), "mp3", kbps == 320 ? mp3_320 : mp3_128, kbps, std::nullopt,
                      44100,           length};
  };

  Catalogue c;
  c.peers.push_back(
      {"costa_azul_fan",
       true,
       0,
       2'400'000,
       Upload::completes,
       {flac_file("@@lossless\\Music\\Maré Alta\\Costa Azul\\01 - Maré Alta - Noite em Lisboa.flac",
                  214)}});
  c.peers.push_back({"old laptop",
                     false,
                     3,
                     90'000,
                     Upload::completes,
                     {mp3_file("@@mp3s\\Maré Alta - Noite em Lisboa.mp3", 128, 214)}});
  c.peers.push_back(
      {"vila.neon",
       true,
       0,
       800'000,
       Upload::completes,
       {mp3_file("@@share\\Musica\\Vila Neon\\Luz da Cidade\\Vila Neon - Luz da Cidade.mp3", 320,
                 187)}});
  c.peers.push_back(
      {"flaky_peer",
       true,
       0,
       500'000,
       Upload::errors,
       {flac_file("@@flaky\\Music\\Maré Alta\\Costa Azul\\02 - Maré Alta - Batida do Porto.flac",
                  199)}});
  c.peers.push_back(
      {"stalled_peer",
       false,
       250,
       40'000,
       Upload::never_starts,
       {mp3_file("@@slow\\Maré Alta\\Costa Azul\\03 - Maré Alta - Areia Quente.mp3", 320, 241)}});
  // A well-named file of a few kilobytes that plays for far longer than the
  // four seconds it announces.
  c.peers.push_back(
      {"endless_mix",
       true,
       0,
       900'000,
       Upload::completes,
       {SharedFile{"@@mixes\\Music\\Maré Alta\\Costa Azul\\04 - Maré Alta - Onda Infinita.flac",
                   "flac", make_constant_flac(30), std::nullopt, 16, 44100, 4}}});
  // Only a karaoke version, whose name lacks the artist: scores below the
  // application's threshold.
  c.peers.push_back({"karaoke_club",
                     true,
                     0,
                     300'000,
                     Upload::completes,
                     {mp3_file("@@kk\\Vila Neon\\Horizonte\\Sem Fim (Karaoke).mp3", 320, 305)}});
  return c;
}

}  // namespace

const Peer* Catalogue::peer(const std::string& username) const {
  for (const Peer& p : peers)
    if (p.username == username) return &p;
  return nullptr;
}

const SharedFile* Catalogue::find(const std::string& username, const std::string& filename) const {
  const Peer* p = peer(username);
  if (!p) return nullptr;
  for (const SharedFile& file : p->files)
    if (file.filename == filename) return &file;
  return nullptr;
}

const Catalogue& standin_catalogue() {
  static const Catalogue catalogue = make_catalogue();
  return catalogue;
}

bool matches_search(const std::string& search_text, const std::string& filename) {
  const std::string haystack = ascii_lower(filename);
  std::istringstream words(ascii_lower(search_text));
  bool any = false;
  for (std::string word; words >> word;) {
    any = true;
    if (haystack.find(word) == std::string::npos) return false;
  }
  return any;
}

}  // namespace orvale_slskd_standin
