// Setting members of stored JSON objects as text: the answer must be exactly what parsing, setting and
// re-serialising would give, and anything the text copy cannot vouch for must be left to the parsed path.
#include "store/sobreposicao.hpp"

#include <gtest/gtest.h>

#include "base/json_estrito.hpp"

namespace dz::teste {
namespace {

using store::CampoJson;
using store::lerCamposDeTopo;
using store::lerElementos;
using store::lerMembros;
using store::sobreporCampos;

// Each valor is JSON text to be copied in as it stands, so a string value would need its own
// quotes. The empty text removes the member instead, which is why the expected tree erases
// "unavailable".
const CampoJson campos[] = {
    {"isPinned", "true"}, {"unreadCount", "3"}, {"lastLocal", R"({"id":1})"}, {"unavailable", ""}};

// The inputs hold the set names at the top level, only inside nested objects, or not at all: a
// nested "isPinned" must stay as it was, while a top-level one is replaced and a missing one
// added.
TEST(Sobreposicao, ValidObjectsGiveWhatTheParsedTreeGives) {
  for (const std::string texto : {
           R"({})",
           R"( {"a":1} )",
           R"({"isPinned":false,"x":[1,{"y":null,"z":[[],{}]}],"unreadCount":9})",
           R"({"s":"\u00e9\"}\\","t":"ção 😀","u":"\ud83d\ude00","v":"/\b\f\n\r\t"})",
           "{\n\t\"n\" : -0.5e+3 , \"m\":[ 0 , 1E2 , -7, 123456789012345678901234567890 ] }",
           R"({"lastLocal":{"isPinned":true},"deep":[[[[[[[[[[1]]]]]]]]]]})",
           R"({"unavailable":true,"a":1})",
           R"({"a":1, "unavailable" : {"b":[]} })",
           R"({"b":true,"f":false,"z":null,"o":{"isPinned":1}})",
       }) {
    // Starting with text in the string shows that the function appends; the seven letters of
    // "prefixo" are skipped again before parsing.
    std::string saida = "prefixo";
    ASSERT_TRUE(sobreporCampos(texto, campos, saida)) << texto;
    ASSERT_TRUE(saida.starts_with("prefixo"));
    const auto lido = lerJsonEstrito(std::string_view(saida).substr(7));
    ASSERT_TRUE(lido) << saida << ": " << lido.error();

    Json esperado = Json::parse(texto);
    // These edits mirror campos by hand and must change with it.
    esperado["isPinned"] = true;
    esperado["unreadCount"] = 3;
    esperado["lastLocal"] = Json{{"id", 1}};
    esperado.erase("unavailable");
    EXPECT_EQ(*lido, esperado) << texto;
  }
}

TEST(Sobreposicao, AnythingButOneCleanObjectIsLeftToTheParsedPath) {
  for (const std::string& texto : {
           std::string(""),
           std::string("[]"),
           std::string("1"),
           std::string(R"("x")"),
           std::string("null"),
           std::string(R"({"a":1,})"),
           std::string(R"({"a":1}x)"),
           std::string(R"({"a":1}{})"),
           std::string(R"({"a":1,"a":2})"),
           std::string(R"({"\u0061":1})"),
           std::string(R"({"a":"\ud800"})"),
           std::string(R"({"a":"\udc00"})"),
           std::string(R"({"a":"\ud800\u0041"})"),
           std::string(R"({"a":"\x"})"),
           std::string(R"({"a":"\u12G4"})"),
           std::string(R"({"a":1e400})"),
           std::string(R"({"a":-1e999})"),
           std::string(R"({"a":01})"),
           std::string(R"({"a":1.})"),
           std::string(R"({"a":.5})"),
           std::string(R"({"a":+1})"),
           std::string(R"({"a":1e})"),
           std::string(R"({"a":-})"),
           std::string(R"({"a":tru})"),
           std::string(R"({"a":nul})"),
           std::string(R"({"a":"x)"),
           std::string(R"({"a":[1,]})"),
           std::string(R"({"a":[1 2]})"),
           std::string(R"({"a":{"b"}})"),
           std::string(R"({"a":{"b":1,}})"),
           std::string(R"({"a":{"b":1])"),
           std::string(R"({"a":[1})"),
           std::string(R"({a:1})"),
           std::string("{\"a\":\"\n\"}"),
           std::string("{\"a\":\"\xff\"}"),
           std::string("{\"a\":\"\xed\xa0\x80\"}"),
           std::string("{\"a\":1}\0", 8),
       }) {
    std::string saida = "prefixo";
    EXPECT_FALSE(sobreporCampos(texto, campos, saida)) << texto;
    // Some inputs only go wrong after a complete member or object, as in {"a":1}x, so this also
    // shows that nothing half-copied stays behind.
    EXPECT_EQ(saida, "prefixo") << "nothing appended for " << texto;
  }
}

