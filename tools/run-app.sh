#!/usr/bin/env bash
# Starts the local stand-in for the web service on 127.0.0.1:PORT, runs the
# application against it, and stops the stand-in when the application ends.
# Further arguments go to the stand-in (for example --maintenance).
set -euo pipefail
port="${1:?usage: tools/run-app.sh PORT [stand-in options...]}"
shift
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/build/orvale-standin" --port "$port" "$@" &
standin=$!
trap 'kill "$standin" 2>/dev/null || true; wait "$standin" 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  if ! kill -0 "$standin" 2>/dev/null; then
    echo "run-app: the stand-in did not start" >&2
    exit 1
  fi
  sleep 0.1
done

set +e
"$root/build/orvale"
status=$?
exit "$status"
