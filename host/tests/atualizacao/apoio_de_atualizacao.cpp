/*
 * Makes the material of the update tests: gzip tars built in memory with libarchive, base64 from
 * libsodium, and keys and signatures from the minisign program. ChaveDeTeste writes its key pair
 * to its folder when it is constructed, and its other methods read those files back, so the folder
 * has to outlive the object. A failed minisign run or libsodium start throws, which ends the test
 * there.
 */
#include "atualizacao/apoio_de_atualizacao.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <stdexcept>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

namespace dz::teste {

namespace {

constexpr const char* minisign = "/usr/bin/minisign";

// The exit status is turned into an exception so that callers do not go on to read a key or
// signature file that was not written.
void rodarMinisign(const std::vector<std::string>& argumentos) {
  Processo processo(minisign, argumentos, {});
  if (processo.esperar(30) != 0) throw std::runtime_error("minisign falhou");
}

}  // namespace

std::string emBase64(const std::string& bytes) {
  // sodium_init returns 1 when it has already run, so only a negative value is a failure and
  // calling it each time is fine.
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
  // The length macro counts the terminating NUL: 3 bytes need 4 characters, so the buffer is 5
  // long and the pop_back below leaves 4.
  std::string texto(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(texto.data(), texto.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  texto.pop_back();  // the terminating NUL
  return texto;
}

std::string tarGz(const std::vector<EntradaDoTar>& entradas) {
  // libarchive writes into this fixed buffer and cannot grow it, so 1 MiB is the most a packed
  // archive may take.
  std::string saida(1 << 20, '\0');
  size_t usado = 0;
  archive* escritor = archive_write_new();
  archive_write_add_filter_gzip(escritor);
  archive_write_set_format_pax_restricted(escritor);
  archive_write_open_memory(escritor, saida.data(), saida.size(), &usado);
  for (const auto& e : entradas) {
    archive_entry* entrada = archive_entry_new();
    archive_entry_set_pathname(entrada, e.caminho.c_str());
    archive_entry_set_perm(entrada, static_cast<mode_t>(e.modo));
    switch (e.tipo) {
      case EntradaDoTar::Tipo::arquivo:
        archive_entry_set_filetype(entrada, AE_IFREG);
        archive_entry_set_size(entrada, static_cast<la_int64_t>(e.conteudo.size()));
        break;
      case EntradaDoTar::Tipo::pasta:
        archive_entry_set_filetype(entrada, AE_IFDIR);
        break;
      case EntradaDoTar::Tipo::linkSimbolico:
        archive_entry_set_filetype(entrada, AE_IFLNK);
        archive_entry_set_symlink(entrada, e.conteudo.c_str());
        break;
      case EntradaDoTar::Tipo::linkFisico:
        // In libarchive the hardlink target is what makes an entry a hard link; its file type
        // stays that of a regular file.
        archive_entry_set_filetype(entrada, AE_IFREG);
        archive_entry_set_hardlink(entrada, e.conteudo.c_str());
        break;
    }
    archive_write_header(escritor, entrada);
    // Only files carry bytes; for the two link types `conteudo` is the target and is already in
    // the header.
    if (e.tipo == EntradaDoTar::Tipo::arquivo) archive_write_data(escritor, e.conteudo.data(), e.conteudo.size());
    archive_entry_free(entrada);
  }
  // Closing writes the end of the archive and what gzip still holds back, so `usado` is final only
  // after it. The cut to size must come later.
  archive_write_close(escritor);
  archive_write_free(escritor);
  saida.resize(usado);
  return saida;
}

std::string pacoteValido(const std::string& conteudo) {
  return tarGz({{"dovuro-zezirezov", EntradaDoTar::Tipo::arquivo, conteudo, 0755},
                {"share/applications", EntradaDoTar::Tipo::pasta, "", 0755},
                {"share/applications/br.com.dovuro.Zezirezov.desktop", EntradaDoTar::Tipo::arquivo,
                 "[Desktop Entry]\nName=Dovuro Zezirezov\n", 0644}});
}

ChaveDeTeste::ChaveDeTeste(const std::filesystem::path& pasta) : pasta_(pasta) {
  std::filesystem::create_directories(pasta_);
  // -W makes a key without a password, so minisign does not stop to ask for one.
  rodarMinisign({"-G", "-W", "-p", (pasta_ / "chave.pub").string(), "-s", (pasta_ / "chave.sec").string()});
}

std::string ChaveDeTeste::publica() const { return lerArquivo(pasta_ / "chave.pub"); }

std::string ChaveDeTeste::publicaEmBase64() const { return emBase64(publica()); }

std::string ChaveDeTeste::assinar(const std::string& conteudo, const std::string& comentario, bool legado) const {
  // The names are fixed, so each call overwrites the files of the call before. The signature is
  // returned as text, which keeps earlier results valid.
  const auto arquivo = pasta_ / "assinado";
  const auto assinatura = pasta_ / "assinado.minisig";
  escreverArquivo(arquivo, conteudo);
  std::vector<std::string> argumentos{
      "-S", "-s", (pasta_ / "chave.sec").string(), "-m", arquivo.string(), "-x", assinatura.string(), "-t", comentario};
  if (legado) argumentos.push_back("-l");
  rodarMinisign(argumentos);
  return lerArquivo(assinatura);
}

std::string comentarioDaRelease(const std::string& versao) {
  // The fields are split by tabs, and the version appears twice: "0.3.1" gives a file field ending
  // in "-0.3.1-linux-x86_64.tar.gz" and the field "version:0.3.1".
  return "timestamp:1767000000\tfile:dovuro-zezirezov-" + versao + "-linux-x86_64.tar.gz\tversion:" + versao;
}

}  // namespace dz::teste
