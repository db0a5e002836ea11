// The conversation view's layout in the real window, measured with the page's own boxes: the composer with the info
// panel open at three widths, a short conversation sitting by the composer, the newest message kept in view while
// the composer grows, a header that keeps its height, the day pill clear of the bubbles at rest, the list following
// Alt+↓, and every screen at the window's smallest width. Screenshots in both themes.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { PortalDeAparencia } from "../apoio/aparencia";
import { dormir } from "../apoio/app";
import { Cenario, conversasDaSemente, entrarPeloQr, semente } from "../apoio/cenario";
import { abrirConversa, arrastarSobre, esperarMensagem, prepararArrasto } from "../apoio/conversa";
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

const TEMAS = ["escuro", "claro"] as const;
const COMPOSITOR = '[data-teste="compositor"]';
const TECLA = {
  Alt: "\uE00A",
  Shift: "\uE008",
  Enter: "\uE007",
  Escape: "\uE00C",
  Baixo: "\uE015",
  Cima: "\uE013",
  Nada: "\uE000",
};

/** Signs in (in the theme, when given) and waits for the conversation `linha` in the list's drawn rows. */
async function entrar(tema?: (typeof TEMAS)[number], linha = semente.direta): Promise<Pagina> {
  if (tema) portal = await PortalDeAparencia.iniciar(tema);
  pagina = await Pagina.abrir(cenario.servidor.origem);
  await entrarPeloQr(pagina, cenario.servidor);
  await pagina.esperarLinhas(`a conversa ${linha} na lista`, (linhas) => linhas.some((l) => l.id === linha));
  return pagina;
}

/** Ctrl plus a key, pressed with the focus in the given field (the frame hears it on the window). */
const atalho = (p: Pagina, campo: string, tecla: string) => p.sessao.digitar(campo, `\uE009${tecla}${TECLA.Nada}`);

/** `quantas` one-line messages from Bruno in the direct conversation, a minute apart, ending a minute ago. */
async function encherDireta(quantas: number): Promise<string> {
  const agora = Date.now();
  let ultima = "";
  for (let i = 1; i <= quantas; i++) {
    ultima = `Mensagem número ${i} do Bruno`;
    await cenario.servidor.dev("POST", "mensagens", {
      de: semente.bruno,
      conversationId: semente.direta,
      content: ultima,
      createdAt: new Date(agora - (quantas - i + 1) * 60_000).toISOString(),
    });
  }
  return ultima;
}

interface Caixas {
  /** The composer's text box. */
  caixa: { largura: number; altura: number; linha: number };
  /** The conversation column's width, and whether the panel lies over it. */
  coluna: number;
  painelPorCima: boolean;
  /** Bottom of the newest drawn message row, and of the visible part of the message column. */
  fimDaUltima: number;
  fimDaColuna: number;
  /** Top of the composer (its reply bar included). */
  topoDoCompositor: number;
}

const medir = (p: Pagina) =>
  p.executar<Caixas>(`
    const caixa = document.querySelector('[data-teste="compositor"]');
    const r = caixa.getBoundingClientRect();
    const estilo = getComputedStyle(caixa);
    const conversa = document.querySelector('[data-teste="conversa"]').getBoundingClientRect();
    const painel = document.querySelector('[data-teste="painel"]')?.getBoundingClientRect();
    const linhas = document.querySelectorAll('[data-teste="mensagens"] [data-mensagem]');
    const ultima = linhas[linhas.length - 1]?.getBoundingClientRect();
    const coluna = document.querySelector('[data-teste="mensagens"]').getBoundingClientRect();
    return {
      caixa: { largura: r.width, altura: r.height, linha: parseFloat(estilo.lineHeight) + parseFloat(estilo.paddingTop) + parseFloat(estilo.paddingBottom) },
      coluna: conversa.width,
      painelPorCima: painel !== undefined && painel.left < conversa.right - 1,
      fimDaUltima: ultima ? ultima.bottom : 0,
      fimDaColuna: coluna.bottom,
      topoDoCompositor: document.querySelector(".compositor").getBoundingClientRect().top,
    };`);

