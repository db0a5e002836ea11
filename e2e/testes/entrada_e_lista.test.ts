// Signing in with the QR code and the conversation list living off the reference server: pairing, live messages and
// typing, a start without the server, a session revoked by the phone, expiring codes, and the list's search and tabs.
import { existsSync } from "node:fs";
import path from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { PortalDeAparencia } from "../apoio/aparencia";
import { esperarAte } from "../apoio/app";
import { Cenario, conversasDaSemente, entrarPeloQr, semente } from "../apoio/cenario";
import { ObservadorDoLauncher } from "../apoio/launcher";
import { Pagina } from "../apoio/pagina";

let cenario: Cenario;
let paginas: Pagina[] = [];
let portal: PortalDeAparencia | undefined;
let launcher: ObservadorDoLauncher | undefined;

beforeAll(async () => {
  cenario = await Cenario.montar();
});
afterAll(() => cenario?.desmontar());
beforeEach(() => cenario.recomecar());
afterEach(async () => {
  await Promise.all(paginas.map((p) => p.encerrar()));
  paginas = [];
  await portal?.encerrar();
  portal = undefined;
  launcher?.encerrar();
  launcher = undefined;
});

async function abrir(casa?: string): Promise<Pagina> {
  const pagina = await Pagina.abrir(cenario.servidor.origem, casa);
  paginas.push(pagina);
  return pagina;
}

/** Ends the app but keeps its folder, to start it again on the same data. */
async function fechar(pagina: Pagina): Promise<void> {
  await pagina.fechar();
  paginas = paginas.filter((p) => p !== pagina);
}

async function entrar(): Promise<Pagina> {
  return (await entrarComSessao()).pagina;
}

async function entrarComSessao(): Promise<{ pagina: Pagina; sessionId: string }> {
  const pagina = await abrir();
  const { sessionId } = await entrarPeloQr(pagina, cenario.servidor);
  return { pagina, sessionId };
}

/** The conversation ids in the order the account's store answers them. */
async function ordemDoBanco(pagina: Pagina): Promise<string[]> {
  const resposta = await pagina.host<{ id: string }[]>("conversas", {});
  expect(resposta.status).toBe(200);
  return resposta.corpo.map((c) => c.id);
}

const hora = (iso: string) =>
  new Date(iso).toLocaleTimeString("pt-BR", { hour: "2-digit", minute: "2-digit", hour12: false });

const selo = (pagina: Pagina) =>
  pagina.executar<string>(`return document.querySelector('[data-teste="selo"]')?.textContent.trim() ?? "";`);

const textoDaEntrada = [
  "Suas conversas,",
  "agora na tela grande.",
  "Use a mesma conta do celular. Depois de conectar, as mensagens chegam aqui direto, mesmo com o celular desligado.",
  "Aponte a câmera para o código ao lado e confirme",
  "Histórico fechado com uma chave que só o seu celular vê",
  "Notificações do sistema e atalhos de teclado",
  "O código muda a cada 2 minutos",
  "Ao conectar você concorda com a política de privacidade",
];

