// The settings dialog in the real app: opened from the rail, the avatar and Ctrl+,; starting with the system writes
// and removes the XDG autostart entry, and "Começar escondido" follows it; the window switches reach the preferences
// file; a privacy rule and an exception list reach the server; disconnecting asks in the system's confirm box; and the
// dialog's look in both themes.
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { afterEach, beforeAll, beforeEach, afterAll, describe, expect, it } from "vitest";

import { PortalDeAparencia } from "../apoio/aparencia";
import { esperarAte, identificador } from "../apoio/app";
import { janelasAntesDaPergunta, responderCaixa } from "../apoio/caixaDeConfirmacao";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { Pagina } from "../apoio/pagina";

let cenario: Cenario;
let pagina: Pagina | undefined;
let portal: PortalDeAparencia | undefined;

beforeAll(async () => {
  cenario = await Cenario.montar();
});
afterAll(() => cenario?.desmontar());
beforeEach(() => cenario.recomecar());
afterEach(async () => {
  await pagina?.encerrar();
  pagina = undefined;
  await portal?.encerrar();
  portal = undefined;
});

async function entrar(ambiente: NodeJS.ProcessEnv = {}): Promise<Pagina> {
  pagina = await Pagina.abrir(cenario.servidor.origem, undefined, ambiente);
  await entrarPeloQr(pagina, cenario.servidor);
  return pagina;
}

/** The system without a language of its own, where GTK's stock labels are English. */
const SEM_IDIOMA = { LANG: "C", LC_ALL: "C", LANGUAGE: "" };

const DIALOGO = `return [...document.querySelectorAll('[role="dialog"]')].find((d) => d.querySelector("h2")?.textContent === "Configurações") ? true : null;`;
const SEM_DIALOGO = `return document.querySelector('[role="dialog"]') ? null : true;`;

/** Presses keys as the keyboard would: all down in order, then up in reverse. */
async function teclar(p: Pagina, ...teclas: string[]): Promise<void> {
  const acoes = [
    ...teclas.map((value) => ({ type: "keyDown", value })),
    ...[...teclas].reverse().map((value) => ({ type: "keyUp", value })),
  ];
  await p.sessao.comando("POST", "/actions", { actions: [{ type: "key", id: "teclado", actions: acoes }] });
  await p.sessao.comando("DELETE", "/actions");
}
const ESC = "\uE00C";
const CTRL = "\uE009";

async function abrirAjustes(p: Pagina): Promise<void> {
  await p.sessao.clicar('button[title^="Configurações ("]');
  await p.esperar("o diálogo de configurações", DIALOGO);
}

const chave = (nome: string) => `[data-chave="${nome}"] [role="switch"]`;
/** The switch's state: on or off, and whether it can be changed. */
const estadoDaChave = (p: Pagina, nome: string) =>
  p.executar<{ ligada: boolean; habilitada: boolean }>(
    "const b = document.querySelector(arguments[0]); return { ligada: b.getAttribute('aria-checked') === 'true', habilitada: !b.disabled };",
    [chave(nome)],
  );
async function esperarChave(p: Pagina, nome: string, ligada: boolean, habilitada: boolean): Promise<void> {
  await p.esperar(
    `a chave ${nome} ${ligada ? "ligada" : "desligada"} e ${habilitada ? "habilitada" : "desabilitada"}`,
    "const b = document.querySelector(arguments[0]); return b && (b.getAttribute('aria-checked') === 'true') === arguments[1] && !b.disabled === arguments[2] ? true : null;",
    10_000,
    [chave(nome), ligada, habilitada],
  );
}

/** Waits until the rule's row offers exactly these exception buttons. */
const esperarExcecoes = (p: Pagina, campo: string, ...rotulos: string[]) =>
  p.esperar(
    `as exceções ${rotulos.join(", ")} em ${campo}`,
    "const b = [...document.querySelectorAll(arguments[0])].map((e) => e.textContent); return JSON.stringify(b) === arguments[1] ? true : null;",
    10_000,
    [`[data-regra="${campo}"] .ajustes-excecao`, JSON.stringify(rotulos)],
  );

