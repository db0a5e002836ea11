/*
 * Checks how the preferences file is read, written and accepted as a command argument, and how the
 * zoom moves along its steps. Reading does not fail: a missing or unusable file gives the
 * defaults, and one value of the wrong type discards the whole file. As an argument the same forms
 * are accepted, but bad ones are refused instead of replaced by defaults. The tests that touch the
 * disk create a temporary folder first, and the reader and writer find the file in it without
 * being given a path.
 */
#include "desktop/preferencias.hpp"

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"

namespace dz::desktop {
namespace {

struct CasoDeArquivo {
  // Becomes the end of the test's name, so it must be unique in the list and made of letters,
  // digits and underscores.
  const char* descricao;
  std::optional<std::string> conteudo;  // nothing: no file at all
  Preferencias esperado;
};

class LeituraDasPreferencias : public ::testing::TestWithParam<CasoDeArquivo> {};

TEST_P(LeituraDasPreferencias, FollowsTheLenientRules) {
  teste::PastaTemporaria pasta;
  const auto& caso = GetParam();
  // A case without content leaves the file absent, which is a different path from the empty file
  // of "vazio".
  if (caso.conteudo) teste::escreverArquivo(pasta.pastaDeDados() / "preferencias.json", *caso.conteudo);
  const auto lidas = lerPreferencias();
  EXPECT_EQ(lidas.abrirEscondido, caso.esperado.abrirEscondido);
  EXPECT_EQ(lidas.fecharEsconde, caso.esperado.fecharEsconde);
  EXPECT_EQ(lidas.iconeBandeja, caso.esperado.iconeBandeja);
  EXPECT_EQ(lidas.verificarOrtografia, caso.esperado.verificarOrtografia);
  EXPECT_EQ(lidas.zoom, caso.esperado.zoom);
}

// The defaults, expected wherever the file as a whole is refused.
constexpr Preferencias todas{};

// A wrong type costs the valid keys too: in "valor_nao_booleano" fecharEsconde is false, yet the
// defaults are expected. An unknown key is ignored, a repeated one is not. A whole-number zoom is
// moved to the nearest step: 128 is 5 away from 133 and 8 from 120, so it becomes 133, while 1000
// and -5 stop at 200 and 80.
INSTANTIATE_TEST_SUITE_P(
    Casos, LeituraDasPreferencias,
    ::testing::Values(
        CasoDeArquivo{"sem_arquivo", std::nullopt, todas}, CasoDeArquivo{"vazio", "", todas},
        CasoDeArquivo{"json_invalido", "{abrirEscondido: false", todas},
        CasoDeArquivo{"objeto_completo",
                      R"({"abrirEscondido": false, "fecharEsconde": false, "iconeBandeja": false})",
                      {false, false, false}},
        CasoDeArquivo{"chave_faltando", R"({"iconeBandeja": false})", {true, true, false}},
        CasoDeArquivo{"chave_extra", R"({"fecharEsconde": false, "tema": "escuro"})", {true, false, true}},
        CasoDeArquivo{"chave_repetida", R"({"iconeBandeja": false, "iconeBandeja": false})", todas},
        CasoDeArquivo{"valor_nao_booleano", R"({"iconeBandeja": "nao", "fecharEsconde": false})", todas},
        CasoDeArquivo{"lista_de_tres", "[false, true, false]", {false, true, false}},
        CasoDeArquivo{"lista_curta", "[false, false]", todas},
        CasoDeArquivo{"lista_com_texto", R"([false, "x", false])", todas}, CasoDeArquivo{"numero", "3", todas},
        CasoDeArquivo{
            "ortografia_e_zoom", R"({"verificarOrtografia": false, "zoom": 150})", {true, true, true, false, 150}},
        CasoDeArquivo{"zoom_entre_passos", R"({"zoom": 128})", {true, true, true, true, 133}},
        CasoDeArquivo{"zoom_alem_do_maximo", R"({"zoom": 1000})", {true, true, true, true, 200}},
        CasoDeArquivo{"zoom_abaixo_do_minimo", R"({"zoom": -5})", {true, true, true, true, 80}},
        CasoDeArquivo{"zoom_fracionario", R"({"zoom": 1.5, "iconeBandeja": false})", todas},
        CasoDeArquivo{"ortografia_nao_booleana", R"({"verificarOrtografia": 0})", todas}),
    [](const auto& info) { return std::string(info.param.descricao); });

TEST(PreferenciasComoArgumento, AcceptsWhatTheFileAcceptsAndNothingElse) {
  const auto aceita = [](const char* texto) {
    const Json valor = Json::parse(texto);
    // Takes a pointer so that an absent argument, nullptr, can be told from a JSON null; both are
    // refused.
    return tipoPreferencias.aceita(&valor);
  };
  EXPECT_TRUE(aceita(R"({})"));
  EXPECT_TRUE(aceita(R"({"iconeBandeja": false, "outra": 1})"));
  EXPECT_TRUE(aceita("[true, false, true]"));
  EXPECT_FALSE(aceita("[true, false]"));
  EXPECT_FALSE(aceita(R"({"iconeBandeja": 0})"));
  EXPECT_FALSE(aceita("null"));
  EXPECT_FALSE(tipoPreferencias.aceita(nullptr));
}

}  // namespace
}  // namespace dz::desktop

