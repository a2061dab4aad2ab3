/*
 * Tests the script that carries native answers back to a page, running it in a JavaScriptCore
 * context behind a fake message handler whose replies each step gives by hand. Each case is a list
 * of script steps, and the last step reports how each call settled, what the receiver still holds
 * and how many messages reached the handler. The first test covers answers that arrive before or
 * after their call's number, answers left over from an earlier page, and failed calls; each must
 * settle the right call and leave nothing held. The second test covers messages that cannot be
 * carried whole, which must be rejected before anything is posted.
 */
#include "platform/linux/answer_receiver.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>
#include <vector>

#include "support/script_engine.h"

namespace {

// A handler whose replies the test gives by hand: `number(i, id)` answers the
// i-th message posted with its number, `refuse(i)` rejects it; a message with
// `throws` makes postMessage itself throw.
constexpr const char* kHarness = R"js(
var window = globalThis;
var posted = [], replies = [], settled = {};
function Handler() {}
Handler.prototype.postMessage = function (m) {
  if (m && m.throws) throw new Error("handler gone");
  posted.push(m);
  return new Promise((resolve, reject) => replies.push({ resolve, reject }));
};
window.webkit = { messageHandlers: { orvale: new Handler() } };
function call(name, m) {
  window.webkit.messageHandlers.orvale.postMessage(m || { cmd: name, args: {} }).then(
    (t) => (settled[name] = "resolved " + t),
    (e) => (settled[name] = "rejected " + ((e && e.message) || e)));
}
function number(i, id) { replies[i].resolve(id); }
function refuse(i) { replies[i].reject(new Error("no reply")); }
function answer(id, text) { window.__orvale_answer(id, text); }
function deep(n) { const top = {}; let o = top; for (let i = 0; i < n; i++) o = o.a = {}; return top; }
)js";

// Runs `steps` one by one, each a turn of its own so promises settle between
// them, and answers what the page saw and what the receiver still holds.
std::string run(const std::vector<std::string>& steps) {
  // A fresh context for each run, so nothing one case leaves behind can affect the next.
  JSCContext* ctx = jsc_context_new();
  // The harness goes first so window.webkit exists before the receiver script loads. The steps and
  // the final report call __orvale_answer and __orvale_answers_held, which the harness does not
  // define, so they rely on the receiver script.
  std::vector<std::string> all{kHarness, orvale_app_lib::platform::answer_receiver_script()};
  all.insert(all.end(), steps.begin(), steps.end());
  // The held counts come from the receiver script, while posted is the length of the harness's own
  // array.
  all.push_back(
      "JSON.stringify({ settled, held: window.__orvale_answers_held(), posted: posted.length })");
  std::string out;
  for (const auto& step : all) {
    JSCValue* v = jsc_context_evaluate(ctx, step.c_str(), static_cast<gssize>(step.size()));
    // An uncaught exception in any step stops the run and replaces the report with its message.
    // The case's substring checks then fail and print that message.
    if (JSCException* e = jsc_context_get_exception(ctx)) {
      out = std::string("exception: ") + jsc_exception_get_message(e);
      g_object_unref(v);
      break;
    }
    // This compares addresses rather than text, so only the real last element, the report, is
    // converted to a string, even if an earlier step had the same text.
    if (&step == &all.back()) {
      gchar* text = jsc_value_to_string(v);
      out = text;
      g_free(text);
    }
    g_object_unref(v);
  }
  g_object_unref(ctx);
  return out;
}

using orvale_test::kScriptEngineUnderSanitizers;

// Every case expects all three counts to be zero, whether the answer was claimed, stale or
// orphaned, or its call failed.
constexpr const char* kNothingHeld = R"("held":{"waiting":0,"early":0,"numbering":0})";

}  // namespace

