# The set-up every script shares: where the builds live and how they are configured, the private
# X server and session bus the window and D-Bus tests run in, and timing helpers. Sourced by the
# scripts after they cd to the repository's root; defines functions only.

# zirta_configure FOLDER KIND [cmake options...]: configures a Ninja build in FOLDER. KIND is
#   release   optimised with debugging symbols, benchmarks included (build/: runs, benchmarks)
#   asan      ASan+UBSan, tests, no benchmarks (build-asan/: scripts/test)
#   tsan      ThreadSanitizer, tests, no benchmarks (build-tsan/)
#   quick     no sanitizer, tests, no benchmarks (build-quick/: the inner loop)
#   fuzz      clang, the libFuzzer targets only (build-fuzz/)
#   shipping  optimised, no tests or benchmarks (build-release/: make-release)
zirta_configure() {
  local folder=$1 kind=$2
  shift 2
  local options=()
  case "$kind" in
    release) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIRTA_BENCHMARKS=ON) ;;
    asan) options=(-DCMAKE_BUILD_TYPE=Debug -DZIRTA_BENCHMARKS=OFF -DZIRTA_SANITIZE=ON) ;;
    tsan) options=(-DCMAKE_BUILD_TYPE=Debug -DZIRTA_BENCHMARKS=OFF -DZIRTA_TSAN=ON) ;;
    quick) options=(-DCMAKE_BUILD_TYPE=Debug -DZIRTA_BENCHMARKS=OFF) ;;
    fuzz) options=(-DZIRTA_FUZZ=ON -DZIRTA_TESTS=OFF -DZIRTA_BENCHMARKS=OFF) ;;
    shipping) options=(-DCMAKE_BUILD_TYPE=Release -DZIRTA_TESTS=OFF -DZIRTA_BENCHMARKS=OFF) ;;
    *) echo "zirta_configure: tipo di build sconosciuto: $kind" >&2; return 2 ;;
  esac
  if [ "$kind" = fuzz ]; then
    CC=clang CXX=clang++ cmake -S . -B "$folder" -G Ninja "${options[@]}" "$@" >/dev/null
  else
    cmake -S . -B "$folder" -G Ninja "${options[@]}" "$@" >/dev/null
  fi
}

# zirta_build TARGET...: configures build/ (release kind) and builds the targets quietly, as the
# benchmarks and the run need them.
zirta_build() {
  zirta_configure build release
  ninja -C build "$@" >/dev/null
}

# zirta_private_session SCREEN HOME FOLDER COMMAND...: runs COMMAND in a private X server of
# SCREEN (as 1280x1024) and a private session bus with an unlocked keyring of its own, HOME as
# given and the XDG data, cache and runtime folders under FOLDER (made here), so that nothing
# reaches the user's own session. COMMAND's status is returned.
zirta_private_session() {
  local screen=$1 home=$2 folder=$3
  shift 3
  mkdir -p "$folder/run" "$folder/share" "$folder/cache"
  chmod 700 "$folder/run"
  xvfb-run -a -s "-screen 0 ${screen}x24" dbus-run-session -- env HOME="$home" \
    XDG_DATA_HOME="$folder/share" XDG_CACHE_HOME="$folder/cache" XDG_RUNTIME_DIR="$folder/run" \
    sh -c 'printf "\n" | gnome-keyring-daemon --unlock --components=secrets --daemonize \
             >/dev/null 2>&1 || true
           exec "$@"' sh "$@"
}

# timings_ms RUNS COMMAND...: runs COMMAND (its output discarded, its status ignored) RUNS times and
# prints the minimum, the median and the maximum wall time in milliseconds, with two decimals,
# on one line. When the variable timings_after names a command, it runs after each timed run,
# untimed: a failure of it stops the measurement with its status (a run that did not do what it
# was meant to would measure nothing).
timings_ms() {
  local runs=$1 times=() start
  shift
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    times+=($(( ($(date +%s%N) - start) / 1000 )))
    if [ -n "${timings_after:-}" ]; then "$timings_after" || return; fi
  done
  printf '%s\n' "${times[@]}" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.2f %.2f %.2f", v[1] / 1000, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }'
}

# timings_line LABEL "MIN MEDIAN MAX" RUNS: prints "LABEL: MEDIAN ms (min MIN, max MAX, RUNS giri)".
timings_line() {
  local label=$1 runs=$3 min median max
  read -r min median max <<<"$2"
  echo "$label: $median ms (min $min, max $max, $runs giri)"
}

# median_of "MIN MEDIAN MAX": the median.
median_of() {
  local min median max
  read -r min median max <<<"$1"
  echo "$median"
}

# ratio_line A B GOAL: prints "rapporto: A/B (obiettivo: al massimo GOAL)".
ratio_line() {
  awk -v a="$1" -v b="$2" -v goal="$3" \
    'BEGIN { printf "rapporto: %.2f (obiettivo: al massimo %s)\n", a / b, goal }'
}
