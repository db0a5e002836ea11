// Finding messages in the real window against the reference server: the list's search over the whole history
// (accents and capitals both ways, inside words and web addresses, documents by name, deleted and edited messages),
// a hit far back in a long conversation opening on its message, and the search inside a conversation with its count,
// its steps and Escape. Screenshots of both searches in both themes.
import { copyFileSync } from "node:fs";
import path from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { PortalDeAparencia } from "../apoio/aparencia";
import { dormir } from "../apoio/app";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { abrirConversa, esperarMensagem } from "../apoio/conversa";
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

const TECLA = { Escape: "\uE00C", Enter: "\uE007", Control: "\uE009", Shift: "\uE008", ArrowDown: "\uE015" } as const;

async function entrar(): Promise<{ p: Pagina; sessionId: string }> {
  pagina = await Pagina.abrir(cenario.servidor.origem);
  const { sessionId } = await entrarPeloQr(pagina, cenario.servidor);
  await pagina.esperarLinhas("a conversa direta na lista", (linhas) => linhas.some((l) => l.id === semente.direta));
  return { p: pagina, sessionId };
}

interface Enviada {
  id: number;
  publicId: string;
}

const enviar = (conteudo: string, extra: object = {}) =>
  cenario.servidor.dev<Enviada>("POST", "mensagens", {
    de: semente.bruno,
    conversationId: semente.direta,
    content: conteudo,
    ...extra,
  });

interface Achado {
  texto: string;
  marcado: string | null;
  nome: string;
}

/** Types the term in "Buscar conversa" and answers the message hits once they are in ([] for none). */
async function buscarNaLista(p: Pagina, termo: string): Promise<Achado[]> {
  await p.sessao.apagarTexto('[data-teste="busca"]');
  await p.sessao.digitar('[data-teste="busca"]', termo);
  return p.esperar<Achado[]>(
    `os achados de "${termo}"`,
    `const secao = document.querySelector('[data-teste="achados"]');
     if (!secao || document.querySelector('[data-teste="busca"]').value !== arguments[0]) return null;
     const achados = [...secao.querySelectorAll('.achado')].map((b) => ({
       texto: b.querySelector('[data-teste="trecho"]').textContent,
       marcado: b.querySelector('mark')?.textContent ?? null,
       nome: b.querySelector('.linha-titulo').textContent,
     }));
     if (achados.length > 0) return achados;
     return secao.textContent.includes('Nenhuma mensagem encontrada') ? [] : null;`,
    10_000,
    [termo],
  );
}

/** Searches again until the hits satisfy `condicao`: a change from the server reaches the store a moment later. */
async function esperarAchados(p: Pagina, termo: string, condicao: (a: Achado[]) => boolean): Promise<Achado[]> {
  const fim = Date.now() + 15_000;
  let achados = await buscarNaLista(p, termo);
  while (!condicao(achados) && Date.now() < fim) {
    await dormir(300);
    achados = await buscarNaLista(p, termo);
  }
  return achados;
}

/** The highlighted bubble's text and how far its centre stands from the middle of the column, in its heights. */
const destacada = (p: Pagina) =>
  p.esperar<{ texto: string; desvio: number }>(
    "a mensagem destacada",
    `const b = document.querySelector('.bolha-destacada');
     const v = document.querySelector('[data-teste="mensagens"]');
     if (!b || !v) return null;
     const caixa = b.getBoundingClientRect(), vista = v.getBoundingClientRect();
     return { texto: b.innerText, desvio: Math.abs((caixa.top + caixa.bottom) / 2 - (vista.top + vista.bottom) / 2) / vista.height };`,
  );

function guardar(arquivo: string, nome: string) {
  copyFileSync(arquivo, path.join("/work/capturas", nome));
}

