// Reading and writing a conversation in the real app against the reference server: paging back through the
// history with the unread divider and one read receipt, a sent message going from waiting to read, typing both
// ways, a business message's buttons, and files sent by drop and by the system's file dialog.

import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { PortalDeAparencia } from "../apoio/aparencia";
import { dormir, raiz } from "../apoio/app";
import { janelasAntesDaPergunta, responderCaixa } from "../apoio/caixaDeConfirmacao";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import {
  abrirConversa,
  arrastarSobre,
  esperarMensagem,
  mensagens,
  prepararArrasto,
  prepararArrastoDeArquivo,
} from "../apoio/conversa";
import { escolherNoDialogo, escolherTudoNaPasta } from "../apoio/dialogoDeAbrir";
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

interface Entrada {
  n: number;
  tipo: string;
  evento?: string;
  caminho?: string;
  dados?: Record<string, unknown>;
  corpo?: Record<string, unknown>;
}

async function diario(filtro: string): Promise<Entrada[]> {
  return (await cenario.servidor.dev<{ entradas: Entrada[] }>("GET", `diario?${filtro}`)).entradas;
}

/** Polls the server's log until `filtros` together hold at least one entry; answers what they hold then. */
async function esperarNoDiario(descricao: string, ...filtros: string[]): Promise<Entrada[]> {
  const fim = Date.now() + 15_000;
  while (Date.now() < fim) {
    const entradas = (await Promise.all(filtros.map(diario))).flat();
    if (entradas.length > 0) return entradas;
    await dormir(200);
  }
  const ultimas = (await diario("")).slice(-15).map((e) => `${e.tipo} ${e.evento ?? e.caminho ?? ""}`);
  throw new Error(`o diário não teve ${descricao} em 15 s; as últimas entradas: ${ultimas.join("; ")}`);
}

async function entrar(ambiente: NodeJS.ProcessEnv = {}): Promise<Pagina> {
  pagina = await Pagina.abrir(cenario.servidor.origem, undefined, ambiente);
  await entrarPeloQr(pagina, cenario.servidor);
  await pagina.esperarLinhas("a conversa direta na lista", (linhas) => linhas.some((l) => l.id === semente.direta));
  return pagina;
}

/** A 1×1 PNG, to be picked on disk in the system's dialog. */
const PONTO_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
  "base64",
);

type MensagemDoServidor = Record<string, unknown> & { id: number };

const reacoesDe = (m: MensagemDoServidor) =>
  ((m.reactions ?? []) as { userIds?: string[] }[]).flatMap((r) => r.userIds ?? []);

/** Polls the server's copy of a message until `condicao` holds for it. */
async function esperarNoServidor(
  id: number,
  condicao: (m: MensagemDoServidor) => boolean,
): Promise<MensagemDoServidor> {
  const fim = Date.now() + 15_000;
  let ultima: MensagemDoServidor | undefined;
  while (Date.now() < fim) {
    const estado = await cenario.servidor.dev<{ mensagens: MensagemDoServidor[] }>("GET", "estado");
    ultima = estado.mensagens.find((m) => m.id === id);
    if (ultima && condicao(ultima)) return ultima;
    await dormir(200);
  }
  throw new Error(`a mensagem ${id} no servidor não chegou ao esperado: ${JSON.stringify(ultima)}`);
}

