// The update service: a manifest and a real package, signed in minisign's format (Ed25519 over the BLAKE2b-512
// of the file, plus the global signature over the trusted comment). The signing key comes from the
// setting DOVURO_CHAVE_ATUALIZACAO (base64 of a 32-byte Ed25519 seed) or is drawn per process; its public
// half is published on the control API so a test build of the app can be pointed at it.
import { execFile } from "node:child_process";
import { createHash, createPrivateKey, createPublicKey, randomBytes, sign } from "node:crypto";
import { chmod, copyFile, mkdtemp, readFile, rm, stat, writeFile } from "node:fs/promises";
import type { ServerResponse } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { create as criarTar } from "tar";
import { ErroApi } from "./erros.js";
import { enviarJson } from "./http.js";

const PREFIXO_PKCS8 = Buffer.from("302e020100300506032b657004220420", "hex");
/** The build's own version: by default nothing newer is offered. */
const VERSAO_PADRAO = "0.3.0";
const NOTAS_PADRAO = "Correções e melhorias.";
/** The second executable the build links, identical to the app but reporting the next patch version. */
const BINARIO_PADRAO = fileURLToPath(new URL("../../build/host/proxima/dovuro-zezirezov", import.meta.url));
const EXECUTAVEL = "dovuro-zezirezov";
const PREENCHIMENTO = "preenchimento.bin";
export const PREENCHIMENTO_MAXIMO = 256 * 1024 * 1024;

/** How the served update can be spoiled: a signature that does not verify, or bytes other than the signed ones. */
export const DEFEITOS = ["assinatura", "pacote"] as const;
export type Defeito = (typeof DEFEITOS)[number];

export interface Pacote {
  bytes: Buffer;
  /** The .minisig text. */
  assinatura: string;
}

export class SemBinario extends Error {
  constructor(caminho: string) {
    super(`Não há o binário da próxima versão em ${caminho}: compile o host (build/host/proxima) ou aponte DOVURO_BINARIO_PROXIMO para um executável`);
  }
}

export class Atualizacao {
  private readonly chavePrivada;
  private readonly idChave: Buffer;
  readonly publica: Buffer;
  versao = VERSAO_PADRAO;
  notas = NOTAS_PADRAO;
  publicadaEm = new Date().toISOString();
  defeito: Defeito | null = null;
  /** The package grows to at least this many bytes (0: only the executable), to measure a large download. */
  preenchimentoBytes = 0;
  private cache: { chave: string; pacote: Promise<Pacote> } | null = null;
  private versaoLida: { chave: string; versao: Promise<string | null> } | null = null;

  constructor(
    semente = process.env.DOVURO_CHAVE_ATUALIZACAO,
    readonly binario = process.env.DOVURO_BINARIO_PROXIMO || BINARIO_PADRAO,
  ) {
    const seed = semente ? Buffer.from(semente, "base64") : randomBytes(32);
    if (seed.length !== 32) throw new Error("DOVURO_CHAVE_ATUALIZACAO deve ser a base64 de 32 bytes");
    this.chavePrivada = createPrivateKey({ key: Buffer.concat([PREFIXO_PKCS8, seed]), format: "der", type: "pkcs8" });
    const spki = createPublicKey(this.chavePrivada).export({ format: "der", type: "spki" });
    this.publica = spki.subarray(spki.length - 32);
    // The key id is derived from the key, so the same seed always gives the same public key file.
    this.idChave = createHash("sha256").update(this.publica).digest().subarray(0, 8);
  }

  reiniciar(): void {
    this.versao = VERSAO_PADRAO;
    this.notas = NOTAS_PADRAO;
    this.publicadaEm = new Date().toISOString();
    this.defeito = null;
    this.preenchimentoBytes = 0;
  }

  /** The two-line public key file, as minisign writes it. */
  arquivoChavePublica(): string {
    const id = Buffer.from(this.idChave).reverse().toString("hex").toUpperCase();
    const corpo = Buffer.concat([Buffer.from("Ed"), this.idChave, this.publica]).toString("base64");
    return `untrusted comment: minisign public key ${id}\n${corpo}\n`;
  }

