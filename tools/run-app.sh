#!/usr/bin/env bash
# Starts the local stand-ins for the web service on 127.0.0.1:PORT and for the
# slskd release host on 127.0.0.1:18480 (the address ./dev builds into the
# application; it serves the slskd stand-in as the slskd release), runs the
# application against them, and stops them when the application ends.
# Further arguments go to the web service stand-in (for example --maintenance).
set -euo pipefail
port="${1:?usage: tools/run-app.sh PORT [stand-in options...]}"
shift
release_port=18480
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done' EXIT

wait_for_port() {
  local what=$1 pid=$2 at=$3
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$at") 2>/dev/null; then return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "run-app: the $what did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
}

"$root/build/orvale-standin" --port "$port" "$@" &
pids+=("$!")
wait_for_port "web service stand-in" "$!" "$port"

"$root/build/orvale-release-host" --port "$release_port" --program "$root/build/orvale-slskd-standin" &
pids+=("$!")
wait_for_port "release host stand-in" "$!" "$release_port"

set +e
"$root/build/orvale"
status=$?
exit "$status"
