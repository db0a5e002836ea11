// Catching up after a time offline with a conversation open: what arrived meanwhile shows in the open conversation
// without opening it again, the newest message included, and a message the host could not take as it came (a lone
// surrogate in its text, nesting past the host's depth) neither hides the ones after it nor holds the sync back.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { dormir } from "../apoio/app";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
import { abrirConversa, esperarMensagem, mensagens } from "../apoio/conversa";
import { Pagina } from "../apoio/pagina";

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
  await cenario.servidor.dev("DELETE", "falhas").catch(() => undefined);
});

/** Signs in and opens the direct conversation, then waits out the follow-up sync the first one schedules. */
async function entrarNaConversa(): Promise<Pagina> {
  pagina = await Pagina.abrir(cenario.servidor.origem);
  await entrarPeloQr(pagina, cenario.servidor);
  await pagina.esperarLinhas("a conversa direta na lista", (linhas) => linhas.some((l) => l.id === semente.direta));
  await abrirConversa(pagina, semente.direta);
  await dormir(5_000);
  await pagina.esperar(
    "a sincronização parada",
    `return document.querySelector('[data-teste="conexao"].conexao-conectado .conexao-rotulo') ? null : true;`,
  );
  return pagina;
}

/** The server refuses every handshake and drops the app's socket: nothing reaches the app live any more. */
async function derrubarConexao(p: Pagina): Promise<void> {
  await cenario.servidor.dev("POST", "falhas", { rota: "socket connect", vezes: 1_000, status: 503 });
  await cenario.servidor.dev("POST", "sockets/derrubar", { userId: semente.conta });
  await p.esperar(
    "o app sem conexão",
    `return document.querySelector('[data-teste="conexao"]:not(.conexao-conectado)') ? true : null;`,
  );
}

/** The server takes handshakes again; the app reconnects by itself and catches up. */
function religar(): Promise<unknown> {
  return cenario.servidor.dev("DELETE", "falhas");
}

const doBruno = (content: string, extra: Record<string, unknown> = {}) =>
  cenario.servidor.dev("POST", "mensagens", { de: semente.bruno, conversationId: semente.direta, content, ...extra });

const textos = async (p: Pagina) => (await mensagens(p)).map((m) => m.texto);

describe("a volta depois de um tempo sem conexão", () => {
  it("mostra na conversa aberta tudo o que chegou, a mensagem mais nova também, sem abrir a conversa de novo", async () => {
    const p = await entrarNaConversa();
    await derrubarConexao(p);
    for (const texto of ["Primeira de fora", "Segunda de fora", "Terceira de fora"]) await doBruno(texto);
    await dormir(2_000);
    expect((await textos(p)).filter((t) => t.includes("de fora"))).toEqual([]);

    await religar();
    await esperarMensagem(p, "Terceira de fora");
    const chegadas = (await textos(p)).filter((t) => t.includes("de fora"));
    expect(chegadas.map((t) => t.split("\n")[0])).toEqual(["Primeira de fora", "Segunda de fora", "Terceira de fora"]);
  });

  it("guarda um texto com surrogate solto, recusa só o registro fundo demais e segue com as mensagens depois deles", async () => {
    const p = await entrarNaConversa();
    await derrubarConexao(p);
    let fundo: unknown = "fundo";
    for (let nivel = 0; nivel < 300; nivel++) fundo = { dentro: fundo };
    await doBruno("Meio \uD800 quebrada");
    await doBruno("Funda demais", { meta: fundo });
    await doBruno("Depois das estranhas");

    await religar();
    await esperarMensagem(p, "Depois das estranhas");
    await esperarMensagem(p, "Meio \uFFFD quebrada");
    expect((await textos(p)).some((t) => t.includes("Funda demais"))).toBe(false);

    // Live, the same text arrives well formed too, and the sync after it finds nothing left to refuse.
    await doBruno("Ao vivo \uDC00 solta");
    await esperarMensagem(p, "Ao vivo \uFFFD solta");
    await doBruno("Por último");
    await esperarMensagem(p, "Por último");
  });
});