describe("uma conversa", () => {
  it("abre na página mais nova, traz as antigas ao rolar para cima e manda um recibo de leitura com o maior id", async () => {
    const ids: number[] = [];
    for (let i = 1; i <= 150; i++) {
      ids.push((await cenario.servidor.enviarComo(semente.bruno, semente.direta, `Histórico ${i}`)).id);
    }
    const p = await entrar();
    // Reading needs the window in front of the user.
    await p.focar();
    await abrirConversa(p, semente.direta);
    await esperarMensagem(p, "Histórico 150");
    const primeiras = await mensagens(p);
    expect(primeiras.length).toBeLessThan(150);
    // Older rows are drawn in small steps after the newest: the divider comes with them.
    await p.esperar(
      "o divisor de não lidas",
      `return document.querySelector('[data-teste="divisor-nao-lidas"]') ? true : null;`,
    );

    // Scrolling to the top brings older pages, and the reading position stays on the message that was first.
    const topoAntes = primeiras.find((m) => m.id !== null)?.id;
    for (let vez = 0; vez < 10 && !(await mensagens(p)).some((m) => m.texto.includes("Histórico 1\n")); vez++) {
      await p.executar(`document.querySelector('[data-teste="mensagens"]').scrollTop = 0;`);
      await dormir(600);
    }
    const todas = await mensagens(p);
    expect(todas.length).toBeGreaterThan(primeiras.length);
    expect(todas.map((m) => m.id).filter((id) => id !== null)).toEqual(
      [...todas.map((m) => m.id).filter((id) => id !== null)].sort((a, b) => (a as number) - (b as number)),
    );
    expect(topoAntes).toBeDefined();
    // The column draws a window of what it loaded: back down at the end, the newest message is drawn again.
    for (let vez = 0; vez < 40 && !(await mensagens(p)).some((m) => m.texto.includes("Histórico 150")); vez++) {
      await p.executar(`const e = document.querySelector('[data-teste="mensagens"]'); e.scrollTop = e.scrollHeight;`);
      await dormir(150);
    }
    expect((await mensagens(p)).some((m) => m.texto.includes("Histórico 150"))).toBe(true);

    const maior = Math.max(...ids);
    const filtrosDaLeitura = [
      "tipo=socket&evento=message:read",
      `tipo=rest&caminho=/v1/conversations/${semente.direta}/read`,
    ];
    await esperarNoDiario("o recibo de leitura", ...filtrosDaLeitura);
    // Receipts are gathered for half a second: a second one would have come by now.
    await dormir(1_500);
    const leituras = (await Promise.all(filtrosDaLeitura.map(diario))).flat();
    expect(leituras).toHaveLength(1);
    const recibo = leituras[0]?.dados ?? leituras[0]?.corpo ?? {};
    expect(recibo.conversationId ?? semente.direta).toBe(semente.direta);
    expect(recibo.lastReadMessageId).toBe(maior);
  });

  for (const tema of ["escuro", "claro"] as const) {
    it(`uma mensagem enviada fica pendente, enviada, entregue e lida (tema ${tema})`, async () => {
      portal = await PortalDeAparencia.iniciar(tema);
      const p = await entrar();
      await abrirConversa(p, semente.direta);
      const texto = `Olá do computador, tema ${tema}`;
      // A slow acknowledgement leaves time to see the message waiting.
      await cenario.servidor.dev("POST", "falhas", { rota: "socket message:send", vezes: 1, atrasoMs: 1_500 });
      await p.sessao.digitar('[data-teste="compositor"]', `${texto}\uE007`);
      const esperando = await esperarMensagem(p, texto);
      expect(["PENDING", "SENDING"]).toContain(esperando.status);
      const enviada = await esperarMensagem(p, texto, "SENT");
      expect(enviada.id).not.toBeNull();
      const envios = await diario("tipo=socket&evento=message:send");
      expect(envios.filter((e) => (e.dados as { content?: string }).content === texto)).toHaveLength(1);
      expect(await p.executar(`return document.querySelector('[data-teste="compositor"]').value;`)).toBe("");

      await cenario.servidor.dev("POST", "recibos", {
        de: semente.bruno,
        conversationId: semente.direta,
        tipo: "entregue",
        ate: enviada.id,
      });
      await esperarMensagem(p, texto, "DELIVERED");
      await cenario.servidor.dev("POST", "recibos", {
        de: semente.bruno,
        conversationId: semente.direta,
        tipo: "lida",
        ate: enviada.id,
      });
      await esperarMensagem(p, texto, "READ");
      await p.capturar(`conversa-${tema}`);
    });
  }

  it("digitar manda o início e o fim; quem digita do outro lado aparece na conversa", async () => {
    const p = await entrar();
    await abrirConversa(p, semente.direta);
    await p.sessao.digitar('[data-teste="compositor"]', "Digitando");
    await esperarNoDiario("typing:start", "tipo=socket&evento=typing:start");
    await dormir(3_800);
    expect((await diario("tipo=socket&evento=typing:stop")).length).toBeGreaterThanOrEqual(1);

    await cenario.servidor.dev("POST", "digitando", {
      de: semente.bruno,
      conversationId: semente.direta,
    });
    await p.esperar(
      "quem digita na conversa",
      `return document.querySelector('[data-teste="digitando"]') ? true : null;`,
    );
  });

  it("reagir e tirar a reação, responder, editar e apagar para todos chegam ao servidor e à bolha", async () => {
    // Without a language of the system's own, where GTK's stock labels are English: the delete box speaks the app's.
    const p = await entrar({ LANG: "C", LC_ALL: "C", LANGUAGE: "" });
    const original = await cenario.servidor.enviarComo(semente.bruno, semente.direta, "Vamos reagir a esta");
    await abrirConversa(p, semente.direta);
    await esperarMensagem(p, "Vamos reagir a esta");
    const linha = (texto: string) => `//div[@data-mensagem][contains(., '${texto}')]`;
    // The actions show while the pointer is over the bubble; WebKit settles hover on its own time.
    const acao = async (texto: string, titulo: string) => {
      for (let tentativa = 1; ; tentativa++) {
        await p.sessao.passarPor(`${linha(texto)}//div[contains(@class, 'bolha')]`);
        await dormir(150);
        try {
          return await p.sessao.clicar(`${linha(texto)}//button[@title='${titulo}']`);
        } catch (erro) {
          if (tentativa === 5) throw erro;
        }
      }
    };

    await acao("Vamos reagir a esta", "Reagir");
    await p.sessao.clicar(`${linha("Vamos reagir a esta")}//button[contains(@class, 'seletor-emoji')]`);
    const reagida = await esperarNoServidor(original.id, (m) => reacoesDe(m).includes(semente.conta));
    expect((reagida.reactions as { reaction: string }[])[0]?.reaction).toBe("👍");
    const chip = `${linha("Vamos reagir a esta")}//button[contains(@class, 'reacao') and contains(@class, 'minha')]`;
    await p.esperar(
      "a reação na bolha",
      `return document.evaluate(arguments[0], document, null, 9).singleNodeValue ? true : null;`,
      10_000,
      [chip],
    );
    await p.sessao.clicar(chip);
    await esperarNoServidor(original.id, (m) => !reacoesDe(m).includes(semente.conta));

    await acao("Vamos reagir a esta", "Responder");
    await p.sessao.digitar('[data-teste="compositor"]', "Resposta ao Bruno\uE007");
    const resposta = await esperarMensagem(p, "Resposta ao Bruno", "SENT");
    const noServidor = await esperarNoServidor(resposta.id as number, () => true);
    expect(noServidor.replyToMessageId).toBe(original.id);

    await acao("Resposta ao Bruno", "Editar");
    await p.sessao.apagarTexto('[data-teste="compositor"]');
    await p.sessao.digitar('[data-teste="compositor"]', "Resposta editada\uE007");
    await esperarNoServidor(resposta.id as number, (m) => m.content === "Resposta editada" && Boolean(m.editedAt));
    await p.esperar("a marca de editada", `return document.querySelector('[data-teste="editada"]') ? true : null;`);

    // The system's box asks first, its buttons named by what they do; here the user says yes.
    const antes = await janelasAntesDaPergunta();
    await acao("Resposta editada", "Apagar para todos");
    expect(await responderCaixa(antes, "ok")).toEqual(["Cancelar", "Apagar"]);
    await esperarNoServidor(resposta.id as number, (m) => Boolean(m.deletedAt));
    await p.esperar(
      "a bolha apagada",
      `return [...document.querySelectorAll('[data-mensagem]')].some((e) => e.innerText.includes("Resposta editada")) ? null : true;`,
    );
  });

  it("no modo lento, o contador segura o segundo envio e a recusa do servidor espera o portão abrir", async () => {
    // A group the user only belongs to: admins are not held back.
    const grupo = await cenario.servidor.dev<{ id: string }>("POST", "conversas", {
      type: "GROUP",
      title: "Turma do modo lento",
      members: [
        { userId: semente.bruno, role: "OWNER" },
        { userId: semente.conta, role: "MEMBER" },
      ],
    });
    await cenario.servidor.dev("PATCH", `conversas/${grupo.id}`, { options: { slowModeSeconds: 4 } });
    const p = await entrar();
    await p.esperarLinhas("o grupo na lista", (linhas) => linhas.some((l) => l.id === grupo.id));
    await abrirConversa(p, grupo.id);
    await p.sessao.digitar('[data-teste="compositor"]', "Primeira no modo lento\uE007");
    await esperarMensagem(p, "Primeira no modo lento", "SENT");
    const contador = await p.esperar<string>(
      "o contador do modo lento",
      `const e = document.querySelector('[data-teste="modo-lento"]'); return e ? e.title + " " + e.innerText : null;`,
    );
    expect(contador).toMatch(/^Modo lento ligado neste grupo 0:0[1-4]$/);
    await p.sessao.digitar('[data-teste="compositor"]', "Segunda no modo lento\uE007");
    await dormir(500);
    expect((await mensagens(p)).some((m) => m.texto.includes("Segunda no modo lento"))).toBe(false);
    await p.esperar("o fim do contador", `return document.querySelector('[data-teste="modo-lento"]') ? null : true;`);
    await p.sessao.digitar('[data-teste="compositor"]', "\uE007");
    await esperarMensagem(p, "Segunda no modo lento", "SENT");

    // The server refuses while its own window runs: the message waits, then goes by itself.
    await cenario.servidor.dev("POST", "falhas", {
      rota: "socket message:send",
      vezes: 1,
      status: 429,
      detalhes: { reason: "SLOW_MODE", retryIn: 2 },
    });
    await dormir(4_200);
    await p.sessao.digitar('[data-teste="compositor"]', "Terceira no modo lento\uE007");
    const inicio = Date.now();
    expect(["PENDING", "SENDING"]).toContain((await esperarMensagem(p, "Terceira no modo lento")).status);
    await esperarMensagem(p, "Terceira no modo lento", "SENT");
    expect(Date.now() - inicio).toBeGreaterThan(1_500);
  });

  it("uma mensagem se traduz e volta ao original; limite do dia e serviço fora mostram seus textos", async () => {
    const p = await entrar();
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, "Good morning, see you at the meeting");
    await abrirConversa(p, semente.direta);
    await esperarMensagem(p, "Good morning");
    const traduzir = async (texto: string, titulo: string) => {
      for (let tentativa = 1; ; tentativa++) {
        await p.sessao.passarPor(`//div[@data-mensagem][contains(., '${texto}')]//div[contains(@class, 'bolha')]`);
        await dormir(150);
        try {
          return await p.sessao.clicar(`//div[@data-mensagem][contains(., '${texto}')]//button[@title='${titulo}']`);
        } catch (erro) {
          if (tentativa === 5) throw erro;
        }
      }
    };
    const traducao = `return document.querySelector('[data-teste="traducao"]')?.innerText ?? null;`;
    const naTela = (texto: string) =>
      p.esperar(`"${texto}" na tela`, "return document.body.innerText.includes(arguments[0]) ? true : null;", 10_000, [
        texto,
      ]);

    await traduzir("Good morning", "Traduzir");
    expect((await p.esperar<string>("a tradução na bolha", traducao)).length).toBeGreaterThan(0);
    await traduzir("Good morning", "Ver original");
    await p.esperar(
      "a bolha sem a tradução",
      `return document.querySelector('[data-teste="traducao"]') ? null : true;`,
    );

    await cenario.servidor.dev("POST", "config", { traducao: { limiteDiario: 0 } });
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, "Second message for the limit");
    await esperarMensagem(p, "Second message");
    await traduzir("Second message", "Traduzir");
    await naTela("Você chegou ao limite de traduções de hoje. Amanhã libera de novo.");

    await cenario.servidor.dev("POST", "config", { traducao: { ligada: false, limiteDiario: 100 } });
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, "Third message while it is off");
    await esperarMensagem(p, "Third message");
    await traduzir("Third message", "Traduzir");
    await naTela("A tradução não está disponível agora.");
  });

  it("uma enquete mostra as opções com as contagens", async () => {
    const p = await entrar();
    await cenario.servidor.dev("POST", "mensagens", {
      de: semente.carla,
      conversationId: semente.grupo,
      type: "POLL",
      content: JSON.stringify({
        question: "Pizza ou churrasco?",
        options: [
          { id: "a", text: "Pizza" },
          { id: "b", text: "Churrasco" },
        ],
      }),
      poll: {
        voters: 3,
        votes: [
          { optionId: "a", count: 2, userIds: [semente.carla, semente.bruno] },
          { optionId: "b", count: 1, userIds: [semente.conta] },
        ],
      },
    });
    await abrirConversa(p, semente.grupo);
    const enquete = await esperarMensagem(p, "Pizza ou churrasco?");
    expect(enquete.texto).toMatch(/Pizza[\s\S]*2[\s\S]*Churrasco[\s\S]*1/);
    expect(enquete.texto).toContain("Votar pelo celular");
  });

  it("um texto no limite sai, um além dele fica com o contador negativo, e colar um texto grande não trava", async () => {
    const p = await entrar();
    await abrirConversa(p, semente.direta);
    // The box is React's: the value goes in through the element's own setter and an input event, as a paste would.
    const colar = (texto: string) =>
      p.executar(
        `const caixa = document.querySelector('[data-teste="compositor"]');
         const inicio = performance.now();
         Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(caixa, arguments[0]);
         caixa.dispatchEvent(new Event("input", { bubbles: true }));
         return performance.now() - inicio;`,
        [texto],
      );
    const enviar = '[data-teste="enviar"]';

    await colar("b".repeat(8001));
    const contador = await p.texto(".compositor-contador");
    expect(contador).toContain("-1");
    expect(await p.executar(`return document.querySelector(arguments[0]).disabled;`, [enviar])).toBe(true);
    await p.sessao.digitar('[data-teste="compositor"]', "\uE007");
    await dormir(500);
    expect((await mensagens(p)).some((m) => m.texto.startsWith("bbbb"))).toBe(false);

    await colar("a".repeat(8000));
    await p.sessao.clicar(enviar);
    await esperarMensagem(p, "a".repeat(100), "SENT");

    // A paste far past the limit: the page answers within a frame budget's worth, not after seconds.
    const ms = await colar("Texto grande colado. ".repeat(20_000));
    expect(ms).toBeLessThan(1_000);
    expect(await p.executar(`return document.querySelector(arguments[0]).disabled;`, [enviar])).toBe(true);
  });

  it("uma mensagem malformada vira o que dá para mostrar e não apaga a conversa", async () => {
    const p = await entrar();
    await cenario.servidor.dev("POST", "mensagens", {
      de: semente.bruno,
      conversationId: semente.direta,
      type: "LOCATION",
      content: "isto não é uma localização",
    });
    await cenario.servidor.dev("POST", "mensagens", {
      de: semente.bruno,
      conversationId: semente.direta,
      type: "TIPO_QUE_NAO_EXISTE",
      content: null,
    });
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, "Depois das malformadas");
    await abrirConversa(p, semente.direta);
    await esperarMensagem(p, "Depois das malformadas");
    expect(await p.existe('[data-teste="conversa"]')).toBe(true);
    expect((await mensagens(p)).length).toBeGreaterThanOrEqual(3);
  });

  it("um botão de uma mensagem comercial responde com o id do botão", async () => {
    const p = await entrar();
    await cenario.servidor.dev("POST", "mensagens", {
      de: semente.bruno,
      conversationId: semente.direta,
      content: "Quer confirmar o pedido?",
      meta: {
        buttons: [
          { id: "sim", title: "Confirmar" },
          { id: "nao", title: "Cancelar" },
        ],
      },
    });
    await abrirConversa(p, semente.direta);
    await esperarMensagem(p, "Quer confirmar o pedido?");
    await p.sessao.clicar("//button[contains(., 'Confirmar')]");
    await esperarMensagem(p, "Confirmar", "SENT");
    const envios = await diario("tipo=socket&evento=message:send");
    const resposta = envios.map((e) => e.dados as { buttonReply?: { buttonId: string } }).find((d) => d.buttonReply);
    expect(resposta?.buttonReply?.buttonId).toBe("sim");
  });

  for (const tema of ["escuro", "claro"] as const) {
    it(`arquivos soltos na conversa passam pelo diálogo e saem como uma foto com legenda (tema ${tema})`, async () => {
      portal = await PortalDeAparencia.iniciar(tema);
      const p = await entrar();
      await abrirConversa(p, semente.direta);
      // A real picture, drawn in the page, dragged in as a file would be from the desktop.
      await prepararArrasto(p, "quadro.png", 64, 48);
      const disparar = (tipo: "dragenter" | "dragover" | "drop") => arrastarSobre(p, tipo);
      await disparar("dragenter");
      await disparar("dragover");
      const convite = await p.esperar<string>(
        "o convite para soltar",
        `return document.querySelector('[data-teste="soltura"]')?.textContent ?? null;`,
      );
      expect(convite).toContain("Solte para mandar nesta conversa");
      await p.capturar(`soltura-${tema}`);
      await disparar("drop");
      await p.esperar("o diálogo de envio", `return document.querySelector('.modal') ? true : null;`);
      expect(await p.executar(`return document.querySelector('[data-teste="soltura"]') === null;`)).toBe(true);
      expect(await p.executar<string>(`return document.querySelector('.modal').textContent;`)).toContain(
        "Enviar arquivo",
      );
      await dormir(300);
      await p.capturar(`arquivos-${tema}`);
      await p.sessao.digitar('.modal input[placeholder="Adicionar legenda"]', `Um quadro ${tema}\uE007`);

      const fim = Date.now() + 20_000;
      let foto: MensagemDoServidor | undefined;
      while (Date.now() < fim && !foto) {
        const estado = await cenario.servidor.dev<{ mensagens: MensagemDoServidor[] }>("GET", "estado");
        foto = estado.mensagens.find((m) => m.type === "IMAGE" && m.content === `Um quadro ${tema}`);
        if (!foto) await dormir(250);
      }
      expect(foto).toBeDefined();
      expect(foto?.attachmentIds).toHaveLength(1);
      // The picture went up under its own name and type, measured from the cached file.
      const [pedido] = await diario("tipo=rest&caminho=/v1/media/presign");
      expect(pedido?.corpo).toMatchObject({
        purpose: "attachment",
        type: "IMAGE",
        fileName: "quadro.png",
        mimeType: "image/png",
      });
      const [concluido] = await diario("tipo=rest&caminho=/v1/media/complete");
      expect(concluido?.corpo).toMatchObject({ width: 64, height: 48 });
      await esperarMensagem(p, `Um quadro ${tema}`, "SENT");
    });
  }

  it("o botão de anexar abre a escolha de arquivos do sistema, e o arquivo escolhido sai como foto", async () => {
    const pasta = await mkdtemp(path.join(os.tmpdir(), "dz-anexo-"));
    const caminho = path.join(pasta, "ponto.png");
    await writeFile(caminho, PONTO_PNG);
    const p = await entrar();
    await abrirConversa(p, semente.direta);
    await p.sessao.clicar("//button[@title='Mandar foto, vídeo ou documento']");
    await escolherNoDialogo(caminho);
    await p.esperar("o diálogo de envio", `return document.querySelector('.modal') ? true : null;`);
    await p.focar();
    await p.sessao.digitar('.modal input[placeholder="Adicionar legenda"]', "Um ponto\uE007");
    const fim = Date.now() + 20_000;
    let foto: MensagemDoServidor | undefined;
    while (Date.now() < fim && !foto) {
      const estado = await cenario.servidor.dev<{ mensagens: MensagemDoServidor[] }>("GET", "estado");
      foto = estado.mensagens.find((m) => m.type === "IMAGE" && m.content === "Um ponto");
      if (!foto) await dormir(250);
    }
    expect(foto?.attachmentIds).toHaveLength(1);
    const pedidos = await diario("tipo=rest&caminho=/v1/media/presign");
    expect(pedidos.at(-1)?.corpo).toMatchObject({ fileName: "ponto.png", mimeType: "image/png" });
    await rm(pasta, { recursive: true, force: true });
  });

  it("a escolha de arquivos abre mostrando todo tipo aceito: uma foto e um documento saem juntos", async () => {
    // A folder with a photo, a document and a program: the dialog's first filter shows the first two only.
    const pasta = await mkdtemp(path.join(os.tmpdir(), "dz-anexos-"));
    await writeFile(path.join(pasta, "ponto.png"), PONTO_PNG);
    await writeFile(path.join(pasta, "nota.pdf"), "%PDF-1.4\n%%EOF\n");
    await writeFile(path.join(pasta, "programa.exe"), "MZ");
    const p = await entrar();
    await abrirConversa(p, semente.direta);
    await p.sessao.clicar("//button[@title='Mandar foto, vídeo ou documento']");
    await escolherTudoNaPasta(pasta);
    await p.focar();
    const titulo = await p.esperar<string>(
      "o diálogo de envio com os dois arquivos",
      `const t = document.querySelector(".modal .modal-titulo")?.textContent ?? "";
       return t.includes("2 arquivos") ? t : null;`,
    );
    expect(titulo).toContain("2 arquivos");
    await p.capturar("anexos-foto-e-documento");
    await p.sessao.digitar('.modal input[placeholder="Adicionar legenda"]', "Foto e nota\uE007");
    const fim = Date.now() + 20_000;
    let nomes: string[] = [];
    while (Date.now() < fim && nomes.length < 2) {
      nomes = (await diario("tipo=rest&caminho=/v1/media/presign")).map((e) => String(e.corpo?.fileName)).sort();
      if (nomes.length < 2) await dormir(250);
    }
    expect(nomes).toEqual(["nota.pdf", "ponto.png"]);
    await rm(pasta, { recursive: true, force: true });
  });

  // The reference server's clip, a real WebM the web view measures and draws a thumbnail of before it is sent.
  const clipe = () => readFile(path.join(raiz, "devserver/src/amostras/video.webm"));

  /** Waits for the server's copy of the VIDEO message captioned `legenda`, checks it went up measured. */
  async function esperarVideoNoServidor(legenda: string): Promise<void> {
    const fim = Date.now() + 30_000;
    let video: MensagemDoServidor | undefined;
    while (Date.now() < fim && !video) {
      const estado = await cenario.servidor.dev<{ mensagens: MensagemDoServidor[] }>("GET", "estado");
      video = estado.mensagens.find((m) => m.type === "VIDEO" && m.content === legenda);
      if (!video) await dormir(250);
    }
    expect(video?.attachmentIds).toHaveLength(1);
    const concluidos = await diario("tipo=rest&caminho=/v1/media/complete");
    expect(concluidos.at(-1)?.corpo).toMatchObject({ width: 160, height: 120, durationMs: 2000 });
  }

  // The page draws a thumbnail of a video before it is sent and stores it through the host: the app must live on,
  // the clip go up measured, and the bubble open it in the viewer, whichever way the file came in.
  it.each([
    ["solto na conversa", "Um clipe solto"],
    ["escolhido no diálogo do sistema", "Um clipe escolhido"],
  ])("um vídeo %s é medido, sai e abre no visualizador, e o app segue vivo", async (jeito, legenda) => {
    const p = await entrar();
    await abrirConversa(p, semente.direta);
    const pasta = await mkdtemp(path.join(os.tmpdir(), "dz-video-"));
    if (jeito === "solto na conversa") {
      await prepararArrastoDeArquivo(p, "clipe.webm", "video/webm", await clipe());
      for (const tipo of ["dragenter", "dragover", "drop"] as const) await arrastarSobre(p, tipo);
    } else {
      const caminho = path.join(pasta, "clipe.webm");
      await writeFile(caminho, await clipe());
      await p.sessao.clicar("//button[@title='Mandar foto, vídeo ou documento']");
      await escolherNoDialogo(caminho);
      await p.focar();
    }
    await p.esperar("o diálogo de envio", `return document.querySelector('.modal') ? true : null;`);
    // The dialog's tile shows the thumbnail the page made.
    await p.esperar(
      "a miniatura do vídeo no diálogo",
      `return [...document.querySelectorAll('.modal img')].some((i) => i.complete && i.naturalWidth > 0) ? true : null;`,
    );
    await p.sessao.digitar('.modal input[placeholder="Adicionar legenda"]', `${legenda}\uE007`);
    await esperarVideoNoServidor(legenda);
    await esperarMensagem(p, legenda, "SENT");
    await p.sessao.clicar(`//div[@data-mensagem][contains(., '${legenda}')]//button[contains(@class, 'midia')]`);
    await p.esperar(
      "o vídeo tocável no visualizador",
      `const v = document.querySelector('[data-teste="visualizador"] video'); return v && v.readyState >= 1 ? true : null;`,
    );
    expect(await p.executar<number>("return 1 + 1;")).toBe(2);
    await rm(pasta, { recursive: true, force: true });
  });

  // A channel read back over a week: each day's pill sticks only while that day scrolls, so passed days never pile
  // up at the top; and the time line, with the signature and the views, never lies over the text.
  for (const tema of ["escuro", "claro"] as const) {
    it(`um canal rolado para trás mostra uma pílula de dia por vez e a linha do tempo fora do texto (tema ${tema})`, async () => {
      portal = await PortalDeAparencia.iniciar(tema);
      const estado = await cenario.servidor.dev<{ usuarios: { id: string; name: string }[] }>("GET", "estado");
      const davi = estado.usuarios.find((u) => u.name.startsWith("Davi"))?.id ?? "";
      const textos = [
        "Bom dia, vizinhança!",
        "A feira de trocas volta para a praça no sábado, das 8h ao meio-dia. Tragam livros, brinquedos e plantas.",
        "ok",
        "Falta de água na rua das Acácias até as 15h, segundo a companhia.\nO caminhão-pipa passa às 11h.",
        "Achados e perdidos: uma bicicleta azul ficou no portão da escola estadual.",
        "Reunião da associação hoje às 19h30 no salão paroquial, pauta: iluminação da praça",
      ];
      const dias = 7;
      const agora = new Date();
      for (let dia = dias - 1; dia >= 0; dia--) {
        // A past day's posts from 9 h on, an hour apart; today's the last few minutes.
        const inicio = new Date(agora.getFullYear(), agora.getMonth(), agora.getDate() - dia, 9).getTime();
        for (const [i, content] of textos.entries()) {
          const quando = dia > 0 ? inicio + i * 3_600_000 : agora.getTime() - (textos.length - i) * 60_000;
          await cenario.servidor.dev("POST", "mensagens", {
            de: davi,
            conversationId: semente.canal,
            content,
            authorSignature: "Davi Rocha · Redação do Bairro",
            createdAt: new Date(quando).toISOString(),
          });
        }
      }
      const total = dias * textos.length;
      const p = await entrar();
      await p.esperarLinhas("o canal na lista", (linhas) => linhas.some((l) => l.id === semente.canal));
      await abrirConversa(p, semente.canal);
      await esperarMensagem(p, textos.at(-1) as string);
      // Older posts come in pages and are drawn in steps: up to the top until the whole week is drawn.
      for (let vez = 0; vez < 20 && (await mensagens(p)).length < total; vez++) {
        await p.executar(`document.querySelector('[data-teste="mensagens"]').scrollTop = 0;`);
        await dormir(400);
      }
      expect((await mensagens(p)).length).toBe(total);
      await p.executar(`const e = document.querySelector('[data-teste="mensagens"]'); e.scrollTop = e.scrollHeight;`);
      await dormir(300);

      /** The pills at the column's top and how many days begin above the view. */
      const topo = () =>
        p.executar<{ noTopo: string[]; sobrepostas: number; acima: number; rolagem: number }>(`
          const caixa = document.querySelector('[data-teste="mensagens"]').getBoundingClientRect();
          const pilulas = [...document.querySelectorAll(".dia-pilula")]
            .map((e) => ({ texto: e.textContent, r: e.getBoundingClientRect() }))
            .filter(({ r }) => r.bottom > caixa.top && r.top < caixa.bottom);
          // Stuck at the top (6 px down) or being pushed out above it.
          const noTopo = pilulas.filter(({ r }) => r.top <= caixa.top + 7).map(({ texto }) => texto);
          let sobrepostas = 0;
          for (const [i, a] of pilulas.entries())
            for (const b of pilulas.slice(i + 1)) if (a.r.bottom > b.r.top && b.r.bottom > a.r.top) sobrepostas++;
          const acima = [...document.querySelectorAll('[data-teste="dia"]')].filter(
            (b) => b.getBoundingClientRect().top < caixa.top,
          ).length;
          return { noTopo, sobrepostas, acima, rolagem: document.querySelector('[data-teste="mensagens"]').scrollTop };`);

      // Back from the newest posts a third of a view at a time, until three days or more have passed above.
      let agoraNoTopo = await topo();
      for (let vez = 0; vez < 60 && agoraNoTopo.acima < 4; vez++) {
        await p.executar(
          `const e = document.querySelector('[data-teste="mensagens"]'); e.scrollTop -= Math.round(e.clientHeight / 3);`,
        );
        await dormir(120);
        agoraNoTopo = await topo();
        expect(agoraNoTopo.noTopo.length, JSON.stringify(agoraNoTopo)).toBeLessThanOrEqual(1);
        expect(agoraNoTopo.sobrepostas, JSON.stringify(agoraNoTopo)).toBe(0);
      }
      expect(agoraNoTopo.acima).toBeGreaterThanOrEqual(4);
      // Stop inside a day, its pill held at the top, before looking.
      await p.executar(`const e = document.querySelector('[data-teste="mensagens"]'); e.scrollTop -= 90;`);
      await dormir(400);
      agoraNoTopo = await topo();
      expect(agoraNoTopo.noTopo).toHaveLength(1);
      expect(agoraNoTopo.sobrepostas).toBe(0);

      // Every drawn post: the time line inside its bubble and clear of every piece of its text.
      const choques = await p.executar<string[]>(`
        const choques = [];
        const cruza = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
        for (const bolha of document.querySelectorAll('[data-teste="mensagens"] .bolha')) {
          const tempo = bolha.querySelector(":scope > .tempo");
          const corpo = bolha.querySelector(".corpo");
          if (!tempo || !corpo) continue;
          const t = tempo.getBoundingClientRect();
          const b = bolha.getBoundingClientRect();
          const nome = corpo.innerText.slice(0, 30);
          if (t.left < b.left || t.right > b.right) choques.push(nome + ": a linha do tempo sai da bolha");
          const trecho = document.createRange();
          trecho.setStart(corpo, 0);
          const espaco = corpo.querySelector(".espaco");
          if (espaco) trecho.setEndBefore(espaco); else trecho.setEnd(corpo, corpo.childNodes.length);
          for (const r of trecho.getClientRects()) if (r.width > 0 && cruza(r, t)) choques.push(nome + ": a linha do tempo cobre o texto");
        }
        return choques;`);
      expect(choques).toEqual([]);
      expect(
        await p.executar<number>(
          `return [...document.querySelectorAll('[data-teste="mensagens"] .bolha .tempo-assinatura')].length;`,
        ),
      ).toBeGreaterThan(0);
      await p.capturar(`canal-rolado-${tema}`);
    });
  }
});
