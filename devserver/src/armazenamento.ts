// Object storage behind pre-signed addresses on the server's own origin, like a bucket would offer:
// an address is valid for one object (or one upload) until its expiry, and only with its signature.
import { createHmac, randomBytes, timingSafeEqual } from "node:crypto";
import { ErroApi } from "./erros.js";

export class Assinador {
  // Drawn per process: addresses from an earlier run must not verify.
  private readonly chave = randomBytes(32);

  assinar(caminho: string, expira: number): string {
    return createHmac("sha256", this.chave).update(`${caminho}\n${expira}`).digest("base64url");
  }

  endereco(origem: string, caminho: string, segundos: number): string {
    const expira = Math.floor(Date.now() / 1000) + Math.max(1, Math.floor(segundos));
    return `${origem}${caminho}?expira=${expira}&assinatura=${this.assinar(caminho, expira)}`;
  }

  /** Throws 403 unless the query carries a valid, unexpired signature for this path. */
  conferir(caminho: string, query: URLSearchParams): void {
    const expira = Number(query.get("expira"));
    const assinatura = query.get("assinatura") ?? "";
    const esperado = Buffer.from(this.assinar(caminho, expira));
    const recebido = Buffer.from(assinatura);
    if (!Number.isInteger(expira) || recebido.length !== esperado.length || !timingSafeEqual(recebido, esperado)) {
      throw new ErroApi(403, "FORBIDDEN", "Assinatura inválida");
    }
    if (expira * 1000 <= Date.now()) throw new ErroApi(403, "EXPIRED", "Endereço expirado", { reason: "EXPIRED" });
  }
}
