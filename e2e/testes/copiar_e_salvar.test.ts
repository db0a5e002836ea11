// The shell services behind the media viewer's copy and save, in the real app under Xvfb: a cached photo reaches the
// X clipboard as a PNG another program can paste, and the system's save dialog answers what the user chose.
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { esperarAte } from "../apoio/app";
import { janelasAntesDaPergunta, responderCaixa } from "../apoio/caixaDeConfirmacao";
import { esvaziarCofre, garantirChaveiro } from "../apoio/chaveiro";
import { cancelarDialogo, dialogoDeSalvarAberto, salvarNoDialogo } from "../apoio/dialogoDeSalvar";
import { Pagina } from "../apoio/pagina";

const executar = promisify(execFile);
const conta = "e2e-copia";

let pagina: Pagina;
let midia: string;
let fora: string;

beforeAll(async () => {
  // A session another test file left in the keyring would have the page open that account's store over this one.
  await garantirChaveiro();
  await esvaziarCofre();
  // No server is needed: the services work on the open account's files and the desktop alone.
  pagina = await Pagina.abrir("http://127.0.0.1:9");
  await pagina.esperar("a tela de entrada", `return document.querySelector('[data-teste="frame"]') ? null : document.body.innerText.length > 0 ? true : null;`);
  const aberto = await pagina.host("banco_abrir", { usuario: conta });
  expect(aberto.status).toBe(200);
  midia = path.join(pagina.pastaDeDados, "midia", `chat-${conta}`);
  mkdirSync(midia, { recursive: true });
  fora = mkdtempSync(path.join(tmpdir(), "dz-salvar-"));
});

afterAll(async () => {
  await pagina?.encerrar();
  if (fora) rmSync(fora, { recursive: true, force: true });
});

const lerAreaDeTransferencia = async (alvo: string) =>
  (await executar("xclip", ["-selection", "clipboard", "-t", alvo, "-o"], { encoding: "buffer" })).stdout;

describe("copiar uma foto guardada", () => {
  it.each([
    ["webp", "0a1b2c3d-0001", "gradient:red-blue", 53, 31],
    ["jpg", "0a1b2c3d-0002", "xc:orange", 40, 24],
  ])("põe a foto %s na área de transferência como PNG do mesmo tamanho", async (extensao, id, desenho, largura, altura) => {
    await executar("convert", ["-size", `${largura}x${altura}`, desenho, path.join(midia, `${id}.${extensao}`)]);
    // The thumbnail is smaller: the copy must be the full picture.
    await executar("convert", ["-size", "8x8", "xc:black", path.join(midia, `${id}.mini.jpg`)]);

    expect(await pagina.host("shell/copiar_imagem", { id })).toEqual({ status: 200, corpo: null });

    expect((await lerAreaDeTransferencia("TARGETS")).toString()).toContain("image/png");
    const png = await lerAreaDeTransferencia("image/png");
    expect(png.subarray(0, 8)).toEqual(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    expect(png.subarray(12, 16).toString()).toBe("IHDR");
    expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([largura, altura]);
  });

  it("recusa uma foto que não está guardada e um arquivo que não é foto", async () => {
    writeFileSync(path.join(midia, "badc0de.jpg"), "não é uma foto");
    expect(await pagina.host("shell/copiar_imagem", { id: "badc0de" })).toEqual({
      status: 400,
      corpo: "Não deu para copiar",
    });
    expect(await pagina.host("shell/copiar_imagem", { id: "5e11" })).toEqual({
      status: 400,
      corpo: "A foto não está mais disponível no servidor.",
    });
  });
});

describe("o diálogo de salvar do sistema", () => {
  const escolher = (nome: string, filtro: { nome: string; extensoes: string[] } | null = null) =>
    pagina.host<string | null>("shell/escolher_destino", { nome, filtro });

  it("devolve o caminho digitado", async () => {
    const resposta = escolher("praia.jpg", { nome: "JPG", extensoes: ["jpg"] });
    const caminho = path.join(fora, "escolhido.jpg");
    await salvarNoDialogo(caminho);
    expect(await resposta).toEqual({ status: 200, corpo: caminho });
  });

  it("propõe o nome recebido, tornado seguro, na pasta Downloads", async () => {
    mkdirSync(path.join(pagina.casa, "Downloads"), { recursive: true });
    const resposta = escolher("../foto: praia.jpg");
    await salvarNoDialogo();
    expect(await resposta).toEqual({ status: 200, corpo: path.join(pagina.casa, "Downloads", "_foto_ praia.jpg") });
  });

  it("pergunta na língua do app antes de substituir um arquivo que já existe, e Cancelar volta à escolha", async () => {
    const caminho = path.join(fora, "existente.jpg");
    writeFileSync(caminho, "antigo");
    const resposta = escolher("praia.jpg");
    let respondida = false;
    void resposta.then(() => {
      respondida = true;
    });
    // Asked in the app's language, whatever the system's (here C); "Cancelar" goes back to the choice.
    let antes = await janelasAntesDaPergunta();
    await salvarNoDialogo(caminho);
    expect(await responderCaixa(antes, "cancelar")).toEqual(["Cancelar", "Substituir"]);
    expect(await esperarAte(async () => ((await dialogoDeSalvarAberto()) ? true : undefined), 5_000)).toBe(true);
    expect(respondida).toBe(false);
    // The dialog came back on the same name and folder: confirming it asks again, and the default answer replaces.
    antes = await janelasAntesDaPergunta();
    await salvarNoDialogo();
    expect(await responderCaixa(antes, "ok")).toEqual(["Cancelar", "Substituir"]);
    expect(await resposta).toEqual({ status: 200, corpo: caminho });
  });

  it("devolve null quando cancelado", async () => {
    const resposta = escolher("praia.jpg");
    await cancelarDialogo();
    expect(await resposta).toEqual({ status: 200, corpo: null });
  });
});
