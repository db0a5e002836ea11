/*
 * Checks signature verification, the trusted comment and public-key reading against the output of
 * the real minisign program. Each test makes its own key and package; verificarAssinatura answers
 * the trusted comment, which comentarioNomeia then compares with the expected file and version.
 * The two steps belong together, since a good signature alone does not tell which version was
 * signed.
 */
#include "atualizacao/minisign.hpp"

#include <gtest/gtest.h>

#include "apoio/pasta_temporaria.hpp"
#include "atualizacao/apoio_de_atualizacao.hpp"

namespace dz::atualizacao {
namespace {

class Minisign : public ::testing::Test {
 protected:
  teste::PastaTemporaria pasta;
  // Constructing it runs minisign, so each test has a new key pair. `pasta` must be declared
  // before it.
  teste::ChaveDeTeste chave{pasta.caminho() / "chave"};
  const std::string pacote = teste::pacoteValido();

  // Takes the key through its base64 settings form, as the app does. EXPECT is used because ASSERT
  // cannot stand in a function that returns a value; if reading fails, the empty key lets the test
  // carry on and report.
  ChavePublica publica() const {
    auto lida = chaveDaConfiguracao(chave.publicaEmBase64());
    EXPECT_TRUE(lida) << lida.error();
    return lida.value_or(ChavePublica{});
  }
};

TEST_F(Minisign, AcceptsWhatMinisignSignedAndAnswersTheTrustedComment) {
  const auto comentario = teste::comentarioDaRelease("0.3.1");
  const auto verificada = verificarAssinatura(publica(), chave.assinar(pacote, comentario), pacote);
  ASSERT_TRUE(verificada) << verificada.error();
  EXPECT_EQ(*verificada, comentario);
  EXPECT_TRUE(comentarioNomeia(*verificada, "dovuro-zezirezov-0.3.1-linux-x86_64.tar.gz", "0.3.1"));
}

TEST_F(Minisign, RefusesATamperedFileAWrongKeyALegacySignatureAndAnAlteredComment) {
  const auto comentario = teste::comentarioDaRelease("0.3.1");
  const auto assinatura = chave.assinar(pacote, comentario);
  auto adulterado = pacote;
  // Flips one bit in the middle, so the length stays the same and only the content differs.
  adulterado[adulterado.size() / 2] ^= 1;
  teste::ChaveDeTeste outra{pasta.caminho() / "outra"};
  const auto daOutra = chaveDaConfiguracao(outra.publicaEmBase64());
  ASSERT_TRUE(daOutra);
  // The trusted comment swapped for another one: the content signature still holds, the global one does not.
  const auto inicio = assinatura.find("trusted comment: ") + 17;
  auto outroComentario = assinatura;
  outroComentario.replace(inicio, comentario.size(), teste::comentarioDaRelease("0.3.9"));

  EXPECT_EQ(verificarAssinatura(publica(), assinatura, adulterado), falha(textoAssinaturaNaoConfere));
  // A sound signature checked with another sound key, so only the key pair is at odds.
  EXPECT_EQ(verificarAssinatura(*daOutra, assinatura, pacote), falha(textoAssinaturaNaoConfere));
  EXPECT_EQ(verificarAssinatura(publica(), chave.assinar(pacote, comentario, /*legado=*/true), pacote),
            falha(textoAssinaturaNaoConfere));
  EXPECT_EQ(verificarAssinatura(publica(), outroComentario, pacote), falha(textoAssinaturaNaoConfere));
  // Empty or cut signature text gives the same error as one that does not match; callers cannot
  // tell the cases apart by the text.
  EXPECT_EQ(verificarAssinatura(publica(), "", pacote), falha(textoAssinaturaNaoConfere));
  EXPECT_EQ(verificarAssinatura(publica(), assinatura.substr(0, assinatura.size() / 2), pacote),
            falha(textoAssinaturaNaoConfere));
}

TEST_F(Minisign, ATrustedCommentMustNameBothThisFileAndThisVersion) {
  const std::string arquivo = "dovuro-zezirezov-0.3.1-linux-x86_64.tar.gz";
  // The timestamp is not required. The refusals that follow mostly change one thing at a time: a
  // wrong version, a wrong file, no version at all. "0.3.10" must not pass for "0.3.1", so the
  // whole field has to match and not just its start, and spaces in place of tabs do not split
  // fields.
  EXPECT_TRUE(comentarioNomeia("file:" + arquivo + "\tversion:0.3.1", arquivo, "0.3.1"));
  EXPECT_FALSE(comentarioNomeia(teste::comentarioDaRelease("0.3.0"), arquivo, "0.3.1"));
  EXPECT_FALSE(comentarioNomeia("timestamp:1\tfile:" + arquivo + "\tversion:0.3.0", arquivo, "0.3.1"));
  EXPECT_FALSE(comentarioNomeia("timestamp:1\tfile:outro.tar.gz\tversion:0.3.1", arquivo, "0.3.1"));
  EXPECT_FALSE(comentarioNomeia("timestamp:1\tfile:" + arquivo, arquivo, "0.3.1"));
  EXPECT_FALSE(comentarioNomeia("timestamp:1\tfile:" + arquivo + "\tversion:0.3.10", arquivo, "0.3.1"));
  EXPECT_FALSE(comentarioNomeia("timestamp:1 file:" + arquivo + " version:0.3.1", arquivo, "0.3.1"));
}

TEST_F(Minisign, ReadsOnlyAWellFormedPublicKey) {
  EXPECT_TRUE(lerChavePublica(chave.publica()));
  EXPECT_EQ(chaveDaConfiguracao("não é base64"), falha(textoChaveInvalida));
  // Well-formed base64, but it decodes to two bytes, far too few for a key.
  EXPECT_EQ(lerChavePublica("untrusted comment: x\nRWQ=\n"), falha(textoChaveInvalida));
  // Drops the first line, so the key itself is intact and only the comment line that must precede
  // it is lacking.
  EXPECT_EQ(lerChavePublica(chave.publica().substr(chave.publica().find('\n') + 1)), falha(textoChaveInvalida));
}

}  // namespace
}  // namespace dz::atualizacao
