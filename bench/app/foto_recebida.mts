// A photo someone else sends into the open conversation: from the request that sends it to the picture painted from
// this computer's media cache (an `asset:` image, loaded and decoded, and the frame after it). Its floor is what the
// same path cannot do without: a bare GET of the same stored object, plus a text message's own way from the same
// request to its bubble painted, timed the same way in the same conversation, round after round.
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";

import { dormir } from "../../e2e/apoio/app";
import { type Cenario, semente } from "../../e2e/apoio/cenario";
import { abrirConversa } from "../../e2e/apoio/conversa";
import type { Pagina } from "../../e2e/apoio/pagina";
import {
  anotarComandos,
  type Comando,
  esperarSossego,
  partesDoTempo,
  primeiro,
  resumoDosComandos,
  tirarComandos,
} from "./comandos.mts";
import { agora, compararRelogios, ms, quantil } from "./comum.mts";
import { bolhaCom } from "./conversa.mts";

const executar = promisify(execFile);

const LARGURA = 1280;
const ALTURA = 960;

/**
 * A real JPEG of about 200 KB (a fractal plasma, which compresses like a photo), made once per run. Each round
 * gets its own bytes through a comment segment of its own, so no layer can answer a round from an earlier one.
 */
export async function fotoBase(): Promise<Buffer> {
  const pasta = mkdtempSync(path.join(tmpdir(), "dz-bench-foto-"));
  try {
    const arquivo = path.join(pasta, "foto.jpg");
    await executar("convert", [
      "-seed",
      String(Date.now() % 100_000),
      "-size",
      `${LARGURA}x${ALTURA}`,
      "plasma:fractal",
      "-define",
      "jpeg:extent=200KB",
      arquivo,
    ]);
    return readFileSync(arquivo);
  } finally {
    rmSync(pasta, { recursive: true, force: true });
  }
}

/** The same picture with a comment segment (FF FE) right after the start marker. */
export function comComentario(jpeg: Buffer, comentario: string): Buffer {
  const texto = Buffer.from(comentario, "utf8");
  const cabeca = Buffer.from([0xff, 0xfe, (texto.length + 2) >> 8, (texto.length + 2) & 0xff]);
  return Buffer.concat([jpeg.subarray(0, 2), cabeca, texto, jpeg.subarray(2)]);
}

// In the page: when a bubble with the text first exists and the frame after it; with `foto`, also when an `asset:`
// picture the column did not show before is there, when it is loaded (complete, with its size) and the frame after it
// was decoded.
// Image loads do not bubble, so they are heard in the capture phase.
const vigiar = `
  const [texto, foto] = arguments;
  ${bolhaCom}
  window.__comandos.alvo = texto;
  const relogio = () => performance.timeOrigin + performance.now();
  const imagens = () => [...document.querySelectorAll('[data-teste="mensagens"] .midia img')];
  const vistas = new Set(imagens().map((i) => i.src));
  const c = (window.__chegada = { bolha: null, bolhaPintada: null, trocada: null, carregada: null, pintada: null, src: null });
  const depoisDoQuadro = (campo) => requestAnimationFrame(() => setTimeout(() => (c[campo] = relogio()), 0));
  const ver = () => {
    const agora = relogio();
    if (c.bolha === null && bolhaCom(texto)) {
      c.bolha = agora;
      depoisDoQuadro("bolhaPintada");
    }
    if (foto && c.carregada === null) {
      const novas = imagens().filter((i) => i.src.startsWith("asset:") && !vistas.has(i.src));
      if (c.trocada === null && novas.length > 0) c.trocada = agora;
      const img = novas.find((i) => i.complete && i.naturalWidth > 0);
      if (img) {
        c.carregada = agora;
        c.src = img.src;
        img.decode().catch(() => {}).then(() => depoisDoQuadro("pintada"));
      }
    }
    if (c.bolha !== null && (!foto || c.carregada !== null)) {
      observador.disconnect();
      document.removeEventListener("load", ver, true);
    }
  };
  const observador = new MutationObserver(ver);
  observador.observe(document.body, {
    subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ["src"],
  });
  document.addEventListener("load", ver, true);
  ver();
`;

interface Chegada {
  bolha: number | null;
  bolhaPintada: number | null;
  /** When the column first held the picture's `asset:` address. */
  trocada: number | null;
  carregada: number | null;
  pintada: number | null;
  src: string | null;
}

interface Enviada {
  attachments: { id: string; url: string }[];
}

const esperarChegada = (pagina: Pagina, descricao: string, pronta: string) =>
  pagina
    .esperar<Chegada>(descricao, `const c = window.__chegada; return ${pronta} ? c : null;`, 15_000)
    .catch(() => null);