  /** The signature file of a package, as `minisign -S -t` writes it (prehashed); the trusted comment names the
   * file and the version, so an old signed package cannot be replayed as a newer one. */
  assinar(bytes: Buffer, nome: string, versao: string): string {
    const hash = createHash("blake2b512").update(bytes).digest();
    const assinatura = sign(null, hash, this.chavePrivada);
    const confiavel = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:${nome}\tversion:${versao}`;
    const global = sign(null, Buffer.concat([assinatura, Buffer.from(confiavel)]), this.chavePrivada);
    return [
      "untrusted comment: signature from dovuro devserver secret key",
      Buffer.concat([Buffer.from("ED"), this.idChave, assinatura]).toString("base64"),
      `trusted comment: ${confiavel}`,
      global.toString("base64"),
      "",
    ].join("\n");
  }

  nomePacote(): string {
    return `dovuro-zezirezov-${this.versao}-linux-x86_64.tar.gz`;
  }

  /** The signed package of the offered version, built again only when the version, the padding or the binary
   * changed (a rebuilt host gives a new mtime). */
  async pacote(): Promise<Pacote> {
    const info = await stat(this.binario).catch(() => null);
    if (!info?.isFile()) throw new SemBinario(this.binario);
    const { versao, preenchimentoBytes } = this;
    const chave = JSON.stringify([versao, preenchimentoBytes, info.mtimeMs, info.size]);
    if (this.cache?.chave !== chave) {
      const nome = this.nomePacote();
      const pacote = montarPacote(this.binario, preenchimentoBytes).then((bytes) => ({ bytes, assinatura: this.assinar(bytes, nome, versao) }));
      this.cache = { chave, pacote };
      pacote.catch(() => {
        if (this.cache?.pacote === pacote) this.cache = null;
      });
    }
    return this.cache.pacote;
  }

  /** The version the packaged binary itself reports (`--versao`), so a test offers the one the restarted app will
   * report; null without a binary that answers. Asked again only when the binary changed. */
  async versaoDoBinario(): Promise<string | null> {
    const info = await stat(this.binario).catch(() => null);
    if (!info?.isFile()) return null;
    const chave = JSON.stringify([info.mtimeMs, info.ctimeMs, info.size]);
    if (this.versaoLida?.chave !== chave) {
      const versao = promisify(execFile)(this.binario, ["--versao"], { timeout: 10_000 })
        .then(({ stdout }) => stdout.trim() || null)
        .catch(() => null);
      this.versaoLida = { chave, versao };
    }
    return this.versaoLida.versao;
  }

  /** The package and signature as served: spoiled the way the armed defect asks. */
  async servido(): Promise<Pacote> {
    const p = await this.pacote();
    if (this.defeito === "assinatura") return { bytes: p.bytes, assinatura: estragarAssinatura(p.assinatura) };
    if (this.defeito === "pacote") return { bytes: trocarUmByte(p.bytes), assinatura: p.assinatura };
    return p;
  }

  /** Without the binary the manifest still tells the version, so a check that finds nothing newer works; its
   * signature is empty and the package route says what is missing. */
  async manifesto(origem: string) {
    const url = `${origem}/atualizacao/pacotes/${this.nomePacote()}`;
    const p = await this.servido().catch((e) => {
      if (e instanceof SemBinario) return null;
      throw e;
    });
    const assinatura = p ? Buffer.from(p.assinatura).toString("base64") : "";
    return {
      version: this.versao,
      notes: this.notas,
      pub_date: this.publicadaEm,
      url,
      signature: assinatura,
      platforms: { "linux-x86_64": { url, signature: assinatura } },
    };
  }
}

/** A gzip tar whose top level is one installed version folder: the executable and, for a large package, padding. */
async function montarPacote(binario: string, alvo: number): Promise<Buffer> {
  const sem = await empacotar(binario, 0);
  // Random bytes do not compress, so padding by the missing size reaches the target.
  return alvo > sem.length ? empacotar(binario, alvo - sem.length) : sem;
}

async function empacotar(binario: string, preenchimento: number): Promise<Buffer> {
  const pasta = await mkdtemp(join(tmpdir(), "dovuro-pacote-"));
  try {
    const nomes = [EXECUTAVEL];
    await copyFile(binario, join(pasta, EXECUTAVEL));
    await chmod(join(pasta, EXECUTAVEL), 0o755);
    if (preenchimento > 0) {
      await writeFile(join(pasta, PREENCHIMENTO), randomBytes(preenchimento));
      nomes.push(PREENCHIMENTO);
    }
    const arquivo = join(pasta, "pacote.tar.gz");
    await criarTar({ gzip: true, portable: true, cwd: pasta, file: arquivo }, nomes);
    return await readFile(arquivo);
  } finally {
    await rm(pasta, { recursive: true, force: true });
  }
}

/** The same signature file with one bit of the file signature flipped: the key id still matches, the check fails. */
function estragarAssinatura(minisig: string): string {
  const linhas = minisig.split("\n");
  const assinatura = Buffer.from(linhas[1], "base64");
  assinatura[10] ^= 0x01;
  linhas[1] = assinatura.toString("base64");
  return linhas.join("\n");
}

function trocarUmByte(bytes: Buffer): Buffer {
  const copia = Buffer.from(bytes);
  copia[copia.length >> 1] ^= 0xff;
  return copia;
}

/** The manifest and the package routes; false for any other path. */
export async function tratarAtualizacao(a: Atualizacao, origem: string, caminho: string, res: ServerResponse): Promise<boolean> {
  if (caminho === "/atualizacao/manifesto.json") {
    enviarJson(res, 200, await a.manifesto(origem));
    return true;
  }
  if (caminho !== `/atualizacao/pacotes/${a.nomePacote()}`) return false;
  let p: Pacote;
  try {
    p = await a.servido();
  } catch (e) {
    if (!(e instanceof SemBinario)) throw e;
    console.error("[devserver]", e.message);
    enviarJson(res, 503, new ErroApi(503, "INTERNAL", e.message).corpo());
    return true;
  }
  res.writeHead(200, { "Content-Type": "application/gzip", "Content-Length": p.bytes.length, "Cache-Control": "no-store" });
  res.end(p.bytes);
  return true;
}
