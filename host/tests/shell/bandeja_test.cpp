// The tray menu's D-Bus answers, built as the bus would ask for them.
#include "shell/linux/bandeja.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

namespace dz::shell {
namespace {

std::string comoTexto(GVariant* valor) {
  gchar* texto = g_variant_print(valor, FALSE);
  std::string copia = texto;
  g_free(texto);
  return copia;
}

TEST(MenuDaBandeja, GetPropertyAnswersTheItemsValuesAndKeepsNothing) {
  const std::vector<std::tuple<gint32, const char*, std::string>> casos{
      {1, "label", "(<'Abrir Dovuro Zezirezov'>,)"},
      {3, "label", "(<'Sair'>,)"},
      {2, "type", "(<'separator'>,)"},
      {3, "icon-name", "(<''>,)"},
      {99, "label", "(<''>,)"},
  };
  for (const auto& [id, nome, esperado] : casos) {
    GVariant* resposta = g_variant_ref_sink(respostaDePropriedadeDoMenu(id, nome));
    EXPECT_EQ(comoTexto(resposta), esperado) << id << " " << nome;
    g_variant_unref(resposta);
  }

  // A tray host asks again and again over the app's life: each answer must leave nothing behind.
  const std::size_t antes = mallinfo2().uordblks;
  for (int i = 0; i < 100000; ++i) g_variant_unref(g_variant_ref_sink(respostaDePropriedadeDoMenu(1, "label")));
  EXPECT_LT(mallinfo2().uordblks, antes + (1u << 20)) << "bytes still held after 100 000 answers";
}

}  // namespace
}  // namespace dz::shell