describe("entrar pelo QR Code", () => {
  it("mostra a tela de entrada e o QR lido da imagem entra na conta com a lista do banco e a saudação", async () => {
    // Light first: the system's preference comes from the settings portal when the app starts.
    portal = await PortalDeAparencia.iniciar("claro");
    const clara = await abrir();
    await clara.texto('[data-teste="entrada"]');
    await clara.lerQr();
    expect(await clara.executar("return matchMedia('(prefers-color-scheme: light)').matches;")).toBe(true);
    await clara.capturar("entrada-claro");
    await fechar(clara);
    await portal.encerrar();
    portal = undefined;

    const pagina = await abrir();
    const texto = await pagina.texto('[data-teste="entrada"]');
    for (const trecho of textoDaEntrada) expect(texto).toContain(trecho);
    const qr = await pagina.lerQr();
    const { pareamentos } = await cenario.servidor.dev<{ pareamentos: { qr: string }[] }>("GET", "pareamentos");
    const pareamento = pareamentos.find((p) => qr.texto.startsWith(`${p.qr}&k=`));
    expect(pareamento, `the code ${qr.texto} is a waiting pairing's text followed by "&k="`).toBeDefined();
    expect(qr.texto.slice(`${pareamento?.qr}&k=`.length)).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(await pagina.executar("return matchMedia('(prefers-color-scheme: dark)').matches;")).toBe(true);
    await pagina.capturar("entrada-escuro");

    const aprovacao = await cenario.servidor.dev<{ chaveHistorico: boolean }>("POST", "pareamentos/aprovar", {
      qr: qr.texto,
    });
    expect(aprovacao.chaveHistorico).toBe(true);
    await pagina.texto('[data-teste="frame"]', 30_000);
    const linhas = await pagina.esperarLinhas("as conversas da semente", (l) => l.length === conversasDaSemente.length);
    expect(linhas.map((l) => l.id).sort()).toEqual([...conversasDaSemente].sort());
    expect(linhas.map((l) => l.id)).toEqual(await ordemDoBanco(pagina));
    expect(linhas.find((l) => l.id === semente.grupo)?.titulo).toBe("Família");
    expect((await pagina.texto('[data-teste="boas-vindas"]')).replace(/\s+/g, " ")).toContain("Olá, Ana.");
    await pagina.capturar("lista-escuro");

    // The same account in light: a restart with the stored session opens the frame directly.
    await fechar(pagina);
    portal = await PortalDeAparencia.iniciar("claro");
    const reaberta = await abrir(pagina.casa);
    await reaberta.esperarLinhas("as conversas guardadas", (l) => l.length === conversasDaSemente.length);
    await reaberta.capturar("lista-claro");
  });

  it("seis códigos vencidos pausam a tela; o clique traz um código novo", async () => {
    await cenario.servidor.dev("POST", "config", { pareamentoSegundos: 1 });
    const pagina = await abrir();
    const primeiro = await pagina.lerQr();
    await pagina.texto('[data-teste="qr-pausado"]', 60_000);
    expect(await pagina.texto('[data-teste="qr-pausado"]')).toContain("Clique para gerar outro código");
    expect(await pagina.existe('[data-teste="qr"]')).toBe(false);

    await cenario.servidor.dev("POST", "config", { pareamentoSegundos: 120 });
    await pagina.sessao.clicar('[data-teste="qr-pausado"]');
    const novo = await pagina.lerQr();
    expect(novo.texto).not.toBe(primeiro.texto);
    const { pareamentos } = await cenario.servidor.dev<{ pareamentos: { qr: string }[] }>("GET", "pareamentos");
    expect(pareamentos.some((p) => novo.texto.startsWith(`${p.qr}&k=`))).toBe(true);
    expect(await pagina.existe('[data-teste="qr-pausado"]')).toBe(false);
  });
});

