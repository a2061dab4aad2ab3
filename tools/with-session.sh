#!/usr/bin/env bash
# Runs a command with throwaway HOME and XDG folders, its own D-Bus session
# and an unlocked keyring; with --x11, also under a virtual X server.
set -euo pipefail
x11=0
if [ "${1:-}" = "--x11" ]; then x11=1; shift; fi
scratch="$(mktemp -d /tmp/orvale-session-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
inner='echo -n orvale-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null; "$@"'
if [ "$x11" -eq 1 ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -c "$inner" bash "$@"
else
  exec dbus-run-session -- bash -c "$inner" bash "$@"
fi
