// The app as a native Wayland client, on a headless weston with no X display in reach: signing in and showing the
// list through the driver, and a window that starts hidden and comes back. Whether a window shows is read through
// AT-SPI, since no X tool sees a Wayland window.
import { spawn } from "node:child_process";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { janelasNaTela } from "../apoio/acessibilidade";
import { type AppEmExecucao, ambienteDaCasa, binarioDoApp, criarCasa, esperarAte, iniciarApp } from "../apoio/app";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { Pagina } from "../apoio/pagina";
import { CompositorWayland } from "../apoio/wayland";

let compositor: CompositorWayland;
let cenario: Cenario;
let pagina: Pagina | undefined;
let app: AppEmExecucao | undefined;

beforeAll(async () => {
  compositor = await CompositorWayland.iniciar();
  cenario = await Cenario.montar();
});
afterAll(async () => {
  await cenario?.desmontar();
  await compositor?.encerrar();
});
beforeEach(() => cenario.recomecar());
afterEach(async () => {
  await pagina?.encerrar();
  pagina = undefined;
  await app?.encerrar();
  app = undefined;
});

describe("no Wayland", () => {
  it("entra pelo QR e mostra a lista", async () => {
    pagina = await Pagina.abrir(cenario.servidor.origem, undefined, compositor.ambiente);
    const p = pagina;
    await entrarPeloQr(p, cenario.servidor);
    const linhas = await p.esperarLinhas("a lista", (l) => l.some((linha) => linha.id === semente.direta));
    expect(linhas.length).toBeGreaterThan(1);
    await p.capturar("wayland-lista");
  });

  it("começa escondida com o sistema e uma segunda execução a mostra", async () => {
    const casa = criarCasa();
    const ambiente = { ...ambienteDaCasa(casa), ...compositor.ambiente };
    app = iniciarApp(["--com-o-sistema"], casa, compositor.ambiente);
    // Started with the system and the defaults: running, on the accessibility bus, with its window hidden.
    expect(await esperarAte(async () => ((await janelasNaTela().catch(() => null)) === 0 ? true : undefined))).toBe(
      true,
    );
    expect(app.processo.exitCode).toBeNull();
    const segunda = spawn(binarioDoApp, [], { env: ambiente, stdio: "ignore" });
    expect(await new Promise((r) => segunda.on("exit", r))).toBe(0);
    expect(await esperarAte(async () => ((await janelasNaTela()) ?? 0) > 0 || undefined)).toBe(true);
  });
});
