#pragma once
// Who may call the host through the page's message handler. Every frame of a view reaches that handler, a sandboxed
// one (origin "null") or a foreign one among them, and WebKit tells the host only which view a message came from.
// So the view's top frame alone is given a key, by a script injected into that frame only, and a message counts as
// the page's own only when it carries that key. A frame of another origin cannot read it from the top frame.
#include <string>
#include <string_view>

namespace dz::shell {

/// A new key: 32 random bytes from the system's generator, as 64 hexadecimal digits.
std::string novaChaveDaPonte();

/// The script that hands `chave` to the page: a read-only global `__chaveDaPonte` of the frame it runs in.
std::string scriptDaChave(std::string_view chave);

/// The origin a message of the view counts as coming from: the view's own origin when `recebida` is the view's key
/// `daVisao` (compared in constant time), else "null", which the bridge refuses like any other foreign origin.
std::string origemDoChamador(std::string_view origemDaVisao, std::string_view recebida, std::string_view daVisao);

}  // namespace dz::shell
