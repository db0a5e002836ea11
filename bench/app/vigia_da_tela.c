// Watches the app's window area on the X display and prints the wall-clock time (ms since the epoch, CLOCK_REALTIME)
// at which two pictures first show:
//   "splash <ms>": the corner has the theme's dark background and the centre does not (the logo is painted);
//   "linhas <ms>": after the splash, the rows area of the list column holds more than <limiar> bright samples
//                  (names, previews and avatars painted); the splash puts nothing there. Before the window maps,
//                  the bare root window (a black and white weave) would pass for rows, hence "after the splash".
// Usage: vigia_da_tela <janela x> <janela y> <limiar>; prints "pronto" once connected, ends after "linhas" or
// after 30 s.
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double agoraMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static unsigned long pixel(XImage* imagem, int x, int y) { return XGetPixel(imagem, x, y) & 0xffffff; }

static int claro(unsigned long cor) {
  const int r = (cor >> 16) & 0xff, g = (cor >> 8) & 0xff, b = cor & 0xff;
  return (r * 299 + g * 587 + b * 114) / 1000 > 140;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "uso: vigia_da_tela <x> <y> <limiar>\n");
    return 2;
  }
  const int x0 = atoi(argv[1]), y0 = atoi(argv[2]), limiar = atoi(argv[3]);
  Display* tela = XOpenDisplay(NULL);
  if (!tela) return 1;
  const Window raiz = DefaultRootWindow(tela);
  const unsigned long fundo = 0x070b12;
  // The list column's rows, below its header, search field and tabs (window coordinates).
  const int linhasX = 90, linhasY = 300, linhasL = 350, linhasA = 480;
  printf("pronto\n");
  fflush(stdout);

  int viuSplash = 0;
  const double fim = agoraMs() + 30000;
  while (agoraMs() < fim) {
    const double instante = agoraMs();
    if (!viuSplash) {
      XImage* canto = XGetImage(tela, raiz, x0 + 20, y0 + 20, 1, 1, AllPlanes, ZPixmap);
      XImage* centro = XGetImage(tela, raiz, x0 + 640, y0 + 410, 1, 1, AllPlanes, ZPixmap);
      if (canto && centro && pixel(canto, 0, 0) == fundo && pixel(centro, 0, 0) != fundo) {
        printf("splash %.1f\n", instante);
        fflush(stdout);
        viuSplash = 1;
      }
      if (canto) XDestroyImage(canto);
      if (centro) XDestroyImage(centro);
    }
    XImage* area =
        viuSplash ? XGetImage(tela, raiz, x0 + linhasX, y0 + linhasY, linhasL, linhasA, AllPlanes, ZPixmap) : NULL;
    if (area) {
      int claros = 0;
      for (int y = 0; y < linhasA; y += 2)
        for (int x = 0; x < linhasL; x += 2) claros += claro(pixel(area, x, y));
      XDestroyImage(area);
      if (claros > limiar) {
        printf("linhas %.1f %d\n", instante, claros);
        fflush(stdout);
        return 0;
      }
    }
    struct timespec pausa = {0, 1000000};
    nanosleep(&pausa, NULL);
  }
  return 3;
}
