// The real app on a real X display: its window, the splash, closing, hiding and the single instance.
import { spawn } from "node:child_process";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { ObservadorDeBandeja } from "../apoio/bandeja";
import {
  type AppEmExecucao,
  ambienteDaCasa,
  binarioDoApp,
  capturarTela,
  corDoPixel,
  criarCasa,
  dormir,
  esperarAte,
  geometria,
  iniciarApp,
  janelasVisiveis,
  pedirFechar,
  tamanhoDaTela,
} from "../apoio/app";

let abertos: AppEmExecucao[] = [];
let observador: ObservadorDeBandeja;
// Hiding a window needs a tray to come back from, so these run beside a stand-in tray host.
beforeAll(async () => {
  observador = await ObservadorDeBandeja.iniciar();
});
afterAll(() => observador.encerrar());
afterEach(async () => {
  await Promise.all(abertos.map((app) => app.encerrar()));
  abertos = [];
});

function abrir(args: string[] = [], preferencias?: string): AppEmExecucao {
  const app = iniciarApp(args, criarCasa(preferencias));
  abertos.push(app);
  return app;
}

const umaJanela = () => esperarAte(async () => (await janelasVisiveis())[0]);

/** Launches the program again with the same folders, as a user clicking its icon twice would. */
function segundaExecucao(app: AppEmExecucao): Promise<number | null> {
  const segunda = spawn(binarioDoApp, [], { env: ambienteDaCasa(app.casa), stdio: "ignore" });
  return new Promise((resolve) => segunda.on("exit", (codigo) => resolve(codigo)));
}

describe("a janela principal", () => {
  it("abre centrada em 1280×820 com a página sobre o fundo escuro", async () => {
    abrir();
    const id = await umaJanela();
    expect(id, "a visible window titled Dovuro Zezirezov").toBeDefined();
    const janela = await geometria(id as string);
    const tela = await tamanhoDaTela();
    expect([janela.largura, janela.altura]).toEqual([1280, 820]);
    expect(Math.abs(janela.x - (tela.largura - 1280) / 2)).toBeLessThanOrEqual(2);
    expect(Math.abs(janela.y - (tela.altura - 820) / 2)).toBeLessThanOrEqual(2);

    // The page paints after the window maps, its background before the first screen on it: wait for a frame with
    // the theme's background in a corner and, whatever screen the start reaches (the splash, then the sign-in screen
    // here), something on its middle row.
    const meio = [640, ...Array.from({ length: 12 }, (_, i) => 100 * (i + 1))];
    const arquivo = await esperarAte(async () => {
      const foto = await capturarTela("splash");
      if ((await corDoPixel(foto, janela.x + 20, janela.y + 20)) !== "070b12") return undefined;
      const linhaDoMeio = await Promise.all(meio.map((x) => corDoPixel(foto, janela.x + x, janela.y + 410)));
      return linhaDoMeio.some((cor) => cor !== "070b12") ? foto : undefined;
    });
    expect(arquivo, "the dark background #070b12 with a screen on it").toBeDefined();
  });

  it("fechar sem preferências esconde a janela, e uma segunda execução a traz de volta e termina com 0", async () => {
    const app = abrir();
    const id = await umaJanela();
    await pedirFechar(id as string);
    expect(await esperarAte(async () => ((await janelasVisiveis()).length === 0 ? true : undefined))).toBe(true);
    expect(app.processo.exitCode).toBeNull();

    expect(await segundaExecucao(app)).toBe(0);
    expect(await umaJanela()).toBe(id);
    expect(app.processo.exitCode, "the first process keeps running").toBeNull();
  });

  it('fechar com {"iconeBandeja": false} encerra com código 0', async () => {
    const app = abrir([], '{"iconeBandeja": false}');
    const id = await umaJanela();
    await pedirFechar(id as string);
    expect(await Promise.race([app.terminou, dormir(10_000).then(() => "still running")])).toBe(0);
  });

  it('"--com-o-sistema" sem preferências não mostra a janela até uma segunda execução', async () => {
    const app = abrir(["--com-o-sistema"]);
    await dormir(4000);
    expect(await janelasVisiveis()).toEqual([]);
    expect(app.processo.exitCode).toBeNull();
    expect(await segundaExecucao(app)).toBe(0);
    expect(await umaJanela()).toBeDefined();
  });

  it('"--com-o-sistema" com abrirEscondido desligado mostra a janela', async () => {
    abrir(["--com-o-sistema"], '{"abrirEscondido": false}');
    expect(await umaJanela()).toBeDefined();
  });

  it('sem tela, termina com "erro ao iniciar o Dovuro Zezirezov"', async () => {
    const casa = criarCasa();
    const ambiente = { ...ambienteDaCasa(casa), DISPLAY: "", WAYLAND_DISPLAY: "" };
    const processo = spawn(binarioDoApp, [], { env: ambiente, stdio: ["ignore", "ignore", "pipe"] });
    let erro = "";
    processo.stderr?.on("data", (d) => {
      erro += d;
    });
    const codigo = await new Promise((resolve) => processo.on("exit", resolve));
    expect(codigo).not.toBe(0);
    expect(erro).toContain("erro ao iniciar o Dovuro Zezirezov");
  });
});