/** The newest message row lies wholly inside the visible column, above the composer. */
async function esperarUltimaAVista(p: Pagina, descricao: string): Promise<Caixas> {
  let caixas = await medir(p);
  for (let vez = 0; vez < 20 && caixas.fimDaUltima > caixas.fimDaColuna + 0.5; vez++) {
    await dormir(100);
    caixas = await medir(p);
  }
  expect(caixas.fimDaUltima, `${descricao}: ${JSON.stringify(caixas)}`).toBeLessThanOrEqual(caixas.fimDaColuna + 0.5);
  expect(caixas.fimDaColuna).toBeLessThanOrEqual(caixas.topoDoCompositor + 0.5);
  return caixas;
}

/** Hovers a message's bubble until its action bar offers `titulo`, then clicks it. */
async function acao(p: Pagina, texto: string, titulo: string): Promise<void> {
  const linha = `//div[@data-mensagem][contains(., '${texto}')]`;
  for (let tentativa = 1; ; tentativa++) {
    await p.sessao.passarPor(`${linha}//div[contains(@class, 'bolha')]`);
    await dormir(150);
    try {
      return await p.sessao.clicar(`${linha}//button[@title='${titulo}']`);
    } catch (erro) {
      if (tentativa === 5) throw erro;
    }
  }
}

describe("o compositor com o painel aberto", () => {
  for (const tema of TEMAS) {
    it(`tem a caixa larga e de uma linha a 1 000, 1 280 e 1 600 px (tema ${tema})`, async () => {
      const p = await entrar(tema);
      await abrirConversa(p, semente.grupo);
      await atalho(p, COMPOSITOR, "i");
      await p.esperar("o painel", `return document.querySelector('[data-teste="painel"]') ? true : null;`);
      await p.sessao.digitar(COMPOSITOR, "Alguém leva lanterna extra?");
      const medidas = [];
      for (const largura of [1000, 1280, 1600]) {
        await p.redimensionar(largura);
        await dormir(300);
        await p.capturar(`painel-${largura}-${tema}`);
        medidas.push({ largura, ...(await medir(p)) });
      }
      for (const { largura, caixa, coluna, painelPorCima } of medidas) {
        const onde = `${largura} px: ${JSON.stringify({ caixa, coluna, painelPorCima })}`;
        expect(caixa.altura, onde).toBeLessThanOrEqual(caixa.linha + 0.5);
        expect(caixa.largura, onde).toBeGreaterThanOrEqual(280);
        // Beside the panel, the column keeps room to read and write; a narrower window lays the panel over it.
        if (!painelPorCima) expect(coluna, onde).toBeGreaterThanOrEqual(520);
        expect(painelPorCima, onde).toBe(largura < 1216);
      }
    });
  }
});

