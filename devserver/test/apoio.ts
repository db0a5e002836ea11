// Test peers: plain HTTP with fetch and socket.io-client against a real server on 127.0.0.1.
import { randomBytes } from "node:crypto";
import { createRequire } from "node:module";
import { gunzipSync } from "node:zlib";
import { io as conectar, type Socket } from "socket.io-client";
import { afterAll, beforeAll, beforeEach } from "vitest";
import { iniciarServidor, type OpcoesServidor, type ServidorAtivo } from "../src/servidor.js";

export interface Resposta {
  status: number;
  corpo: any;
}

export class Cliente {
  constructor(readonly origem: string, public token: string | null = null) {}

  async pedir(metodo: string, caminho: string, corpo?: unknown, token = this.token): Promise<Resposta> {
    const r = await fetch(`${this.origem}${caminho}`, {
      method: metodo,
      headers: {
        Accept: "application/json",
        ...(corpo !== undefined ? { "Content-Type": "application/json" } : {}),
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
      },
      body: corpo !== undefined ? JSON.stringify(corpo) : undefined,
    });
    const texto = await r.text();
    return { status: r.status, corpo: texto ? JSON.parse(texto) : null };
  }

  get(c: string) { return this.pedir("GET", c); }
  post(c: string, b: unknown = {}) { return this.pedir("POST", c, b); }
  patch(c: string, b: unknown = {}) { return this.pedir("PATCH", c, b); }
  put(c: string, b: unknown = {}) { return this.pedir("PUT", c, b); }
  del(c: string) { return this.pedir("DELETE", c); }
  /** The control API. */
  dev(metodo: string, c: string, b?: unknown) { return this.pedir(metodo, `/dev${c}`, b, null); }
}

export function novaChave(): string {
  return randomBytes(32).toString("base64url");
}

export interface Entrada {
  auth: any;
  cliente: Cliente;
  chave: string;
}

/** Pairs a new "computer" the way the client does, approving through the control API as the phone. */
export async function parear(origem: string, userId?: string, deviceId = "pc-teste"): Promise<Entrada> {
  const c = new Cliente(origem);
  const inicio = await c.post("/v1/auth/qr/start", { device: { deviceId, deviceName: "Computador de teste", platform: "desktop" } });
  if (inicio.status !== 200) throw new Error(`start ${inicio.status}`);
  const chave = novaChave();
  const ap = await c.dev("POST", "/pareamentos/aprovar", { qr: `${inicio.corpo.qr}&k=${chave}`, ...(userId ? { userId } : {}) });
  if (ap.status !== 200) throw new Error(`aprovar ${ap.status} ${JSON.stringify(ap.corpo)}`);
  const poll = await c.post("/v1/auth/qr/poll", { pairingId: inicio.corpo.pairingId, secret: inicio.corpo.secret, privacyPolicyVersion: "2026-10-04.2" });
  if (poll.corpo?.status !== "APPROVED") throw new Error(`poll ${JSON.stringify(poll.corpo)}`);
  c.token = poll.corpo.auth.accessToken;
  return { auth: poll.corpo.auth, cliente: c, chave };
}

export function socket(origem: string, token: string): Socket {
  return conectar(origem, { transports: ["websocket"], auth: { token }, reconnection: false, forceNew: true });
}

export function conectado(s: Socket): Promise<void> {
  return new Promise((ok, falha) => {
    s.once("connect", () => ok());
    s.once("connect_error", (e) => falha(e));
  });
}

export function recusa(s: Socket): Promise<string> {
  return new Promise((ok, falha) => {
    s.once("connect", () => falha(new Error("conectou")));
    s.once("connect_error", (e) => ok(e.message));
  });
}

export function proximo<T = any>(s: Socket, evento: string, ms = 3000): Promise<T> {
  return new Promise((ok, falha) => {
    const t = setTimeout(() => falha(new Error(`sem ${evento}`)), ms);
    s.once(evento, (v: T) => {
      clearTimeout(t);
      ok(v);
    });
  });
}

export function pedirAck(s: Socket, evento: string, dados: unknown, ms = 3000): Promise<any> {
  return s.timeout(ms).emitWithAck(evento, dados);
}

export async function servidor(op: OpcoesServidor = {}): Promise<ServidorAtivo> {
  return iniciarServidor({ semente: "basica", ...op });
}

export interface ServidorDoArquivo {
  s: ServidorAtivo;
  c: Cliente;
}

/** Starts the test file's server once, hands it and a control client to `receber`, and resets it to the basic seed
 * before each test. */
export function usarServidor(receber: (ativo: ServidorDoArquivo) => void): void {
  let ativo: ServidorDoArquivo;
  beforeAll(async () => {
    const s = await servidor();
    ativo = { s, c: new Cliente(s.origem) };
    receber(ativo);
  });
  afterAll(() => ativo.s.fechar());
  beforeEach(async () => {
    await ativo.c.dev("POST", "/reiniciar", { semente: "basica" });
  });
}

export const esperar = (ms: number) => new Promise((ok) => setTimeout(ok, ms));

const sodium = createRequire(import.meta.url)("libsodium-wrappers") as typeof import("libsodium-wrappers");

/** The plaintext of a history archive: throws when the tag does not verify with `chave`. */
export async function decifrarArquivo(arquivo: Buffer, chave: string): Promise<Buffer> {
  await sodium.ready;
  if (arquivo.subarray(0, 4).toString("ascii") !== "TMB1") throw new Error("sem TMB1");
  const claro = sodium.crypto_aead_xchacha20poly1305_ietf_decrypt(null, arquivo.subarray(28), null, arquivo.subarray(4, 28), Buffer.from(chave, "base64url"));
  return Buffer.from(claro);
}

/** Opens a history archive the way the desktop does: decrypt, gunzip, parse. */
export async function abrirArquivo(arquivo: Buffer, chave: string): Promise<any> {
  return JSON.parse(gunzipSync(await decifrarArquivo(arquivo, chave)).toString("utf8"));
}

/** The bytes of a waiting transfer of this session (the last one when no id is given). */
export async function baixarArquivo(e: Entrada, transferId?: string): Promise<Buffer> {
  const lista: { id: string; downloadUrl: string }[] = (await e.cliente.get("/v1/history")).corpo.transfers;
  const t = transferId ? lista.find((x) => x.id === transferId) : lista.at(-1);
  if (!t) throw new Error("nenhuma transferência esperando");
  return Buffer.from(await (await fetch(t.downloadUrl)).arrayBuffer());
}

/** The desktop's media cache takes an attachment only under an id of 1 to 64 hex digits and "-". */
export const ID_DE_MIDIA = /^[0-9A-Fa-f-]{1,64}$/;
