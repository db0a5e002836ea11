# Shared by scripts/run and scripts/test.

etapa() { printf '\n== %s ==\n' "$*"; }

# Configures the build once and builds the given targets (everything when none are given).
construir() {
  etapa "compilação"
  cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  ninja -C "$top/build" "$@"
}

# Inside a D-Bus session of its own: starts GNOME Keyring unlocked on a random password and waits until it owns the
# Secret Service name. Otherwise the first vault call would have D-Bus start a locked keyring, whose first write
# waits on a password prompt nobody can answer.
abrir_chaveiro() {
  # A home of its own, so a keyring left by an earlier run (on another random password) is never the one opened.
  local casa
  casa=$(mktemp -d)
  head -c 24 /dev/urandom | base64 | tr -d '\n' |
    HOME=$casa XDG_DATA_HOME=$casa gnome-keyring-daemon --unlock --components=secrets > /dev/null
  for _ in $(seq 1 100); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets | grep -q true && return 0
    sleep 0.1
  done
  echo "o chaveiro não apareceu no barramento da sessão" >&2
  return 1
}
