// Test tool: asks a top-level X window to close, as a window manager's close button would (WM_DELETE_WINDOW).
// Usage: dz-pedir-fechar <window id>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: dz-pedir-fechar <id da janela>\n");
    return 2;
  }
  Display* tela = XOpenDisplay(nullptr);
  if (!tela) return 1;
  const Window janela = std::strtoul(argv[1], nullptr, 0);
  XEvent evento{};
  evento.xclient.type = ClientMessage;
  evento.xclient.window = janela;
  evento.xclient.message_type = XInternAtom(tela, "WM_PROTOCOLS", False);
  evento.xclient.format = 32;
  evento.xclient.data.l[0] = static_cast<long>(XInternAtom(tela, "WM_DELETE_WINDOW", False));
  evento.xclient.data.l[1] = CurrentTime;
  XSendEvent(tela, janela, False, NoEventMask, &evento);
  XSync(tela, False);
  XCloseDisplay(tela);
  return 0;
}
