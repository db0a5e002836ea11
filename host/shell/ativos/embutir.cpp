// Build tool: gzips the page's files into a C++ source the host links, so the app carries its UI inside the binary.
// Usage: embutir <saida.cpp> <pasta> <arquivo>...
#include <zlib.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Returns an empty string on failure. That is unambiguous, because a gzip stream has a header and
// trailer even when dados is empty.
std::string comprimir(const std::string& dados) {
  z_stream fluxo{};
  // 15 + 16: gzip framing, so the stored bytes are an ordinary .gz stream.
  if (deflateInit2(&fluxo, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound gives the worst-case size for these settings, so it must follow deflateInit2;
  // with that much room a single Z_FINISH call can complete the stream.
  std::string saida(deflateBound(&fluxo, dados.size()), '\0');
  // zlib's next_in is not const by default, but deflate only reads from it.
  fluxo.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  fluxo.avail_in = static_cast<uInt>(dados.size());
  fluxo.next_out = reinterpret_cast<Bytef*>(saida.data());
  fluxo.avail_out = static_cast<uInt>(saida.size());
  const int codigo = deflate(&fluxo, Z_FINISH);
  // Cuts the worst-case buffer down to the bytes actually written.
  saida.resize(fluxo.total_out);
  deflateEnd(&fluxo);
  return codigo == Z_STREAM_END ? saida : std::string{};
}

}  // namespace

// Writes one byte array per file, then a table pairing each name with its array. Returns 2 for bad
// usage and 1 when a file cannot be read or compressed or the output failed.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "uso: embutir <saida.cpp> <pasta> <arquivo>...\n";
    return 2;
  }
  const std::string pasta = argv[2];
  std::ofstream saida(argv[1], std::ios::binary);
  saida << "// Gerado na compilação a partir do pacote da interface.\n#include \"shell/ativos.hpp\"\n\n"
        << "namespace dz::shell {\nnamespace {\n";
  std::vector<std::string> nomes;
  for (int i = 3; i < argc; ++i) {
    // The name serves both as the path under pasta and as the table key that ativoEmbutido
    // compares exactly.
    const std::string nome = argv[i];
    std::ifstream entrada(pasta + "/" + nome, std::ios::binary);
    if (!entrada) {
      std::cerr << "embutir: não deu para ler " << nome << "\n";
      return 1;
    }
    const std::string dados{std::istreambuf_iterator<char>(entrada), {}};
    const std::string comprimido = comprimir(dados);
    if (comprimido.empty()) {
      std::cerr << "embutir: falha ao comprimir " << nome << "\n";
      return 1;
    }
    // The count of names so far numbers the array, so the name must be added only after it: the
    // first file is dados0, matching index 0 in the table below.
    saida << "const unsigned char dados" << nomes.size() << "[] = {";
    // Bytes go through unsigned char because char may be signed: 0x8B must print as 139, not
    // 4294967179. A line break comes before every 24th value.
    for (size_t j = 0; j < comprimido.size(); ++j)
      saida << (j % 24 == 0 ? "\n" : "") << static_cast<unsigned>(static_cast<unsigned char>(comprimido[j])) << ',';
    saida << "\n};\n";
    nomes.push_back(nome);
  }
  saida << "}  // namespace\n\nconst std::span<const ArquivoEmbutido> arquivosEmbutidos() {\n"
        << "  static const ArquivoEmbutido arquivos[] = {\n";
  for (size_t i = 0; i < nomes.size(); ++i)
    saida << "      {\"" << nomes[i] << "\", {dados" << i << ", sizeof dados" << i << "}},\n";
  saida << "  };\n  return arquivos;\n}\n\n}  // namespace dz::shell\n";
  // A failed open or write leaves the stream in a failed state, so this one test covers the
  // earlier output too.
  return saida ? 0 : 1;
}
