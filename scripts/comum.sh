# Shared by scripts/run and scripts/test.

etapa() { printf '\n== %s ==\n' "$*"; }

# Configures the build once and builds the given targets (everything when none are given).
construir() {
  etapa "compilação"
  cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  ninja -C "$top/build" "$@"
}