describe("a coluna de mensagens", () => {
  for (const tema of TEMAS) {
    it(`uma conversa curta fica junto do compositor (tema ${tema})`, async () => {
      const p = await entrar(tema);
      await abrirConversa(p, semente.direta);
      await esperarMensagem(p, "Tudo ótimo, e você?");
      await dormir(300);
      await p.capturar(`conversa-curta-${tema}`);
      const { fimDaUltima, fimDaColuna } = await medir(p);
      expect(fimDaColuna - fimDaUltima, "the gap under the last bubble").toBeLessThanOrEqual(24);
      const topo = await p.executar<number>(`
        const coluna = document.querySelector('[data-teste="mensagens"]').getBoundingClientRect();
        return document.querySelector('[data-teste="mensagens"] [data-mensagem]').getBoundingClientRect().top - coluna.top;`);
      expect(topo, "the first bubble sits low, by the others").toBeGreaterThan(200);
    });

    it(`a mensagem mais nova segue à vista quando o compositor cresce (tema ${tema})`, async () => {
      const ultima = await encherDireta(30);
      const p = await entrar(tema);
      await abrirConversa(p, semente.direta);
      await esperarMensagem(p, ultima);
      await esperarUltimaAVista(p, "ao abrir");

      await acao(p, ultima, "Responder");
      await p.esperar("a barra de resposta", `return document.querySelector(".compositor-contexto") ? true : null;`);
      await esperarUltimaAVista(p, "com a barra de resposta");
      await p.capturar(`barra-de-resposta-${tema}`);

      await p.sessao.digitar(COMPOSITOR, "Primeira linha");
      await p.teclar(TECLA.Shift, TECLA.Enter);
      await p.sessao.digitar(COMPOSITOR, "segunda");
      await p.teclar(TECLA.Shift, TECLA.Enter);
      await p.sessao.digitar(COMPOSITOR, "terceira");
      const tres = await esperarUltimaAVista(p, "com três linhas");
      expect(tres.caixa.altura).toBeGreaterThan(2.5 * tres.caixa.linha - 14);
      await p.capturar(`texto-de-tres-linhas-${tema}`);
      await p.sessao.digitar(COMPOSITOR, TECLA.Escape);
      await p.sessao.apagarTexto(COMPOSITOR);
      await esperarUltimaAVista(p, "de volta a uma linha");

      // Scrolled up, the column lets go of the bottom; the jump button brings it back there.
      await p.executar(`document.querySelector('[data-teste="mensagens"]').scrollTop = 0;`);
      await p.esperar("o botão do fim", `return document.querySelector('[data-teste="ir-ao-fim"]') ? true : null;`);
      await p.sessao.clicar('[data-teste="ir-ao-fim"]');
      await p.esperar("o botão do fim some", `return document.querySelector('[data-teste="ir-ao-fim"]') ? null : true;`);
      await esperarUltimaAVista(p, "depois do botão do fim");
    });
  }

  it("a caixa de texto mede-se de novo quando a janela muda de largura", async () => {
    const p = await entrar();
    await abrirConversa(p, semente.direta);
    await p.redimensionar(900);
    // About a line and a half of the narrow box: two rows there, one row when the window widens.
    await p.sessao.digitar(COMPOSITOR, "Levo a lanterna, o mapa da trilha e um casaco para cada um, caso esfrie cedo");
    const estreita = (await medir(p)).caixa;
    expect(estreita.altura).toBeGreaterThan(1.5 * estreita.linha);
    await p.redimensionar(1600);
    await dormir(200);
    const larga = (await medir(p)).caixa;
    expect(larga.altura, JSON.stringify(larga)).toBeLessThanOrEqual(larga.linha + 0.5);
    await p.sessao.apagarTexto(COMPOSITOR);
    await p.redimensionar(900);
    await dormir(200);
    const vazia = (await medir(p)).caixa;
    expect(vazia.altura, JSON.stringify(vazia)).toBeLessThanOrEqual(vazia.linha + 0.5);
  });

  it("o cabeçalho guarda a altura e o subtítulo o lugar quando alguém digita", async () => {
    const p = await entrar();
    const cabecalho = () =>
      p.executar<{ altura: number; topo: number | null; titulo: number; texto: string }>(`
        const c = document.querySelector(".conversa-cabecalho").getBoundingClientRect();
        const sub = document.querySelector('[data-teste="subtitulo"]');
        return { altura: c.height, topo: sub ? sub.getBoundingClientRect().top : null,
          titulo: document.querySelector(".conversa-titulo").getBoundingClientRect().top, texto: sub?.textContent ?? "" };`);
    for (const conversa of [semente.grupo, semente.direta]) {
      await abrirConversa(p, conversa);
      await dormir(200);
      const antes = await cabecalho();
      await cenario.servidor.dev("POST", "digitando", { de: semente.bruno, conversationId: conversa });
      await p.esperar(
        "o subtítulo digitando",
        `return document.querySelector('[data-teste="subtitulo"].digitando') ? true : null;`,
      );
      const digitando = await cabecalho();
      expect(digitando.texto).toContain("digitando…");
      expect(digitando.altura, conversa).toBe(antes.altura);
      if (antes.topo !== null) expect(digitando.topo, conversa).toBe(antes.topo);
      // A name alone sits in the middle; with a line under it, both lines are centred together.
      expect(Math.abs(digitando.titulo - antes.titulo), conversa).toBeLessThanOrEqual(antes.topo === null ? 10 : 0);
      await cenario.servidor.dev("POST", "digitando", { de: semente.bruno, conversationId: conversa, parar: true });
    }
  });
});

