/*
 * Tests answer_script and script_string by running the built script in a JavaScriptCore context
 * whose window carries only the receiver __orvale_answer. received sets up that window, runs the
 * script, and reads back the id and text the receiver stored in window.got. Both engine tests skip
 * when the script engine runs under the sanitizers.
 */
#include "shell/answer_script.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include "support/script_engine.h"

namespace {

using orvale_app_lib::shell::answer_script;
using orvale_app_lib::shell::script_string;

// Evaluates `script` in a fresh script context and answers what the page's
// receiver was handed: the number and the text.
std::pair<double, std::string> received(const std::string& script) {
  JSCContext* ctx = jsc_context_new();
  // The receiver stores its two arguments as the array window.got, which the reads below take
  // apart by index.
  JSCValue* setup = jsc_context_evaluate(
      ctx, "var window={__orvale_answer(id,text){window.got=[id,text];}};", -1);
  g_object_unref(setup);
  JSCValue* run = jsc_context_evaluate(ctx, script.c_str(), static_cast<gssize>(script.size()));
  g_object_unref(run);
  EXPECT_EQ(jsc_context_get_exception(ctx), nullptr);
  JSCValue* got = jsc_context_evaluate(ctx, "window.got", -1);
  JSCValue* id = jsc_value_object_get_property_at_index(got, 0);
  JSCValue* text = jsc_value_object_get_property_at_index(got, 1);
  // jsc_value_to_string returns a new string, freed with g_free once copied; every JSCValue and
  // the context are unreferenced.
  gchar* chars = jsc_value_to_string(text);
  std::pair<double, std::string> out{jsc_value_to_double(id), chars};
  g_free(chars);
  g_object_unref(text);
  g_object_unref(id);
  g_object_unref(got);
  g_object_unref(ctx);
  return out;
}

using orvale_test::kScriptEngineUnderSanitizers;

}  // namespace

TEST(AnswerScript, ThePageReceivesTheTextUnchanged) {
  if (kScriptEngineUnderSanitizers) GTEST_SKIP() << "JavaScriptCore under the sanitizers";
  // The texts cover quotes and backslashes, non-ASCII, line breaks including U+2028 and U+2029, a
  // closing script tag, template characters, control bytes, and the empty string.
  for (std::string text : {
           std::string(R"({"ok":true,"value":{"b":1,"a":"x"}})"),
           std::string(R"({"ok":false,"error":"aspas \" e barra \\ e \\u0041"})"),
           std::string("{\"v\":\"Música — 🎧 Canção\"}"),
           std::string("linhas\n\r\t e \u2028 \u2029 fim"),
           std::string("</script><!-- ${x} `y` 'z'"),
           std::string("\x01\x1f", 2),
           std::string(),
       }) {
    auto [id, got] = received(answer_script(42, text));
    EXPECT_EQ(id, 42);
    EXPECT_EQ(got, text) << text;
  }
}

TEST(AnswerScript, AnswersToAPageWithoutItsReceiverDoNothing) {
  if (kScriptEngineUnderSanitizers) GTEST_SKIP() << "JavaScriptCore under the sanitizers";
  JSCContext* ctx = jsc_context_new();
  // This window has no receiver, and the answer script must still run without raising an
  // exception.
  JSCValue* setup = jsc_context_evaluate(ctx, "var window={};", -1);
  g_object_unref(setup);
  const std::string script = answer_script(1, "{}");
  JSCValue* run = jsc_context_evaluate(ctx, script.c_str(), static_cast<gssize>(script.size()));
  EXPECT_EQ(jsc_context_get_exception(ctx), nullptr);
  g_object_unref(run);
  g_object_unref(ctx);
}

TEST(AnswerScript, ALiteralIsQuotedAndEscapesOnlyWhatItMust) {
  EXPECT_EQ(script_string(R"(a"b\c)"), R"("a\"b\\c")");
  EXPECT_EQ(script_string("\n"), R"("\u000a")");
  EXPECT_EQ(script_string("ção"), "\"ção\"");
}
