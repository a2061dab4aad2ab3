/*
 * Checks that build_search_queries lists queries from most to least specific and joins the fields
 * with single spaces without trimming them, so an empty artist list or a padded album shows up as
 * extra spaces.
 */
#include "download/matching/search_queries.h"

#include <gtest/gtest.h>

namespace m = orvale_app_lib::download::matching;
using orvale_app_lib::download::spotify::SpotifyTrack;

TEST(BuildSearchQueries, MostSpecificFirstJoinedAsStored) {
  SpotifyTrack track;
  track.title = "Uma Vez Mais";
  track.artists = {"Banda Azul", "Convidado"};
  track.album = "Disco Um";
  EXPECT_EQ(m::build_search_queries(track),
            (std::vector<std::string>{"Banda Azul Uma Vez Mais Disco Um", "Banda Azul Uma Vez Mais",
                                      "Uma Vez Mais"}));

  track.album = "";
  EXPECT_EQ(m::build_search_queries(track),
            (std::vector<std::string>{"Banda Azul Uma Vez Mais", "Uma Vez Mais"}));

  // With no artists the artist field is still joined as empty, giving a leading space, and the
  // padded album keeps its own spaces, so two spaces meet in the first query.
  track.artists = {};
  track.album = " Ao Vivo ";
  EXPECT_EQ(m::build_search_queries(track),
            (std::vector<std::string>{" Uma Vez Mais  Ao Vivo ", " Uma Vez Mais", "Uma Vez Mais"}));
}
