// The app with the keyboard alone and through a screen reader's eyes, in the real window against the reference
// server. Keys go to the window through xdotool, as a keyboard's would, with no click anywhere: from the sign-in
// screen (the phone approves it) to the list, a conversation read, one message answered and another reacted to. The
// accessibility tree is read through AT-SPI, the interface Orca reads: the list, a row, a message, an icon button
// and the live region that says a new message.
import { execFile } from "node:child_process";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { dormir } from "../apoio/app";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { esperarMensagem } from "../apoio/conversa";
import { Pagina } from "../apoio/pagina";

const executar = promisify(execFile);

let cenario: Cenario;
let pagina: Pagina | undefined;

beforeAll(async () => {
  cenario = await Cenario.montar();
});
afterAll(() => cenario?.desmontar());
beforeEach(() => cenario.recomecar());
afterEach(async () => {
  await pagina?.encerrar();
  pagina = undefined;
});

/** Keys into the focused window, as xdotool names them ("Tab", "shift+F10", "Down"). */
async function teclar(...teclas: string[]): Promise<void> {
  for (const tecla of teclas) {
    await executar("xdotool", ["key", "--clearmodifiers", tecla]);
    await dormir(120);
  }
}

/** What holds the keyboard: its role (explicit or the tag's), name and a few marks. */
const foco = (p: Pagina) =>
  p.executar<{ tag: string; papel: string; nome: string; mensagem: string; titulo: string; ativo: string }>(`
    const e = document.activeElement;
    return {
      tag: e.tagName.toLowerCase(), papel: e.getAttribute("role") ?? "", nome: e.getAttribute("aria-label") ?? "",
      mensagem: e.getAttribute("data-mensagem") ?? "", titulo: e.getAttribute("title") ?? "",
      ativo: e.getAttribute("aria-activedescendant") ?? "",
    };`);

/** Presses `tecla` until `chegou` holds for the focus; fails after `vezes`. */
type Foco = Awaited<ReturnType<typeof foco>>;

async function ate(p: Pagina, tecla: string, descricao: string, chegou: (f: Foco) => boolean, vezes = 40) {
  for (let i = 0; i < vezes; i++) {
    const f = await foco(p);
    if (chegou(f)) return f;
    await teclar(tecla);
  }
  throw new Error(`${tecla} ${vezes} vezes e o foco não chegou a ${descricao}: ${JSON.stringify(await foco(p))}`);
}

interface NoAtspi {
  papel: string;
  nome: string;
  atributos: Record<string, string>;
  texto: string | null;
  selecionado: boolean;
}

async function arvore(): Promise<NoAtspi[]> {
  const script = path.join(import.meta.dirname, "../apoio/arvore_atspi.py");
  const { stdout } = await executar("/usr/bin/python3", [script, ""], { maxBuffer: 64 * 1024 * 1024 });
  // A name read from a row's parts comes with a space before each pause: "Bruno Lima , 10:30 , oi".
  return (JSON.parse(stdout) as NoAtspi[]).map((n) => ({ ...n, nome: n.nome.replace(/\s+,/g, ",") }));
}