// The handler resolves with the number it is given, yet the cases expect the answer text. For
// example, in "answer before its number", answer(1, 'A') comes while call a has no number yet, and
// only number(0, 1) lets 'A' settle it.
TEST(AnswerReceiver, KeepsOnlyWhatAWaitingCallCanStillClaim) {
  if (kScriptEngineUnderSanitizers) GTEST_SKIP() << "JavaScriptCore under the sanitizers";
  const struct {
    const char* what;
    std::vector<std::string> steps;
    std::string settled;
  } cases[] = {
      {"answer after its number",
       {"call('a')", "number(0, 1)", "answer(1, 'A')"},
       R"({"a":"resolved A"})"},
      {"answer before its number",
       {"call('a')", "answer(1, 'A')", "number(0, 1)"},
       R"({"a":"resolved A"})"},
      {"two early answers, each to its own call",
       {"call('a')", "call('b')", "answer(2, 'B')", "answer(1, 'A')", "number(0, 1)",
        "number(1, 2)"},
       R"({"a":"resolved A","b":"resolved B"})"},
      // After a reload: the old page's answers come while a new call waits.
      {"an old page's answer while a new call waits",
       {"call('a')", "answer(3, 'old')", "number(0, 7)", "answer(7, 'A')"},
       R"({"a":"resolved A"})"},
      {"an old page's answer that comes after the new call's number",
       {"call('a')", "number(0, 7)", "answer(3, 'old')", "answer(7, 'A')"},
       R"({"a":"resolved A"})"},
      {"an answer with no call waiting", {"answer(5, 'x')"}, "{}"},
      {"an early answer no call comes to claim",
       {"call('a')", "answer(9, 'x')", "number(0, 4)", "answer(4, 'A')"},
       R"({"a":"resolved A"})"},
      {"postMessage throws", {"call('a', { throws: true })"}, R"({"a":"rejected handler gone"})"},
      {"the reply is refused",
       {"call('a')", "answer(1, 'x')", "refuse(0)"},
       R"({"a":"rejected no reply"})"},
  };
  // The trailing comma pins the end of the settled object, so a call that settled but was not
  // expected makes the check fail.
  for (const auto& c : cases) {
    const std::string got = run(c.steps);
    EXPECT_NE(got.find("\"settled\":" + c.settled + ","), std::string::npos)
        << c.what << ": " << got;
    EXPECT_NE(got.find(kNothingHeld), std::string::npos) << c.what << ": " << got;
  }
}

// Each case puts a value into args that JSON cannot represent faithfully. The receiver must reject
// it with "invalid bridge message: " followed by the reason.
TEST(AnswerReceiver, RefusesAtOnceWhatWebKitCannotCarryWhole) {
  if (kScriptEngineUnderSanitizers) GTEST_SKIP() << "JavaScriptCore under the sanitizers";
  const struct {
    const char* args;
    const char* reason;
  } cases[] = {
      {"{ f: () => 1 }", "a function cannot be carried"},
      {"{ list: [1, Symbol('s')] }", "a symbol cannot be carried"},
      {"{ n: 10n }", "a BigInt cannot be carried"},
      {"{ m: new Map() }", "a Map cannot be carried"},
      {"{ d: new Date(0) }", "a Date cannot be carried"},
      {"(() => { const o = {}; o.self = o; return o; })()", "a cycle cannot be carried"},
      {"deep(1000)", "nesting deeper than 1000 levels cannot be carried"},
  };
  for (const auto& c : cases) {
    // There is only one step and no number or answer is given, so any settlement must come from
    // the receiver alone.
    const std::string got =
        run({std::string("call('a', { cmd: 'save_config', args: ") + c.args + " })"});
    EXPECT_NE(got.find(std::string(R"("a":"rejected invalid bridge message: )") + c.reason),
              std::string::npos)
        << c.args << ": " << got;
    // A posted count of zero shows the check runs before the handler's postMessage is reached.
    EXPECT_NE(got.find(R"("posted":0)"), std::string::npos) << c.args << ": " << got;
    EXPECT_NE(got.find(kNothingHeld), std::string::npos) << c.args << ": " << got;
  }
  // What JSON carries goes, nested as deep as the limit.
  const std::string plain =
      run({"call('a', { cmd: 'x', args: { s: 'ç', n: 1.5, b: true, z: null, u: undefined, "
           "l: [[], {}], o: Object.create(null), d: deep(998) } })",
           "number(0, 1)", "answer(1, 'ok')"});
  // Undefined members, a prototype-less object and deep(998) nesting are all accepted, and the
  // single post resolves with the answer text.
  EXPECT_NE(plain.find(R"({"a":"resolved ok"})"), std::string::npos) << plain;
  EXPECT_NE(plain.find(R"("posted":1)"), std::string::npos) << plain;
}
