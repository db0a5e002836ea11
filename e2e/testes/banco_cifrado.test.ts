// The local store is encrypted at rest: after a sign-in nothing the user received lies readable in the data folder, a
// store written in the clear by an earlier version is encrypted at its first opening with every message kept, and a
// key the keyring lost leaves the old file aside, tells the user in a toast and fills a new store from the server.
import { execFile } from "node:child_process";
import { existsSync, readdirSync, readFileSync, rmSync } from "node:fs";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { criarCasa, dormir, encerrarGrupo, identificador, iniciarApp } from "../apoio/app";
import { apagarDoCofre } from "../apoio/chaveiro";
import { Cenario, entrarPeloQr, semente } from "../apoio/cenario";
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

const AVISO =
  "Não deu para ler as mensagens guardadas neste computador, então elas ficaram de lado e suas conversas estão voltando do servidor.";

const TOAST = `
  const aviso = [...document.querySelectorAll(".aviso")].find((a) => a.querySelector(".aviso-texto")?.textContent === arguments[0]);
  return aviso ? aviso.querySelector(".aviso-texto").textContent : null;`;

const pastaDeDados = (casa: string) => path.join(casa, "dados", identificador);
const arquivoDoBanco = (casa: string) => path.join(pastaDeDados(casa), `chat-${semente.conta}.db`);

/** The store and its companions as they lie on disk now. */
function bytesDoBanco(casa: string): Map<string, Buffer> {
  const bytes = new Map<string, Buffer>();
  for (const sufixo of ["", "-wal", "-shm"]) {
    const arquivo = arquivoDoBanco(casa) + sufixo;
    if (existsSync(arquivo)) bytes.set(sufixo || "db", readFileSync(arquivo));
  }
  return bytes;
}

/** The `sqlite3` command's answer, or its error text when it cannot read the file. */
async function sqlite3(arquivo: string, sql: string): Promise<{ ok: boolean; texto: string }> {
  try {
    const { stdout } = await executar("sqlite3", [arquivo, sql]);
    return { ok: true, texto: stdout.trim() };
  } catch (erro) {
    return { ok: false, texto: String((erro as { stderr?: string }).stderr ?? erro) };
  }
}

/** What the host finds for `termo` in the open store: the contents of the messages it answers. */
async function buscar(p: Pagina, termo: string): Promise<string[]> {
  const resposta = await p.host<{ content?: string }[]>("buscar", { termo });
  expect(resposta.status).toBe(200);
  return resposta.corpo.map((m) => m.content ?? "");
}

async function esperarBusca(p: Pagina, termo: string, quantas: number): Promise<void> {
  for (const fim = Date.now() + 20_000; Date.now() < fim; await dormir(200)) {
    if ((await buscar(p, termo)).length >= quantas) return;
  }
  throw new Error(`"${termo}" não chegou ao banco`);
}

// Pages through a conversation's messages with the host's own command, 500 at a time, in the page; answers how many.
const CONTAR_PAGINANDO = `
  const [conversa, feito] = arguments;
  const pedir = (antesDe) => fetch("ipc://localhost/mensagens", {
    method: "POST", body: JSON.stringify({ conversa, antesDe, limite: 500 }),
  }).then((r) => r.json());
  (async () => {
    let total = 0, antesDe = null;
    for (;;) {
      const pagina = await pedir(antesDe);
      if (!Array.isArray(pagina) || pagina.length === 0) return total;
      total += pagina.length;
      antesDe = pagina[0].id;
    }
  })().then(feito, (e) => feito(String(e)));`;

