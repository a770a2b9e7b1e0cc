# shellcheck shell=bash
# Sourced by tools/demo.sh and the end-to-end test: starts a private Xvfb.
# start_xvfb DIR: Xvfb picks a free display number and writes it to descriptor 3
# once it accepts clients; sets XVFB_PID and exports DISPLAY. Returns non-zero
# (after printing Xvfb's log) when no display came up.
start_xvfb() {
  local dir=$1 i
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for ((i = 0; i < 300; i++)); do
    [[ -s "$dir/display" ]] && break
    kill -0 "$XVFB_PID" 2>/dev/null || { cat "$dir/xvfb.log" >&2; return 1; }
    sleep 0.1
  done
  [[ -s "$dir/display" ]] || { cat "$dir/xvfb.log" >&2; return 1; }
  DISPLAY=":$(tr -d '[:space:]' <"$dir/display")"
  export DISPLAY
}
