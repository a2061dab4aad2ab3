/*
 * Registers spotify_load_url. It reads the `url` argument as text, looks up the shared account
 * state, passes both to download::spotify::load_url and turns the result into page JSON with
 * load_result_to_page.
 */
#include "commands/spotify_commands.h"

#include "commands/account_commands.h"
#include "commands/command.h"
#include "download/spotify/load_url.h"

namespace orvale_app_lib::commands {

Result<download::spotify::SpotifyLoadResult> spotify_load_url(account::AccountState& account,
                                                              const std::string& url) {
  return download::spotify::load_url(account, url);
}

void add_spotify_commands(std::vector<Command>& t) {
  t.push_back(
      {"spotify_load_url", Runs::task,
       [](const Json& args, const shell::AppHandle& app) -> Result<Json> {
         // A `url` that is not text is refused here, before the account lookup.
         ORVALE_ASSIGN(auto url, read_arg(args, "url", "spotify_load_url",
                                          [](const Json& v) { return json_read::as_text(v); }));
         // If the lookup fails, the command answers with that error.
         ORVALE_ASSIGN(auto account, shared_account_state(app));
         return answer(spotify_load_url(*account, url), download::spotify::load_result_to_page);
       }});
}

}  // namespace orvale_app_lib::commands
