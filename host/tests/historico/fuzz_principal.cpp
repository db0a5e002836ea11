// A small mutation driver for LLVMFuzzerTestOneInput, for toolchains without libFuzzer:
//
//   fuzz_historico [-segundos N] [-semente S] CORPUS_DIR_OR_FILE...
//
// Runs every corpus input once, then mutated copies of them until the time is up. An exception escaping the target
// is reported with the input written to "falha-<n>.bin" in the working directory, and the run fails.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Declared with the name and C linkage of a libFuzzer entry point, so the same target links
// against either driver. The returned int is ignored; only an exception counts as a failure here.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho);

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A path that can't be opened gives an empty
// string, not an error, so it still counts as one input.
std::string ler(const fs::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  std::stringstream texto;
  texto << entrada.rdbuf();
  return texto.str();
}

// Fragments that random byte changes would seldom build: JSON tokens, field names and edge values.
// 9223372036854775808 is one above the largest int64, 1e999 overflows a double, and the byte 0xff
// can't occur in valid UTF-8.
const char* pedacos[] = {"null",
                         "true",
                         "[]",
                         "{}",
                         "-1",
                         "0",
                         "1e999",
                         "9223372036854775808",
                         "\"",
                         "\\u0000",
                         "\"id\":",
                         "\"key\":",
                         "\"unavailable\":true",
                         "\"messages\":",
                         "\"conversations\":",
                         "\"users\":",
                         ",",
                         ":",
                         "[",
                         "]",
                         "{",
                         "}",
                         "\xff",
                         "\xc3\xa9"};

// Stacks 1 to 8 random edits on its own copy, so the corpus entry stays as it was. The corpus must
// not be empty, because its size is used as a divisor.
std::string mutar(std::string entrada, const std::vector<std::string>& corpus, std::mt19937_64& aleatorio) {
  const int vezes = 1 + static_cast<int>(aleatorio() % 8);
  for (int i = 0; i < vezes; ++i) {
    const std::size_t n = entrada.size();
    // The position may equal n, which means the end: with 3 bytes it is 0 to 3. Insertions accept
    // that, while the cases that touch existing bytes first check onde < n.
    const std::size_t onde = n == 0 ? 0 : aleatorio() % (n + 1);
    switch (aleatorio() % 7) {
      case 0:
        if (onde < n) entrada[onde] = static_cast<char>(entrada[onde] ^ (1 << (aleatorio() % 8)));
        break;
      case 1:
        if (onde < n) entrada[onde] = static_cast<char>(aleatorio());
        break;
      case 2:
        entrada.insert(onde, 1, static_cast<char>(aleatorio()));
        break;
      case 3:
        // The length never runs past the end: with n = 20 and onde = 15 it removes 1 to 5 bytes.
        // The check also keeps the divisor above zero.
        if (onde < n) entrada.erase(onde, 1 + aleatorio() % std::min<std::size_t>(16, n - onde));
        break;
      case 4:
        entrada.insert(onde, pedacos[aleatorio() % std::size(pedacos)]);
        break;
      case 5:
        if (onde < n) entrada.insert(onde, entrada.substr(onde, 1 + aleatorio() % std::min<std::size_t>(64, n - onde)));
        break;
      // Splices in up to 128 bytes of a corpus entry, starting at its second byte or later. An
      // entry of 0 or 1 bytes has no such start and leaves this edit without effect.
      default: {
        const std::string& outra = corpus[aleatorio() % corpus.size()];
        if (outra.size() > 1) {
          const std::size_t de = 1 + aleatorio() % (outra.size() - 1);
          entrada.insert(onde, outra.substr(de, 1 + aleatorio() % std::min<std::size_t>(128, outra.size() - de)));
        }
      }
    }
  }
  return entrada;
}

bool executar(const std::string& entrada, int& falhas) {
  try {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(entrada.data()), entrada.size());
    return true;
  } catch (const std::exception& e) {
    // The counter rises before it is used, so the first file is falha-1.bin. The caller's count
    // and the file numbers stay in step.
    const std::string nome = "falha-" + std::to_string(++falhas) + ".bin";
    std::ofstream(nome, std::ios::binary) << entrada;
    std::fprintf(stderr, "exceção escapou do alvo (%s); entrada em %s\n", e.what(), nome.c_str());
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  double segundos = 10;
  std::uint64_t semente = std::random_device{}();
  std::vector<std::string> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-segundos" && i + 1 < argc) {
      segundos = std::atof(argv[++i]);
    } else if (arg == "-semente" && i + 1 < argc) {
      semente = std::strtoull(argv[++i], nullptr, 10);
    } else if (fs::is_directory(arg)) {
      // Only the directory's direct entries are read, in an unspecified order. The same seed can
      // therefore pick different inputs on another machine.
      for (const auto& item : fs::directory_iterator(arg))
        if (item.is_regular_file()) corpus.push_back(ler(item.path()));
    } else {
      corpus.push_back(ler(arg));
    }
  }
  // Gives the mutator something to start from and keeps the divisions by corpus.size() valid.
  if (corpus.empty()) corpus.push_back("");
  int falhas = 0;
  for (const auto& entrada : corpus) executar(entrada, falhas);
  std::mt19937_64 aleatorio(semente);
  // The deadline is set after the corpus pass, so the time covers mutations alone and "-segundos
  // 0" runs just the corpus.
  const auto fim = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
  std::uint64_t execucoes = corpus.size();
  // Five failures end the run early. The corpus pass counts towards them but is never cut short
  // itself.
  while (std::chrono::steady_clock::now() < fim && falhas < 5) {
    executar(mutar(corpus[aleatorio() % corpus.size()], corpus, aleatorio), falhas);
    ++execucoes;
  }
  std::printf("fuzz_historico: %llu entradas em %.0f s (semente %llu), %d falhas\n",
              static_cast<unsigned long long>(execucoes), segundos, static_cast<unsigned long long>(semente), falhas);
  return falhas == 0 ? 0 : 1;
}