/** `vezes` rounds in the open direct conversation with Bruno: a text, then a photo, each from Bruno. */
export async function fotoRecebida(cenario: Cenario, pagina: Pagina, vezes: number) {
  const base = await fotoBase();
  await pagina.focar();
  await pagina.executar(anotarComandos);
  await abrirConversa(pagina, semente.direta);
  await pagina.executar(`const c = document.querySelector('[data-teste="mensagens"]'); c.scrollTop = c.scrollHeight;`);
  await esperarSossego(pagina);
  const relogios = await compararRelogios(pagina);

  const textos: number[] = [];
  const textosNoDom: number[] = [];
  const fotos: number[] = [];
  const carregadas: number[] = [];
  const gets: number[] = [];
  const partes = partesDoTempo();
  const todos: Comando[] = [];
  let perdidas = 0;
  for (let i = 0; i < vezes; i++) {
    const texto = `Texto ao vivo ${i + 1}`;
    await pagina.executar(vigiar, [texto, false]);
    const inicioDoTexto = agora();
    await cenario.servidor.enviarComo(semente.bruno, semente.direta, texto);
    const t = await esperarChegada(pagina, `a bolha de "${texto}"`, "c.bolhaPintada !== null");
    if (t?.bolha && t.bolhaPintada) {
      textosNoDom.push(t.bolha - inicioDoTexto);
      textos.push(t.bolhaPintada - inicioDoTexto);
    }
    await dormir(200);

    const legenda = `Foto ao vivo ${i + 1}`;
    const bytes = comComentario(base, `rodada ${i + 1} de ${vezes}, ${Date.now()}`);
    await pagina.executar(vigiar, [legenda, true]);
    await tirarComandos(pagina);
    const inicio = agora();
    const enviada = await cenario.servidor.dev<Enviada>("POST", "mensagens", {
      de: semente.bruno,
      conversationId: semente.direta,
      type: "IMAGE",
      content: legenda,
      attachments: [
        {
          type: "IMAGE",
          fileName: `foto-${i + 1}.jpg`,
          mimeType: "image/jpeg",
          width: LARGURA,
          height: ALTURA,
          base64: bytes.toString("base64"),
        },
      ],
    });
    const respondida = agora();
    const anexo = enviada.attachments[0];
    const c = await esperarChegada(pagina, `a foto de "${legenda}"`, "c.pintada !== null");
    await dormir(100);
    const comandos = await tirarComandos(pagina);
    todos.push(...comandos);
    if (!c?.pintada || !c.carregada || !anexo || !c.src?.includes(anexo.id)) {
      perdidas++;
      continue;
    }
    fotos.push(c.pintada - inicio);
    carregadas.push(c.carregada - inicio);

    // The floor's download: the same object, straight from the server's storage.
    const inicioDoGet = agora();
    const resposta = await fetch(anexo.url);
    const baixados = (await resposta.arrayBuffer()).byteLength;
    gets.push(agora() - inicioDoGet);
    if (baixados !== bytes.length) throw new Error(`o GET trouxe ${baixados} bytes de ${bytes.length}`);

    const ingestao = primeiro(comandos, "ingerir", inicio, true);
    const baixar = ingestao?.fim ? primeiro(comandos, "midia_baixar", ingestao.inicio) : undefined;
    partes.anotar("pedido", respondida - inicio);
    partes.anotar("envio", ingestao && ingestao.inicio - inicio);
    partes.anotar("ingerir", ingestao?.fim && ingestao.fim - ingestao.inicio);
    partes.anotar("bolha", c.bolha && c.bolha - inicio);
    partes.anotar("ate-baixar", baixar && ingestao?.fim && baixar.inicio - ingestao.fim);
    partes.anotar("baixar", baixar?.fim && baixar.fim - baixar.inicio);
    partes.anotar("trocar", baixar?.fim && c.trocada && c.trocada - baixar.fim);
    partes.anotar("carregar", c.trocada && c.carregada - c.trocada);
    partes.anotar("pintar", c.pintada - c.carregada);
    await dormir(200);
  }

  const [foto, texto, get] = [quantil(fotos, 0.5), quantil(textos, 0.5), quantil(gets, 0.5)];
  const piso = texto + get;
  console.log(`\nfoto recebida na conversa aberta: ${vezes} fotos JPEG de ${(base.length / 1024).toFixed(0)} KB`);
  if (perdidas > 0) console.log(`  ${perdidas} fotos não pintadas do cache em 15 s (fora das medidas)`);
  console.log(
    `  relógios da página e do executor: ${ms(relogios.diferenca)} de diferença (ida e volta ${ms(relogios.idaEVolta)})`,
  );
  console.log(
    `  do envio à foto do cache pintada: p50 ${ms(foto)}, p95 ${ms(quantil(fotos, 0.95))}; carregada p50 ${ms(quantil(carregadas, 0.5))}`,
  );
  console.log(
    `  piso: o texto ao vivo à bolha pintada p50 ${ms(texto)} (no DOM ${ms(quantil(textosNoDom, 0.5))}) + um GET nu do mesmo objeto p50 ${ms(get)} = ${ms(piso)}`,
  );
  console.log(`  razão p50 ${(foto / piso).toFixed(2)} (meta ≤ 2)`);
  console.log(
    `  por partes (p50): o pedido /dev/ ${partes.p50("pedido")}; do envio à chamada de ingerir ${partes.p50("envio")}, ingerir ${partes.p50("ingerir")}, a bolha no DOM ${partes.p50("bolha")} depois do envio; da resposta de ingerir à chamada de midia_baixar ${partes.p50("ate-baixar")}, midia_baixar ${partes.p50("baixar")}, da resposta ao endereço asset: no DOM ${partes.p50("trocar")}, dele à imagem carregada ${partes.p50("carregar")}, da carga ao quadro depois de decodificada ${partes.p50("pintar")}`,
  );
  console.log(`  comandos do host na fase: ${resumoDosComandos(todos)}`);
}