describe("a lista ao vivo", () => {
  it("uma mensagem recebida muda a prévia, a hora e o contador da linha, o selo e o launcher", async () => {
    launcher = await ObservadorDoLauncher.iniciar();
    const pagina = await entrar();
    // The counts are read once the first sync has ended (the pill has no label while connected and idle), not while
    // one of its pages is half written.
    await pagina.esperar(
      "conectado e sem sincronizar",
      `const p = document.querySelector('[data-teste="conexao"]');
       return p?.classList.contains("conexao-conectado") && p.textContent.trim() === "" ? true : null;`,
    );
    const antes = await pagina.esperarLinhas("a conversa direta", (l) => l.some((c) => c.id === semente.direta));
    const contadorAntes = Number(antes.find((l) => l.id === semente.direta)?.naoLidas || 0);
    const seloAntes = Number((await selo(pagina)) || 0);
    // The launcher shows the store's unread total: the unread messages of unarchived, unmuted conversations.
    const totalAntes = (await pagina.host<number>("total_nao_lidas")).corpo;
    expect(await esperarAte(async () => (launcher?.ultima === totalAntes ? true : undefined), 10_000)).toBe(true);

    const texto = "Chegou agora, Ana!";
    const mensagem = await cenario.servidor.dev<{ createdAt: string }>("POST", "mensagens", {
      de: semente.bruno,
      conversationId: semente.direta,
      content: texto,
    });
    const depois = await pagina.esperarLinhas(
      "a prévia nova na conversa direta",
      (l) => l.find((c) => c.id === semente.direta)?.previa.includes(texto) ?? false,
      10_000,
    );
    const linha = depois.find((l) => l.id === semente.direta);
    expect(linha?.naoLidas).toBe(String(contadorAntes + 1));
    expect(linha?.hora).toBe(hora(mensagem.createdAt));
    expect(depois[0]?.id, "the conversation moves to the top").toBe(semente.direta);
    // The rail counts conversations with unread messages: one more only if this one had none.
    const seloDepois = String(seloAntes + (contadorAntes === 0 ? 1 : 0));
    expect(await esperarAte(async () => ((await selo(pagina)) === seloDepois ? true : undefined), 10_000)).toBe(true);
    await esperarAte(async () => (launcher?.ultima === totalAntes + 1 ? true : undefined), 10_000);
    expect(launcher.ultima, "the launcher count follows the store's unread total").toBe(totalAntes + 1);
  });

  it.each([
    ["numa conversa direta", semente.direta, "bruno", "digitando…"],
    ["num grupo, com o primeiro nome", semente.grupo, "carla", "Carla está digitando…"],
  ] as const)("quem digita aparece na prévia enquanto dura (%s)", async (_caso, conversa, pessoa, aviso) => {
    const quem = semente[pessoa];
    const pagina = await entrar();
    const antes = await pagina.esperarLinhas("a conversa", (l) => l.some((c) => c.id === conversa));
    const previa = antes.find((l) => l.id === conversa)?.previa;

    await cenario.servidor.dev("POST", "digitando", { de: quem, conversationId: conversa });
    await pagina.esperarLinhas(`"${aviso}"`, (l) => l.find((c) => c.id === conversa)?.previa === aviso, 10_000);
    await cenario.servidor.dev("POST", "digitando", { de: quem, conversationId: conversa, parar: true });
    await pagina.esperarLinhas("a prévia de antes", (l) => l.find((c) => c.id === conversa)?.previa === previa, 10_000);
  });
});

describe("sem o servidor e com a sessão encerrada", () => {
  it("abre do banco sem servidor, com a pílula fora do ar, e se reconecta sozinho quando ele volta", async () => {
    const pagina = await entrar();
    await pagina.esperarLinhas("as conversas", (l) => l.length === conversasDaSemente.length);
    await fechar(pagina);
    await cenario.pararServidor();

    const offline = await abrir(pagina.casa);
    const linhas = await offline.esperarLinhas("as conversas guardadas", (l) => l.length === conversasDaSemente.length);
    expect(linhas.map((l) => l.id)).toEqual(await ordemDoBanco(offline));
    // The Socket.IO client keeps retrying a refused connection by itself, which the pill shows as "Conectando";
    // "Offline" is the state once it has stopped retrying.
    const pilula = await offline.esperar<string>(
      "a pílula de conexão fora do ar",
      `const texto = document.querySelector('[data-teste="conexao"]')?.textContent ?? "";
       return /Offline|Conectando/.test(texto) ? texto : null;`,
      30_000,
    );
    expect(pilula).toMatch(/Offline|Conectando/);

    await cenario.religar();
    const texto = "Voltei, cadê você?";
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, texto);
    await offline.esperarLinhas(
      "a mensagem mandada enquanto o app estava sem servidor",
      (l) => l.find((c) => c.id === semente.direta)?.previa.includes(texto) ?? false,
      45_000,
    );
    await offline.esperar(
      "a pílula conectada",
      `return /Offline|Conectando/.test(document.querySelector('[data-teste="conexao"]')?.textContent ?? "") ? null : true;`,
      30_000,
    );
  });

  it("uma sessão revogada pelo celular volta à entrada com o aviso e apaga os dados da conta", async () => {
    const { pagina, sessionId } = await entrarComSessao();
    await pagina.esperarLinhas("as conversas", (l) => l.length === conversasDaSemente.length);
    const banco = path.join(pagina.pastaDeDados, `chat-${semente.conta}.db`);
    expect(existsSync(banco)).toBe(true);
    expect(await pagina.cofre("sessao")).not.toBeNull();

    await cenario.servidor.dev("POST", `sessoes/${sessionId}/revogar`);

    const aviso = await pagina.texto('[data-teste="aviso-saida"]', 20_000);
    // The live event and a request answered SESSION_REVOKED race to end the session; each has its own notice.
    expect([
      "Este computador foi desconectado pelo celular. Leia o QR Code de novo para entrar.",
      "Este computador foi desconectado pelo celular.",
    ]).toContain(aviso.trim());
    expect(await pagina.existe('[data-teste="entrada"]')).toBe(true);
    expect(await esperarAte(async () => (existsSync(banco) ? undefined : true), 10_000)).toBe(true);
    expect(existsSync(path.join(pagina.pastaDeDados, "midia", `chat-${semente.conta}`))).toBe(false);
    expect(await pagina.cofre("sessao")).toBeNull();
    expect(await pagina.cofre(`historico.${semente.conta}`)).toBeNull();
  });
});

