// The real app driven through WebKitWebDriver, pointed at a server origin, in a data folder of its own, with the
// reads the end-to-end tests make of its page: rows, texts, the QR's pixels, the vault and screenshots.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import jsQR from "jsqr";

import { ambienteDaCasa, apagarCasa, criarCasa, dormir, focarJanela, janelasVisiveis, pastaDeArtefatos } from "./app";
import { SessaoWebDriver } from "./webdriver";

export interface Linha {
  id: string;
  titulo: string;
  previa: string;
  hora: string;
  /** The unread counter's text, or "" when the row shows none. */
  naoLidas: string;
}

const lerLinhas = `
  const texto = (linha, nome) => linha.querySelector('[data-teste="' + nome + '"]')?.textContent.trim() ?? "";
  return [...document.querySelectorAll("[data-conversa]")].map((linha) => ({
    id: linha.dataset.conversa, titulo: texto(linha, "titulo"), previa: texto(linha, "previa"),
    hora: texto(linha, "hora"), naoLidas: texto(linha, "nao-lidas"),
  }));
`;

// The QR image has no quiet zone of its own: draw it on a white canvas with a margin, as a phone would see it on
// the screen, and hand the pixels over as base64.
const lerPixelsDoQr = `
  const img = document.querySelector('[data-teste="qr"]');
  if (!img || !img.complete || !img.naturalWidth) return null;
  const margem = 32;
  const tela = document.createElement("canvas");
  tela.width = img.naturalWidth + 2 * margem;
  tela.height = img.naturalHeight + 2 * margem;
  const contexto = tela.getContext("2d");
  contexto.fillStyle = "#ffffff";
  contexto.fillRect(0, 0, tela.width, tela.height);
  contexto.drawImage(img, margem, margem);
  const dados = contexto.getImageData(0, 0, tela.width, tela.height).data;
  let binario = "";
  for (let i = 0; i < dados.length; i += 0x8000) binario += String.fromCharCode.apply(null, dados.subarray(i, i + 0x8000));
  return { largura: tela.width, altura: tela.height, pixels: btoa(binario), src: img.src };
`;

const chamarHost = `
  const [comando, corpo, feito] = arguments;
  fetch("ipc://localhost/" + comando, { method: "POST", body: corpo })
    .then(async (r) => feito({ status: r.status, corpo: JSON.parse(await r.text()) }))
    .catch((e) => feito({ status: 0, corpo: String(e) }));
`;

export class Pagina {
  private constructor(
    readonly sessao: SessaoWebDriver,
    readonly casa: string,
  ) {}

  /**
   * Starts the app with `servidor` as its server origin, in `casa` (a fresh one when not given); `binario` is the
   * program to run when it is not the build's.
   */
  static async abrir(
    servidor: string,
    casa = criarCasa(),
    ambiente: NodeJS.ProcessEnv = {},
    binario?: string,
  ): Promise<Pagina> {
    const sessao = await SessaoWebDriver.abrir(
      { ...ambienteDaCasa(casa), DOVURO_SERVIDOR: servidor, ...ambiente },
      binario,
    );
    await sessao.navegar("app://localhost/index.html");
    return new Pagina(sessao, casa);
  }

  get pastaDeDados(): string {
    return path.join(this.casa, "dados", "br.com.dovuro.Zezirezov");
  }

