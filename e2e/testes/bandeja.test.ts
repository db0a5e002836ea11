// The tray: the item the app publishes, what its menu does, and what closing does with and without a tray host.
import { afterEach, describe, expect, it } from "vitest";

import {
  type AppEmExecucao,
  criarCasa,
  dormir,
  esperarAte,
  iniciarApp,
  janelasVisiveis,
  pedirFechar,
} from "../apoio/app";
import { ObservadorDeBandeja, chamarNaBandeja } from "../apoio/bandeja";

let abertos: AppEmExecucao[] = [];
let observador: ObservadorDeBandeja | undefined;
afterEach(async () => {
  observador?.encerrar();
  observador = undefined;
  await Promise.all(abertos.map((app) => app.encerrar()));
  abertos = [];
});

function abrir(preferencias?: string): AppEmExecucao {
  const app = iniciarApp([], criarCasa(preferencias));
  abertos.push(app);
  return app;
}

const umaJanela = () => esperarAte(async () => (await janelasVisiveis())[0]);
const nenhumaJanela = () => esperarAte(async () => ((await janelasVisiveis()).length === 0 ? true : undefined));

async function itemRegistrado(): Promise<string> {
  const item = await esperarAte(async () => observador?.registrados[0]);
  expect(item, "the app registers its tray item with the host").toBeDefined();
  return item as string;
}

describe("com um host de bandeja", () => {
  it("publica o item com dica, ícone e o menu Abrir, separador, Sair", async () => {
    observador = await ObservadorDeBandeja.iniciar();
    abrir();
    const item = await itemRegistrado();
    const propriedade = (nome: string) =>
      chamarNaBandeja(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", nome);
    expect(await propriedade("Id")).toContain("'principal'");
    expect(await propriedade("Status")).toContain("'Active'");
    expect(await propriedade("ToolTip")).toContain("'Dovuro Zezirezov'");
    expect(await propriedade("IconPixmap")).toMatch(/\(32, 32, \[byte/);

    const menu = await chamarNaBandeja(item, "/MenuBar", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]");
    const rotulos = [...menu.matchAll(/'(label|type)': <'([^']*)'>/g)].map((m) => m[2]);
    expect(rotulos).toEqual(["Abrir Dovuro Zezirezov", "separator", "Sair"]);
  });

  it("fechar esconde a janela e o clique no ícone a traz de volta", async () => {
    observador = await ObservadorDeBandeja.iniciar();
    const app = abrir();
    const item = await itemRegistrado();
    const id = await umaJanela();
    await pedirFechar(id as string);
    expect(await nenhumaJanela()).toBe(true);
    expect(app.processo.exitCode).toBeNull();

    await chamarNaBandeja(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", "0", "0");
    expect(await umaJanela()).toBe(id);
  });

  it('"Sair" no menu encerra com código 0 mesmo com fecharEsconde ligado', async () => {
    observador = await ObservadorDeBandeja.iniciar();
    const app = abrir('{"fecharEsconde": true}');
    const item = await itemRegistrado();
    await chamarNaBandeja(item, "/MenuBar", "com.canonical.dbusmenu.Event", "3", "clicked", "<0>", "0");
    expect(await Promise.race([app.terminou, dormir(10_000).then(() => "still running")])).toBe(0);
  });

  it("iconeBandeja desligado deixa o item passivo e o fechar encerra", async () => {
    observador = await ObservadorDeBandeja.iniciar();
    const app = abrir('{"iconeBandeja": false}');
    const item = await itemRegistrado();
    expect(
      await chamarNaBandeja(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Status"),
    ).toContain("'Passive'");
    await pedirFechar((await umaJanela()) as string);
    expect(await Promise.race([app.terminou, dormir(10_000).then(() => "still running")])).toBe(0);
  });
});

describe("sem host de bandeja", () => {
  it("fechar não esconde a janela (só minimiza) e o app continua", async () => {
    const app = abrir();
    const id = await umaJanela();
    await pedirFechar(id as string);
    await dormir(1500);
    expect(await janelasVisiveis()).toEqual([id]);
    expect(app.processo.exitCode).toBeNull();
  });
});