describe("a pílula do dia", () => {
  for (const tema of TEMAS) {
    it(`não fica sobre a primeira linha de uma bolha quando a coluna para (tema ${tema})`, async () => {
      // Two days of a busy group: yesterday's pill has to hold on to the top over names and time lines.
      const ontem = new Date();
      ontem.setDate(ontem.getDate() - 1);
      ontem.setHours(9, 0, 0, 0);
      const falas = [
        "Alguém leva lanterna extra? A volta da Lagoinha do Leste é no escuro, pelo costão.",
        "Eu levo duas, e pilhas de reserva para quem esquecer as suas em casa.",
        "Saímos às 7h em ponto do estacionamento do Pântano do Sul, sem atraso.",
        "Levo o lanche: sanduíches, frutas e uma garrafa grande de água gelada.",
        "Combinado! Quem chegar primeiro guarda as vagas perto da entrada da trilha.",
      ];
      for (let i = 0; i < 30; i++) {
        await cenario.servidor.dev("POST", "mensagens", {
          de: i % 2 === 0 ? semente.bruno : semente.carla,
          conversationId: semente.grupo,
          content: falas[i % falas.length],
          createdAt: new Date(ontem.getTime() + i * 10 * 60_000).toISOString(),
        });
      }
      await cenario.servidor.enviarComo(semente.carla, semente.grupo, "Bom dia, pessoal!");
      const p = await entrar(tema);
      await abrirConversa(p, semente.grupo);
      await esperarMensagem(p, "Bom dia, pessoal!");
      const pilula = () =>
        p.executar<{ presa: boolean; visivel: boolean; cobre: string[] }>(`
          const coluna = document.querySelector('[data-teste="mensagens"]').getBoundingClientRect();
          const cruza = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
          const presas = [...document.querySelectorAll(".dia-pilula")].filter((e) => {
            const r = e.getBoundingClientRect();
            return r.top <= coluna.top + 8 && r.bottom > coluna.top;
          });
          const e = presas[0];
          if (!e) return { presa: false, visivel: false, cobre: [] };
          const r = e.getBoundingClientRect();
          const textos = document.querySelectorAll('[data-teste="mensagens"] .remetente, [data-teste="mensagens"] .corpo, [data-teste="mensagens"] .tempo');
          const cobre = [...textos].filter((t) => [...t.getClientRects()].some((q) => cruza(q, r))).map((t) => t.textContent);
          return { presa: true, visivel: Number(getComputedStyle(e).opacity) > 0.5, cobre };`);
      // Up through yesterday in small steps, each one stopping a moment, as a reader scrolling with a wheel.
      let vistas = 0;
      for (let vez = 0; vez < 40 && vistas < 6; vez++) {
        await p.executar(`document.querySelector('[data-teste="mensagens"]').scrollTop -= 37;`);
        await dormir(60);
        const rolando = await pilula();
        if (!rolando.presa) continue;
        expect(rolando.visivel, "shown while the column scrolls").toBe(true);
        await dormir(1_600);
        const parada = await pilula();
        if (parada.presa && parada.cobre.length > 0) {
          expect(parada.visivel, `at rest over ${JSON.stringify(parada.cobre)}`).toBe(false);
          vistas++;
        }
      }
      expect(vistas, "stops where the pill would lie over a bubble").toBeGreaterThan(0);
      await p.capturar(`pilula-parada-${tema}`);
    });
  }
});

const TURMAS = 24;

describe("a lista", () => {
  it("Alt+↓ leva a linha da conversa aberta para a vista", async () => {
    const estado = await cenario.servidor.dev<{ usuarios: { id: string }[] }>("GET", "estado");
    const outros = estado.usuarios.map((u) => u.id).filter((id) => id !== semente.conta);
    for (let i = 1; i <= TURMAS; i++) {
      const grupo = `grp_turma_${i}`;
      await cenario.servidor.dev("POST", "conversas", {
        id: grupo,
        type: "GROUP",
        title: `Turma ${i}`,
        members: [
          { userId: semente.conta, role: "MEMBER" },
          { userId: outros[i % outros.length], role: "OWNER" },
        ],
      });
    }
    const p = await entrar(undefined, "grp_turma_24");
    const naVista = () =>
      p.executar<{ id: string; dentro: boolean } | null>(`
        const rolagem = document.querySelector(".lista-rolagem").getBoundingClientRect();
        const ativa = document.querySelector("[data-conversa].ativa");
        if (!ativa) return null;
        const r = ativa.getBoundingClientRect();
        return { id: ativa.dataset.conversa, dentro: r.top >= rolagem.top - 0.5 && r.bottom <= rolagem.bottom + 0.5 };`);
    await p.sessao.clicar('[data-teste="busca"]');
    await p.teclar(TECLA.Alt, TECLA.Baixo);
    await p.esperar("a primeira conversa aberta", `return document.querySelector('[data-teste="conversa"]') ? true : null;`);
    // The list draws only the rows around its view: count the conversations, not the rows.
    const total = TURMAS + conversasDaSemente.length;
    // Down to the last conversation and back up to the first, each open row in view.
    for (const seta of [TECLA.Baixo, TECLA.Cima]) {
      const vistas = new Set<string>();
      for (let vez = 1; vez < total; vez++) {
        await p.teclar(TECLA.Alt, seta);
        await dormir(150);
        await p.esperar("a linha aberta", `return document.querySelector("[data-conversa].ativa") ? true : null;`);
        const agora = await naVista();
        expect(agora?.dentro, `step ${vez}: ${JSON.stringify(agora)}`).toBe(true);
        vistas.add(agora?.id ?? "");
      }
      expect(vistas.size).toBe(total - 1);
    }
  });
});

