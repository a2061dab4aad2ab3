#pragma once

#include <string_view>

namespace orvale_app_lib::download::youtube {

// True only for an absolute link whose host is exactly one of YouTube's five
// (youtu.be, youtube.com, www., m., music.); scheme, port, path, query and
// fragment do not matter. Read as a browser reads a typed link: blanks and
// control characters around it are dropped and the host's letter case is not.
bool is_youtube_url(std::string_view text);

}  // namespace orvale_app_lib::download::youtube