describe("banco cifrado", () => {
  it("depois de entrar, o texto de uma mensagem e o nome de um grupo não aparecem em arquivo nenhum do banco", async () => {
    const marca = Date.now().toString(36);
    const titulo = `Grupo-Sigiloso-${marca}`;
    const texto = `mensagem-que-ninguem-deve-ler-${marca}`;
    const grupo = await cenario.servidor.dev<{ id: string }>("POST", "conversas", {
      type: "GROUP",
      title: titulo,
      members: [
        { userId: semente.conta, role: "OWNER" },
        { userId: semente.bruno, role: "MEMBER" },
      ],
    });
    await cenario.servidor.dev("POST", "mensagens", {
      de: semente.bruno,
      conversationId: grupo.id,
      type: "TEXT",
      content: texto,
    });

    pagina = await Pagina.abrir(cenario.servidor.origem, criarCasa());
    await entrarPeloQr(pagina, cenario.servidor);
    await pagina.esperarLinhas("o grupo novo na lista", (linhas) => linhas.some((l) => l.id === grupo.id));
    await esperarBusca(pagina, texto, 1);
    expect(await buscar(pagina, texto)).toEqual([texto]);

    const chave = await pagina.cofre(`banco.${semente.conta}`);
    expect(chave).toMatch(/^[0-9a-f]{64}$/);
    const bytes = bytesDoBanco(pagina.casa);
    expect([...bytes.keys()]).toContain("db");
    for (const [nome, conteudo] of bytes) {
      for (const trecho of [texto, titulo, "SQLite format 3", chave as string])
        expect(conteudo.includes(trecho), `${trecho} em ${nome}`).toBe(false);
    }

    const lido = await sqlite3(arquivoDoBanco(pagina.casa), "SELECT COUNT(*) FROM messages");
    expect(lido.ok).toBe(false);
    expect(lido.texto).toContain("not a database");

    // The same file opens again through the app's engine with the vault's key, and still holds the message.
    await pagina.fechar();
    pagina = await Pagina.abrir(cenario.servidor.origem, pagina.casa);
    await pagina.esperarLinhas("a lista de novo", (linhas) => linhas.some((l) => l.id === grupo.id));
    expect(await buscar(pagina, texto)).toEqual([texto]);
  });

  it("um banco em claro de antes desta versão abre com todas as mensagens e fica cifrado", async () => {
    const casa = criarCasa();
    const arquivo = arquivoDoBanco(casa);
    const antigas = Array.from({ length: 30 }, (_, i) => `mensagem-antiga-${i}`);
    const linhas = antigas
      .map(
        (texto, i) =>
          `INSERT INTO messages (key, id, conversation_id, sender_id, type, content, created_at, updated_at, data) ` +
          `VALUES ('antiga-${i}', ${900000 + i}, '${semente.direta}', '${semente.bruno}', 'TEXT', '${texto}', ` +
          `'2025-01-01T00:00:${String(i % 60).padStart(2, "0")}Z', '2025-01-01T00:00:00Z', ` +
          `'{"id":${900000 + i},"conversationId":"${semente.direta}","senderId":"${semente.bruno}","type":"TEXT",` +
          `"content":"${texto}","createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-01T00:00:00Z"}');`,
      )
      .join("\n");
    const criado = await sqlite3(arquivo, `PRAGMA journal_mode = WAL;\n${ESQUEMA}\n${linhas}\nPRAGMA user_version = 1;`);
    expect(criado.ok, criado.texto).toBe(true);
    expect(readFileSync(arquivo).subarray(0, 15).toString()).toBe("SQLite format 3");

    pagina = await Pagina.abrir(cenario.servidor.origem, casa);
    await entrarPeloQr(pagina, cenario.servidor);
    await pagina.esperarLinhas("a conversa direta na lista", (linhas) => linhas.some((l) => l.id === semente.direta));
    const achadas = await buscar(pagina, "mensagem-antiga-");
    expect(achadas.sort()).toEqual([...antigas].sort());

    for (const [nome, conteudo] of bytesDoBanco(casa)) {
      expect(conteudo.includes("mensagem-antiga-"), nome).toBe(false);
      expect(conteudo.includes("SQLite format 3"), nome).toBe(false);
    }
    expect((await sqlite3(arquivo, "SELECT COUNT(*) FROM messages")).ok).toBe(false);
    expect(readdirSync(pastaDeDados(casa)).filter((n) => n.includes("-cifrando"))).toEqual([]);
  });

  it("um banco grande morto com SIGKILL no meio da cifragem ainda tem todas as mensagens no início seguinte", async () => {
    pagina = await Pagina.abrir(cenario.servidor.origem, criarCasa());
    await entrarPeloQr(pagina, cenario.servidor);
    await pagina.esperarLinhas("a conversa direta na lista", (linhas) => linhas.some((l) => l.id === semente.direta));
    await pagina.fechar();
    const casa = pagina.casa;

    // As every install before this version left it: a large store in the clear, and no key for it in the vault.
    const arquivo = arquivoDoBanco(casa);
    for (const sufixo of ["", "-wal", "-shm"]) rmSync(arquivo + sufixo, { force: true });
    await apagarDoCofre(`banco.${semente.conta}`);
    const total = 250_000;
    const criado = await sqlite3(
      arquivo,
      `${ESQUEMA}
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${total})
      INSERT INTO messages (key, id, conversation_id, sender_id, type, content, created_at, updated_at, data)
      SELECT 'grande-' || i, 800000000 + i, 'conversa-grande', '${semente.bruno}', 'TEXT',
        'mensagem-grande-' || i || '-' || hex(randomblob(150)), '2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z',
        json_object('id', 800000000 + i, 'conversationId', 'conversa-grande', 'senderId', '${semente.bruno}',
          'type', 'TEXT', 'content', 'mensagem-grande-' || i, 'createdAt', '2025-01-01T00:00:00Z',
          'updatedAt', '2025-01-01T00:00:00Z') FROM n;
      PRAGMA user_version = 1;`,
    );
    expect(criado.ok, criado.texto).toBe(true);

    // The app started as the user starts it, killed once the encrypted copy is being written.
    const copia = `${arquivo}-cifrando`;
    const app = iniciarApp([], casa, { DOVURO_SERVIDOR: cenario.servidor.origem });
    let vista = false;
    for (const fim = Date.now() + 30_000; Date.now() < fim && !vista; await dormir(5)) vista = existsSync(copia);
    app.processo.kill("SIGKILL");
    await app.terminou;
    encerrarGrupo(app.processo);
    expect(vista, "a cópia cifrada começou a ser escrita").toBe(true);
    expect(existsSync(arquivo)).toBe(true);

    pagina = await Pagina.abrir(cenario.servidor.origem, casa);
    await pagina.esperarLinhas("a lista de novo", (linhas) => linhas.some((l) => l.id === semente.direta), 60_000);
    const contadas = await pagina.sessao.executarAssincrono<number>(CONTAR_PAGINANDO, ["conversa-grande"]);
    expect(contadas).toBe(total);
    expect(readFileSync(arquivo).subarray(0, 15).toString()).not.toBe("SQLite format 3");
    expect(existsSync(copia)).toBe(false);
  });

  it("sem a chave no chaveiro, o app guarda o arquivo antigo à parte, avisa e traz as conversas do servidor", async () => {
    pagina = await Pagina.abrir(cenario.servidor.origem, criarCasa());
    await entrarPeloQr(pagina, cenario.servidor);
    await pagina.esperarLinhas("a conversa direta na lista", (linhas) => linhas.some((l) => l.id === semente.direta));
    await pagina.fechar();

    await apagarDoCofre(`banco.${semente.conta}`);
    pagina = await Pagina.abrir(cenario.servidor.origem, pagina.casa);
    expect(await pagina.esperar(`o aviso "${AVISO}"`, TOAST, 20_000, [AVISO])).toBe(AVISO);
    await pagina.capturar("escuro-banco-recriado-aviso");
    await pagina.esperarLinhas("as conversas de volta do servidor", (linhas) =>
      [semente.direta, semente.grupo].every((id) => linhas.some((l) => l.id === id)),
    );

    const postos = readdirSync(pastaDeDados(pagina.casa)).filter((n) =>
      /^chat-.+\.db\.ilegivel-\d{8}T\d{6}Z$/.test(n),
    );
    expect(postos).toHaveLength(1);
    expect(await pagina.cofre(`banco.${semente.conta}`)).toMatch(/^[0-9a-f]{64}$/);

    // The next start opens the new store without a word.
    await pagina.fechar();
    pagina = await Pagina.abrir(cenario.servidor.origem, pagina.casa);
    await pagina.esperarLinhas("a lista de novo", (linhas) => linhas.some((l) => l.id === semente.direta));
    await dormir(1500);
    expect(await pagina.executar(TOAST, [AVISO])).toBeNull();
  });
});