describe("a 900 px de largura", () => {
  for (const tema of TEMAS) {
    it(`cada tela cabe na janela (tema ${tema})`, async () => {
      await cenario.servidor.dev("POST", "mensagens", {
        de: semente.bruno,
        conversationId: semente.direta,
        content: "Olha a foto",
        attachments: [{ type: "IMAGE", mimeType: "image/png", base64: PONTO, width: 1, height: 1 }],
      });
      const p = await entrar(tema);
      await p.redimensionar(900, 700);
      /** Nothing of the page runs past the window's right edge, and no text box is squeezed. */
      const cabe = async (tela: string) => {
        await dormir(300);
        await p.capturar(`900-${tela}-${tema}`);
        const fora = await p.executar<string[]>(`
          const largura = window.innerWidth;
          const fora = [];
          if (document.documentElement.scrollWidth > largura) fora.push("page scrolls sideways");
          for (const e of document.querySelectorAll("button, input, textarea, [role=dialog], h2, strong")) {
            const r = e.getBoundingClientRect();
            if (r.width === 0 || getComputedStyle(e).visibility === "hidden") continue;
            if (r.right > largura + 0.5 || r.left < -0.5) fora.push((e.getAttribute("title") || e.textContent || e.tagName).slice(0, 40));
          }
          for (const e of document.querySelectorAll("input, textarea")) {
            const r = e.getBoundingClientRect();
            if (r.width > 0 && r.width < 120) fora.push("narrow field " + (e.placeholder || e.tagName));
          }
          return fora;`);
        expect(fora, tela).toEqual([]);
      };
      await cabe("lista");
      await abrirConversa(p, semente.direta);
      await esperarMensagem(p, "Olha a foto");
      await cabe("conversa");
      await atalho(p, COMPOSITOR, "i");
      await p.esperar("o painel", `return document.querySelector('[data-teste="painel"]') ? true : null;`);
      await cabe("painel");
      await atalho(p, COMPOSITOR, "i");
      await atalho(p, COMPOSITOR, ",");
      await p.esperar("os ajustes", `return document.querySelector('[data-teste="perfil"]') ? true : null;`);
      await cabe("ajustes");
      await p.sessao.digitar("body", TECLA.Escape);
      await p.esperar("os ajustes fechados", `return document.querySelector('[data-teste="perfil"]') ? null : true;`);
      await atalho(p, COMPOSITOR, "n");
      await p.esperar("a nova conversa", `return document.querySelector('[data-teste="nova-busca"]') ? true : null;`);
      await cabe("nova-conversa");
      await p.sessao.digitar('[data-teste="nova-busca"]', TECLA.Escape);
      await p.esperar("a nova conversa fechada", `return document.querySelector('[data-teste="nova-busca"]') ? null : true;`);
      await p.sessao.clicar('[data-teste="mensagens"] button[title="Ver foto"]');
      await p.esperar("o visualizador", `return document.querySelector('[data-teste="visualizador"]') ? true : null;`);
      await cabe("visualizador");
      await p.sessao.digitar('[data-teste="visualizador"]', TECLA.Escape);
      await p.esperar("o visualizador fechado", `return document.querySelector('[data-teste="visualizador"]') ? null : true;`);
      await prepararArrasto(p, "quadro.png", 320, 200);
      await arrastarSobre(p, "dragenter");
      await arrastarSobre(p, "drop");
      await p.esperar("o diálogo dos arquivos", `return document.querySelector('[role="dialog"] .arquivos-imagem') ? true : null;`);
      await cabe("arquivos");
    });
  }
});

/** A one-pixel PNG. */
const PONTO =
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
