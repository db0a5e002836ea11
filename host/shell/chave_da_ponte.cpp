#include "shell/chave_da_ponte.hpp"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace dz::shell {

std::string novaChaveDaPonte() {
  std::array<std::uint8_t, 32> bytes{};
  // Blocks only until the system's generator is seeded, long before any window opens.
  if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("sem números aleatórios do sistema");
  constexpr std::string_view digitos = "0123456789abcdef";
  std::string chave;
  for (const auto byte : bytes) {
    chave.push_back(digitos[byte >> 4]);
    chave.push_back(digitos[byte & 0x0F]);
  }
  return chave;
}

std::string scriptDaChave(std::string_view chave) {
  return "Object.defineProperty(window, \"__chaveDaPonte\", {value: \"" + std::string(chave) + "\"});";
}

std::string origemDoChamador(std::string_view origemDaVisao, std::string_view recebida, std::string_view daVisao) {
  // The length is no secret: every key has 64 digits.
  bool igual = !daVisao.empty() && recebida.size() == daVisao.size();
  unsigned char diferenca = 0;
  for (size_t i = 0; igual && i < daVisao.size(); ++i)
    diferenca |= static_cast<unsigned char>(recebida[i] ^ daVisao[i]);
  return igual && diferenca == 0 ? std::string(origemDaVisao) : "null";
}

}  // namespace dz::shell