describe("busca e abas", () => {
  it("a busca ignora acentos e maiúsculas nos dois sentidos; abas e pasta do servidor filtram", async () => {
    await cenario.servidor.enviarComo(semente.bruno, semente.grupo, "falei com o joao ontem");
    await cenario.servidor.dev("PATCH", `conversas/${semente.canal}`, {
      ajustes: { userId: semente.conta, isPinned: true },
    });
    const pagina = await entrar();
    await pagina.esperarLinhas("as conversas", (l) => l.length === conversasDaSemente.length);
    const esperarVisiveis = (descricao: string, ids: string[]) =>
      pagina.esperarLinhas(
        descricao,
        (l) => JSON.stringify(l.map((c) => c.id).sort()) === JSON.stringify([...ids].sort()),
        10_000,
      );

    const busca = '[data-teste="busca"]';
    const buscar = async (texto: string) => {
      await pagina.sessao.apagarTexto(busca);
      await pagina.sessao.digitar(busca, texto);
    };
    for (const [texto, ids] of [
      ["joao", [semente.diretaJoao, semente.grupo]], // "João Gonçalves", and "joao" in the group's last message
      ["JOÃO", [semente.diretaJoao, semente.grupo]],
      ["familia", [semente.grupo]],
      ["reuniao", [semente.diretaJoao]], // "A reunião de amanhã está confirmada?"
      ["  noticias ", [semente.canal]],
    ] as const) {
      await buscar(texto);
      await esperarVisiveis(`a busca "${texto}"`, [...ids]);
    }
    await pagina.sessao.apagarTexto(busca);
    await esperarVisiveis("sem busca, todas", conversasDaSemente);

    // The tab bar scrolls sideways: bring the tab into view first, as a user scrolling it would.
    const aba = async (rotulo: string) => {
      const seletor = `//button[normalize-space(.)='${rotulo}']`;
      await pagina.executar(
        `document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null)
           .singleNodeValue?.scrollIntoView({ block: "nearest", inline: "center" });`,
        [seletor],
      );
      await pagina.sessao.clicar(seletor);
    };
    await aba("Grupos");
    await esperarVisiveis('"Grupos": o grupo e o canal', [semente.grupo, semente.canal]);
    await aba("Fixadas");
    await esperarVisiveis('"Fixadas": o canal', [semente.canal]);
    await aba("Não lidas");
    const naoLidas = (await pagina.host<{ id: string; unreadCount?: number; markedUnread?: boolean }[]>("conversas")).corpo
      .filter((c) => (c.unreadCount ?? 0) > 0 || c.markedUnread === true)
      .map((c) => c.id);
    expect(naoLidas).toContain(semente.grupo);
    await esperarVisiveis('"Não lidas": as que têm mensagens não lidas', naoLidas);
    await aba("💼 Trabalho");
    await esperarVisiveis("a pasta: a conversa incluída e os grupos", [semente.diretaJoao, semente.grupo]);
    // With a search text typed, the folder rule gives way to the search.
    await buscar("noticias");
    await esperarVisiveis("a busca ignora a pasta", [semente.canal]);
    await pagina.sessao.apagarTexto(busca);
    await aba("Tudo");
    await esperarVisiveis("Tudo", conversasDaSemente);
  });
});
