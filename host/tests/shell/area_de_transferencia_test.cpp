// Decoding the pictures that go to the clipboard, on real files of each type (no display needed).
#include "shell/linux/area_de_transferencia.hpp"

#include <gtest/gtest.h>

#include <string>

#include "apoio/pasta_temporaria.hpp"

namespace dz::shell {
namespace {

namespace fs = std::filesystem;

// A 1×1 GIF: GdkPixbuf reads GIF but cannot write one.
constexpr unsigned char gif1x1[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                    0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                    0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                    0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

// Writes its sample pictures at run time into a folder of its own. The sides are unequal, so a
// decoder that swapped or rescaled them would fail the size checks.
class LerImagem : public ::testing::Test {
 protected:
  // A 37×23 picture saved as `tipo` by GdkPixbuf's own writers (WebP's comes with webp-pixbuf-loader).
  fs::path salvar(const char* tipo, const std::string& nome) {
    Imagem imagem(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 37, 23));
    // A new pixbuf's pixels are uninitialised, so they are filled before saving; the colour is
    // packed as RGBA, and its last byte has no effect without an alpha channel.
    gdk_pixbuf_fill(imagem.get(), 0x2080c0ff);
    const fs::path arquivo = pasta.caminho() / nome;
    GError* erro = nullptr;
    // The final nullptr ends the list of writer options. A missing writer shows up here with
    // GdkPixbuf's own message, before any decoding is blamed.
    EXPECT_TRUE(gdk_pixbuf_save(imagem.get(), arquivo.c_str(), tipo, &erro, nullptr))
        << tipo << ": " << (erro ? erro->message : "");
    g_clear_error(&erro);
    return arquivo;
  }
  teste::PastaTemporaria pasta;
};

TEST_F(LerImagem, DecodesEachPhotoTypeAtItsOwnSizeWhateverItsFileIsNamed) {
  // The WebP saved as d.bin proves that the type is found from the content: nothing in that name
  // says it is a picture.
  for (const auto& [tipo, nome] :
       {std::pair{"jpeg", "a.jpg"}, {"png", "b.png"}, {"webp", "c.webp"}, {"webp", "d.bin"}}) {
    const auto imagem = lerImagem(salvar(tipo, nome));
    // Fatal on purpose, since the lines below dereference the result.
    ASSERT_TRUE(imagem) << nome << ": " << imagem.error();
    EXPECT_EQ(gdk_pixbuf_get_width(imagem->get()), 37) << nome;
    EXPECT_EQ(gdk_pixbuf_get_height(imagem->get()), 23) << nome;
  }
  // The length is given explicitly because the GIF contains zero bytes, at which a plain C string
  // would stop.
  teste::escreverArquivo(pasta.caminho() / "e.gif",
                         std::string_view(reinterpret_cast<const char*>(gif1x1), sizeof gif1x1));
  const auto gif = lerImagem(pasta.caminho() / "e.gif");
  ASSERT_TRUE(gif) << gif.error();
  EXPECT_EQ(gdk_pixbuf_get_width(gif->get()), 1);
}

TEST_F(LerImagem, WhatDoesNotDecodeCannotBeCopied) {
  const std::string png = teste::lerArquivo(salvar("png", "inteira.png"));
  teste::escreverArquivo(pasta.caminho() / "texto.jpg", "não é uma foto");
  teste::escreverArquivo(pasta.caminho() / "vazia.webp", "");
  // Half a PNG still begins with a valid signature, so this case fails only if the decoder insists
  // on the whole picture.
  teste::escreverArquivo(pasta.caminho() / "cortada.png", png.substr(0, png.size() / 2));
  fs::create_directories(pasta.caminho() / "pasta.jpg");
  // The last two names are a directory and a file that was never created: failing to read must
  // give the same text as failing to decode.
  for (const char* nome : {"texto.jpg", "vazia.webp", "cortada.png", "pasta.jpg", "sumiu.jpg"})
    EXPECT_EQ(lerImagem(pasta.caminho() / nome), falha("Não deu para copiar")) << nome;
}

}  // namespace
}  // namespace dz::shell
