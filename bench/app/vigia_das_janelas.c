// Watches the top-level windows titled exactly "Dovuro Zezirezov" on the X display and prints, with the wall-clock
// time (ms since the epoch, CLOCK_REALTIME) at which the server reported it:
//   "existente <id> <pid>"        for each such window already mapped when the watch starts;
//   "mapeada <ms> <id> <pid>"     when one is mapped (its owner's pid from _NET_WM_PID, 0 when unset);
//   "desfeita <ms> <id>"          when any top-level window is unmapped or destroyed (its title can no longer be read;
//                                 the reader knows the ids it was told of).
// Xvfb runs no window manager, so the app's windows are the root's own children and their map and destroy events
// reach a watch on the root's substructure as they happen, unlike a poll (xdotool) that spawns a process each turn.
// Usage: vigia_das_janelas; prints "pronto" once watching, runs until killed.
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static const char* const titulo = "Dovuro Zezirezov";

static double agoraMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int doApp(Display* tela, Window janela) {
  char* nome = NULL;
  const int igual = XFetchName(tela, janela, &nome) && nome && strcmp(nome, titulo) == 0;
  if (nome) XFree(nome);
  return igual;
}

static unsigned long pidDe(Display* tela, Window janela) {
  Atom tipo;
  int formato;
  unsigned long quantos = 0, restantes = 0;
  unsigned char* valor = NULL;
  unsigned long pid = 0;
  const Atom atomo = XInternAtom(tela, "_NET_WM_PID", False);
  if (XGetWindowProperty(tela, janela, atomo, 0, 1, False, XA_CARDINAL, &tipo, &formato, &quantos, &restantes,
                         &valor) == Success &&
      valor && quantos == 1 && formato == 32)
    pid = *(unsigned long*)valor;
  if (valor) XFree(valor);
  return pid;
}

// A window can go between the event and the reads of its title and pid; that is no error of the watch's.
static int ignorarErro(Display* tela, XErrorEvent* erro) {
  (void)tela;
  (void)erro;
  return 0;
}

int main(void) {
  Display* tela = XOpenDisplay(NULL);
  if (!tela) return 1;
  XSetErrorHandler(ignorarErro);
  const Window raiz = DefaultRootWindow(tela);
  // Watching first, then listing: a window mapped in between is reported twice rather than missed.
  XSelectInput(tela, raiz, SubstructureNotifyMask);
  XSync(tela, False);
  Window pai, avo, *filhos = NULL;
  unsigned int n = 0;
  if (XQueryTree(tela, raiz, &avo, &pai, &filhos, &n)) {
    for (unsigned int i = 0; i < n; i++) {
      XWindowAttributes atributos;
      if (XGetWindowAttributes(tela, filhos[i], &atributos) && atributos.map_state == IsViewable &&
          doApp(tela, filhos[i]))
        printf("existente 0x%lx %lu\n", filhos[i], pidDe(tela, filhos[i]));
    }
    if (filhos) XFree(filhos);
  }
  printf("pronto\n");
  fflush(stdout);
  for (;;) {
    XEvent evento;
    XNextEvent(tela, &evento);
    const double instante = agoraMs();
    if (evento.type == MapNotify && doApp(tela, evento.xmap.window))
      printf("mapeada %.1f 0x%lx %lu\n", instante, evento.xmap.window, pidDe(tela, evento.xmap.window));
    else if (evento.type == UnmapNotify)
      printf("desfeita %.1f 0x%lx\n", instante, evento.xunmap.window);
    else if (evento.type == DestroyNotify)
      printf("desfeita %.1f 0x%lx\n", instante, evento.xdestroywindow.window);
    else
      continue;
    fflush(stdout);
  }
}
