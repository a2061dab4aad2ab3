/*
 * Converts the signed-in user between the service's camelCase JSON and the page's snake_case JSON.
 * The reader fills an AccountUser field by field, and a required member that is missing or has the
 * wrong type throws; the writer emits every field in a fixed order.
 */
#include "account/account_user.h"

#include "account/page_json.h"
#include "account/wire_read.h"
#include "json/json_read.h"

namespace orvale_app_lib::account {

AccountUser account_user_from_service(const nlohmann::json& value) {
  using namespace wire_read;
  // The type label passed here names the expected shape in the read error when the value is not an
  // object.
  const auto& o = object(value, "struct AccountUser");
  AccountUser u;
  u.id = json_read::required_text(o, "id");
  u.spotify_id = json_read::required_text(o, "spotifyId");
  u.email = json_read::optional_text(o, "email");
  u.display_name = json_read::required_text(o, "displayName");
  u.avatar_url = json_read::optional_text(o, "avatarUrl");
  u.country = json_read::optional_text(o, "country");
  u.roles = json_read::text_list(o, "roles");
  u.locale = json_read::required_text(o, "locale");
  u.last_login_at = json_read::optional_text(o, "lastLoginAt");
  u.artist_name = json_read::optional_text(o, "artistName");
  u.city = json_read::optional_text(o, "city");
  u.bio = json_read::optional_text(o, "bio");
  // musicStyles and eventTypes are read with list_or_empty, a different helper from the one used
  // for roles.
  u.music_styles = list_or_empty(o, "musicStyles");
  u.event_types = list_or_empty(o, "eventTypes");
  u.link_instagram = json_read::optional_text(o, "linkInstagram");
  u.link_soundcloud = json_read::optional_text(o, "linkSoundcloud");
  u.link_mixcloud = json_read::optional_text(o, "linkMixcloud");
  u.link_youtube = json_read::optional_text(o, "linkYoutube");
  u.link_website = json_read::optional_text(o, "linkWebsite");
  return u;
}

// ordered_json keeps insertion order, so the page always sees keys in this order; absent optionals
// go through or_null instead of being left out.
nlohmann::ordered_json account_user_to_page(const AccountUser& u) {
  nlohmann::ordered_json j;
  j["id"] = u.id;
  j["spotify_id"] = u.spotify_id;
  j["email"] = or_null(u.email);
  j["display_name"] = u.display_name;
  j["avatar_url"] = or_null(u.avatar_url);
  j["country"] = or_null(u.country);
  j["roles"] = u.roles;
  j["locale"] = u.locale;
  j["last_login_at"] = or_null(u.last_login_at);
  j["artist_name"] = or_null(u.artist_name);
  j["city"] = or_null(u.city);
  j["bio"] = or_null(u.bio);
  j["music_styles"] = u.music_styles;
  j["event_types"] = u.event_types;
  j["link_instagram"] = or_null(u.link_instagram);
  j["link_soundcloud"] = or_null(u.link_soundcloud);
  j["link_mixcloud"] = or_null(u.link_mixcloud);
  j["link_youtube"] = or_null(u.link_youtube);
  j["link_website"] = or_null(u.link_website);
  return j;
}

}  // namespace orvale_app_lib::account