namespace dz::desktop {
namespace {

TEST(GravacaoDasPreferencias, WritesTheKeysInOrderIndentedByTwoSpaces) {
  EXPECT_EQ(textoDoArquivo({false, true, false, true, 120}),
            "{\n  \"abrirEscondido\": false,\n  \"fecharEsconde\": true,\n  \"iconeBandeja\": false,\n"
            "  \"verificarOrtografia\": true,\n  \"zoom\": 120\n}");
}

TEST(NiveisDeZoom, StepAlongTheTableAndHoldAtTheEnds) {
  struct Passo {
    int atual, sentido, esperado;
  };
  // A sentido of 1 goes up, -1 goes down and 0 returns to 100. From 128, which is not a step, the
  // move goes to the neighbour on that side, 133 or 120, and does not round first.
  for (const auto& [atual, sentido, esperado] :
       {Passo{100, 1, 110}, Passo{120, 1, 133}, Passo{175, 1, 200}, Passo{200, 1, 200}, Passo{100, -1, 90},
        Passo{90, -1, 80}, Passo{80, -1, 80}, Passo{133, -1, 120}, Passo{175, 0, 100}, Passo{80, 0, 100},
        Passo{128, 1, 133}, Passo{128, -1, 120}})
    EXPECT_EQ(proximoZoom(atual, sentido), esperado) << atual << " " << sentido;
}

TEST(GravacaoDasPreferencias, ReplacesTheFileAndReadsBack) {
  teste::PastaTemporaria pasta;
  // The old file uses the list form with all three true, so the false values read back can only
  // come from the new write.
  teste::escreverArquivo(pasta.pastaDeDados() / "preferencias.json", "[true, true, true]");
  ASSERT_TRUE(escreverPreferencias(Preferencias{true, false, false}));
  const auto lidas = lerPreferencias();
  EXPECT_EQ(std::tuple(lidas.abrirEscondido, lidas.fecharEsconde, lidas.iconeBandeja), std::tuple(true, false, false));
  EXPECT_FALSE(std::filesystem::exists(pasta.pastaDeDados() / "preferencias.json.tmp"));
}

TEST(GravacaoDasPreferencias, AFailedTemporaryWriteLeavesTheOldFileWhole) {
  teste::PastaTemporaria pasta;
  const auto arquivo = pasta.pastaDeDados() / "preferencias.json";
  teste::escreverArquivo(arquivo, R"({"iconeBandeja": false})");
  // A folder in the temporary file's place makes its creation fail.
  std::filesystem::create_directories(pasta.pastaDeDados() / "preferencias.json.tmp");
  const auto feito = escreverPreferencias(Preferencias{});
  ASSERT_FALSE(feito);
  EXPECT_FALSE(feito.error().empty());
  // The failed write carried the defaults, where iconeBandeja is true; reading false shows that
  // the old file is still the one in place.
  EXPECT_FALSE(lerPreferencias().iconeBandeja);
}

}  // namespace
}  // namespace dz::desktop
