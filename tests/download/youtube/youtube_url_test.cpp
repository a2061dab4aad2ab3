#include "download/youtube/youtube_url.h"

#include <gtest/gtest.h>

namespace yt = orvale_app_lib::download::youtube;

namespace {

TEST(IsYoutubeUrl, AcceptsOnlyTheFiveHostsAsABrowserReadsThem) {
  struct Case {
    const char* url;
    bool accepted;
  } cases[] = {
      {"https://www.youtube.com/watch?v=abc", true},
      {"https://youtube.com/watch?v=abc", true},
      {"https://m.youtube.com/watch?v=abc", true},
      {"https://music.youtube.com/watch?v=abc", true},
      {"https://youtu.be/abc", true},
      // Blanks and control characters around the link; tabs and line ends inside.
      {"  https://youtu.be/abc \n", true},
      {"\t\x01https://youtu.be/abc\x1f", true},
      {"https://you\ntu.be/abc", true},
      // The host's letter case, a port, the scheme, the rest of the link.
      {"HTTPS://WWW.YouTube.COM/watch?v=abc", true},
      {"https://www.youtube.com:8443/watch", true},
      {"http://youtu.be/abc", true},
      {"ftp://youtube.com/", true},
      {"https://user:pw@youtu.be/x?y#z", true},
      {"https://youtu.be/a b", true},
      {"https://www.%79outube.com/", true},
      {"https:youtu.be/abc", true},
      {"https:\\\\www.youtube.com\\watch", true},
      // Not a link, or not one of the five.
      {"www.youtube.com/watch?v=abc", false},
      {"youtu.be/abc", false},
      {"", false},
      {"https://", false},
      {"https://www.youtube.com./watch", false},
      {"https://gaming.youtube.com/", false},
      {"https://notyoutube.com/", false},
      {"https://youtube.com.evil.example/", false},
      {"https://www.youtube.com@evil.example/", false},
      {"https://evil.example\\@www.youtube.com/", false},
      {"https://evil.example#@www.youtube.com", false},
      {"https://www.youtube.com:99999/", false},
      {"file:///home/dj/youtube.com", false},
      {"mailto:dj@youtube.com", false},
      {"-o/tmp/x https://youtu.be/abc", false},
      // Outside the web schemes the host keeps its case, as a browser keeps it.
      {"custom://youtu.be/x", true},
      {"custom://YOUTU.BE/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(yt::is_youtube_url(c.url), c.accepted) << c.url;
}

}  // namespace
