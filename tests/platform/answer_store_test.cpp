#include "platform/linux/answer_store.h"

#include <gtest/gtest.h>

namespace orvale_app_lib::platform {
namespace {

TEST(AnswerStore, EachAnswerIsTakenOnceAndAGonePageLeavesNone) {
  AnswerStore store;
  store.keep(3, "{\"ok\":true,\"value\":3}");
  store.keep(4, "{\"ok\":true,\"value\":4}");
  store.keep(7, "{\"ok\":true,\"value\":7}");
  EXPECT_EQ(store.take(4), "{\"ok\":true,\"value\":4}");
  EXPECT_EQ(store.take(4), std::nullopt);
  // A new page from answer 5 on: what the page before it left is dropped.
  store.drop_before(5);
  EXPECT_EQ(store.take(3), std::nullopt);
  EXPECT_EQ(store.take(7), "{\"ok\":true,\"value\":7}");
}

}  // namespace
}  // namespace orvale_app_lib::platform
