// axe-core on every screen of the real window, in both themes, against the reference server's demo seed (every
// bubble kind, folders, a business, a channel): no violation of impact serious or critical, colour contrast
// included. Each screen's count is printed.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { PortalDeAparencia } from "../apoio/aparencia";
import { dormir } from "../apoio/app";
import { verificarTela } from "../apoio/axe";
import { Cenario, entrarPeloQr } from "../apoio/cenario";
import { arrastarSobre, prepararArrasto } from "../apoio/conversa";
import { type Linha, Pagina } from "../apoio/pagina";

let cenario: Cenario;
let pagina: Pagina | undefined;
let portal: PortalDeAparencia | undefined;

beforeAll(async () => {
  cenario = await Cenario.montar();
});
afterAll(() => cenario?.desmontar());
beforeEach(async () => {
  await cenario.recomecar();
  await cenario.servidor.dev("POST", "reiniciar", { semente: "demo" });
});
afterEach(async () => {
  await pagina?.encerrar();
  pagina = undefined;
  await portal?.encerrar();
  portal = undefined;
});

const W3C = { Shift: "\uE008", F10: "\uE03A" } as const;

/** Presses keys as the keyboard would: all down in order, then up in reverse. */
async function teclar(p: Pagina, ...teclas: string[]): Promise<void> {
  const acoes = [
    ...teclas.map((value) => ({ type: "keyDown", value })),
    ...[...teclas].reverse().map((value) => ({ type: "keyUp", value })),
  ];
  await p.sessao.comando("POST", "/actions", { actions: [{ type: "key", id: "teclado", actions: acoes }] });
  await p.sessao.comando("DELETE", "/actions");
}

const clicar = (p: Pagina, seletor: string) =>
  p.esperar(
    `clicar em ${seletor}`,
    "const e = document.querySelector(arguments[0]); if (!e) return null; e.click(); return true;",
    10_000,
    [seletor],
  );

/** Types into a React field as the keyboard would have it see the value. */
const digitar = (p: Pagina, seletor: string, texto: string) =>
  p.executar(
    `const [seletor, texto] = arguments;
     const campo = document.querySelector(seletor);
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(campo, texto);
     campo.dispatchEvent(new Event("input", { bubbles: true }));`,
    [seletor, texto],
  );

const esperarSumir = (p: Pagina, seletor: string) =>
  p.esperar(`sumir ${seletor}`, "return document.querySelector(arguments[0]) ? null : true;", 10_000, [seletor]);

/** Opens the conversation whose title starts with `titulo` and waits for its messages. */
async function abrirPorTitulo(p: Pagina, linhas: Linha[], titulo: string): Promise<void> {
  const linha = linhas.find((l) => l.titulo.startsWith(titulo));
  if (!linha) throw new Error(`nenhuma conversa "${titulo}" em ${linhas.map((l) => l.titulo).join(", ")}`);
  await clicar(p, `[data-conversa="${linha.id}"]`);
  await p.esperar(
    `as mensagens de ${titulo}`,
    `return document.querySelectorAll('[data-teste="mensagens"] [role="article"]').length > 0 ? true : null;`,
  );
}

