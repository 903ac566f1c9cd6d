# What the screenshot scripts share: a scratch folder, the processes they
# start (ended, newest first, when the script ends), and waiting on a
# condition.  Sourced, not run.
work=$(mktemp -d)
pids=""
cleanup() {
  for pid in $pids; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# until_true SECONDS WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds.
until_true() {
  seconds=$1 what=$2
  shift 2
  tries=$((seconds * 10))
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { echo "gave up waiting for $what" >&2; exit 1; }
    sleep 0.1
  done
}
