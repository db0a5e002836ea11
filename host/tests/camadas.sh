#!/usr/bin/env bash
# Fails when a host folder includes one it may not: base/ includes no other folder of the host; a feature folder
# includes only base/, its own files and the shared services' interfaces (base/plataforma.hpp, base/sistema.hpp, the
# HTTP client net/cliente_http.hpp and the database access layer store/conexao.hpp). Only app/, the composition
# root, includes every feature; shell/, the window and the desktop glue, includes only base/ and its own files.
set -euo pipefail
host=${1:?usage: camadas.sh <host folder>}
erros=0

# $1: folder; $2: extended regex of what its includes may start with.
conferir() {
  local achados
  achados=$(grep -rnE '^#include "[^"]+/' "$host/$1" --include='*.cpp' --include='*.hpp' |
    grep -vE "#include \"($2)" || true)
  if [[ -n $achados ]]; then
    echo "$1/ includes what it may not:"
    echo "$achados"
    erros=1
  fi
}

conferir base 'base/'
conferir net 'base/|net/'
conferir shell 'base/|shell/'
conferir atualizacao 'base/|atualizacao/|net/'
for pasta in desktop vault files store media; do
  conferir "$pasta" "base/|$pasta/|net/cliente_http\.hpp\"|store/conexao\.hpp\""
done
exit $erros