describe("as telas sob o axe", () => {
  for (const tema of ["escuro", "claro"] as const) {
    it(`não têm violações graves nem críticas (tema ${tema})`, async () => {
      portal = await PortalDeAparencia.iniciar(tema);
      const p = await Pagina.abrir(cenario.servidor.origem);
      pagina = p;
      const achados: Record<string, number> = {};
      const verificar = async (tela: string) => {
        await dormir(450);
        achados[tela] = (await verificarTela(p, `${tela} (${tema})`)).length;
      };

      await p.lerQr(30_000);
      await verificar("entrada");
      await entrarPeloQr(p, cenario.servidor);
      const linhas = await p.esperarLinhas("as conversas da demonstração", (l) => l.length > 5);
      await verificar("lista");
      await clicar(p, '[role="tab"]:nth-child(2)');
      await verificar("lista, aba Não lidas");
      await clicar(p, '[role="tab"]:last-child');
      await verificar("lista, uma pasta");
      await clicar(p, '[role="tab"]:first-child');
      await clicar(p, '.trilho [title="Arquivadas"]');
      await verificar("arquivadas");
      await clicar(p, '.trilho [title="Conversas"]');
      await digitar(p, '[data-teste="busca"]', "a");
      await verificar("busca na lista");
      await clicar(p, '.busca-limpar');

      for (const [titulo, tela] of [
        ["Família", "conversa em grupo: enquete, sistema"],
        ["Rafael", "conversa: fotos e vídeo"],
        ["Juliana", "conversa: resposta, visualização única"],
        ["Pedro", "conversa: documentos"],
        ["Camila", "conversa: localização"],
        ["Thiago", "conversa: contato"],
        ["Beatriz", "conversa: figurinha"],
        ["Livraria", "conversa com empresa: botões"],
        ["Trilha", "grupo com modo lento"],
        ["Receitas", "canal"],
      ] as const) {
        await abrirPorTitulo(p, linhas, titulo);
        await verificar(tela);
      }

      await abrirPorTitulo(p, linhas, "Rafael");
      await clicar(p, '[title="Emojis"]');
      await verificar("painel de emojis");
      await clicar(p, '[title="Figurinhas"]');
      await verificar("painel de figurinhas");
      // A press outside the panel closes it.
      await p.executar("document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));");

      // The message menu, opened from the keyboard on the newest message.
      await p.executar(`document.querySelector('[data-teste="mensagens"]').focus();`);
      await teclar(p, W3C.Shift, W3C.F10);
      await p.esperar("a barra de ações", `return document.querySelector('[data-teste="acoes"]') ? true : null;`);
      await verificar("menu da mensagem");
      await clicar(p, '[data-teste="acoes"] [title="Reagir"]');
      await p.esperar("o seletor de reações", `return document.querySelector(".seletor-emoji") ? true : null;`);
      await verificar("seletor de reações");
      await p.executar("document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));");

      await clicar(p, '[data-teste="mensagens"] button.midia');
      await p.esperar("o visualizador", `return document.querySelector('[data-teste="visualizador"]') ? true : null;`);
      await verificar("visualizador");
      await clicar(p, '[data-teste="visualizador"] [title^="Fechar"]');
      await esperarSumir(p, '[data-teste="visualizador"]');

      await clicar(p, '[data-teste="cabecalho"]');
      await p.esperar("o painel", `return document.querySelector(".frame-painel") ? true : null;`);
      await verificar("painel da conversa");
      await clicar(p, '[data-teste="cabecalho"]');

      await prepararArrasto(p, "praia.png", 64, 48);
      await arrastarSobre(p, "dragenter");
      await arrastarSobre(p, "drop");
      await p.esperar("o diálogo de arquivos", `return document.querySelector('[role="dialog"]') ? true : null;`);
      await verificar("enviar arquivos");
      await clicar(p, '[role="dialog"] [aria-label="Fechar"]');
      await esperarSumir(p, '[role="dialog"]');

      await clicar(p, '[aria-label="Nova conversa"]');
      await p.esperar("a nova conversa", `return document.querySelector('[role="dialog"]') ? true : null;`);
      await verificar("nova conversa");
      await digitar(p, '[role="dialog"] input', "ca");
      await verificar("nova conversa, busca de pessoas");
      await clicar(p, '[role="dialog"] [aria-label="Fechar"]');
      await esperarSumir(p, '[role="dialog"]');

      await clicar(p, '.trilho [title^="Configurações"]');
      await p.esperar("as configurações", `return document.querySelector('[role="dialog"]') ? true : null;`);
      await verificar("configurações");

      expect(achados).toEqual(Object.fromEntries(Object.keys(achados).map((k) => [k, 0])));
    });
  }
});