describe("busca de mensagens", () => {
  it("acha pela lista com e sem acentos, maiúsculas, dentro de palavras e endereços, documentos pelo nome, e só o que existe", async () => {
    const { p } = await entrar();
    await enviar("SÃO PAULO amanhece cinza");
    await enviar("o condominio votou na sexta");
    await enviar("o paralelepípedo soltou");
    await enviar("veja https://www.exemplo.com.br/promocao");
    await enviar("", { type: "DOCUMENT", attachments: [{ type: "DOCUMENT", fileName: "relatorio-trimestral.pdf" }] });
    const apagada = await enviar("guarda-chuva esquecido");
    const editada = await enviar("levo o abacaxi");

    const casos: [string, string][] = [
      ["sao paulo", "SÃO PAULO"],
      ["CONDOMÍNIO", "condominio"],
      ["lelepi", "lelepí"],
      ["exemplo.com", "exemplo.com"],
      ["trimestral", "trimestral"],
    ];
    for (const [termo, marcado] of casos) {
      const achados = await esperarAchados(p, termo, (a) => a.length > 0);
      expect(achados.map((a) => a.marcado), termo).toEqual([marcado]);
      expect(achados[0]?.nome).toContain("Bruno");
    }
    // The hit is a button named by its conversation and its excerpt.
    const nome = await p.executar<string>(
      "return document.querySelector('.achado').getAttribute('aria-label') ?? document.querySelector('.achado').textContent;",
    );
    expect(nome).toContain("Bruno");
    expect(nome).toContain("trimestral");

    expect(await esperarAchados(p, "guarda-chuva", (a) => a.length > 0)).toHaveLength(1);
    await cenario.servidor.dev("POST", `mensagens/${apagada.publicId}/apagar`);
    expect(await esperarAchados(p, "guarda-chuva", (a) => a.length === 0)).toEqual([]);
    expect(await p.texto('[data-teste="achados"]')).toContain("Nenhuma mensagem encontrada");

    await cenario.servidor.dev("PATCH", `mensagens/${editada.publicId}`, { content: "levo a melancia" });
    expect((await esperarAchados(p, "melancia", (a) => a.length > 0)).map((a) => a.marcado)).toEqual(["melancia"]);
    expect(await esperarAchados(p, "abacaxi", (a) => a.length === 0)).toEqual([]);

    // Two characters search no message; ↓ from the field walks into the results.
    await p.sessao.apagarTexto('[data-teste="busca"]');
    await p.sessao.digitar('[data-teste="busca"]', "me");
    expect(await p.existe('[data-teste="achados"]')).toBe(false);
    await buscarNaLista(p, "melancia");
    // The conversation rows come first, then the hits.
    await p.teclar(TECLA.ArrowDown);
    // The matching rows first, one stop (the list box), then the hits.
    expect(await p.executar<string>("return document.activeElement?.className ?? '';")).toMatch(/^lista-linhas|^linha/);
    for (let i = 0; i < 5 && !(await p.executar<string>("return document.activeElement.className;")).includes("achado"); i++)
      await p.teclar(TECLA.ArrowDown);
    expect(await p.executar<string>("return document.activeElement?.className ?? '';")).toContain("achado");
  });

  it("um achado 5 000 mensagens atrás abre nele, destacado no meio, e rolando para baixo chega à mais nova", async () => {
    const { p, sessionId } = await entrar();
    // Phone-only messages reach the store through the history import, all at once: a hundred before the hit, so it
    // can stand in the middle of the column, and 5 000 after it.
    await Promise.all(Array.from({ length: 100 }, (_, i) => enviar(`antes ${i + 1}`, { soNoCelular: true })));
    await enviar("o girassol do quintal floresceu", { soNoCelular: true });
    let ultima: Enviada = { id: 0, publicId: "" };
    for (let lote = 0; lote < 50; lote++) {
      const enviadas = await Promise.all(
        Array.from({ length: 100 }, (_, i) => enviar(`linha ${lote * 100 + i + 1}`, { soNoCelular: true })),
      );
      for (const e of enviadas) if (e.id > ultima.id) ultima = e;
    }
    await cenario.servidor.dev("POST", "celular/historico", { sessionId });
    await p.esperar(
      "o aviso do histórico",
      `return [...document.querySelectorAll('.aviso')].some((a) => a.innerText.includes('trazidas do celular')) || null;`,
      60_000,
    );

    const achados = await esperarAchados(p, "GIRASSOL", (a) => a.length > 0);
    expect(achados.map((a) => a.marcado)).toEqual(["girassol"]);
    const inicio = Date.now();
    await p.sessao.clicar(".achado");
    const alvo = await destacada(p);
    expect(alvo.texto).toContain("o girassol do quintal floresceu");
    expect(alvo.desvio).toBeLessThan(0.2);
    console.log(`achado aberto e destacado em ${Date.now() - inicio} ms`);
    // The mark fades: gone a little after two seconds.
    await p.esperar("a marca sumir", "return document.querySelector('.bolha-destacada') ? null : true;", 5_000);

    const rolagem = Date.now();
    await p.esperar(
      "a mensagem mais nova rolando para baixo",
      `const v = document.querySelector('[data-teste="mensagens"]');
       v.scrollTop = v.scrollHeight;
       return document.querySelector('[data-mensagem-id="${ultima.id}"]') ? true : null;`,
      120_000,
    );
    console.log(`rolagem até a mais nova: ${Date.now() - rolagem} ms`);
    // Live again: a new message shows at the end.
    await enviar("chegou agora");
    await esperarMensagem(p, "chegou agora");
  }, 240_000);

  for (const tema of ["escuro", "claro"] as const) {
    it(`busca na conversa: Ctrl+F, a contagem, Próxima e Anterior, Enter e Shift+Enter, Esc (tema ${tema})`, async () => {
      portal = await PortalDeAparencia.iniciar(tema);
      const { p } = await entrar();
      for (let i = 1; i <= 3; i++) {
        await enviar(`pizza de número ${i} no sábado`);
        await enviar(`outra coisa ${i}`);
      }
      await esperarAchados(p, "pizza", (a) => a.length === 3);
      await dormir(300);
      guardar(await p.capturar(`${tema}-busca-lista`), `${tema}-busca-lista.png`);
      await p.sessao.apagarTexto('[data-teste="busca"]');

      await abrirConversa(p, semente.direta);
      await p.teclar(TECLA.Control, "f");
      await p.esperar(
        "o campo da busca na conversa",
        "return document.activeElement?.placeholder === 'Buscar nesta conversa' || null;",
      );
      await p.sessao.digitar(".busca-na-conversa-campo", "PIZZA");
      const contagem = (esperada: string) =>
        p.esperar(`a contagem ${esperada}`, `return document.querySelector('[data-teste="contagem"]')?.textContent === arguments[0] || null;`, 10_000, [esperada]);
      const emDestaque = async (texto: string) =>
        p.esperar(`"${texto}" destacada`, `return document.querySelector('.bolha-destacada')?.innerText.includes(arguments[0]) || null;`, 10_000, [texto]);

      await contagem("1 de 3");
      await emDestaque("pizza de número 3");
      await p.teclar(TECLA.Enter);
      await contagem("2 de 3");
      await emDestaque("pizza de número 2");
      await p.sessao.clicar('button[aria-label="Próxima"]');
      await contagem("3 de 3");
      await emDestaque("pizza de número 1");
      await p.teclar(TECLA.Shift, TECLA.Enter);
      await contagem("2 de 3");
      await p.sessao.clicar('button[aria-label="Anterior"]');
      await contagem("1 de 3");
      await emDestaque("pizza de número 3");
      await dormir(300);
      guardar(await p.capturar(`${tema}-busca-conversa`), `${tema}-busca-conversa.png`);

      // Ctrl+K keeps its job; Escape in the bar closes it.
      await p.teclar(TECLA.Control, "k");
      expect(await p.executar("return document.activeElement?.dataset.teste ?? null;")).toBe("busca");
      await p.sessao.clicar(".busca-na-conversa-campo");
      await p.teclar(TECLA.Escape);
      await p.esperar("a barra fechada", "return document.querySelector('[data-teste=\"busca-na-conversa\"]') ? null : true;");

      // The conversation menu opens it too.
      await p.sessao.clicar('//button[@title="Mais opções"]');
      await p.sessao.clicar('//button[contains(., "Buscar na conversa")]');
      await p.esperar(
        "a barra pelo menu",
        "return document.activeElement?.placeholder === 'Buscar nesta conversa' || null;",
      );
    }, 90_000);
  }
});
