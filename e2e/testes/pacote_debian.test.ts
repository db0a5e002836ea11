// The release as a user gets it: scripts/release packages the test build with a throwaway key; the Debian package
// passes lintian without errors and, unpacked into a folder of its own, runs from there, signs in and shows the list;
// the update package holds the program and its desktop files, and its signature verifies with minisign.
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { construcao, identificador, raiz } from "../apoio/app";
import { Cenario, conversasDaSemente, entrarPeloQr } from "../apoio/cenario";
import { Pagina } from "../apoio/pagina";

const executar = promisify(execFile);
const versao = /^project\([^)]*VERSION ([0-9.]+)/m.exec(readFileSync(path.join(raiz, "CMakeLists.txt"), "utf8"))?.[1];

let cenario: Cenario;
let pasta: string;
let pagina: Pagina | undefined;

beforeAll(async () => {
  cenario = await Cenario.montar();
  pasta = mkdtempSync(path.join(tmpdir(), "dz-e2e-pacote-"));
});
afterAll(async () => {
  await pagina?.encerrar();
  await cenario?.desmontar();
  rmSync(pasta, { recursive: true, force: true });
});
beforeEach(() => cenario.recomecar());

describe("os pacotes da versão", () => {
  it("o .deb passa no lintian, roda desempacotado, entra e mostra a lista; a atualização vem assinada", async () => {
    expect(versao).toBeDefined();
    const chave = path.join(pasta, "teste.key");
    const publica = path.join(pasta, "teste.pub");
    const saida = path.join(pasta, "saida");
    await executar("minisign", ["-G", "-W", "-p", publica, "-s", chave]);
    await executar(path.join(raiz, "scripts/release"), ["--chave", chave, "--saida", saida, "--construcao", construcao], {
      maxBuffer: 16 << 20,
    });

    const deb = path.join(saida, `dovuro-zezirezov_${versao}_amd64.deb`);
    // lintian answers non-zero when it finds an error: read its report either way.
    const lintian = await executar("lintian", [deb]).catch((erro: { stdout: string }) => erro);
    expect(lintian.stdout.split("\n").filter((linha) => linha.startsWith("E:"))).toEqual([]);

    const nome = `dovuro-zezirezov-${versao}-linux-x86_64.tar.gz`;
    const atualizacao = path.join(saida, nome);
    const verificacao = await executar("minisign", ["-V", "-p", publica, "-m", atualizacao]);
    expect(verificacao.stdout).toMatch(new RegExp(`^Trusted comment: timestamp:\\d+\\tfile:${nome}\\tversion:${versao}$`, "m"));
    // Only plain files and folders, the program at the top and executable, the desktop files under share/.
    const { stdout: listagem } = await executar("tar", ["-tvzf", atualizacao]);
    const entradas = listagem.trim().split("\n");
    expect(entradas.filter((e) => !/^[-d]/.test(e))).toEqual([]);
    const caminhos = entradas.map((e) => e.split(/\s+/).at(-1) ?? "");
    expect(caminhos.filter((c) => c !== "dovuro-zezirezov" && !c.startsWith("share/"))).toEqual([]);
    expect(entradas.find((e) => e.endsWith(" dovuro-zezirezov"))).toMatch(/^-rwxr-xr-x /);
    expect(caminhos).toContain(`share/applications/${identificador}.desktop`);
    expect(caminhos).toContain(`share/metainfo/${identificador}.metainfo.xml`);

    const instalada = path.join(pasta, "raiz");
    mkdirSync(instalada);
    await executar("dpkg-deb", ["-x", deb, instalada]);
    const usr = (relativo: string) => path.join(instalada, "usr", relativo);
    for (const arquivo of [
      `share/applications/${identificador}.desktop`,
      `share/metainfo/${identificador}.metainfo.xml`,
      ...[32, 48, 64, 128, 256].map((lado) => `share/icons/hicolor/${lado}x${lado}/apps/${identificador}.png`),
      "share/doc/dovuro-zezirezov/copyright",
    ])
      expect(statSync(usr(arquivo)).isFile(), arquivo).toBe(true);
    const binario = usr("bin/dovuro-zezirezov");
    expect((await executar(binario, ["--versao"])).stdout).toBe(`${versao}\n`);

    // The page and the icons are inside the program, so the unpacked copy runs as it lies.
    pagina = await Pagina.abrir(cenario.servidor.origem, undefined, {}, binario);
    await entrarPeloQr(pagina, cenario.servidor);
    const linhas = await pagina.esperarLinhas("as conversas da semente", (l) => l.length === conversasDaSemente.length);
    expect(linhas.map((l) => l.id).sort()).toEqual([...conversasDaSemente].sort());
  });
});
