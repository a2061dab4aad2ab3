#!/usr/bin/env bash
# The window tests' default browser: opens the stand-in's sign-in page and
# follows its "Autorizar" link, as a user would in a real browser.
set -u
url="$1"
log="${ORVALE_FAKE_BROWSER_LOG:-/dev/null}"
echo "$url" >> "$log"
page="$(curl -s --max-time 10 "$url")" || exit 0
approve="$(printf '%s' "$page" | sed -n 's/.*id="approve" href="\([^"]*\)".*/\1/p' | sed 's/&amp;/\&/g')"
[ -n "$approve" ] && curl -s --max-time 10 "$approve" >> "$log"
exit 0