// The store's schema at version 1, as an earlier version of the app wrote it.
const ESQUEMA = `
CREATE TABLE conversations (id TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, title TEXT, peer_id TEXT,
  is_pinned INTEGER NOT NULL DEFAULT 0, is_archived INTEGER NOT NULL DEFAULT 0, is_muted INTEGER NOT NULL DEFAULT 0,
  unread_count INTEGER NOT NULL DEFAULT 0, last_read_message_id INTEGER, delivered_up_to_id INTEGER,
  read_up_to_id INTEGER, last_activity_at TEXT NOT NULL, last_message_key TEXT, left_at TEXT, data TEXT NOT NULL);
CREATE INDEX idx_conv_list ON conversations (is_archived, is_pinned, last_activity_at);
CREATE TABLE messages (key TEXT PRIMARY KEY NOT NULL, id INTEGER UNIQUE, public_id TEXT, client_message_id TEXT,
  conversation_id TEXT NOT NULL, sender_id TEXT NOT NULL, type TEXT NOT NULL, content TEXT, created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL, deleted_at TEXT, local_status TEXT, hidden INTEGER NOT NULL DEFAULT 0,
  is_favorite INTEGER NOT NULL DEFAULT 0, data TEXT NOT NULL);
CREATE INDEX idx_msg_conv_id ON messages (conversation_id, id);
CREATE INDEX idx_msg_public ON messages (public_id);
CREATE INDEX idx_msg_pending ON messages (local_status);
CREATE TABLE users (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, data TEXT NOT NULL);
CREATE TABLE sync_state (key TEXT PRIMARY KEY NOT NULL, value TEXT);`;
