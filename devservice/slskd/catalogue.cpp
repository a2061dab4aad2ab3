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

// Peers whose files are not what their names and announcements say, each
// under a three-second track "Hostil - Caso …" announced as 320 kbps, beside
// a few honest ones (see README).
void add_lying_peers(Catalogue& c) {
  constexpr int kSeconds = 3;
  const std::string mp3_320 = make_mp3(kSeconds, 320);
  auto peer = [&c](std::string username, std::string title, std::string extension,
                   std::string bytes, std::optional<int> kbps = 320) {
    SharedFile file{
        "@@hostil\\Hostil\\Hostil - " + title + (extension.empty() ? "" : ".") + extension,
        extension,
        std::move(bytes),
        kbps,
        std::nullopt,
        44100,
        kSeconds,
        std::nullopt};
    if (extension == "flac") {
      file.bit_depth = 16;
      file.bit_rate = std::nullopt;
    }
    c.peers.push_back({std::move(username), true, 0, 700'000, Upload::completes, {file}});
  };
  peer("hostil_mp2", "Caso Camada", "mp3", id3v24_tag("Caso Camada") + make_mp2(kSeconds, 320));
  peer("hostil_riff", "Caso Envelope", "mp3", wav_holding_mp3(mp3_320, 320));
  peer("hostil_longo", "Caso Eterno", "mp3", make_mp3(20, 320));
  peer("hostil_metade", "Caso Metade", "mp3", mp3_320.substr(0, mp3_320.size() / 3));
  c.peers.back().files.back().announced_size = mp3_320.size();
  peer("hostil_excesso", "Caso Excesso", "mp3", mp3_320);
  c.peers.back().files.back().announced_size = mp3_320.size() - 1000;
  peer("hostil_inflado", "Caso Inflado", "mp3", make_mp3(kSeconds, 128));
  peer("hostil_disfarce", "Caso Disfarce", "flac", mp3_320);
  peer("hostil_wav", "Caso Onda", "mp3", make_wav(kSeconds));
  peer("hostil_flac", "Caso Sem Perdas", "mp3", make_flac(kSeconds));
  peer("hostil_pagina", "Caso Pagina", "mp3",
       "<!DOCTYPE html><html><body>Arquivo removido.</body></html>\n");
  peer("hostil_vazio", "Caso Vazio", "mp3", "");
  peer("honesto_tag", "Caso Honesto", "mp3", id3v24_tag("Caso Honesto") + mp3_320);
  // The same honest file at a second peer, behind the first (a queue).
  peer("honesto_segundo", "Caso Honesto", "mp3", id3v24_tag("Caso Honesto") + mp3_320);
  c.peers.back().has_free_upload_slot = false;
  c.peers.back().queue_length = 1;
  peer("honesto_128", "Caso Modesto", "mp3", make_mp3(kSeconds, 128), 128);
  peer("sem_extensao", "Caso Sem Nome", "", mp3_320);
  // A liar first in line (a free slot), an honest peer behind it (a queue).
  peer("hostil_primeiro", "Caso Segunda Chance", "mp3", make_mp2(kSeconds, 320));
  peer("honesto_depois", "Caso Segunda Chance", "mp3", mp3_320);
  c.peers.back().has_free_upload_slot = false;
  c.peers.back().queue_length = 2;

  // Honest MP3s of shapes taggers and players take.
  peer("honesto_enchimento", "Caso Enchimento", "mp3",
       id3v24_tag("Caso Enchimento") + std::string(600, '\0') + mp3_320);
  peer("honesto_dois_tags", "Caso Dois Tags", "mp3",
       id3v24_tag("Caso Dois Tags") + id3v24_tag("Antigo") + mp3_320);
  // A clip announced as the whole nine-second track, first in line; then a
  // peer with all of it.
  peer("hostil_curto", "Caso Curto", "mp3", mp3_320);
  c.peers.back().files.back().length = 3 * kSeconds;
  peer("honesto_inteiro", "Caso Curto", "mp3", mp3_320 + mp3_320 + mp3_320);
  c.peers.back().files.back().length = 3 * kSeconds;
  c.peers.back().has_free_upload_slot = false;
  c.peers.back().queue_length = 2;
}

// An MP3 stream played `times` over: frames follow frames.
std::string repeated(const std::string& mp3, int times) {
  std::string out;
  out.reserve(mp3.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += mp3;
  return out;
}

// Peers for the rules of a track's Soulseek road: files of one name in one
// folder from two peers, more liars than a track may fetch, a liar with two
// files, a transfer that never ends (see README).
void add_rule_peers(Catalogue& c) {
  constexpr int kSeconds = 3;
  auto shared = [](std::string filename, std::string bytes) {
    return SharedFile{std::move(filename), "mp3", std::move(bytes), 320,
                      std::nullopt,        44100, kSeconds,         std::nullopt};
  };
  // Same length and bit rate, so the same size; another tone each.
  c.peers.push_back({"intro_norte",
                     true,
                     0,
                     700'000,
                     Upload::completes,
                     {shared("@@norte\\Aurora Norte\\Primeiro\\CD1\\01 - Intro.mp3",
                             make_mp3(kSeconds, 320, 1.0))}});
  c.peers.push_back({"intro_sul",
                     true,
                     0,
                     700'000,
                     Upload::completes,
                     {shared("@@sulsul\\Banda Sul\\Segundo\\CD1\\01 - Intro.mp3",
                             make_mp3(kSeconds, 320, 1.5))}});
  const std::string mp2 = make_mp2(kSeconds, 320);
  for (int i = 1; i <= 4; ++i) {
    c.peers.push_back({"mentira_" + std::to_string(i),
                       true,
                       0,
                       700'000,
                       Upload::completes,
                       {shared("@@mentira\\Hostil\\Hostil - Caso Quatro Mentiras.mp3", mp2)}});
  }
  // Four transfers that fail, and an honest peer behind them.
  for (int i = 1; i <= 4; ++i) {
    c.peers.push_back(
        {"falha_" + std::to_string(i),
         true,
         0,
         700'000,
         Upload::errors,
         {shared("@@falhas\\Hostil\\Hostil - Caso Quatro Falhas.mp3", make_mp3(kSeconds, 320))}});
  }
  c.peers.push_back(
      {"honesto_quinto",
       false,
       5,
       700'000,
       Upload::completes,
       {shared("@@quinto\\Hostil\\Hostil - Caso Quatro Falhas.mp3", make_mp3(kSeconds, 320))}});
  c.peers.push_back({"mentira_dupla",
                     true,
                     0,
                     700'000,
                     Upload::completes,
                     {shared("@@dupla\\Hostil\\A\\Hostil - Caso Repetido.mp3", mp2),
                      shared("@@dupla\\Hostil\\B\\Hostil - Caso Repetido.mp3", mp2)}});
  c.peers.push_back(
      {"honesto_tarde",
       false,
       4,
       700'000,
       Upload::completes,
       {shared("@@tarde\\Hostil\\Hostil - Caso Repetido.mp3", make_mp3(kSeconds, 320))}});
  // A transfer that fails first in line, an honest peer behind it.
  c.peers.push_back(
      {"falha_primeiro",
       true,
       0,
       700'000,
       Upload::errors,
       {shared("@@falha\\Hostil\\Hostil - Caso Outra Vez.mp3", make_mp3(kSeconds, 320))}});
  c.peers.push_back(
      {"honesto_outra",
       false,
       2,
       700'000,
       Upload::completes,
       {shared("@@outra\\Hostil\\Hostil - Caso Outra Vez.mp3", make_mp3(kSeconds, 320))}});
  c.peers.push_back(
      {"sem_fim_peer",
       true,
       0,
       700'000,
       Upload::never_ends,
       {shared("@@semfim\\Hostil\\Hostil - Caso Interminavel.mp3", make_mp3(kSeconds, 320))}});
}

Catalogue make_catalogue() {
  const std::string mp3_320 = make_mp3(kSampleSeconds, 320);
  const std::string mp3_128 = make_mp3(kSampleSeconds, 128);
  // Each plays as long as the track it stands for says, as an honest peer's
  // file does: a file far shorter than its track is refused.
  auto flac_file = [&](std::string name, int length) {
    return SharedFile{std::move(name), "flac",      make_constant_flac(length),
                      std::nullopt,    16,          44100,
                      length,          std::nullopt};
  };
  auto mp3_file = [&](std::string name, int kbps, int length) {
    return SharedFile{std::move(name),
                      "mp3",
                      repeated(kbps == 320 ? mp3_320 : mp3_128, length / kSampleSeconds),
                      kbps,
                      std::nullopt,
                      44100,
                      length,
                      std::nullopt};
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
                   "flac", make_constant_flac(30), std::nullopt, 16, 44100, 4, std::nullopt}}});
  // Only a karaoke version, whose name lacks the artist: scores below the
  // application's threshold.
  add_lying_peers(c);
  add_rule_peers(c);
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