describe("as configurações", () => {
  it("abrem pelo botão do trilho, pelo avatar e por Ctrl+,", async () => {
    const p = await entrar();
    await abrirAjustes(p);
    await teclar(p, ESC);
    await p.esperar("o diálogo fechado", SEM_DIALOGO);

    await p.sessao.clicar("button.trilho-eu");
    await p.esperar("o diálogo aberto pelo avatar", DIALOGO);
    await teclar(p, ESC);
    await p.esperar("o diálogo fechado", SEM_DIALOGO);

    await p.focar();
    await teclar(p, CTRL, ",");
    await p.esperar("o diálogo aberto por Ctrl+,", DIALOGO);
    expect(await p.texto('[data-teste="perfil"]')).toContain("Para mudar nome e foto, use o app no celular.");
  });

  it("ligam e desligam a abertura junto com o Linux no disco, e gravam as preferências da janela", async () => {
    const p = await entrar();
    const entrada = path.join(p.casa, "config", "autostart", `${identificador}.desktop`);
    const arquivoDePreferencias = path.join(p.pastaDeDados, "preferencias.json");
    const preferencias = () =>
      existsSync(arquivoDePreferencias) ? JSON.parse(readFileSync(arquivoDePreferencias, "utf8")) : {};
    await abrirAjustes(p);

    expect(await p.texto('[data-chave="comSistema"]')).toContain("Abrir junto com o Linux");
    await esperarChave(p, "fecharEsconde", true, true);
    expect(await estadoDaChave(p, "comSistema")).toEqual({ ligada: false, habilitada: true });
    // Off with the system: starting hidden cannot change, and shows its last value.
    expect(await estadoDaChave(p, "abrirEscondido")).toEqual({ ligada: true, habilitada: false });
    expect(existsSync(entrada)).toBe(false);

    await p.sessao.clicar(chave("comSistema"));
    expect(await esperarAte(async () => (existsSync(entrada) ? true : undefined), 10_000)).toBe(true);
    const texto = readFileSync(entrada, "utf8");
    expect(texto).toMatch(/^Exec=.*--com-o-sistema$/m);
    expect(texto).not.toMatch(/^Hidden=true$/m);
    await esperarChave(p, "abrirEscondido", true, true);

    await p.sessao.clicar(chave("abrirEscondido"));
    await p.sessao.clicar(chave("fecharEsconde"));
    expect(
      await esperarAte(async () => {
        const lidas = preferencias();
        return lidas.abrirEscondido === false && lidas.fecharEsconde === false ? lidas : undefined;
      }, 10_000),
    ).toEqual({
      abrirEscondido: false,
      fecharEsconde: false,
      iconeBandeja: true,
      verificarOrtografia: true,
      zoom: 100,
    });

    // Spell checking, in "Conversas": on by default, kept in the same file.
    await esperarChave(p, "verificarOrtografia", true, true);
    await p.sessao.clicar(chave("verificarOrtografia"));
    expect(
      await esperarAte(async () => (preferencias().verificarOrtografia === false ? true : undefined), 10_000),
    ).toBe(true);

    await p.sessao.clicar(chave("comSistema"));
    expect(await esperarAte(async () => (existsSync(entrada) ? undefined : true), 10_000)).toBe(true);
    await esperarChave(p, "abrirEscondido", false, false);

    // Read afresh at the next opening.
    await teclar(p, ESC);
    await p.esperar("o diálogo fechado", SEM_DIALOGO);
    await abrirAjustes(p);
    await esperarChave(p, "fecharEsconde", false, true);
    expect(await estadoDaChave(p, "comSistema")).toEqual({ ligada: false, habilitada: true });
  });

  it("levam uma regra de privacidade e uma lista de exceções ao servidor", async () => {
    const p = await entrar();
    const regrasNoServidor = async () =>
      (await cenario.servidor.dev<{ privacidade: Record<string, Record<string, unknown>> }>("GET", "estado"))
        .privacidade[semente.conta] ?? {};
    await abrirAjustes(p);
    await p.texto('[data-regra="photo"]');

    await p.sessao.clicar('[data-regra="photo"] select option[value="NOBODY"]');
    expect(
      await esperarAte(async () => ((await regrasNoServidor()).photo as { mode?: string } | undefined)?.mode === "NOBODY" || undefined, 10_000),
    ).toBe(true);
    // With nobody allowed, only the list of who is allowed anyway is offered.
    await esperarExcecoes(p, "photo", "Sempre permitir");

    await p.sessao.clicar('[data-regra="groupAdd"] [data-lado="deny"]');
    await p.sessao.digitar('[data-teste="excecoes-busca"]', "Bru");
    // The search runs after a pause in typing.
    await p.texto(`[data-resultado="${semente.bruno}"]`);
    await p.sessao.clicar(`[data-resultado="${semente.bruno}"]`);
    await p.esperar("Bruno na lista", `return document.querySelector('[data-pessoa="${semente.bruno}"]') ? true : null;`);
    await p.capturar("ajustes-excecoes");
    await p.sessao.clicar("//button[.='Salvar']");
    await p.esperar("o editor fechado, as configurações abertas", `return document.querySelectorAll('[role="dialog"]').length === 1 ? true : null;`);
    expect(await regrasNoServidor()).toMatchObject({
      photo: { mode: "NOBODY", allow: [], deny: [] },
      groupAdd: { mode: "EVERYONE", allow: [], deny: [semente.bruno] },
    });
    await esperarExcecoes(p, "groupAdd", "Nunca permitir (1)");
  });

  it("perguntam na caixa do sistema antes de desconectar, e cancelar não muda nada", async () => {
    // GTK's stock labels would follow the system's language; the box speaks the app's, under the C locale too.
    const p = await entrar(SEM_IDIOMA);
    const sessoes = () => cenario.servidor.dev<{ sessoes: { revokedAt: string | null }[] }>("GET", "sessoes");
    await abrirAjustes(p);

    let antes = await janelasAntesDaPergunta();
    await p.sessao.clicar('[data-linha="desconectar"]');
    expect(await responderCaixa(antes, "cancelar")).toEqual(["Cancelar", "Desconectar"]);
    await p.esperar("a linha de desconectar de volta", `return document.querySelector('[data-linha="desconectar"]:not(:disabled)') ? true : null;`);
    expect(await p.existe('[data-teste="frame"]')).toBe(true);
    expect((await sessoes()).sessoes.filter((s) => s.revokedAt === null)).toHaveLength(1);
    expect(await p.cofre("sessao")).not.toBeNull();

    antes = await janelasAntesDaPergunta();
    await p.sessao.clicar('[data-linha="desconectar"]');
    await responderCaixa(antes, "ok");
    await p.esperar("a tela de entrada", `return document.querySelector('[data-teste="qr"]') ? true : null;`, 20_000);
    expect((await sessoes()).sessoes.filter((s) => s.revokedAt === null)).toHaveLength(0);
  });

  it.each(["escuro", "claro"] as const)("têm a aparência do tema %s", async (tema) => {
    portal = await PortalDeAparencia.iniciar(tema);
    const p = await entrar();
    await abrirAjustes(p);
    await p.texto('[data-regra="calls"]');
    await esperarChave(p, "fecharEsconde", true, true);
    await p.capturar(`ajustes-${tema}`);
  });
});