  executar<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.sessao.executar<T>(script, args);
  }

  /** Runs `script` until it returns something other than null or undefined; throws `descricao` after `ms`. */
  async esperar<T>(descricao: string, script: string, ms = 20_000, args: unknown[] = []): Promise<T> {
    const limite = Date.now() + ms;
    let ultimoErro: unknown;
    while (Date.now() < limite) {
      try {
        const valor = await this.executar<T | null>(script, args);
        if (valor !== null && valor !== undefined) return valor;
      } catch (erro) {
        ultimoErro = erro; // the page may be between loads
      }
      await dormir(100);
    }
    throw new Error(`esperei ${ms} ms: ${descricao}${ultimoErro ? ` (${String(ultimoErro)})` : ""}`);
  }

  /** Waits for an element, then answers its visible text. */
  texto(seletor: string, ms?: number): Promise<string> {
    return this.esperar(
      `o elemento ${seletor}`,
      "const e = document.querySelector(arguments[0]); return e ? e.innerText : null;",
      ms,
      [seletor],
    );
  }

  existe(seletor: string): Promise<boolean> {
    return this.executar("return document.querySelector(arguments[0]) !== null;", [seletor]);
  }

  linhas(): Promise<Linha[]> {
    return this.executar<Linha[]>(lerLinhas);
  }

  /** Polls the rows until `condicao` holds for them; answers those rows. */
  async esperarLinhas(descricao: string, condicao: (linhas: Linha[]) => boolean, ms = 20_000): Promise<Linha[]> {
    const limite = Date.now() + ms;
    let linhas: Linha[] = [];
    while (Date.now() < limite) {
      linhas = await this.linhas().catch(() => []);
      if (condicao(linhas)) return linhas;
      await dormir(100);
    }
    throw new Error(`esperei ${ms} ms: ${descricao}; as linhas eram ${JSON.stringify(linhas)}`);
  }

  async linha(id: string): Promise<Linha | undefined> {
    return (await this.linhas()).find((l) => l.id === id);
  }

  /** Reads the QR image's pixels and decodes them; answers the text and the image's address. */
  async lerQr(ms = 20_000): Promise<{ texto: string; src: string }> {
    const imagem = await this.esperar<{ largura: number; altura: number; pixels: string; src: string }>(
      "a imagem do QR Code",
      lerPixelsDoQr,
      ms,
    );
    const pixels = Buffer.from(imagem.pixels, "base64");
    const codigo = jsQR(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length), imagem.largura, imagem.altura);
    if (!codigo) throw new Error("a imagem do QR Code não se deixou ler");
    return { texto: codigo.data, src: imagem.src };
  }

  /** Calls a host command from the page, as the client does. */
  async host<T>(comando: string, args: object = {}): Promise<{ status: number; corpo: T }> {
    return this.sessao.executarAssincrono(chamarHost, [comando, JSON.stringify(args)]);
  }

  /** The vault entry `nome` as the app reads it (null when absent). */
  async cofre(nome: string): Promise<string | null> {
    const resposta = await this.host<string | null>("cofre_ler", { nome });
    if (resposta.status !== 200) throw new Error(`cofre_ler: ${JSON.stringify(resposta.corpo)}`);
    return resposta.corpo;
  }

  /** Gives the app's window the keyboard focus and waits until the page knows it has it; answers that window. */
  async focar(): Promise<string> {
    // Under a driver the app also shows its own window without a page: the driven view's is the one that answers.
    for (const janela of (await janelasVisiveis()).reverse()) {
      await focarJanela(janela);
      const focada = await this.esperar("o foco na página", "return document.hasFocus() ? true : null;", 2_000).catch(
        () => false,
      );
      if (focada) return janela;
    }
    throw new Error("nenhuma janela do app deu o foco à página");
  }

  /** Presses keys where the focus is, as the keyboard would: all down in order, then up in reverse. */
  async teclar(...teclas: string[]): Promise<void> {
    const acoes = [
      ...teclas.map((value) => ({ type: "keyDown", value })),
      ...[...teclas].reverse().map((value) => ({ type: "keyUp", value })),
    ];
    await this.sessao.comando("POST", "/actions", { actions: [{ type: "key", id: "teclado", actions: acoes }] });
    await this.sessao.comando("DELETE", "/actions");
  }

  /** Gives the driven window this size and waits until the page has laid itself out at that width. */
  async redimensionar(largura: number, altura = 820): Promise<void> {
    await this.sessao.comando("POST", "/window/rect", { width: largura, height: altura });
    await this.esperar(
      `a página com ${largura} px de largura`,
      "return window.innerWidth === arguments[0] ? true : null;",
      10_000,
      [largura],
    );
    // Two frames: what follows the width (a measured box, a column kept at the bottom) has settled.
    await this.sessao.executarAssincrono("requestAnimationFrame(() => requestAnimationFrame(() => arguments[0](null)));");
  }

  /** Saves the web view's picture as artefatos/<nome>.png. */
  async capturar(nome: string): Promise<string> {
    mkdirSync(pastaDeArtefatos, { recursive: true });
    const arquivo = path.join(pastaDeArtefatos, `${nome}.png`);
    writeFileSync(arquivo, await this.sessao.capturaDeTela());
    return arquivo;
  }

  /** Ends the app and keeps its folder, so that it can start again on the same data. */
  async fechar(): Promise<void> {
    await this.sessao.fechar();
  }

  async encerrar(): Promise<void> {
    await this.sessao.fechar().catch(() => {});
    apagarCasa(this.casa);
  }
}