TEST(Sobreposicao, PickedMembersAreWhatTheParsedTreeHoldsAndOddOnesAreLeftToIt) {
  constexpr std::string_view nomes[] = {"id", "createdAt", "key"};
  for (const std::string texto : {
           R"({})",
           R"({"id":7,"createdAt":"2026-01-01","key":"u:1","x":[1,{"id":2}],"y":{"key":"z"}})",
           R"({"id":18446744073709551615,"key":null,"createdAt":"\u00e9\"\\"})",
           R"({"id":-9223372036854775808,"createdAt":true,"key":false})",
           R"({"id":1.5,"createdAt":1e2})",
           R"({"id":123456789012345678901234567890})",
       }) {
    // The old value must be replaced as a whole on success; the refusals below expect it to
    // survive untouched.
    Json lido = "antes";
    ASSERT_TRUE(lerCamposDeTopo(texto, nomes, lido)) << texto;
    const Json arvore = Json::parse(texto);
    Json esperado = Json::object();
    // Only top-level members are walked, so the "id" inside "x" and the "key" inside "y" must not
    // be picked up.
    for (const auto& [nome, valor] : arvore.items())
      if (std::ranges::find(nomes, nome) != std::end(nomes)) esperado[nome] = valor;
    EXPECT_EQ(lido, esperado) << texto;
    // Json compares numbers across kinds, so 100 equals 100.0 and the check above would pass for
    // either. The dumped text tells them apart: 1e2 must stay a floating-point number, and
    // 18446744073709551615 an unsigned integer.
    EXPECT_EQ(lido.dump(), esperado.dump()) << "same number kinds for " << texto;
  }
  // A picked member holding an object or array is refused, and so is a fault in a member nobody
  // asked for: {"id":1,"x":tru} fails although "id" reads well.
  for (const std::string texto : {
           R"([])",
           R"({"id":{"a":1}})",
           R"({"key":[1]})",
           R"({"id":1,"id":2})",
           R"({"id":1,"x":tru})",
           R"({"id":1,"x":[1,]})",
           R"({"\u0069d":1})",
           R"({"id":01})",
           R"({"id":1e400})",
           R"({"id":1}x)",
           "{\"key\":\"\n\"}",
           "{\"key\":\"\xff\"}",
       }) {
    Json lido = "antes";
    EXPECT_FALSE(lerCamposDeTopo(texto, nomes, lido)) << texto;
    EXPECT_EQ(lido, "antes") << texto;
  }
}

TEST(Sobreposicao, MembersAndElementsAreHandedOverAsTheTextsOfWhatTheParsedTreeHolds) {
  for (const std::string texto : {
           R"({})",
           R"( { "a" : 1 , "b":[1, {"c":"\u00e9"}] ,"a":"x"} )",
           "{\n\"s\":\"ção\",\t\"n\":-0.5e+3,\"z\":null,\"o\":{\"p\":[[],{}]}\n}",
       }) {
    // The entry already in the list must stay first, so the loop starts at index 1.
    std::vector<CampoJson> membros{{"antes", "1"}};
    ASSERT_TRUE(lerMembros(texto, membros)) << texto;
    Json lido = Json::object();
    // Assigning in list order lets a later duplicate win: "a" is first 1, then "x". Unlike
    // sobreporCampos, lerMembros accepts repeated keys and hands over both.
    for (std::size_t i = 1; i < membros.size(); ++i) lido[std::string(membros[i].nome)] = Json::parse(membros[i].valor);
    EXPECT_EQ(lido, Json::parse(texto)) << "a repeated key counts last, as in the tree: " << texto;
  }
  for (const std::string texto : {
           R"([])",
           R"( [ 1 , "x" ,{"a":[2, 3]},[] ,null] )",
           "[\n\"\\u00e9\",\t{\"a\":1,\"a\":2}\n]",
       }) {
    std::vector<std::string_view> elementos{"antes"};
    ASSERT_TRUE(lerElementos(texto, elementos)) << texto;
    Json lido = Json::array();
    for (std::size_t i = 1; i < elementos.size(); ++i) lido.push_back(Json::parse(elementos[i]));
    EXPECT_EQ(lido, Json::parse(texto)) << texto;
  }

  // In {"a":1}x the fault comes after a whole member, yet the list must still end up empty.
  for (const std::string texto : {"", "[]", "1", R"({"a":1,})", R"({"a":[1 2]})", R"({"a":1}x)", R"({"\u0061":1})",
                                  "{\"a\":\"\n\"}", "{\"a\":\"\xff\"}", R"({"a":1e400})"}) {
    std::vector<CampoJson> membros;
    EXPECT_FALSE(lerMembros(texto, membros)) << texto;
    EXPECT_TRUE(membros.empty()) << texto;
  }
  // Same rule for arrays: [1]x and [1,] each hold a good element before the fault, and none may be
  // left in the list.
  for (const std::string texto : {"", "{}", "[1,]", "[1 2]", "[1]x", "[[1]", R"([{"a":tru}])", "[\"\n\"]", "[1e400]"}) {
    std::vector<std::string_view> elementos;
    EXPECT_FALSE(lerElementos(texto, elementos)) << texto;
    EXPECT_TRUE(elementos.empty()) << texto;
  }
}

}  // namespace
}  // namespace dz::teste
