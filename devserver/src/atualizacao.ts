// The update service: a manifest and a package signed in minisign's format (Ed25519 over the BLAKE2b-512
// of the file, plus the global signature over the trusted comment). The signing key comes from the
// setting DOVURO_CHAVE_ATUALIZACAO (base64 of a 32-byte Ed25519 seed) or is drawn per process; its public
// half is published on the control API so a test build of the app can be pointed at it.
import { createHash, createPrivateKey, createPublicKey, randomBytes, sign } from "node:crypto";
import { gzipSync } from "node:zlib";

const PREFIXO_PKCS8 = Buffer.from("302e020100300506032b657004220420", "hex");

export class Atualizacao {
  private readonly chavePrivada;
  private readonly idChave: Buffer;
  readonly publica: Buffer;
  versao = "0.3.0";
  notas = "Correções e melhorias.";
  publicadaEm = new Date().toISOString();
  private pacoteCache: { versao: string; bytes: Buffer; assinatura: string } | null = null;

  constructor(semente = process.env.DOVURO_CHAVE_ATUALIZACAO) {
    const seed = semente ? Buffer.from(semente, "base64") : randomBytes(32);
    if (seed.length !== 32) throw new Error("DOVURO_CHAVE_ATUALIZACAO deve ser a base64 de 32 bytes");
    this.chavePrivada = createPrivateKey({ key: Buffer.concat([PREFIXO_PKCS8, seed]), format: "der", type: "pkcs8" });
    const spki = createPublicKey(this.chavePrivada).export({ format: "der", type: "spki" });
    this.publica = spki.subarray(spki.length - 32);
    // The key id is derived from the key, so the same seed always gives the same public key file.
    this.idChave = createHash("sha256").update(this.publica).digest().subarray(0, 8);
  }

  /** The two-line public key file, as minisign writes it. */
  arquivoChavePublica(): string {
    const id = Buffer.from(this.idChave).reverse().toString("hex").toUpperCase();
    const corpo = Buffer.concat([Buffer.from("Ed"), this.idChave, this.publica]).toString("base64");
    return `untrusted comment: minisign public key ${id}\n${corpo}\n`;
  }

  /** The signature file of some bytes, as minisign -S writes it (prehashed). */
  assinar(bytes: Buffer, nome: string): string {
    const hash = createHash("blake2b512").update(bytes).digest();
    const assinatura = sign(null, hash, this.chavePrivada);
    const confiavel = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:${nome}\thashed`;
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

  pacote() {
    if (this.pacoteCache?.versao !== this.versao) {
      const bytes = gzipSync(Buffer.from(`Dovuro Zezirezov ${this.versao}: pacote de teste do servidor de desenvolvimento\n`));
      this.pacoteCache = { versao: this.versao, bytes, assinatura: this.assinar(bytes, this.nomePacote()) };
    }
    return this.pacoteCache;
  }

  manifesto(origem: string) {
    const p = this.pacote();
    const url = `${origem}/atualizacao/pacotes/${this.nomePacote()}`;
    const assinatura = Buffer.from(p.assinatura).toString("base64");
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
