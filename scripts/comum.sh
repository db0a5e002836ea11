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

# Plays the demo's phone: looks at the screen of $DISPLAY once a second for the sign-in QR code and approves that
# pairing on the reference server at $1 with the whole text read, history key included, as a phone camera would.
# Only a text of the pairing's own form is sent on. Gives up after two minutes (an account already signed in shows no
# code).
aprovar_pelo_qr() {
  local servidor=$1 texto
  for _ in $(seq 1 120); do
    texto=$(import -window root png:- 2> /dev/null | zbarimg --raw -q - 2> /dev/null |
      grep -m 1 -E '^dovuro://vincular\?[A-Za-z0-9_=&-]+$' || true)
    if [[ -n $texto ]] &&
      curl -sf -X POST "$servidor/dev/pareamentos/aprovar" -d "{\"qr\":\"$texto\"}" > /dev/null; then
      echo "celular de demonstração: QR lido e aprovado"
      return 0
    fi
    sleep 1
  done
  echo "celular de demonstração: nenhum QR na tela" >&2
  return 1
}
