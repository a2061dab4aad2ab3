/*
 * Moves a profile change between the page's snake_case JSON and the service's camelCase JSON. The
 * reader takes every member as optional. The writer emits keys in a fixed order, and only for
 * members that hold a value.
 */
#include "account/update_profile_request.h"

#include "account/wire_read.h"
#include "json/json_read.h"

namespace orvale_app_lib::account {

UpdateProfileRequest update_profile_request_from_page(const nlohmann::json& value) {
  const auto& o = wire_read::object(value, "struct UpdateProfileRequest");
  using json_read::optional_text;
  UpdateProfileRequest r;
  r.artist_name = optional_text(o, "artist_name");
  r.city = optional_text(o, "city");
  r.bio = optional_text(o, "bio");
  // A list member must hold text; the list readers throw ReadError otherwise.
  r.music_styles = wire_read::optional_list(o, "music_styles");
  r.event_types = wire_read::optional_list(o, "event_types");
  r.link_instagram = optional_text(o, "link_instagram");
  r.link_soundcloud = optional_text(o, "link_soundcloud");
  r.link_mixcloud = optional_text(o, "link_mixcloud");
  r.link_youtube = optional_text(o, "link_youtube");
  r.link_website = optional_text(o, "link_website");
  return r;
}

nlohmann::ordered_json update_profile_request_to_service(const UpdateProfileRequest& r) {
  // Starting from an empty object makes a change with nothing set dump as {} rather than null.
  auto j = nlohmann::ordered_json::object();
  // The generic lambda serves both the text members and the list members. An empty optional writes
  // no key, while an empty string or an empty list is still sent.
  auto put = [&j](const char* key, const auto& member) {
    if (member) j[key] = *member;
  };
  put("artistName", r.artist_name);
  put("city", r.city);
  put("bio", r.bio);
  put("musicStyles", r.music_styles);
  put("eventTypes", r.event_types);
  put("linkInstagram", r.link_instagram);
  put("linkSoundcloud", r.link_soundcloud);
  put("linkMixcloud", r.link_mixcloud);
  put("linkYoutube", r.link_youtube);
  put("linkWebsite", r.link_website);
  return j;
}

}  // namespace orvale_app_lib::account