describe("só com o teclado", () => {
  it("da entrada à leitura, uma resposta e uma reação, sem um clique", async () => {
    const pergunta = "Vamos ao cinema amanhã?";
    const outra = "Comprei pipoca";
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, pergunta);
    const alvoDaReacao = await cenario.servidor.enviarComo(semente.bruno, semente.direta, outra);
    const p = await Pagina.abrir(cenario.servidor.origem);
    pagina = p;
    await entrarPeloQr(p, cenario.servidor);
    await p.esperarLinhas("a conversa com o Bruno", (l) => l.some((c) => c.id === semente.direta));
    await p.focar();

    // Tab to the list, then the arrows to Bruno's row and Enter.
    await ate(p, "Tab", "a lista", (f) => f.papel === "listbox");
    await ate(p, "Down", "a linha do Bruno", (f) => f.ativo === `linha-${semente.direta}`);
    await p.capturar("escuro-teclado-cursor-da-lista-depois");
    await teclar("Return");
    await esperarMensagem(p, outra);

    // Tab into the column, which lands on the newest message; up to the question.
    const naColuna = await ate(p, "Tab", "uma mensagem", (f) => f.papel === "article");
    expect(naColuna.nome).toContain(outra);
    await ate(p, "Up", "a pergunta", (f) => f.nome.includes(pergunta));
    await teclar("shift+F10");
    await p.esperar(
      "o menu da mensagem",
      `return document.activeElement?.closest('[data-teste="acoes"]') ? true : null;`,
    );
    await p.capturar("escuro-teclado-menu-da-mensagem-depois");
    await ate(p, "Tab", "Responder", (f) => f.titulo === "Responder", 8);
    await teclar("Return");
    await p.esperar(
      "o campo com a resposta",
      `return document.activeElement?.dataset.teste === "compositor" ? true : null;`,
    );
    await executar("xdotool", ["type", "--delay", "40", "Bora sim"]);
    await teclar("Return");
    await esperarMensagem(p, "Bora sim");

    // Back to the column: it gives the keyboard to the message it had, then down to the other one and react.
    await ate(p, "shift+Tab", "uma mensagem", (f) => f.papel === "article", 12);
    await ate(p, "Down", "a outra mensagem", (f) => f.nome.includes(outra));
    await teclar("Menu");
    await ate(p, "Tab", "Reagir", (f) => f.titulo === "Reagir", 8);
    await teclar("Return");
    await p.esperar(
      "o seletor",
      `return document.activeElement?.classList.contains("seletor-emoji") ? true : null;`,
    );
    const emoji = (await p.executar<string>("return document.activeElement.textContent;")) ?? "";
    await teclar("Return");
    // The keyboard is back on the message; Escape takes it to the composer.
    await p.esperar(
      "o foco de volta na mensagem",
      `return document.activeElement?.getAttribute("role") === "article" ? true : null;`,
    );
    await teclar("Escape");
    expect((await foco(p)).tag).toBe("textarea");

    interface NoServidor {
      id: number;
      content: string;
      replyToMessageId?: number | null;
      reactions?: { reaction: string }[];
    }
    const estado = () => cenario.servidor.dev<{ mensagens: NoServidor[] }>("GET", "estado");
    let mensagens = (await estado()).mensagens;
    for (let i = 0; i < 50 && !mensagens.find((m) => m.id === alvoDaReacao.id)?.reactions?.length; i++) {
      await dormir(100);
      mensagens = (await estado()).mensagens;
    }
    const perguntaNoServidor = mensagens.find((m) => m.content === pergunta);
    expect(mensagens.find((m) => m.content === "Bora sim")?.replyToMessageId).toBe(perguntaNoServidor?.id);
    expect(mensagens.find((m) => m.id === alvoDaReacao.id)?.reactions?.map((r) => r.reaction)).toEqual([emoji]);
    await p.capturar("escuro-teclado-resposta-e-reacao-depois");
  });
});

describe("pelo AT-SPI", () => {
  it("a lista, uma linha, uma mensagem, um botão de ícone e o anúncio de uma mensagem nova", async () => {
    const texto = "Chegou a encomenda";
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, texto);
    const p = await Pagina.abrir(cenario.servidor.origem);
    pagina = p;
    await entrarPeloQr(p, cenario.servidor);
    await p.esperarLinhas("a conversa com o Bruno", (l) => l.some((c) => c.id === semente.direta));
    await p.focar();
    await ate(p, "Tab", "a lista", (f) => f.papel === "listbox");
    await ate(p, "Down", "a linha do Bruno", (f) => f.ativo === `linha-${semente.direta}`);
    await teclar("Return");
    await esperarMensagem(p, texto);
    const titulo = (await p.linha(semente.direta))?.titulo ?? "";

    let nos = await arvore();
    const resumo = JSON.stringify(nos.filter((n) => n.nome !== "").map((n) => [n.papel, n.nome]).slice(0, 60));
    expect(nos.some((n) => n.papel === "list box" && n.nome === "Conversas"), resumo).toBe(true);
    // The open conversation's row, selected, named by what it shows: its picture's initials are no part of it.
    const linha = nos.find((n) => n.papel === "list item" && n.selecionado);
    expect(linha?.nome, resumo).toMatch(new RegExp(`^${titulo}, \\d\\d:\\d\\d, ${texto}$`));
    const titulos = (await p.linhas()).map((l) => l.titulo);
    const itens = nos.filter((n) => n.papel === "list item").map((n) => n.nome);
    expect(itens.filter((nome) => !titulos.some((t) => nome.startsWith(`${t},`))), resumo).toEqual([]);
    const artigo = nos.find((n) => n.papel === "article" && n.nome.includes(texto));
    expect(artigo?.nome, resumo).toMatch(new RegExp(`^${titulo}, \\d\\d:\\d\\d, ${texto}$`));
    // Icon buttons, named as their tooltips read.
    const icones = ["Nova conversa", "Dados da conversa (Ctrl+I)", "Arquivadas", "Mandar foto, vídeo ou documento"];
    for (const nome of icones) {
      expect(nos.some((n) => n.papel === "push button" && n.nome === nome), `${nome}: ${resumo}`).toBe(true);
    }
    expect(nos.some((n) => n.papel === "entry" && n.nome === "Mensagem"), resumo).toBe(true);

    const nova = "E a nota fiscal também";
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, nova);
    await esperarMensagem(p, nova);
    for (let i = 0; i < 30; i++) {
      nos = await arvore();
      if (nos.some((n) => n.atributos.live === "polite" && (n.texto ?? n.nome).includes(nova))) break;
      await dormir(200);
    }
    const regioes = nos.filter((n) => n.atributos.live === "polite" || n.atributos["container-live"] === "polite");
    expect(regioes.map((n) => n.texto ?? n.nome).join(" | ")).toContain(`: ${nova}`);
  });
});
