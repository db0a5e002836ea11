// The vault over the freedesktop Secret Service (GNOME Keyring, KWallet), through libsecret.
#include <libsecret/secret.h>

#include "base/configuracoes.hpp"
#include "vault/cofre.hpp"

namespace dz::vault {

namespace {

const SecretSchema esquema = {
    "br.com.dovuro.Zezirezov.Cofre",
    SECRET_SCHEMA_NONE,
    {{"servico", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"nome", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}}};

const std::string servico(configuracoes::servicoDoCofre);

std::string textoDoErro(GError* erro) {
  std::string texto = erro && erro->message ? erro->message : "falha no cofre do sistema";
  g_clear_error(&erro);
  return texto;
}

GHashTable* atributos(const std::string& nome) {
  GHashTable* tabela = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(tabela, const_cast<char*>("servico"), const_cast<char*>(servico.c_str()));
  g_hash_table_insert(tabela, const_cast<char*>("nome"), const_cast<char*>(nome.c_str()));
  return tabela;
}

// libsecret takes names and secrets as C strings: a NUL would cut them short, so a write would keep less than it
// was given and a read or delete would reach the entry named by the text before it.
bool temNulo(const std::string& texto) { return texto.find('\0') != std::string::npos; }

constexpr const char* textoComNulo = "O cofre do sistema não aceita textos com o caractere nulo";

}  // namespace

Resultado<std::optional<std::string>> lerDoCofre(const std::string& nome) {
  if (temNulo(nome)) return falha(textoComNulo);
  GError* erro = nullptr;
  SecretService* secretos = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &erro);
  if (!secretos) return falha(textoDoErro(erro));
  GHashTable* filtro = atributos(nome);
  // Ask to unlock, but read the lock state of what comes back: a store the user left locked is a failure.
  GList* itens = secret_service_search_sync(
      secretos, &esquema, filtro,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &erro);
  g_hash_table_unref(filtro);
  g_object_unref(secretos);
  if (erro) return falha(textoDoErro(erro));

  Resultado<std::optional<std::string>> resultado = std::optional<std::string>{};
  if (g_list_length(itens) > 1) {
    resultado = falha("Há mais de uma entrada \"" + nome + "\" no cofre do sistema");
  } else if (itens) {
    auto* item = SECRET_ITEM(itens->data);
    SecretValue* valor = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
    const gchar* texto = valor ? secret_value_get_text(valor) : nullptr;
    if (secret_item_get_locked(item))
      resultado = falha("O cofre do sistema está bloqueado");
    else if (!texto)
      resultado = falha("A entrada \"" + nome + "\" do cofre do sistema não é um texto");
    else
      resultado = std::optional<std::string>(texto);
    if (valor) secret_value_unref(valor);
  }
  g_list_free_full(itens, g_object_unref);
  return resultado;
}

Resultado<void> gravarNoCofre(const std::string& nome, const std::string& valor) {
  if (temNulo(nome) || temNulo(valor)) return falha(textoComNulo);
  GError* erro = nullptr;
  const std::string rotulo = std::string(configuracoes::nomeDoProduto) + " (" + nome + ")";
  if (secret_password_store_sync(&esquema, SECRET_COLLECTION_DEFAULT, rotulo.c_str(), valor.c_str(), nullptr, &erro,
                                 "servico", servico.c_str(), "nome", nome.c_str(), nullptr))
    return {};
  return falha(textoDoErro(erro));
}

Resultado<void> apagarDoCofre(const std::string& nome) {
  if (temNulo(nome)) return falha(textoComNulo);
  GError* erro = nullptr;
  secret_password_clear_sync(&esquema, nullptr, &erro, "servico", servico.c_str(), "nome", nome.c_str(), nullptr);
  if (erro) return falha(textoDoErro(erro));
  return {};
}

}  // namespace dz::vault
