/*
 * Keeps the provisional ids of a media folder, each with the time it was listed, in a small JSON
 * file, and deletes an id's files. Changes read the whole list, alter it and write it back under
 * travaDosProvisorios.
 */
#include "media/provisorios.hpp"

#include <chrono>
#include <fstream>
#include <sstream>

#include "base/comando.hpp"
#include "base/disco.hpp"
#include "media/pasta_de_midia.hpp"

namespace dz::midia {

namespace fs = std::filesystem;

namespace {

fs::path arquivoDaLista(const fs::path& pasta) { return pasta / "provisorios.json"; }

std::int64_t agora() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// lerProvisorios and gravarProvisorios do not lock: the caller holds this mutex over the whole
// read and write, or a parallel change would be lost.
std::mutex& travaDosProvisorios() {
  static std::mutex trava;
  return trava;
}

Provisorios lerProvisorios(const fs::path& pasta) {
  std::ifstream entrada(arquivoDaLista(pasta), std::ios::binary);
  if (!entrada) return {};
  std::stringstream texto;
  texto << entrada.rdbuf();
  const Json lido = Json::parse(texto.str(), nullptr, /*allow_exceptions=*/false);
  if (!lido.is_object()) return {};
  Provisorios lista;
  for (const auto& [id, quando] : lido.items()) {
    // One time that is negative or no 64-bit integer voids the whole list, as does text that is
    // not a JSON object.
    if (!cabeEmInt64(quando) || quando.get<std::int64_t>() < 0) return {};
    lista[id] = quando.get<std::int64_t>();
  }
  return lista;
}

void gravarProvisorios(const fs::path& pasta, const Provisorios& lista) {
  Json objeto = Json::object();
  for (const auto& [id, quando] : lista) objeto[id] = quando;
  // Written beside and renamed over, so a crash mid-write cannot leave a torn list that would read as empty.
  (void)substituirPrivado(arquivoDaLista(pasta), objeto.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void marcarProvisorio(const fs::path& pasta, const std::string& id) {
  std::lock_guard trava(travaDosProvisorios());
  auto lista = lerProvisorios(pasta);
  // An id already listed keeps its first time, so storing its thumbnail later does not renew its
  // age.
  if (!lista.contains(id)) lista[id] = agora();
  gravarProvisorios(pasta, lista);
}

void desmarcarProvisorios(const fs::path& pasta, const std::vector<std::string>& ids) {
  std::lock_guard trava(travaDosProvisorios());
  auto lista = lerProvisorios(pasta);
  std::size_t removidos = 0;
  for (const auto& id : ids) removidos += lista.erase(id);
  if (removidos > 0) gravarProvisorios(pasta, lista);
}

Resultado<int> apagarPorId(const fs::path& pasta, const std::string& id) {
  if (!idAceito(id)) return falha(textoForaDaPasta);
  // The dot keeps "ab" from matching "abc.jpg", while the main file, thumbnail and partial
  // download of the id all match.
  const std::string prefixo = id + ".";
  std::vector<fs::path> alvos;
  std::error_code erro;
  // Paths are gathered first, because a deletion made while the iterator runs may or may not show
  // in it.
  for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
    std::error_code ignorado;
    if (it->path().filename().string().starts_with(prefixo) && it->is_regular_file(ignorado))
      alvos.push_back(it->path());
  }
  int apagados = 0;
  for (const auto& alvo : alvos) {
    std::error_code ignorado;
    if (fs::remove(alvo, ignorado)) ++apagados;
  }
  return apagados;
}

}  // namespace dz::midia
