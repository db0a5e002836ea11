// Driving an open conversation in the real window: opening it from the list, and reading its message column.
import { dormir } from "./app";
import type { Pagina } from "./pagina";

/** Opens the conversation by its list row and waits for its view. */
export async function abrirConversa(p: Pagina, id: string): Promise<void> {
  // A row that moves (a message just arrived) between the driver's aim and its click opens its neighbour: again.
  for (let tentativa = 1; tentativa <= 3; tentativa++) {
    await p.sessao.clicar(`[data-conversa="${id}"]`);
    const aberta = await p
      .esperar(
        "a conversa aberta",
        `return document.querySelector('[data-conversa="${id}"].ativa') ? true : null;`,
        3_000,
      )
      .catch(() => false);
    if (aberta) break;
  }
  await p.esperar("a vista da conversa", `return document.querySelector('[data-teste="conversa"]') ? true : null;`);
}

/** The rows of the message column: store key, server id, status and text. */
export function mensagens(p: Pagina) {
  return p.executar<{ chave: string; id: number | null; status: string; texto: string }[]>(`
    return [...document.querySelectorAll('[data-teste="mensagens"] [data-mensagem]')].map((e) => ({
      chave: e.getAttribute("data-mensagem"),
      id: e.hasAttribute("data-mensagem-id") ? Number(e.getAttribute("data-mensagem-id")) : null,
      status: e.getAttribute("data-status") ?? "",
      texto: e.innerText,
    }));`);
}

/** Waits for a row holding `texto` (and with `status`, when given); answers it. */
export async function esperarMensagem(p: Pagina, texto: string, status?: string) {
  const fim = Date.now() + 20_000;
  let vistas: Awaited<ReturnType<typeof mensagens>> = [];
  while (Date.now() < fim) {
    vistas = await mensagens(p);
    const achada = vistas.find((m) => m.texto.includes(texto) && (status === undefined || m.status === status));
    if (achada) return achada;
    await dormir(100);
  }
  throw new Error(
    `a mensagem "${texto}"${status ? ` com ${status}` : ""} não apareceu: ${JSON.stringify(vistas.slice(-3))}`,
  );
}

/** Draws a PNG in the page and holds it as a file being dragged in from the desktop, ready for `arrastarSobre`. */
export async function prepararArrasto(p: Pagina, nome: string, largura: number, altura: number): Promise<void> {
  await p.executar(
    `const [nome, largura, altura] = arguments;
    const tela = document.createElement("canvas");
    tela.width = largura;
    tela.height = altura;
    tela.getContext("2d").fillRect(0, 0, largura, altura);
    tela.toBlob((png) => {
      const arrasto = new DataTransfer();
      arrasto.items.add(new File([png], nome, { type: "image/png" }));
      window.__arrasto = arrasto;
    }, "image/png");`,
    [nome, largura, altura],
  );
  await p.esperar("o arquivo arrastado", "return window.__arrasto ? true : null;");
}

/** Holds `bytes` as a file named `nome` of type `tipo` being dragged in from the desktop, ready for `arrastarSobre`. */
export async function prepararArrastoDeArquivo(p: Pagina, nome: string, tipo: string, bytes: Buffer): Promise<void> {
  await p.executar(
    `const [nome, tipo, base64] = arguments;
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const arrasto = new DataTransfer();
    arrasto.items.add(new File([bytes], nome, { type: tipo }));
    window.__arrasto = arrasto;`,
    [nome, tipo, bytes.toString("base64")],
  );
}

/** Fires one drag event of the prepared file over the message column. */
export function arrastarSobre(p: Pagina, tipo: "dragenter" | "dragover" | "drop"): Promise<unknown> {
  return p.executar(
    `document.querySelector('[data-teste="mensagens"]').dispatchEvent(new DragEvent("${tipo}", { bubbles: true, cancelable: true, dataTransfer: window.__arrasto }));`,
  );
}
